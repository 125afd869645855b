#include "TextFile.h"

#include "Cp932.h"

#include <QFile>
#include <stdexcept>

QStringList readTextFileLines(const QString &path)
{
    QFile file(path);
    const auto fail = [&] {
        return std::runtime_error((path + QStringLiteral(": ") + file.errorString()).toStdString());
    };
    if (!file.open(QIODevice::ReadOnly))
        throw fail();
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw fail();
    QString text = Cp932::decodeFile(bytes);
    if (text.isEmpty())
        return {};
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    QStringList lines = text.split(u'\n');
    if (text.endsWith(u'\n'))
        lines.removeLast();
    return lines;
}

#pragma once

#include "platform/core/Cp932.h"

#include <QFile>
#include <QStringList>

// The lines of a CSV file as the programs write it (CP932, every line ending in CR LF, no
// byte-order mark), without their line ends; none when there is no such file, and one line
// that says so when the file is of another form.
inline QStringList readCp932Lines(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    if (!bytes.endsWith("\r\n") || bytes.startsWith("\xEF\xBB\xBF"))
        return {QStringLiteral("<not CP932 lines ending in CR LF>")};
    QStringList lines = Cp932::decode(bytes).split(QStringLiteral("\r\n"));
    lines.removeLast();
    return lines;
}

// The settings file: whatever a file holds (hand-edited, cut off, another encoding), reading
// it works, and a value written to it is the value read back, blanks and quotes included.

#include "Fuzz.h"

#include "IniFile.h"

#include <QFile>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzzFilePath(QStringLiteral("settings.ini"));
    // The first line is the value to write, the rest the file's earlier content.
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype end = bytes.indexOf('\n');
    const QString value = QString::fromUtf8(end < 0 ? bytes : bytes.left(end));
    {
        QFile file(path);
        fuzzExpect(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "the file is written");
        file.write(end < 0 ? QByteArray() : bytes.mid(end + 1));
    }
    QString before;
    IniFile ini(path);
    ini.readString(QStringLiteral("DB"), QStringLiteral("DSN"), before);
    int number = 0;
    ini.readInteger(QStringLiteral("Print"), QStringLiteral("Copies"), number);

    fuzzExpect(ini.writeString(QStringLiteral("db"), QStringLiteral("dsn"), value), "the value is written");
    QString after;
    fuzzExpect(ini.readString(QStringLiteral("DB"), QStringLiteral("DSN"), after), "the written key is found");
    QString flat = value;
    flat.replace(u'\r', u' ');
    fuzzExpect(after == flat, "the value read back is the value written");

    fuzzExpect(ini.deleteKey(QStringLiteral("DB"), QStringLiteral("DSN")), "the key is deleted");
    fuzzExpect(!ini.readString(QStringLiteral("DB"), QStringLiteral("DSN"), after), "a deleted key is gone");
    return 0;
}

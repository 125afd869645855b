// The settings file: whatever a file holds (hand-edited, cut off, another encoding), reading
// it works, and a value written to it is the value read back from the text written, blanks
// and quotes included, its line breaks as blanks.

#include "fuzz/Fuzz.h"

#include "platform/core/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Up to the first NUL byte the value to write (line breaks and all), behind it the file's
    // earlier content.
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype end = bytes.indexOf('\0');
    const QString value = QString::fromUtf8(end < 0 ? bytes : bytes.left(end));
    IniText ini = IniText::parse(end < 0 ? QByteArray() : bytes.mid(end + 1));
    const std::optional<QString> before = ini.value(QStringLiteral("DB"), QStringLiteral("DSN"));
    const std::optional<QString> copies = ini.value(QStringLiteral("Print"), QStringLiteral("Copies"));
    const QByteArray earlier = ini.toBytes();
    fuzzExpect(IniText::parse(earlier).value(QStringLiteral("DB"), QStringLiteral("DSN")) == before,
               "a value read survives writing the file again");

    ini.setValue(QStringLiteral("db"), QStringLiteral("dsn"), value);
    const IniText written = IniText::parse(ini.toBytes());
    QString flat = value; // a value is one line of the file
    flat.replace(u'\r', u' ').replace(u'\n', u' ');
    fuzzExpect(written.value(QStringLiteral("DB"), QStringLiteral("DSN")) == flat,
               "the value read back is the value written");
    fuzzExpect(written.value(QStringLiteral("PRINT"), QStringLiteral("copies")) == copies,
               "writing a key leaves the others");

    ini.remove(QStringLiteral("DB"), QStringLiteral("DSN"));
    fuzzExpect(!IniText::parse(ini.toBytes()).value(QStringLiteral("DB"), QStringLiteral("DSN")),
               "a deleted key is gone");
    return 0;
}

// Lines of the E-file: each is skipped, read into a fee day, or refused with a message that
// names the line; a fee day is always a real calendar day.

#include "fuzz/Fuzz.h"

#include "masters/FrmImpEfileU.h"
#include "platform/core/TextTrim.h"

#include <QDate>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList lines = fuzzText(data, size).split(u'\n');
    QStringList fields;
    for (int i = 0; i < lines.size(); ++i) {
        if (trimBlanks(lines.at(i)).isEmpty())
            continue;
        TFrmImpEfile::SplitTabLine(lines.at(i), fields);
        fuzzExpect(fields.join(u'\t') == lines.at(i) || lines.at(i).endsWith(u'\t'), "fields hold the line");
        TEfileFeeLine fee;
        try {
            if (!TFrmImpEfile::ReadFeeLine(fields, i, fee))
                continue;
        } catch (const std::runtime_error &e) {
            fuzzExpect(QString::fromUtf8(e.what()).startsWith(QString::number(i + 1) + QStringLiteral("行目: ")),
                       "a refusal names its line");
            continue;
        }
        fuzzExpect(fee.day.size() == 8 && QDate::fromString(fee.day, QStringLiteral("yyyyMMdd")).isValid(),
                   "a fee day is a calendar day");
    }
    return 0;
}

/*
 * Splits a CSV line in a single pass, building each field character by character until a closing
 * quote, a comma or a control character ends it.
 */
#include "platform/core/CsvLine.h"

namespace {

bool isControl(QChar c)
{
    return c.unicode() < 0x20;
}

} // namespace

void SplitCsvLine(const QString &line, QStringList &fields)
{
    fields.clear();
    const qsizetype n = line.size();
    qsizetype i = 0;
    auto skipControls = [&] {
        while (i < n && isControl(line.at(i)))
            ++i;
    };

    skipControls();
    while (i < n) {
        QString field;
        if (line.at(i) == u'"') {
            ++i;
            // An unclosed quote runs the field to the end of the line.
            while (i < n) {
                if (line.at(i) == u'"') {
                    if (i + 1 < n && line.at(i + 1) == u'"') {
                        field += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += line.at(i++);
            }
        } else {
            while (i < n && line.at(i) != u',' && !isControl(line.at(i)))
                field += line.at(i++);
        }
        // Text after a closing quote but before a comma starts a field of its own; an empty field
        // between two commas is kept as an empty string.
        fields << field;
        skipControls();
        if (i < n && line.at(i) == u',') {
            ++i;
            skipControls();
        }
    }
}

// The CSV line splitter: any line splits, and fields written back with quotes (a quote
// doubled) split into the same fields again.

#include "fuzz/Fuzz.h"

#include "platform/core/CsvLine.h"

#include <QStringList>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QStringList fields;
    SplitCsvLine(fuzzText(data, size), fields);
    if (fields.isEmpty())
        return 0; // no fields and one empty field are the same empty line

    QStringList quoted;
    for (QString field : fields)
        quoted << u'"' + field.replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
    QStringList again;
    // The added field keeps an empty last field, as the readers of files do.
    SplitCsvLine(quoted.join(u',') + QStringLiteral(",999"), again);
    fuzzExpect(!again.isEmpty() && again.takeLast() == QStringLiteral("999"), "the added field comes last");
    fuzzExpect(again == fields, "quoted fields split into the same fields");
    return 0;
}

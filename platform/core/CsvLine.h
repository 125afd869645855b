#pragma once

#include <QString>
#include <QStringList>

// Splits one line of a comma-separated file into its fields (fields is cleared first): a
// field that starts with a double quote is a quoted string (a doubled quote stands for
// one), any other runs up to the next comma or control character; control characters
// around fields and after commas are skipped. An empty last field after a final comma is
// lost, so callers that need it append ",999".
void SplitCsvLine(const QString &line, QStringList &fields);

#pragma once

#include <QString>

// Removes blanks and control characters (code units up to U+0020) at both ends. The
// ideographic space U+3000 stays, unlike QString::trimmed().
QString trimBlanks(const QString &text);

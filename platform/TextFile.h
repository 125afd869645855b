#pragma once

#include <QString>
#include <QStringList>

// The lines of a text file exchanged with other systems, decoded by Cp932::decodeFile; split at CR, LF or CR LF, and a line break at the very end starts no
// further line. Throws std::runtime_error ("<path>: <reason>") when the file cannot be read.
QStringList readTextFileLines(const QString &path);

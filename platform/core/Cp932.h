#pragma once

#include <QByteArray>
#include <QString>

// The code page of files exchanged with other systems (Windows Japanese, CP932).
namespace Cp932 {

// Characters that CP932 has only in their Windows forms are mapped first (wave dash,
// minus, double bar, cent, pound, not sign, em dash); anything else it lacks becomes "?".
QByteArray encode(const QString &text);
// Undecodable bytes become U+FFFD.
QString decode(const QByteArray &bytes);
// A file's text: a byte order mark selects UTF-8 or UTF-16; without one, text that is valid
// UTF-8 with multi-byte sequences is read as UTF-8, anything else as CP932.
QString decodeFile(const QByteArray &bytes);

// UTF-8 text; undecodable bytes become U+FFFD, and a byte order mark is a character like any
// other (QString::fromUtf8 would drop one at the start).
QString decodeUtf8(QByteArrayView bytes);

// Half of a surrogate pair without its other half becomes U+FFFD.
QString withoutLoneSurrogates(QString text);

int byteLength(const QString &text);
// The longest start of text whose encoding fits in maxBytes; never splits a character.
QString leftBytes(const QString &text, int maxBytes);

} // namespace Cp932

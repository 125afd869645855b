#pragma once

#include <QString>

// The half-width form of what a Japanese input method types in full width: full-width
// digits, Latin letters, signs and point (U+FF01 to U+FF5E) become ASCII, the ideographic
// space a blank, and the long vowel mark and dashes that the input method gives for "-"
// a hyphen-minus. Everything else stays as it is.
QString toHalfWidth(const QString &text);

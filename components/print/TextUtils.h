#pragma once

#include <QChar>
#include <QFlags>
#include <QFont>
#include <QHash>
#include <QString>
#include <QStringView>
#include <QVector>
#include <cmath>
#include <memory>

// Rounds to nearest, ties to even (the process keeps the default rounding mode), as every
// position of printed text is rounded.
inline int roundEven(double x)
{
    return static_cast<int>(std::nearbyint(x));
}

// How a row of flowing text is fitted to its width.
enum TFormatOption : quint8 {
    foJustify = 0x01, // a row that is not the last piece of its line: extra space to its break positions
    foEven = 0x02, // every row spread over the width: extra space to every gap (wins over foJustify)
    foRight = 0x04, // row moved right by the width left free
    foCenter = 0x08, // row moved right by half of it (wins over foRight)
    foKerning = 0x10, // kerning pairs of the font between ASCII characters
};
Q_DECLARE_FLAGS(TFormatOptions, TFormatOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TFormatOptions)

// Advance of each character of a row in page units (origin to next origin). Characters are
// UTF-16 code units; the second half of a surrogate pair always has advance 0.
using TDXArray = QVector<int>;

// Character widths of one font at a character height of 4096 pixels ("reference units"), so
// that fitting a row does not depend on the resolution of the device that draws it.
class ReferenceMetrics {
public:
    static constexpr int ReferenceHeight = 4096;

    virtual ~ReferenceMetrics() = default;
    // Advance of one character: a single code unit or a whole surrogate pair.
    virtual double charWidth(QStringView ch) const = 0;
    // Kerning between two characters of 33..127; 0 when the font has no pair for them.
    virtual double kerning(QChar left, QChar right) const = 0;
};

// Reference metrics of a real font: its description at a pixel size of 4096, natural width,
// no hinting. Widths are measured once per face and character for the whole process: every
// object of the same face shares them.
class FontReferenceMetrics final : public ReferenceMetrics {
public:
    explicit FontReferenceMetrics(const QFont &font);

    double charWidth(QStringView ch) const override;
    double kerning(QChar left, QChar right) const override;

    struct Tables {
        QHash<char32_t, double> widths; // by code point
        QHash<quint16, double> kerning; // lazily filled 128 x 128 table
    };

private:
    QFont m_font;
    std::shared_ptr<Tables> m_tables;
};

bool IsSpaceChar(QChar c); // the space or the ideographic space
bool IsBreakChar(QChar c); // a blank or any character of code 256 or more

// True when position i of s starts a surrogate pair (the pair is one character).
bool startsSurrogatePair(QStringView s, qsizetype i);

// The code of the first character: the unit itself, for a surrogate pair the first unit times
// 256 plus the second (the way the system's next-character step counts them); 0 for "".
uint GetFirstCharCode(const QString &s);

// How far the first character of s reaches left of its origin, in the font's pixels: the
// negated left bearing when it is negative (rounded), else 0.
int GetLeftOverhang(const QFont &font, const QString &s);

// Fits the beginning of s into one row. height and width are the font height and the row width
// in 1/1440 inch at the given resolution (page units x 1440 / resolution). On return count is
// the number of characters in the row (at least 1 when s is not empty, a surrogate pair counts
// 2), dx their advances in page units, startX the row's offset from the box's left edge and
// rest s without what the row consumed (its characters and the blanks dropped at the break).
void FormatTextLine(const QString &s, const ReferenceMetrics &metrics, int resolution, double height, double width,
                    TFormatOptions options, int &startX, int &count, TDXArray &dx, QString &rest);
void FormatTextLine(const QString &s, const QFont &font, int resolution, double height, double width,
                    TFormatOptions options, int &startX, int &count, TDXArray &dx, QString &rest);

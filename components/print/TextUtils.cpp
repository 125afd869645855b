/*
 * Measures and breaks text for printing. FontReferenceMetrics measures each character and each
 * kerned ASCII pair once per face at a fixed reference pixel size. It keeps the results in tables
 * shared process-wide by every instance of an equal face. FormatTextLine uses them to decide how
 * much of a string fits a width, where it breaks, how leftover room is spread or offset, and the
 * integer device advance of each UTF-16 unit.
 */
#include "components/print/TextUtils.h"

#include <QFontMetricsF>
#include <QRawFont>

#include <cmath>

namespace {

bool isSecondHalf(QStringView s, qsizetype i)
{
    return i > 0 && startsSurrogatePair(s, i - 1);
}

// The character ending just before position i: a surrogate pair is addressed by its first half.
qsizetype characterBefore(QStringView s, qsizetype i)
{
    // Example: with "a" at 0, a pair at 1 and 2 and "b" at 3, the character before 3 is at 1.
    return isSecondHalf(s, i - 1) ? i - 2 : i - 1;
}

QFont measuringFont(const QFont &font, bool kerning)
{
    // Widths are taken at the reference size without stretch, spacing or hinting, so
    // FormatTextLine can scale them by height / ReferenceHeight.
    QFont f(font);
    f.setPixelSize(ReferenceMetrics::ReferenceHeight);
    f.setStretch(QFont::Unstretched);
    f.setLetterSpacing(QFont::PercentageSpacing, 100);
    f.setWordSpacing(0);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(kerning);
    return f;
}

} // namespace

FontReferenceMetrics::FontReferenceMetrics(const QFont &font) : m_font(measuringFont(font, false))
{
    // Measuring a character lays it out, which costs more than the row it is measured for.
    // Faces are told apart by the fonts' own comparison: spelling out a font's key costs
    // more than the rows of a short text.
    static QHash<QFont, std::shared_ptr<Tables>> byFace;
    // The key is the normalised font, so fonts differing only in size or spacing share one table.
    std::shared_ptr<Tables> &tables = byFace[m_font];
    if (!tables)
        tables = std::make_shared<Tables>();
    m_tables = tables;
}

double FontReferenceMetrics::charWidth(QStringView ch) const
{
    // Looked up by code point: rows are measured character by character.
    const char32_t key = ch.size() == 2 ? QChar::surrogateToUcs4(ch[0], ch[1]) : ch[0].unicode();
    auto it = m_tables->widths.constFind(key);
    if (it != m_tables->widths.constEnd())
        return *it;
    const double w = QFontMetricsF(m_font).horizontalAdvance(ch.toString());
    m_tables->widths.insert(key, w);
    return w;
}

double FontReferenceMetrics::kerning(QChar left, QChar right) const
{
    const ushort a = left.unicode();
    const ushort b = right.unicode();
    // Only printable ASCII is kerned; each code then fits 7 bits, so the key is unique: 'A' (65)
    // and 'V' (86) give 8406.
    if (a < 33 || a > 127 || b < 33 || b > 127)
        return 0;
    const quint16 key = quint16(a << 7 | b);
    auto it = m_tables->kerning.constFind(key);
    if (it != m_tables->kerning.constEnd())
        return *it;
    // The pair's amount is what kerning changes in the advance of the two together.
    const QFontMetricsF kerned(measuringFont(m_font, true));
    const QString pair = QString(left) + right;
    const double k = kerned.horizontalAdvance(pair) - kerned.horizontalAdvance(QString(left))
        - kerned.horizontalAdvance(QString(right));
    const double amount = std::abs(k) < 1e-6 ? 0 : k;
    m_tables->kerning.insert(key, amount);
    return amount;
}

bool IsSpaceChar(QChar c)
{
    return c == QChar(0x0020) || c == QChar(0x3000);
}

bool IsBreakChar(QChar c)
{
    return IsSpaceChar(c) || c.unicode() >= 256;
}

bool startsSurrogatePair(QStringView s, qsizetype i)
{
    return i >= 0 && i + 1 < s.size() && s[i].isHighSurrogate() && s[i + 1].isLowSurrogate();
}

uint GetFirstCharCode(const QString &s)
{
    if (s.isEmpty())
        return 0;
    if (startsSurrogatePair(s, 0))
        return uint(s[0].unicode()) * 256 + s[1].unicode();
    return s[0].unicode();
}

int GetLeftOverhang(const QFont &font, const QString &s)
{
    if (GetFirstCharCode(s) == 0)
        return 0;
    const QString first = s.left(startsSurrogatePair(s, 0) ? 2 : 1);
    const QRawFont raw = QRawFont::fromFont(font);
    const QList<quint32> glyphs = raw.glyphIndexesForString(first);
    if (glyphs.isEmpty() || glyphs.first() == 0)
        return 0;
    const double bearing = raw.boundingRect(glyphs.first()).left();
    return bearing < 0 ? roundEven(-bearing) : 0;
}

void FormatTextLine(const QString &s, const ReferenceMetrics &metrics, int resolution, double height, double width,
                    TFormatOptions options, int &startX, int &count, TDXArray &dx, QString &rest)
{
    const qsizetype n = s.size();
    const double h = std::abs(height);
    // Scaled into reference units: height 240 and width 2400 give ten times ReferenceHeight at any
    // font size.
    const double limit = h > 0 ? width * ReferenceMetrics::ReferenceHeight / h : 0;
    const bool kerning = options.testFlag(foKerning);

    QVector<double> widths(n, 0.0);
    QVector<bool> breakAt(n, false);
    double total = 0;
    qsizetype lastBreak = -1;
    bool nonBlankSeen = false;
    qsizetype rowLength = n;
    qsizetype consumed = n;

    for (qsizetype i = 0; i < n;) {
        const qsizetype len = startsSurrogatePair(s, i) ? 2 : 1;
        const double w = metrics.charWidth(QStringView(s).mid(i, len));
        double k = 0;
        if (kerning && i >= 1 && s[i - 1].unicode() < 128 && s[i].unicode() < 128)
            k = metrics.kerning(s[i - 1], s[i]);

        // Blanks never make a row overflow; they may run past the limit.
        if (total + w + k > limit && !IsSpaceChar(s[i])) {
            if (lastBreak >= 0) {
                // Break at the last break position; blanks in front of it are not drawn.
                consumed = lastBreak + 1;
                qsizetype pos = lastBreak;
                while (pos >= 0 && breakAt[pos] && IsSpaceChar(s[pos]))
                    --pos;
                rowLength = pos + 1;
            } else {
                // No break position: the word is cut before the overflowing character.
                rowLength = consumed = i;
            }
            break;
        }

        total += w + k;
        widths[i] = w;
        if (i >= 1)
            widths[characterBefore(s, i)] += k;
        // Since a break needs a non-blank before it, it never falls among leading blanks; the
        // break character itself stays in this row.
        if (IsBreakChar(s[i]) && i >= 1 && nonBlankSeen) {
            breakAt[i] = true;
            lastBreak = i;
        }
        if (!IsSpaceChar(s[i]))
            nonBlankSeen = true;
        i += len;
    }

    if (rowLength == 0 && n > 0) {
        // Not even the first character fits: it is set alone, with no width.
        rowLength = startsSurrogatePair(s, 0) ? 2 : 1;
        widths[0] = 0;
        consumed = std::max(consumed, rowLength);
    }

    const bool even = options.testFlag(foEven);
    // Justification skips a line's last row, where n equals rowLength; even spacing applies to
    // every row.
    if ((options.testFlag(foJustify) && n > rowLength && rowLength > 0) || (even && rowLength >= 1)) {
        QVector<qsizetype> gaps;
        for (qsizetype j = 1; j < rowLength; ++j) {
            if (even ? !isSecondHalf(s, j) : breakAt[j])
                gaps << j;
        }
        if (!gaps.isEmpty()) {
            double sum = 0;
            for (qsizetype j = 0; j < rowLength; ++j)
                sum += widths[j];
            // Example: limit 100, sum 90 and 4 gaps give each gap 2.5 more, on the advance of the
            // character before it.
            const double extra = (limit - sum) / gaps.size();
            for (qsizetype j : gaps)
                widths[characterBefore(s, j)] += extra;
        }
    }

    startX = 0;
    if (rowLength > 0 && (options.testFlag(foRight) || options.testFlag(foCenter))) {
        double sum = 0;
        for (qsizetype j = 0; j < rowLength; ++j)
            sum += widths[j];
        // Leftover reference units times h / ReferenceHeight are twips, and times resolution /
        // 1440 are pixels: 720 twips at 600 dpi give 300, or 150 when centred.
        startX = roundEven((limit - sum) * h / ReferenceMetrics::ReferenceHeight * resolution / 1440);
        if (options.testFlag(foCenter))
            startX /= 2;
    }

    // Rounding the running sum keeps the row's total exact.
    dx.resize(rowLength);
    double acc = 0;
    int given = 0;
    for (qsizetype j = 0; j < rowLength; ++j) {
        acc += widths[j];
        // Widths of 0.4 pixel give advances 0, 1, 0: three characters end at 1, the rounding of
        // 1.2.
        dx[j] = roundEven(h * acc / ReferenceMetrics::ReferenceHeight * resolution / 1440 - given);
        given += dx[j];
    }

    count = int(rowLength);
    // Blanks trimmed at the break lie between count and consumed, so they are neither drawn nor
    // carried into rest.
    rest = s.mid(consumed);
}

void FormatTextLine(const QString &s, const QFont &font, int resolution, double height, double width,
                    TFormatOptions options, int &startX, int &count, TDXArray &dx, QString &rest)
{
    // Building the metrics again is cheap: its tables come from the shared cache.
    const FontReferenceMetrics metrics(font);
    FormatTextLine(s, metrics, resolution, height, width, options, startX, count, dx, rest);
}

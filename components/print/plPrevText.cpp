// Flowing text and text fitted to a box, drawn on the current page of a print component.

#include "components/print/TextFlow.h"
#include "components/print/TextUtils.h"
#include "components/print/plPrev.h"
#include "platform/core/Cp932.h"

#include <QFile>
#include <cmath>
#include <stdexcept>

namespace {

// Rows are measured at the reference height of the canvas font and drawn with their advances.
class CanvasFlow final : public FlowCanvas {
public:
    // Keeps a reference to the canvas, so the flow must not outlive it; the reference metrics come
    // from the font selected at construction, while fontHeight reads the font current at each
    // call.
    CanvasFlow(TplCanvas &canvas, int resolution)
        : m_canvas(canvas), m_metrics(TplCanvas::qtFont(canvas.font())), m_resolution(resolution)
    { }

    const ReferenceMetrics &referenceMetrics() const override { return m_metrics; }
    int fontHeight() const override
    {
        // Height 0 is the default size, which the Qt font already carries.
        const int height = m_canvas.font().height;
        // A height that is set is returned as it is; only for 0 is the Qt font's pixel size taken,
        // negated.
        return height != 0 ? height : -TplCanvas::qtFont(m_canvas.font()).pixelSize();
    }
    int resolution() const override { return m_resolution; }
    int textWidth(const QString &text) const override { return m_canvas.textWidth(text); }
    void drawRow(int x, int y, const QString &text, const TDXArray &dx) override
    {
        m_canvas.setBackgroundTransparent();
        // The row's per-character advances become doubles for positioned output; the background is
        // made transparent first, so the row draws without filling behind its glyphs.
        m_canvas.textOutPositioned(x, y, text, QVector<double>(dx.cbegin(), dx.cend()));
    }

private:
    TplCanvas &m_canvas;
    FontReferenceMetrics m_metrics;
    int m_resolution;
};

// The characters of a text; a surrogate pair is one character.
QStringList characters(const QString &text)
{
    QStringList result;
    // Steps by two at a surrogate pair so a pair is never split; e.g. "a😀b" yields three entries.
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype len = startsSurrogatePair(text, i) ? 2 : 1;
        result << text.mid(i, len);
        i += len;
    }
    return result;
}

// Characters that a vertical face sets upright: the Japanese and full-width ones.
bool uprightInColumn(const QString &c)
{
    // An empty string gives code 0, which lies outside every range and so counts as turned; every
    // character beyond the BMP counts as upright.
    const char32_t code = c.toUcs4().value(0);
    return (code >= 0x2E80 && code < 0xFF61) || (code >= 0xFFE0 && code <= 0xFFE6) || code >= 0x10000;
}

// Selects a font for the life of the object and puts the previous one back.
class FontSwap {
public:
    // The previous font is copied before the new one is set, so the destructor restores it on
    // every way out of the scope, exceptions included; copying is deleted so the restore happens
    // once.
    FontSwap(TplCanvas &canvas, const PageFont &font) : m_canvas(canvas), m_previous(canvas.font())
    {
        canvas.setFont(font);
    }
    ~FontSwap() { m_canvas.setFont(m_previous); }
    FontSwap(const FontSwap &) = delete;
    FontSwap &operator=(const FontSwap &) = delete;

private:
    TplCanvas &m_canvas;
    PageFont m_previous;
};

// Spreads the characters over length: the remainder moves the first ones by one unit each.
template <typename Draw>
void spreadCharacters(const QStringList &chars, int start, int length, TplCanvas &canvas, Draw draw)
{
    // Callers pass at least two characters, so gaps is at least 1. With width 90, length 100 and 4
    // characters: free 10, gap 3, rest 1, so the gaps are 4, 3, 3. When the text is wider, free is
    // negative and division truncates toward zero: free -7 gives gap -2 and rest -1.
    const int free = length - canvas.textWidth(chars.join(QString()));
    const int gaps = int(chars.size()) - 1;
    const int gap = free / gaps;
    int rest = free % gaps;
    int pos = start;
    for (const QString &c : chars) {
        canvas.setBackgroundTransparent();
        draw(c, pos);
        pos += canvas.textWidth(c) + gap;
        if (rest > 0) {
            ++pos;
            --rest;
        } else if (rest < 0) {
            --pos;
            ++rest;
        }
    }
}

} // namespace

// An empty list or no canvas draws nothing and returns Yt; otherwise FlowStringList lays the rows
// out through the canvas adapter at the horizontal resolution and its result is returned.
int TCustomplPrev::StringListOut(QStringList &SL, TFormatOptions Options, int Xl, int Xr, int Yt, int Yb, int RowH,
                                 int KinsokuCnt)
{
    if (SL.isEmpty() || !FCanvas)
        return Yt;
    CanvasFlow flow(*FCanvas, FXResolution);
    return FlowStringList(SL, Options, Xl, Xr, Yt, Yb, RowH, KinsokuCnt, flow);
}

void TCustomplPrev::TextRectJust(int X1, int X2, int Y1, int Y2, const QString &Text)
{
    if (!FCanvas)
        return;
    const QStringList chars = characters(Text);
    // Empty or one-character text has no gaps to spread, so it is centred instead.
    if (chars.size() <= 1) {
        TextRectCC(X1, X2, Y1, Y2, Text);
        return;
    }
    TplCanvas &canvas = *FCanvas;
    const QSize extent = canvas.textExtent(Text);
    const int y = Roundoff(std::abs(Y1 + Y2) / 2.0 - extent.height() / 2.0);
    const int w = std::abs(X2 - X1);
    // The font is condensed only below 85% of the natural width; e.g. extent 200 gives threshold
    // 170, so w 150 gives ratio 75, while w 180 keeps 100 and the negative gap pulls the
    // characters together.
    int ratio = 100;
    if (w < roundEven(extent.width() * 0.85))
        ratio = Roundoff(double(w) / extent.width() * 100);

    PageFont condensed = canvas.font();
    condensed.width = Roundoff(canvas.metrics().averageCharWidth * ratio / 100);
    // The spread is measured with the condensed font, and FontSwap puts the caller's font back on
    // return.
    FontSwap swap(canvas, condensed);
    spreadCharacters(chars, qMin(X1, X2), w, canvas, [&](const QString &c, int x) { canvas.textOut(x, y, c); });
}

void TCustomplPrev::TextRectJustTate(int X1, int X2, int Y1, int Y2, const QString &Text)
{
    if (!FCanvas)
        return;
    const QStringList chars = characters(Text);
    if (chars.size() <= 1) {
        TextRectCC(X1, X2, Y1, Y2, Text);
        return;
    }
    TplCanvas &canvas = *FCanvas;
    const QSize extent = canvas.textExtent(Text);
    const int cy = extent.height();
    // x lies half a text height right of the column centre; turned characters are drawn there,
    // upright ones are moved back to be centred.
    const int x = Roundoff(std::abs(X1 + X2) / 2.0 + cy / 2.0);
    const int h = std::abs(Y2 - Y1);
    int ratio = 100;
    if (h < roundEven(extent.width() * 0.85))
        ratio = int(std::ceil(double(h) / extent.width() * 100));

    PageFont column = canvas.font();
    column.width = Roundoff(canvas.metrics().averageCharWidth * ratio / 100);
    FontSwap swap(canvas, column);
    PageFont turned = column;
    turned.escapement = 2700;
    // A vertical face sets Japanese characters upright in the column and turns the others.
    spreadCharacters(chars, Y1, h, canvas, [&](const QString &c, int y) {
        if (uprightInColumn(c)) {
            const int cw = canvas.textWidth(c);
            // x - cy/2 is the column centre, so subtracting half the character's width centres it;
            // the vertical shift (cw - cy)/2 makes up for its size.
            canvas.textOut(Roundoff(x - cy / 2.0 - cw / 2.0), y + Roundoff((cw - cy) / 2.0), c);
        } else {
            // The turned font applies to this one character only.
            FontSwap turn(canvas, turned);
            canvas.textOut(x, y, c);
        }
    });
}

// Characters sit right-aligned in Cnt equal cells of pitch width/Cnt: with Cnt 5 and "123", lead
// is 2 and the digits fill cells 3 to 5. Extra characters beyond Cnt run past the right edge.
void TCustomplPrev::TextRectFit(int X1, int X2, int Y1, int Y2, int Cnt, const QString &Text)
{
    if (!FCanvas || Cnt < 1)
        return; // no cells to set the text in
    const int pitch = roundEven(std::abs(X2 - X1) / double(Cnt));
    const QStringList chars = characters(Text);
    const int lead = qMax(0, Cnt - int(chars.size()));
    const int y = Roundoff((Y1 + Y2) / 2.0);
    for (int i = 0; i < chars.size(); ++i)
        TextOutCC(X1 + Roundoff(pitch / 2.0) + (lead + i) * pitch, y, chars[i]);
}

void TCustomplPrev::TextRectLCEx(int X1, int X2, int Y1, int Y2, const QString &Text)
{
    if (!FCanvas)
        return;
    // Only text strictly narrower than the box is drawn normally; equal or wider text is
    // justified.
    if (FCanvas->textWidth(Text) < std::abs(X2 - X1))
        TextRectLC(X1, X2, Y1, Y2, Text);
    else
        TextRectJust(X1, X2, Y1, Y2, Text);
}

void TCustomplPrev::TextRectCCEx(int X1, int X2, int Y1, int Y2, const QString &Text)
{
    if (!FCanvas)
        return;
    if (FCanvas->textWidth(Text) < std::abs(X2 - X1))
        TextRectCC(X1, X2, Y1, Y2, Text);
    else
        TextRectJust(X1, X2, Y1, Y2, Text);
}

// Throws runtime_error when the file cannot be opened. The bytes are decoded as CP932, carriage
// returns are removed and one trailing newline is dropped so no empty last row is drawn; an empty
// file returns Yt.
int TCustomplPrev::TextOutFile(int Yt, int Xl, int Xr, int RowH, const QString &FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("ファイル「%1」を開けません。").arg(FileName).toStdString());
    QString text = Cp932::decodeFile(file.readAll());
    text.remove(QLatin1Char('\r'));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    if (text.isEmpty())
        return Yt;
    QStringList lines = text.split(QLatin1Char('\n'));
    // Rows flow justified down to the bottom margin, with a kinsoku count of 2.
    return StringListOut(lines, foJustify, Xl, Xr, Yt, FPaperHeight - BottomMargin, RowH, 2);
}

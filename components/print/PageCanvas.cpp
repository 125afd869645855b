#include "PageCanvas.h"

#include <QHash>
#include <QRawFont>
#include <QTextLayout>
#include <cmath>

namespace {

// A height of 0 asks for the default size: 10.5 points, as on a fresh page.
constexpr int defaultCharHeight = 37;

QFont baseFont(const PageFont &font)
{
    QFont f(font.name);
    f.setKerning(false);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setBold(font.style & PageFont::Bold);
    f.setItalic(font.style & PageFont::Italic);
    f.setUnderline(font.style & PageFont::Underline);
    f.setStrikeOut(font.style & PageFont::StrikeOut);
    return f;
}

// Character height per unit of cell height of a face (a positive height is a cell height).
double charHeightPerCellHeight(const QFont &font)
{
    static QHash<QString, double> cache;
    const QString key = font.key();
    if (auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    QFont probe = font;
    probe.setPixelSize(1000);
    const QRawFont raw = QRawFont::fromFont(probe);
    const double cell = raw.ascent() + raw.descent();
    const double ratio = cell > 0 ? 1000.0 / cell : 1.0;
    cache.insert(key, ratio);
    return ratio;
}

// The metrics of a face at a size, measured once per process: building a raw font lays a
// text out, which costs more than the text that is drawn.
PageFontMetrics rawMetrics(const QFont &font)
{
    static QHash<QString, PageFontMetrics> cache;
    const QString key = font.key();
    if (auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    const QRawFont raw = QRawFont::fromFont(font);
    const PageFontMetrics m{raw.ascent(), raw.descent(), raw.averageCharWidth()};
    cache.insert(key, m);
    return m;
}

// Lays the text out on one line with design metrics, as it will be drawn.
void layOut(QTextLayout &layout)
{
    QTextOption option;
    option.setUseDesignMetrics(true);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setLineWidth(1e7);
    layout.endLayout();
}

// Line breaks are not honoured in one-line text.
QString oneLine(QString text)
{
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return text;
}

QList<QGlyphRun> shifted(QList<QGlyphRun> runs, QPointF by)
{
    for (QGlyphRun &run : runs) {
        QList<QPointF> positions = run.positions();
        for (QPointF &p : positions)
            p += by;
        run.setPositions(positions);
    }
    return runs;
}

} // namespace

QFont TplCanvas::qtFont(const PageFont &font)
{
    QFont f = baseFont(font);
    double pixels = defaultCharHeight;
    if (font.height < 0)
        pixels = -font.height;
    else if (font.height > 0)
        pixels = font.height * charHeightPerCellHeight(f);
    f.setPixelSize(qMax(1, int(std::lround(pixels))));
    if (font.width != 0) {
        const double natural = rawMetrics(f).averageCharWidth;
        if (natural > 0)
            f.setStretch(qBound(1, int(std::lround(std::abs(font.width) * 100.0 / natural)), 4000));
    }
    return f;
}

TplCanvas::TplCanvas(PageImage *page)
    : m_page(page)
{
}

void TplCanvas::setBrush(const PageBrush &brush)
{
    m_brush = brush;
    m_opaqueText = brush.style == Qt::SolidPattern;
}

QPen TplCanvas::qtPen() const
{
    if (m_pen.style == Qt::NoPen)
        return Qt::NoPen;
    // Wide pens draw solid whatever their style, as printers do.
    const Qt::PenStyle style = m_pen.width > 1 ? Qt::SolidLine : m_pen.style;
    if (style == Qt::DotLine || style == Qt::DashLine) {
        // The thin patterned pen is spaced on the page (0.1 mm units), not in device pixels,
        // which at 1200 dpi or in a PDF lie so close that the line shows solid.
        QPen pen(m_pen.color, 1, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
        pen.setDashPattern(style == Qt::DotLine ? QList<qreal>{3, 3} : QList<qreal>{12, 4});
        return pen;
    }
    QPen pen(m_pen.color, m_pen.width, style, Qt::RoundCap, Qt::RoundJoin);
    pen.setCosmetic(m_pen.width == 0);
    return pen;
}

QBrush TplCanvas::qtBrush() const
{
    return m_brush.style == Qt::NoBrush ? QBrush(Qt::NoBrush) : QBrush(m_brush.color, m_brush.style);
}

void TplCanvas::append(PageItem item)
{
    if (!m_clip.isEmpty()) {
        item.clip = item.clip.isEmpty() ? m_clip : (item.clip & m_clip);
        if (item.clip.isEmpty())
            return; // the two limits do not overlap: nothing would show
    }
    m_page->items.append(std::move(item));
}

void TplCanvas::lineTo(int x, int y)
{
    polyline(QPolygonF({QPointF(m_penPos), QPointF(x, y)}));
    m_penPos = QPoint(x, y);
}

void TplCanvas::polyline(const QPolygonF &points)
{
    PageItem item;
    item.kind = PageItem::Polyline;
    item.pen = qtPen();
    item.points = points;
    append(std::move(item));
}

void TplCanvas::rectangle(const QRectF &rect)
{
    appendShape(PageItem::Rectangle, rect);
}

void TplCanvas::ellipse(const QRectF &rect)
{
    appendShape(PageItem::Ellipse, rect);
}

// A box or an ellipse outlined with the current pen and filled with the current brush.
void TplCanvas::appendShape(PageItem::Kind kind, const QRectF &rect)
{
    PageItem item;
    item.kind = kind;
    item.pen = qtPen();
    item.brush = qtBrush();
    item.rect = rect.normalized();
    append(std::move(item));
}

void TplCanvas::fillRect(const QRectF &rect)
{
    PageItem item;
    item.kind = PageItem::Rectangle;
    item.brush = qtBrush();
    item.rect = rect.normalized();
    append(std::move(item));
}

void TplCanvas::frameRect(const QRectF &rect)
{
    if (m_brush.style == Qt::NoBrush)
        return;
    PageItem item;
    item.kind = PageItem::Rectangle;
    item.pen = QPen(m_brush.color, 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    item.rect = rect.normalized().adjusted(0.5, 0.5, -0.5, -0.5);
    append(std::move(item));
}

void TplCanvas::stretchDraw(const QRectF &rect, const QImage &image)
{
    if (image.isNull())
        return;
    PageItem item;
    item.kind = PageItem::Image;
    item.rect = rect;
    item.image = image;
    append(std::move(item));
}

void TplCanvas::drawPage(const QRectF &rect, std::shared_ptr<const PageImage> page)
{
    if (!page)
        return;
    PageItem item;
    item.kind = PageItem::Page;
    item.rect = rect;
    item.page = std::move(page);
    append(std::move(item));
}

const QFont &TplCanvas::currentQtFont() const
{
    if (!m_qtFont || m_qtFont->first != m_font)
        m_qtFont = std::make_pair(m_font, qtFont(m_font));
    return m_qtFont->second;
}

PageFontMetrics TplCanvas::metrics() const
{
    return rawMetrics(currentQtFont());
}

double TplCanvas::textWidthF(const QString &text) const
{
    QTextLayout layout(oneLine(text), currentQtFont());
    layOut(layout);
    return layout.lineCount() ? layout.lineAt(0).naturalTextWidth() : 0.0;
}

int TplCanvas::textWidth(const QString &text) const
{
    return int(std::lround(textWidthF(text)));
}

int TplCanvas::textHeight(const QString &) const
{
    return int(std::lround(metrics().height()));
}

void TplCanvas::textOut(double x, double y, const QString &text)
{
    appendText(x, y, oneLine(text), nullptr, QRectF());
}

void TplCanvas::textOutClipped(double x, double y, const QString &text, const QRectF &clip)
{
    appendText(x, y, oneLine(text), nullptr, clip.normalized());
}

void TplCanvas::textOutPositioned(double x, double y, const QString &text, const QVector<double> &advances,
                                  const QRectF &clip)
{
    appendText(x, y, text, &advances, clip);
}

void TplCanvas::appendText(double x, double y, const QString &text, const QVector<double> *advances,
                           const QRectF &clip)
{
    if (text.isEmpty())
        return;
    QTextLayout layout(text, currentQtFont());
    layOut(layout);
    appendLaidOut(x, y, layout, advances, clip);
}

void TplCanvas::appendLaidOut(double x, double y, const QTextLayout &layout, const QVector<double> *advances,
                              const QRectF &clip)
{
    const QString text = layout.text();
    const PageFontMetrics m = metrics();
    const QTextLine line = layout.lineAt(0);
    // The cell's top is the primary face's ascent above the baseline, whatever fallback faces
    // the line needed.
    const double dy = m.ascent - line.ascent();

    QList<QGlyphRun> glyphs;
    double width = line.naturalTextWidth();
    if (!advances) {
        glyphs = shifted(layout.glyphRuns(), QPointF(0, dy));
    } else {
        double pos = 0;
        for (int i = 0; i < text.size(); ++i) {
            const int length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            const double natural = line.cursorToX(i);
            glyphs << shifted(layout.glyphRuns(i, length), QPointF(pos - natural, dy));
            for (int k = 0; k < length; ++k)
                pos += i + k < advances->size() ? advances->at(i + k) : 0.0;
            i += length - 1;
        }
        width = pos;
    }

    PageItem item;
    item.kind = PageItem::Text;
    item.rect = QRectF(x, y, width, m.height());
    item.clip = clip;
    item.text = text;
    item.fontFamily = m_font.name;
    item.glyphs = std::move(glyphs);
    item.color = m_font.color;
    item.angle = m_font.escapement / 10.0;
    if (m_opaqueText)
        item.background = m_brush.color;
    append(std::move(item));
}

void TplCanvas::textRect(const QRectF &box, const QString &text, int flags)
{
    const QString line = oneLine(text);
    if (line.isEmpty())
        return;
    const QRectF rect = box.normalized();
    // Laid out once: measured, placed and drawn from the same layout.
    QTextLayout layout(line, currentQtFont());
    layOut(layout);
    const double width = layout.lineAt(0).naturalTextWidth();
    const double height = metrics().height();
    double x = rect.left();
    if (flags & TextCenter)
        x = rect.left() + (rect.width() - width) / 2;
    else if (flags & TextRight)
        x = rect.right() - width;
    double y = rect.top();
    if (flags & TextVCenter)
        y = rect.top() + (rect.height() - height) / 2;
    else if (flags & TextBottom)
        y = rect.bottom() - height;
    appendLaidOut(x, y, layout, nullptr, rect);
}

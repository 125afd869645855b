#include "components/print/PageCanvas.h"

#include <QHash>
#include <QRawFont>
#include <algorithm>
#include <cmath>
#include <limits>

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

// Line breaks are not honoured in one-line text.
QString oneLine(QString text)
{
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return text;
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
        const double natural = TextShaping::faceMetrics(f).averageCharWidth;
        if (natural > 0)
            f.setStretch(qBound(1, int(std::lround(std::abs(font.width) * 100.0 / natural)), 4000));
    }
    return f;
}

TplCanvas::TplCanvas(PageImage *page) : m_page(page)
{ }

void TplCanvas::setFont(const PageFont &font)
{
    m_font = font;
    m_textStyleIndex.reset();
}

void TplCanvas::setPen(const PagePen &pen)
{
    m_pen = pen;
    m_penIndex.reset();
}

void TplCanvas::setBrush(const PageBrush &brush)
{
    m_brush = brush;
    m_opaqueText = brush.style == Qt::SolidPattern;
    m_brushIndex.reset();
    m_textStyleIndex.reset();
}

void TplCanvas::setBackgroundTransparent()
{
    m_opaqueText = false;
    m_textStyleIndex.reset();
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

quint32 TplCanvas::penIndex()
{
    if (!m_penIndex)
        m_penIndex = m_page->tables().pen(qtPen());
    return *m_penIndex;
}

quint32 TplCanvas::brushIndex()
{
    if (!m_brushIndex)
        m_brushIndex = m_page->tables().brush(qtBrush());
    return *m_brushIndex;
}

quint32 TplCanvas::textStyleIndex()
{
    if (!m_textStyleIndex) {
        const PageTextStyle style{m_font.name, m_font.color, m_opaqueText ? m_brush.color : QColor(),
                                  m_font.escapement / 10.0};
        m_textStyleIndex = m_page->tables().textStyle(style);
    }
    return *m_textStyleIndex;
}

std::optional<QRectF> TplCanvas::commandClip(const QRectF &own) const
{
    if (m_clip.isEmpty())
        return own;
    const QRectF clip = own.isEmpty() ? m_clip : (own & m_clip);
    if (clip.isEmpty())
        return std::nullopt; // the two limits do not overlap: nothing would show
    return clip;
}

void TplCanvas::lineTo(int x, int y)
{
    polyline(QPolygonF({QPointF(m_penPos), QPointF(x, y)}));
    m_penPos = QPoint(x, y);
}

void TplCanvas::polyline(const QPolygonF &points)
{
    if (const auto clip = commandClip(QRectF()))
        m_page->addPolyline(penIndex(), points, *clip);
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
    if (const auto clip = commandClip(QRectF()))
        m_page->addShape(kind, penIndex(), brushIndex(), rect.normalized(), *clip);
}

void TplCanvas::fillRect(const QRectF &rect)
{
    if (const auto clip = commandClip(QRectF()))
        m_page->addShape(PageItem::Rectangle, m_page->tables().pen(Qt::NoPen), brushIndex(), rect.normalized(), *clip);
}

void TplCanvas::frameRect(const QRectF &rect)
{
    if (m_brush.style == Qt::NoBrush)
        return;
    const auto clip = commandClip(QRectF());
    if (!clip)
        return;
    PageTables &tables = m_page->tables();
    const quint32 pen = tables.pen(QPen(m_brush.color, 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    m_page->addShape(PageItem::Rectangle, pen, tables.brush(Qt::NoBrush),
                     rect.normalized().adjusted(0.5, 0.5, -0.5, -0.5), *clip);
}

void TplCanvas::stretchDraw(const QRectF &rect, const QImage &image)
{
    if (image.isNull())
        return;
    if (const auto clip = commandClip(QRectF()))
        m_page->addImage(rect, image, *clip);
}

void TplCanvas::drawPage(const QRectF &rect, std::shared_ptr<const PageImage> page)
{
    if (!page)
        return;
    if (const auto clip = commandClip(QRectF()))
        m_page->addPage(rect, std::move(page), *clip);
}

const TplCanvas::CurrentFont &TplCanvas::current() const
{
    if (!m_current || m_current->page != m_font) {
        const QFont font = qtFont(m_font);
        m_current = CurrentFont{m_font, font, m_page->tables().font(font), TextShaping::faceMetrics(font)};
    }
    return *m_current;
}

PageFontMetrics TplCanvas::metrics() const
{
    return current().metrics;
}

double TplCanvas::textWidthF(const QString &text) const
{
    return TextShaping::width(currentQtFont(), oneLine(text));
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

void TplCanvas::appendText(double x, double y, const QString &text, const QVector<double> *advances, const QRectF &clip)
{
    if (text.isEmpty())
        return;
    const auto commandLimit = commandClip(clip);
    if (!commandLimit)
        return;
    const double height = metrics().height();
    if (!advances) {
        const quint32 shape = shaped(text);
        const QRectF cell(x, y, m_page->tables().shapedAt(shape).width, height);
        m_page->addText(textStyleIndex(), shape, cell, *commandLimit);
        return;
    }
    // A row set with its own advances is its own. With advances in whole units of a character's
    // size (as rows of flowing text are) the page keeps only its characters and advances; any
    // other is shaped for this one use.
    QList<qint16> units;
    units.reserve(advances->size());
    for (const double advance : *advances) {
        if (advance != std::trunc(advance) || std::abs(advance) > std::numeric_limits<qint16>::max())
            break;
        units << qint16(advance);
    }
    if (units.size() == advances->size()) {
        double width = 0; // summed as shaping places the characters, in order
        for (qsizetype k = 0; k < std::min(text.size(), advances->size()); ++k)
            width += advances->at(k);
        m_page->addRow(textStyleIndex(), current().tableFont, text, units, QRectF(x, y, width, height), *commandLimit);
        return;
    }
    PageShapedText row = TextShaping::shapedRow(currentQtFont(), text, *advances);
    const QRectF cell(x, y, row.width, height);
    m_page->addOwnText(textStyleIndex(), std::move(row), cell, *commandLimit);
}

quint32 TplCanvas::shaped(const QString &text)
{
    // A document repeats its headings, dates and names page after page: each text is shaped
    // once per face, and its commands share the glyphs.
    PageTables &tables = m_page->tables();
    const quint32 font = current().tableFont;
    if (const auto found = tables.findShaped(font, text))
        return *found;
    return tables.addShaped(font, TextShaping::shaped(currentQtFont(), text));
}

void TplCanvas::textRect(const QRectF &box, const QString &text, int flags)
{
    const QString line = oneLine(text);
    if (line.isEmpty())
        return;
    const QRectF rect = box.normalized();
    // Shaped once: measured, placed and drawn from the same glyphs.
    const double width = m_page->tables().shapedAt(shaped(line)).width;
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
    appendText(x, y, line, nullptr, rect);
}

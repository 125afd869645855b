#include "components/print/PageCanvas.h"

#include <QHash>
#include <QRawFont>
#include <QTextLayout>
#include <QVarLengthArray>
#include <algorithm>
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

// Adds the glyphs of run, moved by offset, to the run of the same face in runs (one run per
// face keeps a row one text object in every device).
void addToFaceRun(QList<QGlyphRun> &runs, const QGlyphRun &run, QPointF offset)
{
    QList<QPointF> positions = run.positions();
    for (QPointF &p : positions)
        p += offset;
    for (QGlyphRun &into : runs)
        if (into.rawFont() == run.rawFont() && into.flags() == run.flags()) {
            into.setGlyphIndexes(into.glyphIndexes() + run.glyphIndexes());
            into.setPositions(into.positions() + positions);
            return;
        }
    QGlyphRun added = run;
    added.setPositions(positions);
    runs << added;
}

// Where each character (given by its first UTF-16 unit) starts in the line as laid out.
QList<double> naturalStarts(const QList<int> &index, const QTextLine &line)
{
    QList<double> natural;
    natural.reserve(index.size());
    for (const int i : index)
        natural << line.cursorToX(i);
    return natural;
}

// A character that is one glyph of its own whatever stands beside it: no mark, joiner,
// selector or modifier that clusters with a neighbour, in a script set left to right without
// contextual forms or glyph positioning.
bool standsAlone(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
        return false;
    default:
        break;
    }
    if ((c >= 0x1F1E6 && c <= 0x1F1FF) || (c >= 0x1F3FB && c <= 0x1F3FF))
        return false; // regional indicators pair into flags; skin tones join the emoji before them
    switch (QChar::script(c)) {
    case QChar::Script_Common:
    case QChar::Script_Latin:
    case QChar::Script_Greek:
    case QChar::Script_Cyrillic:
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
        return true;
    default:
        return false;
    }
}

// Moves the glyphs of a line of such characters to their given starts pos, when the shaping
// left each character its own glyph from the face's character map, on the baseline, in the
// characters' order: then the glyph pen positions are the characters' starts in the line, and
// no character's start has to be asked of the layout.
bool movedGlyphByGlyph(const QString &text, qsizetype characters, const QList<QGlyphRun> &whole,
                       const QList<double> &pos, double dy, QList<QGlyphRun> &glyphs)
{
    struct Pen {
        double x;
        qsizetype run;
        qsizetype at;
    };
    QVarLengthArray<Pen, 128> pens;
    QVarLengthArray<QList<QPointF>, 2> positions;
    std::optional<double> baseline;
    for (qsizetype r = 0; r < whole.size(); ++r) {
        positions.append(whole.at(r).positions());
        const QList<QPointF> &points = positions.back();
        for (qsizetype k = 0; k < points.size(); ++k) {
            if (baseline.value_or(points.at(k).y()) != points.at(k).y())
                return false;
            baseline = points.at(k).y();
            pens.append({points.at(k).x(), r, k});
        }
    }
    if (pens.size() != characters)
        return false;
    std::sort(pens.begin(), pens.end(), [](const Pen &a, const Pen &b) { return a.x < b.x; });
    QVarLengthArray<QVarLengthArray<quint32, 128>, 2> mapped(whole.size());
    for (qsizetype r = 0; r < whole.size(); ++r) {
        int count = int(text.size());
        mapped[r].resize(count);
        if (!whole.at(r).rawFont().glyphIndexesForChars(text.constData(), int(text.size()), mapped[r].data(), &count)
            || count != characters)
            return false;
    }
    for (qsizetype c = 0; c < characters; ++c) {
        const Pen &pen = pens.at(c);
        const quint32 glyph = whole.at(pen.run).glyphIndexes().at(pen.at);
        if ((c > 0 && pen.x <= pens.at(c - 1).x) || glyph == 0 || glyph != mapped.at(pen.run).at(c))
            return false;
        QPointF &p = positions[pen.run][pen.at];
        p += QPointF(pos.at(c) - p.x(), dy);
    }
    glyphs.clear();
    for (qsizetype r = 0; r < whole.size(); ++r) {
        QGlyphRun placed = whole.at(r);
        placed.setPositions(positions.at(r));
        glyphs << placed;
    }
    return true;
}

// The glyphs of a line set with the given advance of each UTF-16 unit, one run per face, and
// the width they take. A line whose glyphs each start one character (the common case: one
// glyph per character, every character wide) is moved glyph by glyph from the runs of the
// whole line; any other is taken apart character by character.
double positionedRuns(const QString &text, const QTextLayout &layout, const QTextLine &line,
                      const QVector<double> &advances, double dy, QList<QGlyphRun> &glyphs)
{
    QList<int> index; // the first UTF-16 unit of each character
    index.reserve(text.size());
    bool alone = true;
    for (int i = 0; i < text.size(); ++i) {
        index << i;
        char32_t c = text.at(i).unicode();
        if (text.at(i).isHighSurrogate() && i + 1 < text.size()) {
            ++i;
            c = text.at(i).isLowSurrogate() ? QChar::surrogateToUcs4(text.at(i - 1), text.at(i)) : c;
        }
        alone = alone && standsAlone(c);
    }
    const qsizetype n = index.size();
    QList<double> pos(n + 1, 0.0); // where each character goes, and the end
    for (qsizetype c = 0; c < n; ++c) {
        const int end = c + 1 < n ? index.at(c + 1) : int(text.size());
        pos[c + 1] = pos.at(c);
        for (int k = index.at(c); k < end; ++k)
            pos[c + 1] += k < advances.size() ? advances.at(k) : 0.0;
    }

    const QList<QGlyphRun> whole = layout.glyphRuns();
    if (alone && movedGlyphByGlyph(text, n, whole, pos, dy, glyphs))
        return pos.at(n);
    // Any other line: each character's start is asked of the layout.
    const QList<double> natural = naturalStarts(index, line);
    qsizetype glyphCount = 0;
    for (const QGlyphRun &run : whole)
        glyphCount += run.glyphIndexes().size();
    bool oneGlyphEach = glyphCount == n;
    for (qsizetype c = 1; oneGlyphEach && c < n; ++c)
        oneGlyphEach = natural.at(c) > natural.at(c - 1);
    if (oneGlyphEach) {
        QList<bool> taken(n, false);
        QList<QGlyphRun> moved;
        for (const QGlyphRun &run : whole) {
            QList<QPointF> positions = run.positions();
            for (QPointF &p : positions) {
                const auto at = std::lower_bound(natural.cbegin(), natural.cend(), p.x());
                const qsizetype c = at - natural.cbegin();
                if (c >= n || *at != p.x() || taken.at(c)) {
                    oneGlyphEach = false;
                    break;
                }
                taken[c] = true;
                p += QPointF(pos.at(c) - natural.at(c), dy);
            }
            if (!oneGlyphEach)
                break;
            QGlyphRun placed = run;
            placed.setPositions(positions);
            moved << placed;
        }
        if (oneGlyphEach) {
            glyphs = moved;
            return pos.at(n);
        }
    }
    for (qsizetype c = 0; c < n; ++c) {
        const int end = c + 1 < n ? index.at(c + 1) : int(text.size());
        for (const QGlyphRun &run : layout.glyphRuns(index.at(c), end - index.at(c)))
            addToFaceRun(glyphs, run, QPointF(pos.at(c) - natural.at(c), dy));
    }
    return pos.at(n);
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
        m_current = CurrentFont{m_font, font, m_page->tables().font(font), rawMetrics(font)};
    }
    return *m_current;
}

PageFontMetrics TplCanvas::metrics() const
{
    return current().metrics;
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
    // A row set with its own advances is its own. With advances in whole units (as rows of
    // flowing text are) the page keeps only its characters and advances; any other is shaped
    // for this one use.
    QList<qint32> units;
    units.reserve(advances->size());
    for (const double advance : *advances) {
        if (advance != std::trunc(advance) || std::abs(advance) > 1e9)
            break;
        units << qint32(advance);
    }
    if (units.size() == advances->size()) {
        double width = 0; // summed as shaping places the characters, in order
        for (qsizetype k = 0; k < std::min(text.size(), advances->size()); ++k)
            width += advances->at(k);
        m_page->addRow(textStyleIndex(), current().tableFont, text, units, QRectF(x, y, width, height), *commandLimit);
        return;
    }
    PageShapedText row = shapedRow(currentQtFont(), text, *advances);
    const QRectF cell(x, y, row.width, height);
    m_page->addOwnText(textStyleIndex(), std::move(row), cell, *commandLimit);
}

PageShapedText TplCanvas::shapedRow(const QFont &font, const QString &text, const QVector<double> &advances)
{
    QTextLayout layout(text, font);
    layOut(layout);
    const QTextLine line = layout.lineAt(0);
    PageShapedText row{text, {}, 0};
    row.width = positionedRuns(text, layout, line, advances, rawMetrics(font).ascent - line.ascent(), row.glyphs);
    return row;
}

quint32 TplCanvas::shaped(const QString &text)
{
    // A document repeats its headings, dates and names page after page: each text is shaped
    // once per face, and its commands share the glyphs.
    PageTables &tables = m_page->tables();
    const quint32 font = current().tableFont;
    if (const auto found = tables.findShaped(font, text))
        return *found;
    QTextLayout layout(text, currentQtFont());
    layOut(layout);
    const QTextLine line = layout.lineAt(0);
    // The cell's top is the primary face's ascent above the baseline, whatever fallback faces
    // the line needed.
    return tables.addShaped(
        font,
        {text, shifted(layout.glyphRuns(), QPointF(0, metrics().ascent - line.ascent())), line.naturalTextWidth()});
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

/*
 * Records a page as a list of compact commands and replays them onto a painter. Recording interns
 * pens, brushes, text styles, fonts and shaped texts into a PageTables shared by the document's
 * pages, and appends everything else to the page's own lists; each Command then names its data by
 * index into one of these. Reading goes through item and items, which build PageItem copies. play
 * scales the page's size onto a target and hands each command to playCommand, which saves painter
 * state only when a clip, a turn or an image hint needs it. Rows stay unshaped until first drawn
 * or read, when shapeRow records how to draw them again.
 */
#include "components/print/PageImage.h"

#include <QPainter>

#include <algorithm>

namespace {

// Finds value in list or appends it; the lists hold a document's few pens, brushes and styles.
template <typename T> quint32 interned(QList<T> &list, const T &value)
{
    // A linear search by operator==, so a repeated value returns its first index: interning the
    // same pen twice gives the same number, and the list grows only for a new value.
    const qsizetype at = list.indexOf(value);
    if (at >= 0)
        return quint32(at);
    list.append(value);
    return quint32(list.size() - 1);
}

// A line of two points kept in the rectangle of its command: x and y hold the first point,
// width and height the second (as given, not their difference).
QRectF lineOf(QPointF from, QPointF to)
{
    // pointsOf and draw read the second point back from width() and height(); e.g. the line
    // (10,20)-(30,5) is stored as x 10, y 20, width 30, height 5, not as a normalized rectangle.
    return QRectF(from.x(), from.y(), to.x(), to.y());
}

// Whether a float holds each coordinate of the points exactly (as whole page units do).
bool floatsHold(const QPolygonF &points)
{
    // Round-trips each coordinate through float: 12.0 comes back unchanged, but 0.1 does not, so a
    // line through 0.1 goes to m_points instead of the command.
    return std::all_of(points.cbegin(), points.cend(),
                       [](QPointF p) { return double(float(p.x())) == p.x() && double(float(p.y())) == p.y(); });
}

} // namespace

quint32 PageTables::pen(const QPen &pen)
{
    return interned(m_pens, pen);
}

quint32 PageTables::brush(const QBrush &brush)
{
    return interned(m_brushes, brush);
}

quint32 PageTables::textStyle(const PageTextStyle &style)
{
    return interned(m_textStyles, style);
}

quint32 PageTables::font(const QFont &font)
{
    // Fonts are told apart by QFont::key, so two QFont objects with the same key share one number;
    // m_fonts maps key to number and m_fontList keeps the first such font at that number.
    const QString key = font.key();
    if (auto it = m_fonts.constFind(key); it != m_fonts.constEnd())
        return *it;
    // The next number is the current count, which keeps each number equal to its font's index in
    // m_fontList.
    const quint32 number = quint32(m_fonts.size());
    m_fonts.insert(key, number);
    m_fontList.append(font);
    return number;
}

std::optional<quint32> PageTables::findShaped(quint32 font, const QString &text) const
{
    // Only a lookup: a text filed under another font number, or never filed with addShaped, gives
    // nullopt.
    if (auto it = m_shapedIndex.constFind(ShapedKey{font, text}); it != m_shapedIndex.constEnd())
        return *it;
    return std::nullopt;
}

quint32 PageTables::addShaped(quint32 font, PageShapedText shaped)
{
    // shaped has been moved into the list, so the key takes its text from the stored entry and not
    // from the moved-from argument.
    const quint32 index = addUnshared(std::move(shaped));
    // QHash::insert replaces an existing key, so a second addShaped with the same font and text
    // leaves the earlier entry reachable only by its index.
    m_shapedIndex.insert(ShapedKey{font, m_shaped.at(index).text}, index);
    return index;
}

quint32 PageTables::addUnshared(PageShapedText shaped)
{
    m_shaped.append(std::move(shaped));
    return quint32(m_shaped.size() - 1);
}

quint32 PageTables::rowFace(const PageRowFace &face)
{
    return interned(m_rowFaces, face);
}

// A page with tables of its own; pages meant to share pens and texts are built with the other
// constructor.
PageImage::PageImage() : PageImage(std::make_shared<PageTables>())
{ }

PageImage::PageImage(std::shared_ptr<PageTables> tables) : m_tables(std::move(tables))
{ }

// Empties the commands and every list they index, but keeps size and the shared tables, whose
// entries other pages may still name.
void PageImage::clear()
{
    m_commands.clear();
    m_points.clear();
    m_clips.clear();
    m_ownTexts.clear();
    m_rows.clear();
    m_rowCharacters.clear();
    m_rowAdvances.clear();
    m_rowShapes.clear();
    m_rowTexts.clear();
    m_images.clear();
    m_pages.clear();
    // Dropping the cache makes items() build it again on its next call.
    m_items.reset();
}

void PageImage::squeeze()
{
    m_commands.squeeze();
    m_points.squeeze();
    m_clips.squeeze();
    m_ownTexts.squeeze();
    m_rows.squeeze();
    m_rowCharacters.squeeze();
    m_rowAdvances.squeeze();
    m_rowShapes.squeeze();
    m_rowTexts.squeeze();
    m_images.squeeze();
    m_pages.squeeze();
}

void PageImage::add(Command command, const QRectF &clip)
{
    // The clip starts as none; an empty clip rectangle (zero or negative size) leaves the command
    // unclipped.
    command.clip = none;
    if (!clip.isEmpty()) {
        // Items in a row or a column share their limit: it is kept once while it repeats.
        if (const FloatRect limit(clip); m_clips.isEmpty() || m_clips.constLast() != limit)
            m_clips.append(limit);
        // The command points at the last clip, whether just appended or equal to the one before;
        // e.g. three cells with the same column clip add one FloatRect and all three commands hold
        // its index. Equality is tested after conversion to float.
        command.clip = quint32(m_clips.size() - 1);
    }
    m_commands.append(command);
    // Any new command makes the cached items stale.
    m_items.reset();
}

void PageImage::addPolyline(quint32 pen, const QPolygonF &points, const QRectF &clip)
{
    // brushOrCount stays 0 for a line kept in rect; pointsOf and draw use that 0 to tell the two
    // forms apart.
    Command command{PageItem::Polyline, TextSource::Shared, pen, 0, 0, none, FloatRect()};
    // A line keeps its ends exactly as given: in the command where floats hold them.
    if (points.size() == 2 && floatsHold(points)) {
        command.rect = FloatRect(lineOf(points.at(0), points.at(1)));
    } else {
        // Otherwise the points go to the page's one array: data is where they start and
        // brushOrCount how many, e.g. a polyline of 5 points after 7 stored ones gets data 7 and
        // count 5.
        command.data = quint32(m_points.size());
        command.brushOrCount = quint32(points.size());
        m_points.append(points);
    }
    add(command, clip);
}

void PageImage::addShape(PageItem::Kind kind, quint32 pen, quint32 brush, const QRectF &rect, const QRectF &clip)
{
    // style holds the pen and brushOrCount the brush; item, inkBounds and draw read them that way
    // for Rectangle and Ellipse.
    add(Command{kind, TextSource::Shared, pen, brush, 0, none, FloatRect(rect)}, clip);
}

void PageImage::addText(quint32 style, quint32 shaped, const QRectF &cell, const QRectF &clip)
{
    // data indexes the tables' shaped texts and is read back with shapedAt when the text is drawn
    // or read.
    add(Command{PageItem::Text, TextSource::Shared, style, 0, shaped, none, FloatRect(cell)}, clip);
}

void PageImage::addOwnText(quint32 style, PageShapedText shaped, const QRectF &cell, const QRectF &clip)
{
    // The text's index in m_ownTexts becomes the command's data, and source Own makes glyphsOf and
    // textOf look here instead of in the tables.
    m_ownTexts.append(std::move(shaped));
    add(Command{PageItem::Text, TextSource::Own, style, 0, quint32(m_ownTexts.size() - 1), none, FloatRect(cell)},
        clip);
}

void PageImage::addRow(quint32 style, quint32 font, const QString &text, const QList<qint16> &advances,
                       const QRectF &cell, const QRectF &clip)
{
    // start is the row's offset in m_rowCharacters and also in m_rowAdvances, because the two
    // lists are kept the same length.
    m_rows.append({quint32(m_rowCharacters.size()), quint32(text.size()), font});
    m_rowCharacters += text;
    // Only as many advances as UTF-16 units are taken, and resize pads with zeros: text "abc" with
    // advances {5, 6} stores 5, 6, 0, while {5, 6, 7, 8} stores 5, 6, 7.
    m_rowAdvances += advances.first(std::min(advances.size(), text.size()));
    m_rowAdvances.resize(m_rowCharacters.size()); // units past the advances given add nothing
    // Every row starts NotShaped; shaping waits until rowGlyphs first needs its glyphs.
    m_rowShapes.append(RowShape());
    add(Command{PageItem::Text, TextSource::Row, style, 0, quint32(m_rows.size() - 1), none, FloatRect(cell)}, clip);
}

void PageImage::addImage(const QRectF &rect, const QImage &image, const QRectF &clip)
{
    // Images are kept per page, not interned, so drawing one image twice adds two list entries.
    m_images.append(image);
    add(Command{PageItem::Image, TextSource::Shared, none, 0, quint32(m_images.size() - 1), none, FloatRect(rect)},
        clip);
}

void PageImage::addPage(const QRectF &rect, std::shared_ptr<const PageImage> page, const QRectF &clip)
{
    // The placed page is held through its shared pointer; draw replays it into this command's rect
    // and texts() reads its texts.
    m_pages.append(std::move(page));
    add(Command{PageItem::Page, TextSource::Shared, none, 0, quint32(m_pages.size() - 1), none, FloatRect(rect)}, clip);
}

QRectF PageImage::clipOf(const Command &command) const
{
    return command.clip == none ? QRectF() : m_clips.at(command.clip).toRectF();
}

QList<QGlyphRun> PageImage::glyphsOf(const Command &command) const
{
    // A row's glyphs may be worked out here on first use, which is why rowGlyphs and shapeRow are
    // const yet update mutable members.
    switch (command.source) {
    case TextSource::Shared:
        return m_tables->shapedAt(command.data).glyphs;
    case TextSource::Own:
        return m_ownTexts.at(command.data).glyphs;
    case TextSource::Row:
        return rowGlyphs(command.data);
    }
    // Reached only for a source value outside the three enumerators.
    return {};
}

QList<QGlyphRun> PageImage::rowGlyphs(quint32 row) const
{
    const RowShape &shape = m_rowShapes.at(row);
    // A Glyphs row returns its stored runs at once; the other two kinds first need the row's
    // characters and advances rebuilt.
    if (shape.kind == RowShape::Glyphs)
        return m_rowTexts.at(shape.at).glyphs;
    const Row &r = m_rows.at(row);
    // fromRawData views the row's part of m_rowCharacters without copying it.
    const QString text = QString::fromRawData(m_rowCharacters.constData() + r.start, r.length);
    QList<double> advances(r.length);
    // Advances widen from qint16 to double for the shaping calls; addRow kept exactly one per
    // unit, so copying length values stays inside m_rowAdvances.
    std::copy_n(m_rowAdvances.cbegin() + r.start, r.length, advances.begin());
    if (shape.kind == RowShape::NotShaped)
        return shapeRow(row, text, advances);
    const PageRowFace &face = m_tables->rowFaceAt(shape.at);
    // A OneFace row is drawn again by mapping its characters through the stored face and baseline,
    // not from stored glyphs.
    return TextShaping::mappedRow(face.face, text, advances, face.baseline);
}

// Shapes a row for its first drawing or reading, and keeps what drawing it again needs.
QList<QGlyphRun> PageImage::shapeRow(quint32 row, const QString &text, const QList<double> &advances) const
{
    std::optional<RowGlyphs> byCharacter;
    // shapedRow may set byCharacter; the compact OneFace form is used only when it is set and
    // names exactly one face.
    PageShapedText shaped = TextShaping::shapedRow(m_tables->fontAt(m_rows.at(row).font), text, advances, &byCharacter);
    if (byCharacter && byCharacter->faces.size() == 1) {
        // Given by character, each glyph is its character's in the face's character map.
        m_rowShapes[row] = {RowShape::OneFace,
                            m_tables->rowFace({byCharacter->faces.constFirst(), byCharacter->baseline})};
    } else {
        // Any other row keeps its whole shaped text at the next index of m_rowTexts.
        m_rowShapes[row] = {RowShape::Glyphs, quint32(m_rowTexts.size())};
        // A deep copy: a fromRawData string would point into m_rowCharacters, whose buffer a later
        // addRow can reallocate.
        shaped.text = QString(text.constData(), text.size()); // text lies in the page's characters
        m_rowTexts.append(shaped);
    }
    // The first call returns the glyphs just shaped; later calls take the branch recorded here.
    return shaped.glyphs;
}

QString PageImage::textOf(const Command &command) const
{
    switch (command.source) {
    case TextSource::Shared:
        return m_tables->shapedAt(command.data).text;
    case TextSource::Own:
        return m_ownTexts.at(command.data).text;
    case TextSource::Row:
        break;
    }
    // Row text is copied out with mid, so callers get a string independent of m_rowCharacters.
    return m_rowCharacters.mid(m_rows.at(command.data).start, m_rows.at(command.data).length);
}

QPolygonF PageImage::pointsOf(const Command &command) const
{
    // A count of 0 marks the two-point form: the first point is rect's corner, the second is
    // rect's width and height read as a point.
    if (command.brushOrCount == 0) {
        const QRectF line = command.rect.toRectF();
        return QPolygonF({line.topLeft(), QPointF(line.width(), line.height())});
    }
    return QPolygonF(m_points.mid(command.data, command.brushOrCount));
}

PageItem PageImage::item(qsizetype index) const
{
    // Builds a fresh PageItem, resolving table indexes through m_tables; fields the kind does not
    // use keep PageItem's defaults.
    const Command &command = m_commands.at(index);
    PageItem item;
    item.kind = command.kind;
    item.clip = clipOf(command);
    switch (command.kind) {
    case PageItem::Polyline:
        item.pen = m_tables->penAt(command.style);
        item.points = pointsOf(command);
        break;
    case PageItem::Rectangle:
    case PageItem::Ellipse:
        item.pen = m_tables->penAt(command.style);
        item.brush = m_tables->brushAt(command.brushOrCount);
        item.rect = command.rect.toRectF();
        break;
    case PageItem::Text: {
        const PageTextStyle &style = m_tables->textStyleAt(command.style);
        item.rect = command.rect.toRectF();
        item.text = textOf(command);
        item.fontFamily = style.fontFamily;
        // For a row not yet shaped this shapes it and records its RowShape.
        item.glyphs = glyphsOf(command);
        item.color = style.color;
        item.background = style.background;
        item.angle = style.angle;
        break;
    }
    case PageItem::Image:
        item.rect = command.rect.toRectF();
        item.image = m_images.at(command.data);
        break;
    case PageItem::Page:
        item.rect = command.rect.toRectF();
        item.page = m_pages.at(command.data);
        break;
    }
    return item;
}

const QList<PageItem> &PageImage::items() const
{
    // Built once and kept until add or clear resets m_items.
    if (!m_items) {
        QList<PageItem> all;
        all.reserve(m_commands.size());
        for (qsizetype i = 0; i < m_commands.size(); ++i)
            all.append(item(i));
        m_items = std::move(all);
    }
    return *m_items;
}

// Where a command can leave ink, or an empty rectangle where that is not known (turned text).
QRectF PageImage::inkBounds(const Command &command) const
{
    const QPen noPen(Qt::NoPen);
    const QPen &pen =
        command.kind == PageItem::Polyline || command.kind == PageItem::Rectangle || command.kind == PageItem::Ellipse
        ? m_tables->penAt(command.style)
        : noPen;
    // Only shapes have a pen; text, images and pages get NoPen and so no margin. A pen narrower
    // than 1 counts as 1: width 0 or 1 gives a half of 0.5, width 4 gives 2.
    const double halfPen = pen.style() == Qt::NoPen ? 0.0 : std::max(1.0, pen.widthF()) / 2;
    switch (command.kind) {
    case PageItem::Polyline:
        return pointsOf(command).boundingRect().adjusted(-halfPen, -halfPen, halfPen, halfPen);
    case PageItem::Rectangle:
    case PageItem::Ellipse:
        return command.rect.toRectF().normalized().adjusted(-halfPen, -halfPen, halfPen, halfPen);
    case PageItem::Text:
        // Turned text gives an empty rectangle, which needsClip treats as unknown ink and so
        // always clips.
        return m_tables->textStyleAt(command.style).angle == 0 ? command.rect.toRectF() : QRectF();
    case PageItem::Image:
    case PageItem::Page:
        // normalized turns a target of negative size, as used to flip a placed page, into one with
        // positive size for the containment test.
        return command.rect.toRectF().normalized();
    }
    return QRectF();
}

// A clip changes nothing when the command lies well inside it; setting one costs every device
// a state change (in a PDF file, a clip path around the item).
bool PageImage::needsClip(const Command &command) const
{
    if (command.clip == none)
        return false;
    const QRectF ink = inkBounds(command);
    // The clip is shrunk by one unit on each side before the test, so ink within a unit of its
    // edge is still clipped; e.g. clip (0,0,100,50) is tested as (1,1,98,48).
    return ink.isEmpty() || !m_clips.at(command.clip).toRectF().adjusted(1, 1, -1, -1).contains(ink);
}

// Draws a command with its rectangle at rect (moved to the origin for turned text).
void PageImage::draw(QPainter *p, const Command &command, const QRectF &rect) const
{
    switch (command.kind) {
    case PageItem::Polyline:
        p->setPen(m_tables->penAt(command.style));
        if (command.brushOrCount == 0) {
            // The line is rebuilt from rect in the same form lineOf stored it.
            const QPointF line[2] = {rect.topLeft(), QPointF(rect.width(), rect.height())};
            p->drawPolyline(line, 2);
        } else {
            // Draws straight from the page's point array without building a QPolygonF.
            p->drawPolyline(m_points.constData() + command.data, int(command.brushOrCount));
        }
        break;
    case PageItem::Rectangle:
        p->setPen(m_tables->penAt(command.style));
        p->setBrush(m_tables->brushAt(command.brushOrCount));
        p->drawRect(rect);
        break;
    case PageItem::Ellipse:
        p->setPen(m_tables->penAt(command.style));
        p->setBrush(m_tables->brushAt(command.brushOrCount));
        p->drawEllipse(rect);
        break;
    case PageItem::Text: {
        const PageTextStyle &style = m_tables->textStyleAt(command.style);
        // An invalid background colour means no fill.
        if (style.background.isValid())
            p->fillRect(rect, style.background);
        p->setPen(style.color);
        for (const QGlyphRun &run : glyphsOf(command))
            p->drawGlyphRun(rect.topLeft(), run);
        break;
    }
    case PageItem::Image:
        // This hint changes painter state, which is why playCommand always saves and restores
        // around images.
        p->setRenderHint(QPainter::SmoothPixmapTransform);
        p->drawImage(rect, m_images.at(command.data));
        break;
    case PageItem::Page:
        // A null placed page draws nothing; otherwise it scales its own size onto rect and replays
        // its commands.
        if (const auto &page = m_pages.at(command.data))
            page->play(p, rect);
        break;
    }
}

// Commands that need neither a clip nor a turn (nor a render hint of their own) are drawn
// without saving the painter's state, which each device would otherwise write out again for
// every command.
void PageImage::playCommand(QPainter *p, const Command &command) const
{
    // Only text has an angle; shapes, images and pages are never turned.
    const double angle = command.kind == PageItem::Text ? m_tables->textStyleAt(command.style).angle : 0.0;
    const bool turned = angle != 0;
    const QRectF rect = command.rect.toRectF();
    if (!turned && command.kind != PageItem::Image && !needsClip(command)) {
        draw(p, command, rect);
        return;
    }
    p->save();
    // IntersectClip keeps any clip the caller already set, such as that of an enclosing placed
    // page.
    if (command.clip != none)
        p->setClipRect(m_clips.at(command.clip).toRectF(), Qt::IntersectClip);
    if (turned) {
        p->translate(rect.topLeft());
        // translate moves the cell's top-left to the origin, and rotate(-angle) turns a positive
        // angle counter-clockwise on the y-down page around it.
        p->rotate(-angle);
        draw(p, command, QRectF(QPointF(0, 0), rect.size()));
    } else {
        draw(p, command, rect);
    }
    p->restore();
}

void PageImage::play(QPainter *painter, const QRectF &target) const
{
    // A page without a size cannot be scaled, so nothing is drawn, which also keeps the division
    // below from a zero width or height.
    if (size.isEmpty())
        return;
    painter->save();
    painter->translate(target.topLeft());
    // Page units map onto the target: a size of 2100 × 2970 into a 210 × 297 target scales by 0.1
    // each way; a negative target width or height flips the page.
    painter->scale(target.width() / size.width(), target.height() / size.height());
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    for (const Command &command : m_commands)
        playCommand(painter, command);
    painter->restore();
}

QStringList PageImage::texts() const
{
    QStringList out;
    for (const Command &command : m_commands) {
        if (command.kind == PageItem::Text)
            out << textOf(command);
        else if (command.kind == PageItem::Page && m_pages.at(command.data))
            out << m_pages.at(command.data)->texts();
    }
    return out;
}

QImage PageImage::toImage(const QSize &pixels) const
{
    // RGB32 has no alpha, so the white fill is the background the page is drawn over.
    QImage image(pixels, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    play(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
    return image;
}

// Drawing on the current page: font, pen and brush settings, lines, boxes, anchored and
// boxed text, turned text, pictures and the width conversions.
#include "components/print/plPrev.h"

#include <QCoreApplication>
#include <QImageReader>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <unicode/translit.h>
#include <unicode/unistr.h>

namespace {

// Horizontal anchors for anchoredText: the point given is the text's left edge, its middle or its
// right edge.
enum { Left, Centre, Right };
// Vertical anchors for anchoredText: the point given is the top of the line, its middle or its
// bottom, all measured with the height of "Hg".
enum { Top, Middle, Bottom };

// Halves and rounds up toward positive infinity, so an odd extent puts the extra unit before the
// anchor: 7 gives 4, -7 gives -3.
int ceilHalf(int v)
{
    return int(std::ceil(v / 2.0));
}

// Builds the rectangle from the corners (X1, Y1) and (X2, Y2), taking the arguments in the X pair,
// Y pair order that every box-taking call here uses.
QRectF box(int X1, int X2, int Y1, int Y2)
{
    return QRectF(QPointF(X1, Y1), QPointF(X2, Y2));
}

// Runs an ICU transform named by its ID over the text. If the transform cannot be created, the
// input comes back unchanged.
QString transliterate(const QString &s, const char *transform)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> t(
        icu::Transliterator::createInstance(icu::UnicodeString(transform), UTRANS_FORWARD, status));
    if (U_FAILURE(status) || !t)
        return s;
    // QString and icu::UnicodeString both hold UTF-16, so the code units pass across as they are,
    // with no conversion.
    icu::UnicodeString text(reinterpret_cast<const char16_t *>(s.utf16()), int32_t(s.size()));
    t->transliterate(text);
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

} // namespace

// --- font, pen and brush ----------------------------------------------------------------

void TCustomplPrev::FontSize(double S)
{
    // Points become 0.1 mm because 1 pt is 25.4/72 mm, which is 254/72 tenths. For example, 10.5
    // pt gives 37.04, which rounds to 37 and is stored as height -37.
    FontHeight(-Roundoff(S * 254 / 72));
}

// Each font setter reads the canvas's current font, changes one field and writes the whole font
// back, so the other fields stay as they were. When no canvas exists, the call does nothing.
void TCustomplPrev::FontHeight(int V)
{
    if (!canvasReady())
        return;
    PageFont font = FCanvas->font();
    font.height = V;
    FCanvas->setFont(font);
}

void TCustomplPrev::FontName(const QString &V)
{
    if (!canvasReady())
        return;
    PageFont font = FCanvas->font();
    font.name = V;
    FCanvas->setFont(font);
}

void TCustomplPrev::FontColor(const QColor &V)
{
    if (!canvasReady())
        return;
    PageFont font = FCanvas->font();
    font.color = V;
    FCanvas->setFont(font);
}

void TCustomplPrev::FontStyle(int V)
{
    if (!canvasReady())
        return;
    PageFont font = FCanvas->font();
    font.style = V;
    FCanvas->setFont(font);
}

void TCustomplPrev::FontCharset(int V)
{
    if (!canvasReady())
        return;
    PageFont font = FCanvas->font();
    font.charset = V;
    FCanvas->setFont(font);
}

// Replaces every field of the font at once, unlike the single-field setters above.
void TCustomplPrev::FontAssign(const PageFont &V)
{
    if (canvasReady())
        FCanvas->setFont(V);
}

void TCustomplPrev::PenColor(const QColor &V)
{
    if (!canvasReady())
        return;
    PagePen pen = FCanvas->pen();
    pen.color = V;
    FCanvas->setPen(pen);
}

// A dashed or dotted pen of width 1 becomes the thin pen, whose pattern the canvas spaces in
// page units so that every device draws it alike.
void TCustomplPrev::LineStyle(Qt::PenStyle V)
{
    if (!canvasReady())
        return;
    PagePen pen = FCanvas->pen();
    // LineWidth applies the same rule, so the order of the two calls does not matter. A later
    // change back to a solid style keeps width 0 until LineWidth is called again.
    if ((V == Qt::DashLine || V == Qt::DotLine) && pen.width == 1)
        pen.width = 0;
    pen.style = V;
    FCanvas->setPen(pen);
}

void TCustomplPrev::LineWidth(int V)
{
    if (!canvasReady())
        return;
    PagePen pen = FCanvas->pen();
    // Width 1 with a dashed or dotted style becomes 0, mirroring LineStyle. Any other width is
    // stored as given.
    pen.width = V == 1 && (pen.style == Qt::DashLine || pen.style == Qt::DotLine) ? 0 : V;
    FCanvas->setPen(pen);
}

// A colour given to the clear brush makes it solid, so later boxes are filled.
void TCustomplPrev::BrushColor(const QColor &V)
{
    if (!canvasReady())
        return;
    PageBrush brush = FCanvas->brush();
    brush.color = V;
    // Only the clear brush is switched to solid. A hatch or other pattern already set keeps its
    // style and takes the new colour.
    if (brush.style == Qt::NoBrush)
        brush.style = Qt::SolidPattern;
    FCanvas->setBrush(brush);
}

void TCustomplPrev::BrushStyle(Qt::BrushStyle V)
{
    if (!canvasReady())
        return;
    PageBrush brush = FCanvas->brush();
    brush.style = V;
    FCanvas->setBrush(brush);
}

// --- lines and boxes ----------------------------------------------------------------------

void TCustomplPrev::MoveTo(int X, int Y)
{
    if (canvasReady())
        FCanvas->moveTo(X, Y);
}

void TCustomplPrev::LineTo(int X, int Y)
{
    if (canvasReady())
        FCanvas->lineTo(X, Y);
}

// Leaves the canvas's current position at (X2, Y2), so a following LineTo continues from there.
void TCustomplPrev::Line(int X1, int X2, int Y1, int Y2)
{
    MoveTo(X1, Y1);
    LineTo(X2, Y2);
}

void TCustomplPrev::Rectangle(int X1, int X2, int Y1, int Y2)
{
    if (canvasReady())
        FCanvas->rectangle(box(X1, X2, Y1, Y2));
}

// Outlines the box as a closed five-point polyline, returning to the first corner, without
// touching the brush.
void TCustomplPrev::RectLine(int X1, int X2, int Y1, int Y2)
{
    if (canvasReady())
        FCanvas->polyline(
            QPolygonF({QPointF(X1, Y1), QPointF(X2, Y1), QPointF(X2, Y2), QPointF(X1, Y2), QPointF(X1, Y1)}));
}

void TCustomplPrev::FillRect(int X1, int X2, int Y1, int Y2)
{
    if (canvasReady())
        FCanvas->fillRect(box(X1, X2, Y1, Y2));
}

void TCustomplPrev::FrameRect(int X1, int X2, int Y1, int Y2)
{
    if (canvasReady())
        FCanvas->frameRect(box(X1, X2, Y1, Y2));
}

// The diameter is rounded to an even value through the radius. For example, D = 7 gives r =
// Roundoff(3.5) = 4 and a circle 8 across.
void TCustomplPrev::Circle(int X, int Y, int D)
{
    const int r = Roundoff(D / 2.0);
    Ellipse(X, Y, 2 * r, 2 * r);
}

void TCustomplPrev::Ellipse(int X, int Y, int DX, int DY)
{
    if (!canvasReady())
        return;
    // Each radius is rounded half away from zero before the box is built around (X, Y). For
    // example, DX = 5 gives rx = 3, so the ellipse spans X-3 to X+3, 6 units across.
    const int rx = Roundoff(DX / 2.0);
    const int ry = Roundoff(DY / 2.0);
    FCanvas->setBackgroundTransparent();
    FCanvas->ellipse(QRectF(QPointF(X - rx, Y - ry), QPointF(X + rx, Y + ry)));
}

// --- text anchored at a point -------------------------------------------------------------

// The vertical anchor uses the height of "Hg", so it does not depend on the text's letters.
void TCustomplPrev::anchoredText(int x, int y, const QString &text, int horizontal, int vertical)
{
    if (!canvasReady())
        return;
    // The brush is cleared on the canvas and stays cleared after the text, so later boxes are not
    // filled until BrushStyle or BrushColor sets it again.
    PageBrush brush = FCanvas->brush();
    brush.style = Qt::NoBrush;
    FCanvas->setBrush(brush);
    // The width is measured only when the anchor needs it, which means only for centred or
    // right-anchored text.
    const int W = horizontal == Left ? 0 : FCanvas->textWidth(text);
    const int H = FCanvas->textHeight(QStringLiteral("Hg"));
    // Worked case with x = 1000 and W = 301: centred gives 1000 - 151 = 849, and right-anchored
    // gives 699.
    const int left = horizontal == Left ? x : horizontal == Centre ? x - ceilHalf(W) : x - W;
    // Middle and bottom anchors subtract half of H or all of H from y, so the line's top lands
    // above the point.
    const int top = vertical == Top ? y : vertical == Middle ? y - ceilHalf(H) : y - H;
    FCanvas->textOut(left, top, text);
}

void TCustomplPrev::TextOutLT(int X1, int Y1, const QString &Text)
{
    anchoredText(X1, Y1, Text, Left, Top);
}
void TCustomplPrev::TextOutLC(int X1, int Y1, const QString &Text)
{
    anchoredText(X1, Y1, Text, Left, Middle);
}
void TCustomplPrev::TextOutLB(int X1, int Y1, const QString &Text)
{
    anchoredText(X1, Y1, Text, Left, Bottom);
}
void TCustomplPrev::TextOutCT(int X1, int Y1, const QString &Text)
{
    anchoredText(X1, Y1, Text, Centre, Top);
}
void TCustomplPrev::TextOutCC(int X1, int Y1, const QString &Text)
{
    anchoredText(X1, Y1, Text, Centre, Middle);
}
void TCustomplPrev::TextOutCB(int X1, int Y1, const QString &Text)
{
    anchoredText(X1, Y1, Text, Centre, Bottom);
}
void TCustomplPrev::TextOutRT(int X1, int Y1, const QString &Text)
{
    anchoredText(X1, Y1, Text, Right, Top);
}
void TCustomplPrev::TextOutRC(int X1, int Y1, const QString &Text)
{
    anchoredText(X1, Y1, Text, Right, Middle);
}
void TCustomplPrev::TextOutRB(int X1, int Y1, const QString &Text)
{
    anchoredText(X1, Y1, Text, Right, Bottom);
}

// --- text in a box --------------------------------------------------------------------------

// One line, cut at the box's edges. "&" is an ordinary character here: names such as "A&B"
// print as written.
void TCustomplPrev::boxText(int X1, int X2, int Y1, int Y2, const QString &text, int flags)
{
    // Works like the other drawing calls: when no canvas exists, nothing is drawn.
    if (!canvasReady())
        return;
    FCanvas->setBackgroundTransparent();
    FCanvas->textRect(box(X1, X2, Y1, Y2), text, flags);
}

void TCustomplPrev::TextRectLT(int X1, int X2, int Y1, int Y2, const QString &Text)
{
    // The nine TextRect variants differ only in the horizontal and vertical alignment flags added
    // to TextSingleLine.
    boxText(X1, X2, Y1, Y2, Text, TextSingleLine | TextLeft | TextTop);
}

void TCustomplPrev::TextRectCT(int X1, int X2, int Y1, int Y2, const QString &Text)
{
    boxText(X1, X2, Y1, Y2, Text, TextSingleLine | TextCenter | TextTop);
}

void TCustomplPrev::TextRectRT(int X1, int X2, int Y1, int Y2, const QString &Text)
{
    boxText(X1, X2, Y1, Y2, Text, TextSingleLine | TextRight | TextTop);
}

void TCustomplPrev::TextRectLC(int X1, int X2, int Y1, int Y2, const QString &Text)
{
    boxText(X1, X2, Y1, Y2, Text, TextSingleLine | TextLeft | TextVCenter);
}

void TCustomplPrev::TextRectCC(int X1, int X2, int Y1, int Y2, const QString &Text)
{
    boxText(X1, X2, Y1, Y2, Text, TextSingleLine | TextCenter | TextVCenter);
}

void TCustomplPrev::TextRectRC(int X1, int X2, int Y1, int Y2, const QString &Text)
{
    boxText(X1, X2, Y1, Y2, Text, TextSingleLine | TextRight | TextVCenter);
}

void TCustomplPrev::TextRectLB(int X1, int X2, int Y1, int Y2, const QString &Text)
{
    boxText(X1, X2, Y1, Y2, Text, TextSingleLine | TextLeft | TextBottom);
}

void TCustomplPrev::TextRectCB(int X1, int X2, int Y1, int Y2, const QString &Text)
{
    boxText(X1, X2, Y1, Y2, Text, TextSingleLine | TextCenter | TextBottom);
}

void TCustomplPrev::TextRectRB(int X1, int X2, int Y1, int Y2, const QString &Text)
{
    boxText(X1, X2, Y1, Y2, Text, TextSingleLine | TextRight | TextBottom);
}

// --- turned text ----------------------------------------------------------------------------

void TCustomplPrev::turnedText(const QRectF &clip, QPointF origin, int escapement, const QString &text)
{
    // Callers check canvasReady before calling this. The font is saved here and restored at the
    // end, so the turn applies to this text only. Escapement is in tenths of a degree
    // counter-clockwise, as TextSpecial's V * 10 shows.
    const PageFont font = FCanvas->font();
    PageFont turned = font;
    turned.escapement = escapement;
    FCanvas->setFont(turned);
    FCanvas->setBackgroundTransparent();
    FCanvas->textOutClipped(origin.x(), origin.y(), text, clip);
    FCanvas->setFont(font);
}

// 2700 turns the text a quarter clockwise, so it runs downward. The column is as wide as the text
// height cy, and the reference point sits at its right edge X + cy, starting at Y1.
void TCustomplPrev::TextRectTateL(int X, int Y1, int Y2, const QString &Text)
{
    if (!canvasReady())
        return;
    const int cy = FCanvas->textHeight(Text);
    turnedText(box(X, X + cy, Y1, Y2), QPointF(X + cy, Y1), 2700, Text);
}

void TCustomplPrev::TextRectTateC(int X, int Y1, int Y2, const QString &Text)
{
    if (!canvasReady())
        return;
    const int cx = FCanvas->textWidth(Text);
    const int cy = FCanvas->textHeight(Text);
    // The text is centred along the column. For example, Y1 = 0, Y2 = 1000 and a text 400 long
    // starts at y 300.
    turnedText(box(X, X + cy, Y1, Y2), QPointF(X + cy, Y1 + (Y2 - Y1 - cx) / 2), 2700, Text);
}

void TCustomplPrev::TextRectTateR(int X, int Y1, int Y2, const QString &Text)
{
    if (!canvasReady())
        return;
    const int cx = FCanvas->textWidth(Text);
    const int cy = FCanvas->textHeight(Text);
    // The text ends at Y2. Italic text moves up a further half of a space's height.
    int y = Y2 - cx;
    if (FCanvas->font().style & PageFont::Italic)
        y -= FCanvas->textHeight(QStringLiteral(" ")) / 2;
    turnedText(box(X, X + cy, Y1, Y2), QPointF(X + cy, y), 2700, Text);
}

void TCustomplPrev::TextRectTurnL(int X, int X2, int Y1, int Y2, const QString &Text)
{
    if (!canvasReady())
        return;
    const int cx = FCanvas->textWidth(Text);
    const int cy = FCanvas->textHeight(Text);
    // 1800 turns the text upside down about its reference point. A reference point at (X + cx, Y1
    // + cy) makes the text cover X to X + cx and Y1 to Y1 + cy, clipped to the box.
    turnedText(box(X, X2, Y1, Y2), QPointF(X + cx, Y1 + cy), 1800, Text);
}

void TCustomplPrev::TextRectTurnC(int X, int X2, int Y1, int Y2, const QString &Text)
{
    if (!canvasReady())
        return;
    const int cx = FCanvas->textWidth(Text);
    const int cy = FCanvas->textHeight(Text);
    // Centred across the box. For example, X = 0, X2 = 1000 and cx = 300 put the reference point
    // at 650, so the text covers 350 to 650.
    turnedText(box(X, X2, Y1, Y2), QPointF(X + (X2 - X - cx) / 2 + cx, Y1 + cy), 1800, Text);
}

void TCustomplPrev::TextRectTurnR(int X, int X2, int Y1, int Y2, const QString &Text)
{
    if (!canvasReady())
        return;
    const int cy = FCanvas->textHeight(Text);
    // The reference point at X2 makes the upside-down text end at the box's right edge.
    turnedText(box(X, X2, Y1, Y2), QPointF(X2, Y1 + cy), 1800, Text);
}

void TCustomplPrev::TextSpecial(int X, int Y, int R, int V, const QString &Text)
{
    if (!canvasReady())
        return;
    const PageFont font = FCanvas->font();
    PageFont special = font;
    // The width is R percent of the current font's average character width. For example, an
    // average of 50 with R = 80 gives 40.
    special.width = Roundoff(FCanvas->metrics().averageCharWidth * R / 100.0);
    special.escapement = V * 10;
    FCanvas->setFont(special);
    PageBrush brush = FCanvas->brush();
    // Like anchoredText, this leaves the brush cleared on the canvas. Only the font is restored
    // afterwards.
    brush.style = Qt::NoBrush;
    FCanvas->setBrush(brush);
    FCanvas->textOut(X, Y, Text);
    FCanvas->setFont(font);
}

// --- postal-code boxes ----------------------------------------------------------------------

struct TCustomplPrev::ZipForm {
    // All values are in 0.1 mm. secondGroup is the step from the first box to the fourth, and the
    // two pen widths apply before and after the hyphen.
    int boxWidth, boxHeight, pitch, secondGroup, fromRight, fromTop, firstPen, secondPen;
    int hyphenFrom, hyphenTo, hyphenAt; // portrait: x from, x to, y below the top
    int turnedAt, turnedFrom, turnedTo; // landscape: x right of the column, y from, y to
};

void TCustomplPrev::ZipOut(const QString &Zip, int OffsetX, int OffsetY, bool PrtOut, int DispOffsetY)
{
    // For a portrait sheet, box 4 lies 216 + 70 = 286 right of box 0, and each box is 60 wide.
    static const ZipForm form{60, 85, 70, 216, 552, 120, 5, 2, -10, 4, 40, 40, -10, 5};
    zipBoxes(form, Zip, OffsetX, OffsetY, PrtOut, DispOffsetY);
}

void TCustomplPrev::ZipOutEx(const QString &Zip, int OffsetX, int OffsetY, bool PrtOut, int DispOffsetY)
{
    static const ZipForm form{105, 138, 120, 370, 1007, 185, 7, 3, -15, 8, 65, 65, -15, 7};
    zipBoxes(form, Zip, OffsetX, OffsetY, PrtOut, DispOffsetY);
}

void TCustomplPrev::zipBoxes(const ZipForm &f, const QString &zip, int offsetX, int offsetY, bool prtOut,
                             int dispOffsetY)
{
    if (!canvasReady())
        return;
    PagePen pen = FCanvas->pen();
    // Solid red for boxes that print, pale red for boxes shown only in the preview.
    pen.color = prtOut ? QColor(0xFF, 0x00, 0x00) : QColor(0xFF, 0xAA, 0xAA);
    pen.style = Qt::SolidLine;
    pen.width = f.firstPen;
    FCanvas->setPen(pen);
    // The print offsets apply only while printing. The preview always draws the boxes at the form
    // position.
    if (!FPrinting)
        offsetX = offsetY = 0;
    // Only the boxes depend on prtOut. Digits below are drawn whether or not the boxes are,
    // including while printing.
    const bool drawBoxes = prtOut || !FPrinting;

    QString digits;
    // Full-width digits are narrowed, then everything but 0-9 is dropped. For example, "１２３-４５６７"
    // gives "1234567". Digits beyond the seventh are ignored by the loop below.
    for (QChar c : ToHankaku(zip))
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;

    // The orientation comes from the linked printer component, which must be set for this call.
    const bool landscape = FplSetPrinter->Orientation() == poLandscape;
    // Box i of the seven: the first group of three, then the second of four.
    auto boxAt = [&](int i) {
        const int step = i < 3 ? i * f.pitch : f.secondGroup + (i - 3) * f.pitch;
        if (!landscape) {
            // Portrait boxes are measured left from FViewWidth. With ZipOut and FViewWidth = 2100,
            // box 0 starts at x 1548, box 3 at 1764 and box 6 at 1974.
            const int x = offsetX + FViewWidth - f.fromRight + step;
            const int y = offsetY + f.fromTop + dispOffsetY;
            return QRect(QPoint(x, y), QSize(f.boxWidth, f.boxHeight));
        }
        // Landscape turns the row into a column. Each box's width and height swap, and the step
        // runs down the page from FViewHeight - fromRight.
        const int x = offsetX + FViewWidth - f.fromTop - f.boxHeight + dispOffsetY;
        const int y = offsetY + FViewHeight - f.fromRight + step;
        return QRect(QPoint(x, y), QSize(f.boxHeight, f.boxWidth));
    };

    for (int i = 0; i < 7; ++i) {
        // Before box 3 the hyphen is drawn with the first pen, then the pen narrows for the last
        // four boxes. With ZipOut it runs from first.left() + 200 to first.left() + 214, 40 below
        // the top.
        if (i == 3) {
            const QRect first = boxAt(0);
            if (drawBoxes && !landscape) {
                const int x = first.left() + 3 * f.pitch;
                Line(x + f.hyphenFrom, x + f.hyphenTo, first.top() + f.hyphenAt, first.top() + f.hyphenAt);
            } else if (drawBoxes) {
                const int y = first.top() + 3 * f.pitch;
                Line(first.left() + f.turnedAt, first.left() + f.turnedAt, y + f.turnedFrom, y + f.turnedTo);
            }
            pen.width = f.secondPen;
            FCanvas->setPen(pen);
        }
        const QRect b = boxAt(i);
        if (drawBoxes)
            RectLine(b.left(), b.left() + b.width(), b.top(), b.top() + b.height());
        if (i >= digits.size())
            continue;
        // Each box holds one digit. When there are fewer than seven digits, the remaining boxes
        // stay empty.
        const QString text = digits.mid(i, 1);
        if (!landscape) {
            TextRectCC(b.left(), b.left() + b.width(), b.top(), b.top() + b.height(), text);
        } else {
            // Turned a quarter clockwise, the digit's cell lies left of and below its reference point.
            const int cellHeight = FCanvas->textHeight(text);
            const int width = FCanvas->textWidth(text);
            // A turn of 270 degrees stands the digit upright in the turned layout. The offsets
            // centre its cell in the box.
            TextSpecial(b.left() + (b.width() + cellHeight) / 2, b.top() + (b.height() - width) / 2, 100, 270, text);
        }
    }
}

// --- pictures -------------------------------------------------------------------------------

QImage TCustomplPrev::loadPicture(const QString &fileName)
{
    QImageReader reader(fileName);
    // Applies the orientation stored in the file, so a rotated photograph is drawn upright.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    // An unreadable or missing file throws, with a message naming the file and the reader's error,
    // rather than drawing nothing.
    if (image.isNull())
        throw std::runtime_error(
            QStringLiteral("画像ファイル「%1」を読み込めません: %2").arg(fileName, reader.errorString()).toStdString());
    return image;
}

// The picture at its own size, one pixel per page unit.
void TCustomplPrev::DrawPict(int X1, int Y1, const QString &FileName)
{
    if (!canvasReady())
        return;
    const QImage image = loadPicture(FileName);
    FCanvas->setBackgroundTransparent();
    // One pixel per 0.1 mm. For example, a picture 300 pixels wide covers 30 mm.
    FCanvas->stretchDraw(QRectF(X1, Y1, image.width(), image.height()), image);
    processPendingEvents();
}

// IsFit fills the box; otherwise the picture keeps its proportions, centred in the box.
void TCustomplPrev::stretchPicture(int X1, int X2, int Y1, int Y2, bool IsFit, const QImage &picture)
{
    // A null picture is skipped here, which also keeps the ratio below from dividing by a zero
    // width.
    if (!canvasReady() || picture.isNull())
        return;
    QRectF target = box(X1, X2, Y1, Y2);
    if (!IsFit) {
        const double boxRatio = std::abs(Y2 - Y1) / double(std::abs(X2 - X1));
        const double ratio = double(picture.height()) / picture.width();
        // Worked case: a box from 0 to 1000 across and 500 high has ratio 0.5. A square picture
        // has ratio 1, which is at least 0.5, so its width becomes 500, centred at 250 to 750.
        if (ratio >= boxRatio) {
            const int w = Roundoff(std::abs(Y2 - Y1) / ratio);
            const int left = int(std::ceil((X1 + X2) / 2.0 - w / 2.0));
            target = box(left, left + w, Y1, Y2);
        } else {
            // A picture flatter than the box keeps the box's width, and its height is centred
            // between Y1 and Y2.
            const int h = Roundoff(std::abs(X2 - X1) * ratio);
            const int top = int(std::ceil((Y1 + Y2) / 2.0 - h / 2.0));
            target = box(X1, X2, top, top + h);
        }
    }
    FCanvas->stretchDraw(target, picture);
}

void TCustomplPrev::StretchDrawPict(int X1, int X2, int Y1, int Y2, bool IsFit, const QString &FileName)
{
    // The canvas is checked before loading, so without a canvas a bad file name does not throw.
    if (!canvasReady())
        return;
    const QImage image = loadPicture(FileName);
    processPendingEvents();
    stretchPicture(X1, X2, Y1, Y2, IsFit, image);
    processPendingEvents();
}

void TCustomplPrev::StretchDrawPict2(int X1, int X2, int Y1, int Y2, bool IsFit, const QImage &plPict)
{
    processPendingEvents();
    stretchPicture(X1, X2, Y1, Y2, IsFit, plPict);
    processPendingEvents();
}

// A JPEG among the program's own resources, stored as ":/JPEG/<name>".
void TCustomplPrev::StretchRDrawPict(int X1, int X2, int Y1, int Y2, bool IsFit, const QString &FileName)
{
    // The name is appended as given, with no extension added. For example, "logo.jpg" loads
    // ":/JPEG/logo.jpg".
    StretchDrawPict(X1, X2, Y1, Y2, IsFit, QStringLiteral(":/JPEG/") + FileName);
}

void TCustomplPrev::StretchDrawBitmap(const QRect &ARect, const QImage &Pict)
{
    // A null image or a missing canvas draws nothing.
    if (canvasReady() && !Pict.isNull())
        FCanvas->stretchDraw(ARect, Pict);
}

void TCustomplPrev::StretchDrawMetaFile(const QRect &ARect, std::shared_ptr<const PageImage> Pict)
{
    if (canvasReady() && Pict)
        FCanvas->drawPage(ARect, std::move(Pict));
}

// --- width conversions ----------------------------------------------------------------------

QString TCustomplPrev::ToZenkaku(const QString &S)
{
    // Uses ICU's width transforms. An empty result, including from empty input or a failed
    // transform, returns the input.
    const QString wide = transliterate(S, "Halfwidth-Fullwidth");
    return wide.isEmpty() ? S : wide;
}

QString TCustomplPrev::ToHankaku(const QString &S)
{
    const QString narrow = transliterate(S, "Fullwidth-Halfwidth");
    return narrow.isEmpty() ? S : narrow;
}

QString TCustomplPrev::AlpToHank(const QString &S)
{
    QString result = S;
    // Only U+FF10 to U+FF5A are narrowed: full-width digits, letters and the symbols between them.
    // For example, "ＡＢ１２" becomes "AB12", while full-width symbols below U+FF10 stay as they are.
    for (QChar &c : result)
        if (c.unicode() >= 0xFF10 && c.unicode() <= 0xFF5A)
            c = QChar(c.unicode() - 0xFEE0);
    return result;
}

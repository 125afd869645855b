#include "components/print/PageImage.h"

#include <QPainter>

#include <algorithm>

namespace {

// Where an item can leave ink, or an empty rectangle where that is not known (turned text).
QRectF inkBounds(const PageItem &item)
{
    const double halfPen = item.pen.style() == Qt::NoPen ? 0.0 : std::max(1.0, item.pen.widthF()) / 2;
    switch (item.kind) {
    case PageItem::Polyline:
        return item.points.boundingRect().adjusted(-halfPen, -halfPen, halfPen, halfPen);
    case PageItem::Rectangle:
    case PageItem::Ellipse:
        return item.rect.normalized().adjusted(-halfPen, -halfPen, halfPen, halfPen);
    case PageItem::Text:
        return item.angle == 0 ? item.rect : QRectF();
    case PageItem::Image:
    case PageItem::Page:
        return item.rect.normalized();
    }
    return QRectF();
}

// A clip changes nothing when the item lies well inside it; setting one costs every device
// a state change (in a PDF file, a clip path around the item).
bool needsClip(const PageItem &item)
{
    if (item.clip.isEmpty())
        return false;
    const QRectF ink = inkBounds(item);
    return ink.isEmpty() || !item.clip.adjusted(1, 1, -1, -1).contains(ink);
}

void drawItem(QPainter *p, const PageItem &item)
{
    switch (item.kind) {
    case PageItem::Polyline:
        p->setPen(item.pen);
        p->drawPolyline(item.points);
        break;
    case PageItem::Rectangle:
        p->setPen(item.pen);
        p->setBrush(item.brush);
        p->drawRect(item.rect);
        break;
    case PageItem::Ellipse:
        p->setPen(item.pen);
        p->setBrush(item.brush);
        p->drawEllipse(item.rect);
        break;
    case PageItem::Text:
        if (item.background.isValid())
            p->fillRect(item.rect, item.background);
        p->setPen(item.color);
        for (const QGlyphRun &run : item.glyphs)
            p->drawGlyphRun(item.rect.topLeft(), run);
        break;
    case PageItem::Image:
        p->setRenderHint(QPainter::SmoothPixmapTransform);
        p->drawImage(item.rect, item.image);
        break;
    case PageItem::Page:
        if (item.page)
            item.page->play(p, item.rect);
        break;
    }
}

// Items that need neither a clip nor a turn (nor a render hint of their own) are drawn
// without saving the painter's state, which each device would otherwise write out again for
// every item.
void playItem(QPainter *p, const PageItem &item)
{
    const bool turned = item.kind == PageItem::Text && item.angle != 0;
    if (!turned && item.kind != PageItem::Image && !needsClip(item)) {
        drawItem(p, item);
        return;
    }
    p->save();
    if (!item.clip.isEmpty())
        p->setClipRect(item.clip, Qt::IntersectClip);
    if (turned) {
        PageItem upright = item;
        upright.rect.moveTopLeft(QPointF(0, 0));
        p->translate(item.rect.topLeft());
        p->rotate(-item.angle);
        drawItem(p, upright);
    } else {
        drawItem(p, item);
    }
    p->restore();
}

} // namespace

void PageImage::play(QPainter *painter, const QRectF &target) const
{
    if (size.isEmpty())
        return;
    painter->save();
    painter->translate(target.topLeft());
    painter->scale(target.width() / size.width(), target.height() / size.height());
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    for (const PageItem &item : items)
        playItem(painter, item);
    painter->restore();
}

QStringList PageImage::texts() const
{
    QStringList out;
    for (const PageItem &item : items) {
        if (item.kind == PageItem::Text)
            out << item.text;
        else if (item.kind == PageItem::Page && item.page)
            out << item.page->texts();
    }
    return out;
}

QImage PageImage::toImage(const QSize &pixels) const
{
    QImage image(pixels, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    play(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
    return image;
}

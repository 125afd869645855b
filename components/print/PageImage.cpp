#include "PageImage.h"

#include <QPainter>

namespace {

void playItem(QPainter *p, const PageItem &item)
{
    p->save();
    if (!item.clip.isEmpty())
        p->setClipRect(item.clip, Qt::IntersectClip);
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
        p->translate(item.rect.topLeft());
        p->rotate(-item.angle);
        if (item.background.isValid())
            p->fillRect(QRectF(QPointF(0, 0), item.rect.size()), item.background);
        p->setPen(item.color);
        for (const QGlyphRun &run : item.glyphs)
            p->drawGlyphRun(QPointF(0, 0), run);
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

QImage PageImage::toImage(const QSize &pixels) const
{
    QImage image(pixels, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    play(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
    return image;
}

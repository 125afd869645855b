#pragma once

#include <QBrush>
#include <QGlyphRun>
#include <QImage>
#include <QList>
#include <QPen>
#include <QPolygonF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <memory>

class PageImage;
class QPainter;

// One drawing command of a page, in page units (0.1 mm from the sheet's top-left corner).
struct PageItem {
    enum Kind { Polyline, Rectangle, Ellipse, Text, Image, Page };
    Kind kind = Polyline;
    QPen pen = Qt::NoPen;
    QBrush brush = Qt::NoBrush;
    QPolygonF points; // Polyline
    QRectF rect; // shape bounds; image or page target; Text: the text cell
    QRectF clip; // drawn only inside this rectangle when not empty

    // Text: the glyphs are placed relative to the top-left corner of the text cell (rect's
    // top-left), turned counter-clockwise by angle degrees around that corner.
    QString text;
    QString fontFamily; // the face asked for
    QList<QGlyphRun> glyphs;
    QColor color;
    QColor background; // filled behind the text cell when valid
    double angle = 0;

    QImage image;
    std::shared_ptr<const PageImage> page;
};
// Every member moves by its bytes: a page's list of items grows without copying each item.
Q_DECLARE_TYPEINFO(PageItem, Q_RELOCATABLE_TYPE);

// A page as a display list: what is drawn on it, in order, replayed onto any painter. The
// page's logical size maps onto the target rectangle (a rectangle of negative size turns it).
class PageImage {
public:
    QSizeF size;
    QList<PageItem> items;

    void clear() { items.clear(); }
    bool isEmpty() const { return items.isEmpty(); }
    void play(QPainter *painter, const QRectF &target) const;
    // The texts drawn, in drawing order, those of a page placed on this one included.
    QStringList texts() const;
    // Renders onto a white image of the given pixel size (for previews and tests).
    QImage toImage(const QSize &pixels) const;
};

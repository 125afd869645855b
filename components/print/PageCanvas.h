#pragma once

#include "components/print/PageImage.h"
#include "components/print/TextShaping.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <QVector>
#include <optional>

// Font of a page: sizes in page units (0.1 mm). A negative height is the character height, a
// positive one the cell height; width 0 is the face's natural width, any other value the
// average character width it is condensed or widened to; escapement in 0.1 degrees,
// counter-clockwise.
struct PageFont {
    enum Style { Bold = 1, Italic = 2, Underline = 4, StrikeOut = 8 };
    QString name = QStringLiteral("ＭＳ Ｐゴシック");
    int height = -37;
    int width = 0;
    int escapement = 0;
    int style = 0;
    QColor color = Qt::black;
    int charset = 1; // the default character set; fonts here are chosen by face alone

    bool operator==(const PageFont &) const = default;
};

// Width 0 draws a one-pixel line on every device.
struct PagePen {
    QColor color = Qt::black;
    int width = 1;
    Qt::PenStyle style = Qt::SolidLine;
    bool operator==(const PagePen &) const = default;
};

struct PageBrush {
    QColor color = Qt::white;
    Qt::BrushStyle style = Qt::SolidPattern; // Qt::NoBrush is the clear brush
    bool operator==(const PageBrush &) const = default;
};

// Flags of text drawn in a box (the single-line, alignment subset used by documents).
enum PageTextFlag {
    TextLeft = 0x00,
    TextCenter = 0x01,
    TextRight = 0x02,
    TextTop = 0x00,
    TextVCenter = 0x04,
    TextBottom = 0x08,
    TextSingleLine = 0x20,
};

// The canvas that records a page: pen, brush and font state plus drawing calls that append
// to the page's display list. Text is measured with exactly the font and layout that draw it
// (design metrics, no hinting, no kerning), so measured widths are what prints.
class TplCanvas {
public:
    explicit TplCanvas(PageImage *page);

    PageImage *page() const { return m_page; }

    const PageFont &font() const { return m_font; }
    void setFont(const PageFont &font);
    const PagePen &pen() const { return m_pen; }
    void setPen(const PagePen &pen);
    const PageBrush &brush() const { return m_brush; }
    // Selecting a brush also sets how text backgrounds are drawn: opaque in the brush colour
    // for a solid brush, transparent otherwise.
    void setBrush(const PageBrush &brush);
    void setBackgroundTransparent();
    bool backgroundTransparent() const { return !m_opaqueText; }
    // Everything drawn later shows only inside this rectangle (empty: no limit).
    void setClipRect(const QRectF &clip) { m_clip = clip; }
    QRectF clipRect() const { return m_clip; }

    QPoint penPos() const { return m_penPos; }
    void moveTo(int x, int y) { m_penPos = QPoint(x, y); }
    void lineTo(int x, int y);
    void polyline(const QPolygonF &points);
    void rectangle(const QRectF &rect);
    void ellipse(const QRectF &rect);
    void fillRect(const QRectF &rect);
    void frameRect(const QRectF &rect);
    void stretchDraw(const QRectF &rect, const QImage &image);
    void drawPage(const QRectF &rect, std::shared_ptr<const PageImage> page);

    // The text's cell top-left at (x, y), on one line.
    void textOut(double x, double y, const QString &text);
    // The same with the given advance of each character (UTF-16 unit) and drawn only inside
    // clip when it is not empty.
    void textOutPositioned(double x, double y, const QString &text, const QVector<double> &advances,
                           const QRectF &clip = QRectF());
    // The text drawn only inside clip.
    void textOutClipped(double x, double y, const QString &text, const QRectF &clip);
    // One line of text aligned in the rectangle and cut at its edges.
    void textRect(const QRectF &rect, const QString &text, int flags);

    int textWidth(const QString &text) const;
    int textHeight(const QString &text) const;
    QSize textExtent(const QString &text) const { return {textWidth(text), textHeight(text)}; }
    double textWidthF(const QString &text) const;
    PageFontMetrics metrics() const;

    // The Qt font that draws a page font (its pixel size is in page units).
    static QFont qtFont(const PageFont &font);

private:
    QPen qtPen() const;
    QBrush qtBrush() const;
    // The current pen, brush and text style in the page's tables, looked up once per change.
    quint32 penIndex();
    quint32 brushIndex();
    quint32 textStyleIndex();
    // The current font's text shaped once per document (the index of its shared entry).
    quint32 shaped(const QString &text);
    void appendText(double x, double y, const QString &text, const QVector<double> *advances, const QRectF &clip);
    // The clip a command drawn now gets: its own within the canvas's, or none when they miss.
    std::optional<QRectF> commandClip(const QRectF &own) const;
    // The Qt font of m_font with its key, its number in the page's tables and metrics, made
    // again only when m_font changes.
    struct CurrentFont {
        PageFont page;
        QFont qt;
        quint32 tableFont;
        PageFontMetrics metrics;
    };
    const CurrentFont &current() const;
    const QFont &currentQtFont() const { return current().qt; }
    void appendShape(PageItem::Kind kind, const QRectF &rect);

    PageImage *m_page;
    PageFont m_font;
    PagePen m_pen;
    PageBrush m_brush;
    bool m_opaqueText = true;
    QRectF m_clip;
    QPoint m_penPos;
    mutable std::optional<CurrentFont> m_current;
    std::optional<quint32> m_penIndex;
    std::optional<quint32> m_brushIndex;
    std::optional<quint32> m_textStyleIndex;
};

#pragma once

#include "components/print/TextShaping.h"

#include <QBrush>
#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPen>
#include <QPolygonF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class PageImage;
class QPainter;

// One drawing command of a page as a reader sees it, in page units (0.1 mm from the sheet's
// top-left corner). Pages keep their commands in a compact form; this is a copy for reading.
struct PageItem {
    enum Kind : quint8 { Polyline, Rectangle, Ellipse, Text, Image, Page };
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

// How a text is drawn apart from its glyphs: its face asked for, colour, background and turn.
struct PageTextStyle {
    QString fontFamily;
    QColor color;
    QColor background; // none when invalid
    double angle = 0;
    bool operator==(const PageTextStyle &) const = default;
};

// The face a row of one glyph per character in one face is drawn in (a glyph run's font and
// decorations, without glyphs), and the row's baseline below the text cell's top.
struct PageRowFace {
    QGlyphRun face;
    double baseline = 0;
    bool operator==(const PageRowFace &) const = default;
};

// The pens, brushes, text styles, faces and shaped texts of one document, shared by all its pages:
// each is kept once however often the pages draw it, and a page's commands name them by
// index. Entries are only ever added, so an index stays valid for every page that holds one.
class PageTables {
public:
    quint32 pen(const QPen &pen);
    quint32 brush(const QBrush &brush);
    quint32 textStyle(const PageTextStyle &style);
    // A number for a font (by its key) that shaped texts are filed under.
    quint32 font(const QFont &font);
    const QFont &fontAt(quint32 index) const { return m_fontList.at(index); }
    // The text already shaped in the font, if it was.
    std::optional<quint32> findShaped(quint32 font, const QString &text) const;
    // Files a text shaped in the font, to be found again by findShaped.
    quint32 addShaped(quint32 font, PageShapedText shaped);
    // Keeps a text shaped for one use only (set with its own advances).
    quint32 addUnshared(PageShapedText shaped);
    // A number for a face that rows are drawn in, with their baseline.
    quint32 rowFace(const PageRowFace &face);
    const PageRowFace &rowFaceAt(quint32 index) const { return m_rowFaces.at(index); }

    const QPen &penAt(quint32 index) const { return m_pens.at(index); }
    const QBrush &brushAt(quint32 index) const { return m_brushes.at(index); }
    const PageTextStyle &textStyleAt(quint32 index) const { return m_textStyles.at(index); }
    const PageShapedText &shapedAt(quint32 index) const { return m_shaped.at(index); }

private:
    struct ShapedKey {
        quint32 font;
        QString text;
        bool operator==(const ShapedKey &) const = default;
    };
    friend size_t qHash(const ShapedKey &key, size_t seed) { return qHashMulti(seed, key.font, key.text); }

    QList<QPen> m_pens;
    QList<QBrush> m_brushes;
    QList<PageTextStyle> m_textStyles;
    QList<PageShapedText> m_shaped;
    QList<PageRowFace> m_rowFaces;
    QHash<QString, quint32> m_fonts;
    QList<QFont> m_fontList;
    QHash<ShapedKey, quint32> m_shapedIndex;
};

// A page as a display list: what is drawn on it, in order, replayed onto any painter. The
// page's logical size maps onto the target rectangle (a rectangle of negative size turns it).
// Each command is a few numbers: styles and shaped texts live in the document's tables, a
// polyline's points in the page's one array (a line of two points in the command itself).
// Rectangles are kept to a float's precision: page units are tenths of a millimetre or pixels
// of a page, and a float places them far finer than anything visible.
class PageImage {
public:
    PageImage();
    // A page whose styles and texts go to the given tables (those of the pages before it).
    explicit PageImage(std::shared_ptr<PageTables> tables);

    QSizeF size;

    void clear();
    // Gives back the room the page's lists grew into while it was recorded: a finished page
    // of a long document is only read from then on.
    void squeeze();
    bool isEmpty() const { return m_commands.isEmpty(); }
    qsizetype itemCount() const { return m_commands.size(); }
    // The command at index as a reader sees it.
    PageItem item(qsizetype index) const;
    // Every command as a reader sees it (for inspection: made on the first call after a change).
    const QList<PageItem> &items() const;

    void play(QPainter *painter, const QRectF &target) const;
    // The texts drawn, in drawing order, those of a page placed on this one included.
    QStringList texts() const;
    // Renders onto a white image of the given pixel size (for previews and tests).
    QImage toImage(const QSize &pixels) const;

    // Recording (the canvas): the tables the commands refer to, and the commands.
    PageTables &tables() { return *m_tables; }
    void addPolyline(quint32 pen, const QPolygonF &points, const QRectF &clip);
    void addShape(PageItem::Kind kind, quint32 pen, quint32 brush, const QRectF &rect, const QRectF &clip);
    void addText(quint32 style, quint32 shaped, const QRectF &cell, const QRectF &clip);
    // A text shaped for this one use (set with its own advances): the page keeps it, not the tables.
    void addOwnText(quint32 style, PageShapedText shaped, const QRectF &cell, const QRectF &clip);
    // A row set in a font of the tables with whole-unit advances of a character's size (one per
    // UTF-16 unit): the page keeps its characters and advances, and shapes the row when it is
    // first drawn or read. Then it keeps, for a row of one glyph per character in one face (the
    // rows of flowing text, most of a report's commands), only that face, whose character map
    // gives the glyphs again, and for any other row its glyphs.
    void addRow(quint32 style, quint32 font, const QString &text, const QList<qint16> &advances, const QRectF &cell,
                const QRectF &clip);
    void addImage(const QRectF &rect, const QImage &image, const QRectF &clip);
    void addPage(const QRectF &rect, std::shared_ptr<const PageImage> page, const QRectF &clip);

private:
    static constexpr quint32 none = 0xFFFFFFFF;
    // Where a text's glyphs come from.
    enum class TextSource : quint8 {
        Shared, // the tables: a text shaped once per document and font
        Own, // the page: a text shaped for this one use
        Row, // the page's rows
    };
    struct FloatRect {
        float x = 0, y = 0, width = 0, height = 0;
        FloatRect() = default;
        explicit FloatRect(const QRectF &rect)
            : x(float(rect.x())), y(float(rect.y())), width(float(rect.width())), height(float(rect.height()))
        { }
        QRectF toRectF() const { return QRectF(x, y, width, height); }
        bool operator==(const FloatRect &) const = default;
    };
    struct Command {
        PageItem::Kind kind;
        TextSource source; // text
        quint32 style; // pen (shapes) or text style (text)
        // A shape's brush, or the points of a polyline kept in m_points (0: a line between the
        // rectangle's corners).
        quint32 brushOrCount;
        quint32 data; // shaped text or row; first point of a polyline; image or placed page
        quint32 clip; // in m_clips, or none
        FloatRect rect;
    };
    void add(Command command, const QRectF &clip);
    QRectF clipOf(const Command &command) const;
    QList<QGlyphRun> glyphsOf(const Command &command) const;
    QList<QGlyphRun> rowGlyphs(quint32 row) const;
    QList<QGlyphRun> shapeRow(quint32 row, const QString &text, const QList<double> &advances) const;
    QString textOf(const Command &command) const;
    QPolygonF pointsOf(const Command &command) const;
    QRectF inkBounds(const Command &command) const;
    bool needsClip(const Command &command) const;
    void draw(QPainter *p, const Command &command, const QRectF &rect) const;
    void playCommand(QPainter *p, const Command &command) const;

    std::shared_ptr<PageTables> m_tables;
    QList<Command> m_commands;
    QList<QPointF> m_points;
    QList<FloatRect> m_clips;
    QList<PageShapedText> m_ownTexts;
    // Rows: where each starts in the page's characters and advances, its length and font.
    struct Row {
        quint32 start;
        quint32 length;
        quint32 font;
    };
    QList<Row> m_rows;
    QString m_rowCharacters;
    QList<qint16> m_rowAdvances;
    // What drawing a row again needs, kept when it is first shaped: for a row of one glyph per
    // character in one face, its face and baseline (in the tables), its glyphs being those the
    // face's character map gives its characters; for any other row, its glyphs (in m_rowTexts).
    struct RowShape {
        enum Kind : quint8 { NotShaped, OneFace, Glyphs } kind = NotShaped;
        quint32 at = 0; // the face in the tables' row faces, or the row in m_rowTexts
    };
    mutable QList<RowShape> m_rowShapes; // one per row
    mutable QList<PageShapedText> m_rowTexts;
    QList<QImage> m_images;
    QList<std::shared_ptr<const PageImage>> m_pages;
    mutable std::optional<QList<PageItem>> m_items;
};

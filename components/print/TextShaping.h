#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QString>
#include <optional>
#include <span>

// A text shaped in one font: its glyphs placed from the text cell's top-left, and its width.
struct PageShapedText {
    QString text;
    QList<QGlyphRun> glyphs;
    double width = 0;
};

// Metrics of a font in page units.
struct PageFontMetrics {
    double ascent = 0;
    double descent = 0;
    double averageCharWidth = 0;
    double height() const { return ascent + descent; }
};

// The glyphs of a row whose every character is one glyph of its own on one baseline: all that
// drawing the row again needs besides where its characters start. A glyph is kept as the
// number of its face (in a list of faces) above its index in that face.
struct RowGlyphs {
    QList<QGlyphRun> faces; // the faces the row is set in, with their decorations, without glyphs
    QList<quint32> glyphs; // one per character
    double baseline = 0; // below the cell's top
};

// Text shaped on one line with design metrics, no hinting and no kerning, as pages draw it.
namespace TextShaping {

constexpr quint32 glyphOf(quint32 face, quint32 glyph)
{
    return face << 16 | glyph;
}

// The metrics of a face at a size, measured once per process: building a raw font lays a
// text out, which costs more than the text that is drawn.
PageFontMetrics faceMetrics(const QFont &font);
// The width the text takes on one line.
double width(const QFont &font, const QString &text);
// The text on one line, its glyphs placed from the top-left of its cell.
PageShapedText shaped(const QFont &font, const QString &text);
// A row set with the given advance of each UTF-16 unit: its glyphs, one run per face, placed
// from the top-left of its cell, and the width they take. When every character is one glyph
// of its own, byCharacter (if given) receives those glyphs.
PageShapedText shapedRow(const QFont &font, const QString &text, const QList<double> &advances,
                         std::optional<RowGlyphs> *byCharacter = nullptr);
// Where each character of a row set with the given advance of each UTF-16 unit starts, and
// (last) where the row ends.
QList<double> characterStarts(const QString &text, const QList<double> &advances);
// The runs of a row of one glyph per character (glyphs made by glyphOf, their faces numbered
// in faces), one per face in the order the faces first appear, each glyph on the baseline at
// its character's start.
QList<QGlyphRun> placedRow(const QList<QGlyphRun> &faces, std::span<const quint32> glyphs, const QList<double> &starts,
                           double baseline);
// The run of a row of one glyph per character in one face, each character's glyph the one the
// face's character map gives it (as shapedRow found it when it gave the row by character), on
// the baseline at the character's start in a row set with the given advance of each UTF-16 unit.
QList<QGlyphRun> mappedRow(const QGlyphRun &face, const QString &text, const QList<double> &advances, double baseline);

} // namespace TextShaping

#include "components/print/TextShaping.h"

#include <QHash>
#include <QRawFont>
#include <QTextLayout>
#include <QVarLengthArray>
#include <algorithm>

namespace {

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

// The first UTF-16 unit of each character of a text (a high surrogate takes the unit after it).
QList<int> firstUnits(const QString &text)
{
    QList<int> first;
    first.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        first << i;
        if (text.at(i).isHighSurrogate() && i + 1 < text.size())
            ++i;
    }
    return first;
}

// Whether every character of the text (given by its first units) stands alone.
bool allStandAlone(const QString &text, const QList<int> &first)
{
    return std::all_of(first.cbegin(), first.cend(), [&](int i) {
        char32_t c = text.at(i).unicode();
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
        return standsAlone(c);
    });
}

// Where each character goes with the given advance of each UTF-16 unit, and (last) the end.
QList<double> startsOf(const QString &text, const QList<int> &first, const QList<double> &advances)
{
    const qsizetype n = first.size();
    QList<double> pos(n + 1, 0.0);
    for (qsizetype c = 0; c < n; ++c) {
        const int end = c + 1 < n ? first.at(c + 1) : int(text.size());
        pos[c + 1] = pos.at(c);
        for (int k = first.at(c); k < end; ++k)
            pos[c + 1] += k < advances.size() ? advances.at(k) : 0.0;
    }
    return pos;
}

// Where each character (given by its first UTF-16 unit) starts in the line as laid out.
QList<double> naturalStarts(const QList<int> &first, const QTextLine &line)
{
    QList<double> natural;
    natural.reserve(first.size());
    for (const int i : first)
        natural << line.cursorToX(i);
    return natural;
}

// A face of a row: the run's font and decorations, without glyphs.
QGlyphRun faceOf(const QGlyphRun &run)
{
    QGlyphRun face;
    face.setRawFont(run.rawFont());
    face.setFlags(run.flags());
    return face;
}

// The glyphs of a line of characters that stand alone, one per character, when the shaping
// left each character its own glyph from the face's character map, on one baseline, in the
// characters' order: then the glyphs' pen positions order them by character, and no
// character's start has to be asked of the layout. Faces are numbered as the characters
// first use them.
std::optional<RowGlyphs> glyphsByCharacter(const QString &text, qsizetype characters, const QList<QGlyphRun> &whole,
                                           double dy)
{
    struct Pen {
        double x;
        qsizetype run;
        qsizetype at;
    };
    QVarLengthArray<Pen, 128> pens;
    QVarLengthArray<QList<quint32>, 2> glyphs;
    std::optional<double> baseline;
    for (qsizetype r = 0; r < whole.size(); ++r) {
        glyphs.append(whole.at(r).glyphIndexes());
        const QList<QPointF> points = whole.at(r).positions();
        for (qsizetype k = 0; k < points.size(); ++k) {
            if (baseline.value_or(points.at(k).y()) != points.at(k).y())
                return std::nullopt;
            baseline = points.at(k).y();
            pens.append({points.at(k).x(), r, k});
        }
    }
    if (pens.size() != characters)
        return std::nullopt;
    std::sort(pens.begin(), pens.end(), [](const Pen &a, const Pen &b) { return a.x < b.x; });
    QVarLengthArray<QVarLengthArray<quint32, 128>, 2> mapped(whole.size());
    for (qsizetype r = 0; r < whole.size(); ++r) {
        int count = int(text.size());
        mapped[r].resize(count);
        if (!whole.at(r).rawFont().glyphIndexesForChars(text.constData(), int(text.size()), mapped[r].data(), &count)
            || count != characters)
            return std::nullopt;
    }
    RowGlyphs row;
    row.baseline = baseline.value_or(0) + dy;
    row.glyphs.reserve(characters);
    QVarLengthArray<quint32, 2> faceOfRun(whole.size());
    std::fill(faceOfRun.begin(), faceOfRun.end(), quint32(-1));
    for (qsizetype c = 0; c < characters; ++c) {
        const Pen &pen = pens.at(c);
        const quint32 glyph = glyphs.at(pen.run).at(pen.at);
        if ((c > 0 && pen.x <= pens.at(c - 1).x) || glyph == 0 || glyph > 0xFFFF || glyph != mapped.at(pen.run).at(c))
            return std::nullopt;
        if (faceOfRun.at(pen.run) == quint32(-1)) {
            const QGlyphRun face = faceOf(whole.at(pen.run));
            qsizetype number = row.faces.indexOf(face);
            if (number < 0) {
                row.faces << face;
                number = row.faces.size() - 1;
            }
            faceOfRun[pen.run] = quint32(number);
        }
        row.glyphs << TextShaping::glyphOf(faceOfRun.at(pen.run), glyph);
    }
    return row;
}

// The glyphs of a line moved to the characters' starts pos where each character is one glyph
// at its natural start, one run per face as shaped; none when some character is not.
std::optional<QList<QGlyphRun>> movedOneGlyphEach(const QList<QGlyphRun> &whole, const QList<double> &natural,
                                                  const QList<double> &pos, double dy)
{
    const qsizetype n = natural.size();
    qsizetype glyphCount = 0;
    for (const QGlyphRun &run : whole)
        glyphCount += run.glyphIndexes().size();
    if (glyphCount != n)
        return std::nullopt;
    for (qsizetype c = 1; c < n; ++c)
        if (natural.at(c) <= natural.at(c - 1))
            return std::nullopt;
    QList<bool> taken(n, false);
    QList<QGlyphRun> moved;
    for (const QGlyphRun &run : whole) {
        QList<QPointF> positions = run.positions();
        for (QPointF &p : positions) {
            const auto at = std::lower_bound(natural.cbegin(), natural.cend(), p.x());
            const qsizetype c = at - natural.cbegin();
            if (c >= n || *at != p.x() || taken.at(c))
                return std::nullopt;
            taken[c] = true;
            p += QPointF(pos.at(c) - natural.at(c), dy);
        }
        QGlyphRun placed = run;
        placed.setPositions(positions);
        moved << placed;
    }
    return moved;
}

// The glyphs of a line taken apart character by character, each character's glyphs moved from
// its natural start to its start in pos, one run per face.
QList<QGlyphRun> takenApart(const QTextLayout &layout, const QList<int> &first, const QList<double> &natural,
                            const QList<double> &pos, double dy)
{
    const qsizetype n = first.size();
    QList<QGlyphRun> glyphs;
    for (qsizetype c = 0; c < n; ++c) {
        const int end = c + 1 < n ? first.at(c + 1) : int(layout.text().size());
        for (const QGlyphRun &run : layout.glyphRuns(first.at(c), end - first.at(c)))
            addToFaceRun(glyphs, run, QPointF(pos.at(c) - natural.at(c), dy));
    }
    return glyphs;
}

} // namespace

PageFontMetrics TextShaping::faceMetrics(const QFont &font)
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

double TextShaping::width(const QFont &font, const QString &text)
{
    QTextLayout layout(text, font);
    layOut(layout);
    return layout.lineCount() ? layout.lineAt(0).naturalTextWidth() : 0.0;
}

PageShapedText TextShaping::shaped(const QFont &font, const QString &text)
{
    QTextLayout layout(text, font);
    layOut(layout);
    const QTextLine line = layout.lineAt(0);
    // The cell's top is the primary face's ascent above the baseline, whatever fallback faces
    // the line needed.
    return {text, shifted(layout.glyphRuns(), QPointF(0, faceMetrics(font).ascent - line.ascent())),
            line.naturalTextWidth()};
}

// A line whose glyphs each start one character (the common case: one glyph per character,
// every character wide) is placed glyph by glyph; any other is taken apart character by
// character.
PageShapedText TextShaping::shapedRow(const QFont &font, const QString &text, const QList<double> &advances,
                                      std::optional<RowGlyphs> *byCharacter)
{
    QTextLayout layout(text, font);
    layOut(layout);
    const QTextLine line = layout.lineAt(0);
    const double dy = faceMetrics(font).ascent - line.ascent();
    const QList<int> first = firstUnits(text);
    const QList<double> pos = startsOf(text, first, advances);
    PageShapedText row{text, {}, pos.constLast()};
    const QList<QGlyphRun> whole = layout.glyphRuns();
    if (allStandAlone(text, first)) {
        if (auto glyphs = glyphsByCharacter(text, first.size(), whole, dy)) {
            const std::span<const quint32> each(glyphs->glyphs.constData(), size_t(glyphs->glyphs.size()));
            row.glyphs = placedRow(glyphs->faces, each, pos, glyphs->baseline);
            if (byCharacter)
                *byCharacter = std::move(glyphs);
            return row;
        }
    }
    // Any other line: each character's start is asked of the layout.
    const QList<double> natural = naturalStarts(first, line);
    if (auto moved = movedOneGlyphEach(whole, natural, pos, dy))
        row.glyphs = std::move(*moved);
    else
        row.glyphs = takenApart(layout, first, natural, pos, dy);
    return row;
}

QList<double> TextShaping::characterStarts(const QString &text, const QList<double> &advances)
{
    return startsOf(text, firstUnits(text), advances);
}

QList<QGlyphRun> TextShaping::placedRow(const QList<QGlyphRun> &faces, std::span<const quint32> glyphs,
                                        const QList<double> &starts, double baseline)
{
    struct Run {
        quint32 face;
        QList<quint32> glyphs;
        QList<QPointF> positions;
    };
    QVarLengthArray<Run, 2> runs;
    for (size_t c = 0; c < glyphs.size(); ++c) {
        const quint32 face = glyphs[c] >> 16;
        auto run = std::find_if(runs.begin(), runs.end(), [face](const Run &r) { return r.face == face; });
        if (run == runs.end()) {
            runs.append(Run{face, {}, {}});
            run = runs.end() - 1;
            run->glyphs.reserve(qsizetype(glyphs.size()));
            run->positions.reserve(qsizetype(glyphs.size()));
        }
        run->glyphs << (glyphs[c] & 0xFFFF);
        run->positions << QPointF(starts.at(qsizetype(c)), baseline);
    }
    QList<QGlyphRun> placed;
    placed.reserve(runs.size());
    for (Run &run : runs) {
        QGlyphRun glyphRun = faces.at(run.face);
        glyphRun.setGlyphIndexes(run.glyphs);
        glyphRun.setPositions(run.positions);
        placed << glyphRun;
    }
    return placed;
}

QList<QGlyphRun> TextShaping::mappedRow(const QGlyphRun &face, const QString &text, const QList<double> &advances,
                                        double baseline)
{
    const QList<double> starts = characterStarts(text, advances);
    QVarLengthArray<quint32, 128> glyphs(text.size()); // room for a glyph per UTF-16 unit
    int count = int(glyphs.size());
    face.rawFont().glyphIndexesForChars(text.constData(), int(text.size()), glyphs.data(), &count);
    return placedRow({face}, std::span(glyphs.cbegin(), size_t(starts.size() - 1)), starts, baseline);
}

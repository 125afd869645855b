/*
 * Checks the text fitting and flowing routines for print output, first against fake metrics and a
 * recording canvas, then through a print preview page. FakeMetrics and fit give a 40-unit font
 * where a full-width character is 40 wide and a half-width one 20, so counts and advances can be
 * worked out by hand. The kinsoku checks move opening brackets off a row's end and pull forbidden
 * line-start characters up onto it. SpreadAdvances then spreads or condenses the gaps so the row
 * keeps its right edge. FlowStringList ties these together, drawing rows down to a bottom limit
 * and leaving the rest in the list, and the later slots drive TplPrev's text methods and inspect
 * the page items they leave.
 */
#include "components/print/TextFlow.h"
#include "components/print/TextUtils.h"
#include "components/print/plPrev.h"
#include "platform/core/Cp932.h"
#include "platform/widgets/KovoApplication.h"

#include <QFontDatabase>
#include <QTextLayout>
#include <QtTest>

#include <numeric>

namespace {

const QString kKen = QStringLiteral("検");
const QString kYoshi = QStringLiteral("\U00020BB7"); // a character outside the BMP

// Half-width characters (codes below 256 and half-width katakana) are 2048 reference units
// wide, everything else 4096; "AV" kerns by -512.
class FakeMetrics : public ReferenceMetrics {
public:
    double charWidth(QStringView ch) const override
    {
        // Only the first code unit is looked at, so a surrogate pair is measured by its high
        // surrogate, which is at or above 256 and counts as full-width.
        const ushort c = ch[0].unicode();
        return (c < 256 || (c >= 0xFF61 && c <= 0xFF9F)) ? 2048 : 4096;
    }
    // -512 of 4096 reference units is -5 at the 40-unit font, which makes A's advance 15 in the
    // kerning case.
    double kerning(QChar left, QChar right) const override { return left == u'A' && right == u'V' ? -512 : 0; }
};

// A page whose font is 40 units high (a full-width character is 40 wide, a half-width 20),
// recording the rows drawn on it.
class RecordingCanvas : public FlowCanvas {
public:
    struct Row {
        int x;
        int y;
        QString text;
        TDXArray dx;
    };

    const ReferenceMetrics &referenceMetrics() const override { return metrics; }
    int fontHeight() const override { return -40; }
    int resolution() const override { return 600; }
    // Steps two code units over a surrogate pair so the pair is measured once, then scales
    // reference units to the 40-unit font and rounds: "検a" gives (4096 + 2048) * 40 / 4096 = 60.
    int textWidth(const QString &text) const override
    {
        double w = 0;
        for (qsizetype i = 0; i < text.size(); i += startsSurrogatePair(text, i) ? 2 : 1)
            w += metrics.charWidth(QStringView(text).mid(i, 1));
        return qRound(w * 40 / 4096);
    }
    // Fails the running slot unless there is one advance per UTF-16 code unit, so a surrogate pair
    // must carry two entries.
    void drawRow(int x, int y, const QString &text, const TDXArray &dx) override
    {
        QCOMPARE(dx.size(), text.size());
        rows.append({x, y, text, dx});
    }

    QStringList texts() const
    {
        QStringList t;
        for (const Row &r : rows)
            t << r.text;
        return t;
    }
    QList<int> ys() const
    {
        QList<int> y;
        for (const Row &r : rows)
            y << r.y;
        return y;
    }

    FakeMetrics metrics;
    QVector<Row> rows;
};

// Fits s into a row width given in page units of the 40-unit font.
struct Fitted {
    int startX = 0;
    int count = 0;
    TDXArray dx;
    QString rest;
};

// Converts the font height and row width from page units at resolution 600 into units of 1440 per
// inch before calling FormatTextLine, and returns its outputs together. For example, a width of
// 100 becomes 240 and the height -40 becomes -96.
Fitted fit(const QString &s, int pageWidth, TFormatOptions options)
{
    const int resolution = 600;
    Fitted f;
    FormatTextLine(s, FakeMetrics(), resolution, -40 * 1440.0 / resolution, pageWidth * 1440.0 / resolution, options,
                   f.startX, f.count, f.dx, f.rest);
    return f;
}

// Sums dx over [from, to), with a negative to meaning the end.
int sum(const TDXArray &dx, int from = 0, int to = -1)
{
    if (to < 0)
        to = int(dx.size());
    return std::accumulate(dx.begin() + from, dx.begin() + to, 0);
}

} // namespace

class TstTextFlow : public QObject {
    Q_OBJECT
private slots:
    void characterClasses();
    void fitRow_data();
    void fitRow();
    void fitRowWithRealFont();
    void lineEndRule_data();
    void lineEndRule();
    void lineStartRule_data();
    void lineStartRule();
    void spreadAdvances_data();
    void spreadAdvances();
    void flow_data();
    void flow();
    void kinsokuRowKeepsItsRightEdge();
    void rowWithoutGapsIsDrawnAsItIs();

    // On the page of a print component.
    void stringListOutOnThePage();
    void positionedRowGlyphs_data();
    void positionedRowGlyphs();
    void textRectJust_data();
    void textRectJust();
    void textRectJustTate();
    void textRectFit();
    void textRectExSpreadsOnlyWhenTooWide();
    void textOutFileFlowsToTheBottomMargin();
    void textSpecial();
};

void TstTextFlow::characterClasses()
{
    // IsSpaceChar accepts the ASCII and ideographic blanks but not the no-break space. IsBreakChar
    // holds for a blank and for 0x0100, but not for 0x00FF or a Latin letter.
    QVERIFY(IsSpaceChar(u' '));
    QVERIFY(IsSpaceChar(QChar(0x3000)));
    QVERIFY(!IsSpaceChar(QChar(0x00A0)));
    QVERIFY(IsBreakChar(u' '));
    QVERIFY(IsBreakChar(QChar(0x0100)));
    QVERIFY(!IsBreakChar(QChar(0x00FF)));
    QVERIFY(!IsBreakChar(u'a'));

    QCOMPARE(GetFirstCharCode(QString()), 0u);
    QCOMPARE(GetFirstCharCode(QStringLiteral("Ab")), 65u);
    QCOMPARE(GetFirstCharCode(kKen), 0x691Cu);
    // For a pair the code is expected as high * 256 + low from the two code units, not as the code
    // point.
    QCOMPARE(GetFirstCharCode(kYoshi), 0xD842u * 256 + 0xDFB7u);

    // The counts and the chosen entries pin the order of both lists, including the half-width
    // brackets.
    QCOMPARE(NoLineStartChars.size(), 14);
    QCOMPARE(NoLineEndChars.size(), 8);
    QCOMPARE(NoLineStartChars.at(5), QString(QChar(0xFF63)));
    QCOMPARE(NoLineStartChars.last(), QStringLiteral("、"));
    QCOMPARE(NoLineEndChars.at(3), QString(QChar(0xFF62)));
    QCOMPARE(NoLineEndChars.last(), QStringLiteral("「"));
}

void TstTextFlow::fitRow_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("options");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("rest");
    QTest::addColumn<int>("startX");
    QTest::addColumn<TDXArray>("dx");

    const TDXArray none;
    QTest::newRow("all fits") << QStringLiteral("検査") << 100 << 0 << 2 << QString() << 0 << TDXArray{40, 40};
    // 27 × 40 = 1080 fits in 1090 while 28 × 40 = 1120 does not, so three characters are left
    // over.
    QTest::newRow("30 full-width into 27")
        << kKen.repeated(30) << 1090 << 0 << 27 << kKen.repeated(3) << 0 << TDXArray(27, 40);
    // Seven half-width characters fill 140 of 150. The row ends at the blank after def, which is
    // counted but not carried into the rest.
    QTest::newRow("latin breaks at the blank")
        << QStringLiteral("abc def ghi") << 150 << 0 << 7 << QStringLiteral("ghi") << 0 << TDXArray(7, 20);
    // Only "ab " fits in 60; the row keeps "ab", and all three blanks at the break vanish from the
    // rest.
    QTest::newRow("blanks at the break dropped")
        << QStringLiteral("ab   cd") << 60 << 0 << 2 << QStringLiteral("cd") << 0 << TDXArray{20, 20};
    // With no blank to break at, the word is cut after 100 / 20 = 5 characters.
    QTest::newRow("word longer than the row is cut")
        << QStringLiteral("abcdefgh") << 100 << 0 << 5 << QStringLiteral("fgh") << 0 << TDXArray(5, 20);
    QTest::newRow("leading blanks kept") << QStringLiteral("  abcdef") << 100 << 0 << 5 << QStringLiteral("def") << 0
                                         << TDXArray(5, 20);
    // あ plus a makes 60. The row is cut at the width rather than after あ, because that would be
    // after the first character.
    QTest::newRow("no break after the first character")
        << QStringLiteral("あabc") << 60 << 0 << 2 << QStringLiteral("bc") << 0 << TDXArray{40, 20};
    // "abあc" would make exactly 100, but with no break before d the row goes back to the break
    // after あ.
    QTest::newRow("break after a Japanese character")
        << QStringLiteral("abあcd") << 100 << 0 << 3 << QStringLiteral("cd") << 0 << TDXArray{20, 20, 40};
    // The two trailing blanks count even though the row is 80 wide in a limit of 40.
    QTest::newRow("blanks may hang over the limit")
        << QStringLiteral("ab  ") << 40 << 0 << 4 << QString() << 0 << TDXArray(4, 20);
    // A character wider than the row still takes the row alone, with advance 0.
    QTest::newRow("wider than the row: alone, no width")
        << QStringLiteral("検査") << 30 << 0 << 1 << QStringLiteral("査") << 0 << TDXArray{0};
    // Right alignment starts at 100 - 40 = 60.
    QTest::newRow("right") << kKen << 100 << int(foRight) << 1 << QString() << 60 << TDXArray{40};
    // Centring gives (101 - 40) / 2 = 30.5, kept as 30; when foRight is also set, centring
    // decides.
    QTest::newRow("centre truncates") << kKen << 101 << int(foCenter) << 1 << QString() << 30 << TDXArray{40};
    QTest::newRow("centre wins over right")
        << kKen << 100 << int(foCenter | foRight) << 1 << QString() << 30 << TDXArray{40};
    // The 20 of slack goes into the gap, so 検 advances 60 and the last character keeps 40. A
    // single character has no gap and keeps 40.
    QTest::newRow("even spreads to the edge")
        << QStringLiteral("検査") << 100 << int(foEven) << 2 << QString() << 0 << TDXArray{60, 40};
    QTest::newRow("even single character") << kKen << 100 << int(foEven) << 1 << QString() << 0 << TDXArray{40};
    // Six characters "ab cd " fit in 120. The 20 left over goes into the advance of b, the
    // character before the break blank; when everything fits, as in the next case, nothing is
    // widened.
    QTest::newRow("justify widens break positions") << QStringLiteral("ab cd ef") << 120 << int(foJustify) << 5
                                                    << QStringLiteral("ef") << 0 << TDXArray{20, 40, 20, 20, 20};
    QTest::newRow("justify leaves the last piece")
        << QStringLiteral("ab cd") << 120 << int(foJustify) << 5 << QString() << 0 << TDXArray(5, 20);
    // AV kerns by -5, so A advances 15.
    QTest::newRow("kerning narrows the first of a pair")
        << QStringLiteral("AVA") << 1000 << int(foKerning) << 3 << QString() << 0 << TDXArray{15, 20, 20};
    QTest::newRow("no kerning without the option")
        << QStringLiteral("AVA") << 1000 << 0 << 3 << QString() << 0 << TDXArray{20, 20, 20};
    // The row measures 20 + 40 + 20 = 80, and the 920 left over is split over the two gaps, 460
    // each. So a gets 480, the pair gets 500 on its high surrogate and 0 on its low one, and b
    // keeps 20.
    QTest::newRow("surrogate pair one character")
        << "a" + kYoshi + "b" << 1000 << int(foEven) << 4 << QString() << 0 << TDXArray{480, 500, 0, 20};
    // 検 and the pair would need 80 of 60, and the pair moves to the rest as a whole.
    QTest::newRow("surrogate pair never split") << kKen + kYoshi << 60 << 0 << 1 << kYoshi << 0 << TDXArray{40};
    // Both code units are counted in the row, each with a zero advance.
    QTest::newRow("surrogate pair wider than the row")
        << kYoshi + "a" << 30 << 0 << 2 << QStringLiteral("a") << 0 << TDXArray{0, 0};
    QTest::newRow("empty") << QString() << 100 << 0 << 0 << QString() << 0 << none;
}

void TstTextFlow::fitRow()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(int, options);
    QFETCH(int, count);
    QFETCH(QString, rest);
    QFETCH(int, startX);
    QFETCH(TDXArray, dx);

    // The options travel as int columns and are cast back to TFormatOptions.
    const Fitted f = fit(text, width, TFormatOptions(options));
    QCOMPARE(f.count, count);
    QCOMPARE(f.rest, rest);
    QCOMPARE(f.startX, startX);
    QCOMPARE(f.dx, dx);
}

void TstTextFlow::fitRowWithRealFont()
{
    QFont mincho(QStringLiteral("IPAMincho"));
    // Stops the slot if another family was substituted for IPAMincho.
    QVERIFY(QFontInfo(mincho).family().contains(QStringLiteral("IPA")));
    const FontReferenceMetrics metrics(mincho);
    // Reference units are 4096 for full-width and 2048 for half-width, the same as FakeMetrics.
    QCOMPARE(metrics.charWidth(kKen), 4096.0);
    QCOMPARE(metrics.charWidth(QStringLiteral("ｱ")), 2048.0);

    // 10.5 point (37 units) in a row of 1000 units: 27 full-width characters fit, not 28.
    int startX = 0;
    int count = 0;
    TDXArray dx;
    QString rest;
    mincho.setPixelSize(37);
    // 27 × 37 = 999 stays within 1000 while 28 × 37 = 1036 goes over, and the advances add up to
    // 999.
    FormatTextLine(kKen.repeated(30), mincho, 600, -37 * 1440.0 / 600, 1000 * 1440.0 / 600, {}, startX, count, dx,
                   rest);
    QCOMPARE(count, 27);
    QCOMPARE(rest, kKen.repeated(3));
    QCOMPARE(sum(dx), 27 * 37);

    // Kerning pairs come from the font, only between printable ASCII characters.
    const FontReferenceMetrics dejavu(QFont(QStringLiteral("DejaVu Sans")));
    // Pairs involving a blank or a character outside ASCII give zero.
    QVERIFY(dejavu.kerning(u'A', u'V') < -100);
    QCOMPARE(dejavu.kerning(u' ', u'V'), 0.0);
    QCOMPARE(dejavu.kerning(u'A', QChar(0x00C0)), 0.0);

    QCOMPARE(GetLeftOverhang(mincho, QString()), 0);
    QCOMPARE(GetLeftOverhang(mincho, kKen), 0);
    QFont italic(QStringLiteral("DejaVu Serif"));
    italic.setItalic(true);
    italic.setPixelSize(100);
    QCOMPARE(GetLeftOverhang(italic, QStringLiteral("jA")), 19); // the descender reaches left
}

void TstTextFlow::lineEndRule_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("next");
    QTest::addColumn<int>("kinsokuCnt");
    QTest::addColumn<QString>("rowAfter");
    QTest::addColumn<QString>("nextAfter");

    // CheckLineEndKinsoku moves opening brackets from the end of row to the front of next, in
    // order and up to kinsokuCnt characters, and returns how many moved.
    QTest::newRow("bracket moves") << "abc「"
                                   << "def" << 2 << "abc"
                                   << "「def";
    QTest::newRow("two move in order") << "ab（「"
                                       << "x" << 2 << "ab"
                                       << "（「x";
    // With allowance 1 only 「 moves, and （ stays at the row end.
    QTest::newRow("at most the allowance") << "a（「"
                                           << "x" << 1 << "a（"
                                           << "「x";
    QTest::newRow("half-width bracket") << "a\uFF62"
                                        << "x" << 2 << "a"
                                        << "\uFF62x";
    QTest::newRow("allowance 0") << "abc「"
                                 << "def" << 0 << "abc「"
                                 << "def";
    QTest::newRow("closing bracket stays") << "abc」"
                                           << "def" << 2 << "abc」"
                                           << "def";
    // Nothing moves when the row holds only brackets.
    QTest::newRow("row never emptied") << "「（"
                                       << "x" << 2 << "「（"
                                       << "x";
}

void TstTextFlow::lineEndRule()
{
    QFETCH(QString, row);
    QFETCH(QString, next);
    QFETCH(int, kinsokuCnt);
    QFETCH(QString, rowAfter);
    QFETCH(QString, nextAfter);

    const qsizetype before = row.size();
    const int moved = CheckLineEndKinsoku(row, next, kinsokuCnt);
    QCOMPARE(row, rowAfter);
    QCOMPARE(next, nextAfter);
    // The return value equals the number of characters the row lost.
    QCOMPARE(moved, int(before - rowAfter.size()));
}

void TstTextFlow::lineStartRule_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("next");
    QTest::addColumn<int>("kinsokuCnt");
    QTest::addColumn<QString>("rowAfter");
    QTest::addColumn<QString>("nextAfter");

    // CheckLineStartKinsoku pulls characters that may not start a line from the front of next onto
    // the end of row, up to kinsokuCnt, and may leave next empty.
    QTest::newRow("comma pulled up") << "abc"
                                     << "、def" << 2 << "abc、"
                                     << "def";
    QTest::newRow("two pulled") << "abc"
                                << "」。x" << 2 << "abc」。"
                                << "x";
    // Only two of the three closing characters are pulled, so ） stays at the front of next.
    QTest::newRow("at most the allowance") << "abc"
                                           << "」。）x" << 2 << "abc」。"
                                           << "）x";
    QTest::newRow("next emptied") << "abc"
                                  << "」" << 2 << "abc」"
                                  << "";
    // An ASCII full stop is pulled up as well.
    QTest::newRow("ascii stop") << "abc"
                                << ".x" << 2 << "abc."
                                << "x";
    QTest::newRow("allowance 0") << "abc"
                                 << "、def" << 0 << "abc"
                                 << "、def";
    QTest::newRow("opening bracket stays") << "abc"
                                           << "「def" << 2 << "abc"
                                           << "「def";
}

void TstTextFlow::lineStartRule()
{
    QFETCH(QString, row);
    QFETCH(QString, next);
    QFETCH(int, kinsokuCnt);
    QFETCH(QString, rowAfter);
    QFETCH(QString, nextAfter);

    const qsizetype before = row.size();
    const int pulled = CheckLineStartKinsoku(row, next, kinsokuCnt);
    QCOMPARE(row, rowAfter);
    QCOMPARE(next, nextAfter);
    // The return value equals the number of characters the row gained.
    QCOMPARE(pulled, int(rowAfter.size() - before));
}

void TstTextFlow::spreadAdvances_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<TDXArray>("dx");
    QTest::addColumn<int>("originalCount");
    QTest::addColumn<int>("adj");
    QTest::addColumn<TDXArray>("expected");
    QTest::addColumn<bool>("spread");

    // adj is spread over the gaps between the first originalCount characters; the last of them and
    // any pulled-in characters keep their advances. Here 7 over three gaps is 2 each plus 1 for
    // the first gap, giving 13, 12, 12.
    QTest::newRow("widen") << "abcd" << TDXArray(4, 10) << 4 << 7 << TDXArray{13, 12, 12, 10} << true;
    // -7 gives -2 per gap with the extra -1 on the first: 7, 8, 8.
    QTest::newRow("narrow") << "abcd" << TDXArray(4, 10) << 4 << -7 << TDXArray{7, 8, 8, 10} << true;
    QTest::newRow("exact") << "abcd" << TDXArray(4, 10) << 4 << 6 << TDXArray{12, 12, 12, 10} << true;
    // With two original characters, the single gap after a takes all of -40 and goes negative.
    QTest::newRow("pulled characters keep theirs")
        << "ab、" << TDXArray{20, 20, 40} << 2 << -40 << TDXArray{-20, 20, 40} << true;
    // One original character has no gap, so nothing changes and false is returned.
    QTest::newRow("no gap") << "a、" << TDXArray{40, 40} << 1 << -40 << TDXArray{40, 40} << false;
    // The pair counts as one character. Its gaps take 2 and 1 of the 3, and the low surrogate
    // stays 0.
    QTest::newRow("pair is one character")
        << "a" + kYoshi + "b" << TDXArray{20, 40, 0, 20} << 4 << 3 << TDXArray{22, 41, 0, 20} << true;
}

void TstTextFlow::spreadAdvances()
{
    QFETCH(QString, row);
    QFETCH(TDXArray, dx);
    QFETCH(int, originalCount);
    QFETCH(int, adj);
    QFETCH(TDXArray, expected);
    QFETCH(bool, spread);

    QCOMPARE(SpreadAdvances(row, dx, originalCount, adj), spread);
    QCOMPARE(dx, expected);
}

void TstTextFlow::flow_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("yb");
    QTest::addColumn<int>("kinsokuCnt");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QList<int>>("ys");
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("left");

    // Yt is 100 and RowH 40 throughout.
    const QString longLine = kKen.repeated(28) + QStringLiteral("ｱ、確認");
    // Rows run from x1 = 50 to 50 + width, starting at y 100 and stepping 40 while a row's y stays
    // within yb. The result is the y after the last row, and unused text is left in lines.
    QTest::newRow("empty list") << QStringList() << 500 << 300 << 2 << QStringList() << QList<int>() << 100
                                << QStringList();
    // 28 × 40 + 20 = 1140 fits in 1150, but the comma would need 1180. With allowance 2 it is
    // pulled up; with 0 it starts the next row.
    QTest::newRow("comma kept on the first row")
        << QStringList{longLine} << 1150 << 300 << 2 << QStringList{kKen.repeated(28) + "ｱ、", "確認"}
        << QList<int>{100, 140} << 180 << QStringList();
    QTest::newRow("comma starts the row without kinsoku")
        << QStringList{longLine} << 1150 << 300 << 0 << QStringList{kKen.repeated(28) + "ｱ", "、確認"}
        << QList<int>{100, 140} << 180 << QStringList();
    // Five characters fill 200, but 「 may not end a row, so it moves down with おか.
    QTest::newRow("bracket goes to the next row")
        << QStringList{"あいうえ「おか"} << 200 << 300 << 2 << QStringList{"あいうえ", "「おか"} << QList<int>{100, 140}
        << 180 << QStringList();
    QTest::newRow("two brackets go together")
        << QStringList{"あいう（「おか"} << 200 << 300 << 2 << QStringList{"あいう", "（「おか"} << QList<int>{100, 140}
        << 180 << QStringList();
    // yb 300 allows rows at 100 through 300; the seventh would start at 340.
    QTest::newRow("six rows, the seventh stays")
        << QStringList(10, kKen) << 500 << 300 << 2 << QStringList(6, kKen) << QList<int>{100, 140, 180, 220, 260, 300}
        << 340 << QStringList(4, kKen);
    // A ten-character line in a 40-wide row gives one character per row. After six rows the four
    // left stay as one line ahead of 次.
    QTest::newRow("rest of a broken line stays")
        << QStringList{kKen.repeated(10), "次"} << 40 << 300 << 2 << QStringList(6, kKen)
        << QList<int>{100, 140, 180, 220, 260, 300} << 340 << QStringList{kKen.repeated(4), "次"};
    // The empty line draws nothing but moves y on by 40, so い lands at 180.
    QTest::newRow("empty line takes a row") << QStringList{"あ", "", "い"} << 500 << 300 << 2 << QStringList{"あ", "い"}
                                            << QList<int>{100, 180} << 220 << QStringList();
    // With yb 100 only the first row is drawn, and the empty line is kept in the list rather than
    // skipped.
    QTest::newRow("empty line stays when the page is full")
        << QStringList{"あ", "", "い"} << 500 << 100 << 2 << QStringList{"あ"} << QList<int>{100} << 140
        << QStringList{"", "い"};
    QTest::newRow("a call with text sets a row")
        << QStringList{"あいうえおかきくけこ"} << 200 << 100 << 2 << QStringList{"あいうえお"} << QList<int>{100} << 140
        << QStringList{"かきくけこ"};
    // 「 stands alone before the blank, so it stays; the blank at the break is dropped, and
    // abcdefgh is cut at five.
    QTest::newRow("bracket alone is not moved away")
        << QStringList{"「 abcdefgh"} << 100 << 300 << 2 << QStringList{"「", "abcde", "fgh"}
        << QList<int>{100, 140, 180} << 220 << QStringList();
    // Width 200 holds ten half-width characters, and "the quick " breaks at the blank.
    QTest::newRow("latin sentence") << QStringList{"the quick brown fox"} << 200 << 300 << 2
                                    << QStringList{"the quick", "brown fox"} << QList<int>{100, 140} << 180
                                    << QStringList();
}

void TstTextFlow::flow()
{
    QFETCH(QStringList, lines);
    QFETCH(int, width);
    QFETCH(int, yb);
    QFETCH(int, kinsokuCnt);
    QFETCH(QStringList, rows);
    QFETCH(QList<int>, ys);
    QFETCH(int, result);
    QFETCH(QStringList, left);

    RecordingCanvas canvas;
    // Passes no options, and every drawn row must start at x1.
    QCOMPARE(FlowStringList(lines, {}, 50, 50 + width, 100, yb, 40, kinsokuCnt, canvas), result);
    QCOMPARE(canvas.texts(), rows);
    QCOMPARE(canvas.ys(), ys);
    QCOMPARE(lines, left);
    for (const RecordingCanvas::Row &r : canvas.rows)
        QCOMPARE(r.x, 50);
}

void TstTextFlow::kinsokuRowKeepsItsRightEdge()
{
    // The first row took "、" in and is condensed; the row that gave "「" away is spread.
    RecordingCanvas canvas;
    QStringList lines{kKen.repeated(28) + QStringLiteral("ｱ、確認")};
    FlowStringList(lines, {}, 0, 1150, 0, 1000, 40, 2, canvas);
    QCOMPARE(canvas.rows.size(), 2);

    const TDXArray &pulledIn = canvas.rows[0].dx;
    QCOMPARE(pulledIn.size(), 30);
    QCOMPARE(sum(pulledIn, 0, 29) + 40, 28 * 40 + 20); // "、" ends where "ｱ" ended
    // The 28 gaps of 検 absorb -40: -1 each, with -1 more on the first 12. That gives twelve
    // advances of 38 and sixteen of 39 (12 × 38 + 16 × 39 = 1080 = 1120 - 40), while ｱ keeps 20.
    QCOMPARE(pulledIn.mid(0, 28), TDXArray(12, 38) + TDXArray(16, 39));
    QCOMPARE(pulledIn[28], 20);

    // "あいうえ" lost 「 and has 40 of slack: 40 over three gaps is 13 each plus 1 for the first,
    // giving 54, 53, 53 and 40.
    FlowStringList(lines = QStringList{QStringLiteral("あいうえ「おか")}, {}, 0, 200, 0, 1000, 40, 2, canvas);
    QCOMPARE(canvas.rows[2].dx, (TDXArray{54, 53, 53, 40})); // still ends at 200
}

void TstTextFlow::rowWithoutGapsIsDrawnAsItIs()
{
    // One character per row, then "、" pulled up: no gap to condense over.
    RecordingCanvas canvas;
    QStringList lines{QStringLiteral("あ、い")};
    // Rows at 0 and 40, so 80 is returned. "あ、" keeps 40 and 40 because it has one original
    // character and no gap.
    QCOMPARE(FlowStringList(lines, {}, 0, 40, 0, 1000, 40, 2, canvas), 80);
    QCOMPARE(canvas.texts(), (QStringList{"あ、", "い"}));
    QCOMPARE(canvas.rows[0].dx, (TDXArray{40, 40}));

    canvas.rows.clear();
    lines = QStringList{QStringLiteral("　、、")};
    // The ideographic space fills the row and both commas are pulled up under allowance 2, so
    // there is one row and y 40 comes back.
    QCOMPARE(FlowStringList(lines, {}, 0, 40, 0, 1000, 40, 2, canvas), 40);
    QCOMPARE(canvas.texts(), (QStringList{"　、、"}));
}

namespace {

QList<const PageItem *> texts(const TplPrev &prev)
{
    // Gathers the text items of the preview's page in page order.
    QList<const PageItem *> result;
    for (const PageItem &item : prev.Canvas()->page()->items())
        if (item.kind == PageItem::Text)
            result << &item;
    return result;
}

// Pen positions of a text item's glyphs, left to right, relative to its cell.
QList<double> glyphXs(const PageItem &item)
{
    QList<double> xs;
    for (const QGlyphRun &run : item.glyphs)
        for (const QPointF &p : run.positions())
            xs << p.x();
    // Sorting gives left-to-right order whatever the order of the runs.
    std::sort(xs.begin(), xs.end());
    return xs;
}

} // namespace

void TstTextFlow::stringListOutOnThePage()
{
    TplPrev prev;
    prev.BeginDoc();
    prev.FontName(QStringLiteral("ＭＳ 明朝"));
    prev.FontSize(10.5);
    prev.BrushColor(Qt::yellow); // rows are drawn on a transparent background all the same

    // 28 full-width characters and a half-width one fill the row; "、" is pulled up.
    QStringList sl{kKen.repeated(28) + QStringLiteral("ｱ、確認"), QString(), QStringLiteral("次の行")};
    // Rows start at 200 and step 50. The long line gives rows at 200 and 250, the empty line takes
    // 300, 次の行 sits at 350, 400 is returned and the list is emptied.
    QCOMPARE(prev.StringListOut(sl, {}, 100, 1160, 200, 1000, 50, 2), 400);
    QVERIFY(sl.isEmpty());
    const auto items = texts(prev);
    QCOMPARE(items.size(), 3);
    QCOMPARE(items[0]->text, kKen.repeated(28) + QStringLiteral("ｱ、"));
    QCOMPARE(items[0]->rect.topLeft(), QPointF(100, 200));
    QVERIFY(!items[0]->background.isValid());
    // The row kept its right edge: 28 x 37 + 18.5, rounded to even, less the comma's 37.
    const QList<double> xs = glyphXs(*items[0]);
    QCOMPARE(xs.size(), 30);
    // The comma's pen position is one full-width advance short of the row's right edge.
    QCOMPARE(xs.last(), 1054.0 - 37);
    QCOMPARE(items[0]->rect.width(), 1054.0);
    QCOMPARE(items[1]->text, QStringLiteral("確認"));
    QCOMPARE(items[1]->rect.topLeft(), QPointF(100, 250));
    QCOMPARE(items[2]->text, QStringLiteral("次の行"));
    QCOMPARE(items[2]->rect.topLeft(), QPointF(100, 350)); // the empty line took a row

    // A full page leaves the rest of the line in the list for the next one.
    QStringList rest{kKen.repeated(100)};
    // 28 characters per row with yb 300 gives rows at 200, 250 and 300, so 84 characters go and 16
    // stay. An empty list returns the starting y.
    QCOMPARE(prev.StringListOut(rest, {}, 100, 1160, 200, 300, 50, 2), 350);
    QCOMPARE(rest, QStringList{kKen.repeated(100 - 3 * 28)});
    QStringList none;
    QCOMPARE(prev.StringListOut(none, {}, 100, 1160, 200, 300, 50, 2), 200);
    prev.EndDoc();
}

namespace {

// A line's glyphs left to right: the face, the glyph and its pen position.
struct PlacedGlyph {
    QRawFont font;
    quint32 glyph;
    QPointF at;
};

QList<PlacedGlyph> leftToRight(const QList<QGlyphRun> &runs)
{
    // Flattens every run into single glyphs and sorts them by pen x; stable_sort keeps run order
    // between glyphs at the same x.
    QList<PlacedGlyph> glyphs;
    for (const QGlyphRun &run : runs)
        for (qsizetype k = 0; k < run.glyphIndexes().size(); ++k)
            glyphs.append({run.rawFont(), run.glyphIndexes().at(k), run.positions().at(k)});
    std::stable_sort(glyphs.begin(), glyphs.end(),
                     [](const PlacedGlyph &a, const PlacedGlyph &b) { return a.at.x() < b.at.x(); });
    return glyphs;
}

} // namespace

void TstTextFlow::positionedRowGlyphs_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("fraction"); // of a unit added to every advance
    // Mixed scripts, half-width katakana and brackets, one glyph per character, to be compared
    // against Qt's own shaping.
    QTest::newRow("ward text") << QStringLiteral("体温36.5℃、脈拍72回/分、SpO2 98％。ｱｲｳ該当（夜間）") << 0.0;
    QTest::newRow("Latin, Greek, Cyrillic") << QStringLiteral("Office fit: αβγ Ωж, (a)[b]{c}") << 0.0;
    QTest::newRow("outside the BMP") << QStringLiteral("吉") + kYoshi + QStringLiteral("野") + kYoshi << 0.0;
    QTest::newRow("hangul") << QStringLiteral("한국어 漢字") << 0.0;
    QTest::newRow("one character") << QStringLiteral("検") << 0.0;
    // 0.25 makes every start after the first fractional.
    QTest::newRow("advances in fractions of a unit") << QStringLiteral("経過観察、ｱｲｳ該当") << 0.25;
}

// A row set with its own advances draws the glyphs the whole line is shaped into, each at the
// start its character was given, on the face's baseline below the cell's top.
void TstTextFlow::positionedRowGlyphs()
{
    QFETCH(QString, text);
    QFETCH(double, fraction);
    PageImage page;
    page.size = QSizeF(2100, 2970);
    TplCanvas canvas(&page);
    QVector<double> advances;
    QList<double> starts;
    double x = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool second = i > 0 && startsSurrogatePair(text, i - 1);
        // A low surrogate gets advance 0 and no start of its own, so starts holds one entry per
        // character. Other advances run from 30 to 36 plus fraction, e.g. 30 at i = 0 and 31 at i
        // = 1.
        advances << (second ? 0.0 : 30.0 + i % 7 + fraction);
        if (!second)
            starts << x;
        x += advances.last();
    }
    canvas.textOutPositioned(100, 200, text, advances);
    const PageItem &item = page.items().constLast();
    QCOMPARE(item.text, text);
    // The item's width is the sum of the advances and its height the font's.
    QCOMPARE(item.rect, QRectF(100, 200, x, canvas.metrics().height()));

    // A QTextLayout with design metrics and no wrapping, on a single very wide line, gives the
    // reference shaping of the whole line.
    QTextLayout layout(text, TplCanvas::qtFont(canvas.font()));
    QTextOption option;
    option.setUseDesignMetrics(true);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    layout.createLine().setLineWidth(1e7);
    layout.endLayout();
    const QList<PlacedGlyph> shaped = leftToRight(layout.glyphRuns());
    const QList<PlacedGlyph> drawn = leftToRight(item.glyphs);
    QCOMPARE(shaped.size(), starts.size()); // every character here is one glyph
    QCOMPARE(drawn.size(), shaped.size());
    for (qsizetype c = 0; c < drawn.size(); ++c) {
        QCOMPARE(drawn.at(c).font, shaped.at(c).font);
        QCOMPARE(drawn.at(c).glyph, shaped.at(c).glyph);
        // x must match the given start exactly, and y must match the ascent within 1e-9.
        QCOMPARE(drawn.at(c).at.x(), starts.at(c));
        QVERIFY(std::abs(drawn.at(c).at.y() - canvas.metrics().ascent) < 1e-9);
    }
}

void TstTextFlow::textRectJust_data()
{
    // With five 80-wide characters in 600, the 200 of slack makes gaps of 50, so each start is 130
    // after the previous; swapped x1 and x2 give the same result.
    QTest::addColumn<int>("x1");
    QTest::addColumn<int>("x2");
    QTest::addColumn<QList<double>>("xs");

    // Five characters 80 wide (400 in all).
    QTest::newRow("spread apart") << 100 << 700 << QList<double>{100, 230, 360, 490, 620};
    QTest::newRow("box given right to left") << 700 << 100 << QList<double>{100, 230, 360, 490, 620};
    // 360 for 400 of text: starts step by 70 and the last character ends at 460, so the characters
    // overlap.
    QTest::newRow("overlapping above 85 percent") << 100 << 460 << QList<double>{100, 170, 240, 310, 380};
    // 300 for 400: starts step by 60, three quarters of 80, and the last character ends at 420,
    // beyond x2.
    QTest::newRow("condensed to 75 percent") << 100 << 400 << QList<double>{100, 160, 220, 280, 340};
    // 203 of slack over four gaps is 50 each with 1 more on the first three, giving steps of 131,
    // 131, 131 and 130.
    QTest::newRow("remainder to the first gaps") << 100 << 703 << QList<double>{100, 231, 362, 493, 623};
}

void TstTextFlow::textRectJust()
{
    QFETCH(int, x1);
    QFETCH(int, x2);
    QFETCH(QList<double>, xs);

    TplPrev prev;
    prev.BeginDoc();
    prev.FontName(QStringLiteral("ＭＳ 明朝"));
    prev.FontHeight(-80);
    const PageFont before = prev.Canvas()->font();
    prev.TextRectJust(x1, x2, 100, 300, QStringLiteral("身体拘束中"));
    const auto items = texts(prev);
    QCOMPARE(items.size(), 5);
    QList<double> drawn;
    for (const PageItem *item : items)
        drawn << item->rect.x();
    QCOMPARE(drawn, xs);
    const int cy = prev.Canvas()->textHeight(QStringLiteral("身"));
    // Cells are centred vertically on 200, the middle of 100 to 300, with Roundoff, and the font
    // is restored afterwards.
    QCOMPARE(items[0]->rect.y(), double(TCustomplPrev::Roundoff(200 - cy / 2.0)));
    QCOMPARE(prev.Canvas()->font(), before);
    prev.EndDoc();
}

void TstTextFlow::textRectJustTate()
{
    TplPrev prev;
    prev.BeginDoc();
    prev.FontName(QStringLiteral("ＭＳ 明朝"));
    prev.FontHeight(-80);
    const int cy = prev.Canvas()->textHeight(QStringLiteral("あ"));
    // A column 400 high for 200 of text (80, 80, 40): gaps of 100; Japanese upright, Latin turned.
    prev.TextRectJustTate(100, 200, 100, 500, QStringLiteral("あいA"));
    // With 80-wide cells, upright characters sit at x 110 so they centre on 150. あ starts at 100,
    // い at 100 + 80 + 100 = 280, and A at 280 + 80 + 100 = 460.
    const auto items = texts(prev);
    QCOMPARE(items.size(), 3);
    const int centred = TCustomplPrev::Roundoff((80 - cy) / 2.0); // the cell centred on its advance
    QCOMPARE(items[0]->rect.topLeft(), QPointF(110, 100 + centred));
    QCOMPARE(items[0]->angle, 0.0);
    QCOMPARE(items[1]->rect.topLeft(), QPointF(110, 280 + centred));
    QCOMPARE(items[2]->angle, 270.0);
    // The turned A is placed by its height, at x 150 + cy / 2 rounded.
    QCOMPARE(items[2]->rect.topLeft(), QPointF(TCustomplPrev::Roundoff(150 + cy / 2.0), 460));
    prev.EndDoc();
}

void TstTextFlow::textRectFit()
{
    TplPrev prev;
    prev.BeginDoc();
    prev.FontName(QStringLiteral("ＭＳ 明朝"));
    prev.FontHeight(-40);
    // Five cells of 100: the three digits take the last three, each centred.
    prev.TextRectFit(100, 600, 100, 200, 5, QStringLiteral("123"));
    // Cell k spans 100 + 100k to 200 + 100k. Right-aligned, 1, 2 and 3 take the last three cells,
    // centred on 350, 450 and 550 within 1 unit.
    const auto items = texts(prev);
    QCOMPARE(items.size(), 3);
    for (int i = 0; i < 3; ++i)
        QVERIFY2(std::abs(items[i]->rect.center().x() - (350 + 100 * i)) <= 1,
                 qPrintable(QString::number(items[i]->rect.center().x())));
    // With zero cells the call draws nothing, so the count stays at 3.
    prev.TextRectFit(100, 600, 100, 200, 0, QStringLiteral("123")); // no cells: nothing
    QCOMPARE(texts(prev).size(), 3);
    prev.EndDoc();
}

void TstTextFlow::textSpecial()
{
    TplPrev prev;
    prev.BeginDoc();
    prev.FontName(QStringLiteral("ＭＳ 明朝"));
    prev.FontHeight(-40);
    prev.BrushColor(Qt::yellow);
    // The third argument is expected to scale the width: 50 gives 40 of 郵便's natural 80, 100 keeps
    // 80, and the fourth argument is the angle.
    prev.TextSpecial(500, 600, 50, 270, QStringLiteral("郵便"));
    prev.TextSpecial(500, 900, 100, 0, QStringLiteral("郵便"));
    const auto items = texts(prev);
    QCOMPARE(items.size(), 2);
    QCOMPARE(items[0]->rect.topLeft(), QPointF(500, 600));
    QCOMPARE(items[0]->angle, 270.0);
    QVERIFY(!items[0]->background.isValid()); // the brush became clear
    QCOMPARE(items[0]->rect.width(), 40.0); // half the width
    QCOMPARE(items[1]->rect.width(), 80.0);
    // The rotation is not left on the canvas font afterwards.
    QCOMPARE(prev.Canvas()->font().escapement, 0);
    prev.EndDoc();
}

void TstTextFlow::textRectExSpreadsOnlyWhenTooWide()
{
    TplPrev prev;
    prev.BeginDoc();
    prev.FontName(QStringLiteral("ＭＳ 明朝"));
    prev.FontHeight(-80);
    // 400 of text in 600 is centred at 100 + 200 / 2 = 200.
    prev.TextRectCCEx(100, 700, 100, 300, QStringLiteral("身体拘束中")); // 400 wide: one centred text
    // 400 of text in 360 is too wide, so it is spread as in TextRectJust and the fifth character
    // starts at 380.
    prev.TextRectLCEx(100, 460, 400, 600, QStringLiteral("身体拘束中")); // too wide: spread
    const auto items = texts(prev);
    QCOMPARE(items.size(), 1 + 5);
    QCOMPARE(items[0]->rect.x(), 200.0);
    QCOMPARE(items[5]->rect.x(), 380.0);
    prev.EndDoc();
}

void TstTextFlow::textOutFileFlowsToTheBottomMargin()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("text.txt");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file is written in CP932 with CRLF line ends, which TextOutFile must decode.
    file.write(Cp932::encode(QStringLiteral("一行目\r\n二行目\r\n三行目\r\n")));
    file.close();

    TplPrev prev;
    prev.BeginDoc();
    prev.BottomMargin = prev.PaperHeight() - 1100; // rows may start down to y 1100
    // Rows at 1000, 1050 and 1100 stay within the margin, so 1150 comes back; an empty file
    // returns the starting y of 300.
    QCOMPARE(prev.TextOutFile(1000, 100, 1000, 50, path), 1150);
    QCOMPARE(texts(prev).size(), 3);
    QCOMPARE(texts(prev)[2]->rect.y(), 1100.0);

    QFile empty(dir.filePath("empty.txt"));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    QCOMPARE(prev.TextOutFile(300, 100, 1000, 50, empty.fileName()), 300);
    prev.EndDoc();
}

int main(int argc, char **argv)
{
    // installJapaneseEnvironment runs before qExec, which then runs the slots in declaration
    // order.
    KovoApplication app(argc, argv);
    app.installJapaneseEnvironment();
    TstTextFlow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_textflow.moc"

// The monthly restraint calendar: the month entry, the day cells and marks of each case
// against the real database, the sums and the page layout.
#include "components/controls/plDateEdit.h"
#include "components/print/plPrev.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/KovoApplication.h"
#include "reports/FrmOutKKMonthU.h"
#include "session/CommonU.h"
#include "session/Session.h"
#include "session/UntDM.h"
#include "tests/support/FixedClock.h"
#include "tests/support/PdfText.h"
#include "tests/support/PreviewCapture.h"
#include "tests/support/StatsFixture.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/WindowTest.h"
#include "tests/support/WindowTestBase.h"

#include <QPushButton>
#include <QRawFont>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>

using namespace StatsFixture;

namespace {

// The question every print click shows first; print() requires it to be the only dialog text
// before a preview.
const QString Ask = QStringLiteral("実行しますか？");
// The message shown after a Yes answer when the chosen month has no case, as noCaseInMonth
// expects.
const QString NoData = QStringLiteral("該当データはありませんでした。");
// The fill of a grey day cell; dayCells counts only solid rectangles of exactly this colour.
const QColor Silver(0xC0, 0xC0, 0xC0);

// Page units are tenths of a millimetre and each case line is 50 high. An item belongs to the line
// when its centre lies strictly inside (top, top + 50), so an item centred on a ruling belongs to
// neither line.
bool inLine(const QRectF &rect, int top)
{
    return rect.center().y() > top && rect.center().y() < top + 50;
}

// The day (1...) or sum column (days + 1 ...) whose cell holds the middle of rect.
int columnOf(const QRectF &rect)
{
    // Day 1 starts at x 1050 and each column is 50 wide. A centre at 1075 gives int(0.5) + 1 = 1,
    // and 2625 gives int(31.5) + 1 = 32, the first sum column of a 31-day month. The cast
    // truncates toward zero, so centres between 1000 and 1050 also give 1; callers first reject x
    // below 1050.
    return int((rect.center().x() - 1050) / 50) + 1;
}

// What a case's line from top to top + 50 shows in the day cells.
struct DayCells {
    // Each list holds day numbers in page item order: solid silver cells, ellipses, and the texts
    // "無" and "ア".
    QList<int> grey, circled, noRestraint, ayu;
};

// Sorts the items of one line by kind into day lists, ignoring the text columns on the left and
// the sum columns after the last day.
DayCells dayCells(const PageImage &page, int top, int days)
{
    DayCells cells;
    for (const PageItem &item : page.items()) {
        if (!inLine(item.rect, top) || item.rect.center().x() < 1050 || columnOf(item.rect) > days)
            continue;
        const int day = columnOf(item.rect);
        // The width test keeps out wider silver rectangles, so only single day cells count as
        // grey.
        if (item.kind == PageItem::Rectangle && item.brush.style() == Qt::SolidPattern && item.brush.color() == Silver
            && item.rect.width() == 50)
            cells.grey << day;
        else if (item.kind == PageItem::Ellipse)
            cells.circled << day;
        else if (item.kind == PageItem::Text && item.text == "無")
            cells.noRestraint << day;
        else if (item.kind == PageItem::Text && item.text == "ア")
            cells.ayu << day;
    }
    return cells;
}

// Inclusive range, so days(10, 31) gives 22 days; it is empty when from exceeds to.
QList<int> days(int from, int to)
{
    QList<int> out;
    for (int d = from; d <= to; ++d)
        out << d;
    return out;
}

// The six sums of a line, "" for an empty cell.
QStringList sums(const PageImage &page, int top, int days)
{
    // Starts with six empty strings, so a sum cell with no text compares as "".
    QStringList out(6);
    for (const PageItem &item : page.items()) {
        if (item.kind != PageItem::Text || !inLine(item.rect, top))
            continue;
        // k is the position among the sum columns. For a 31-day month, column 32 gives k = 0 and
        // column 37 gives k = 5.
        const int k = columnOf(item.rect) - days - 1;
        // The x test stops texts just left of 1050 from being read as column 1, which would give a
        // negative k.
        if (item.rect.center().x() > 1050 && k >= 0 && k < 6)
            out[k] = item.text;
    }
    return out;
}

// The texts of a line left of the day cells, left to right.
QStringList caseTexts(const PageImage &page, int top)
{
    // Pointers into page.items(), so they stay valid only as long as the page itself.
    QList<const PageItem *> items;
    for (const PageItem &item : page.items())
        if (item.kind == PageItem::Text && inLine(item.rect, top) && item.rect.center().x() < 1050)
            items << &item;
    // A stable sort keeps texts that share a left edge in drawing order.
    std::stable_sort(items.begin(), items.end(),
                     [](const PageItem *a, const PageItem *b) { return a->rect.left() < b->rect.left(); });
    QStringList texts;
    for (const PageItem *item : items)
        texts << item->text;
    return texts;
}

// Converts the glyph run's pixel size in page units (254 per inch) to points. For example, 9 pt is
// about 31.75 units, and 31.75 × 72 / 254 = 9. This requires the item to carry at least one glyph
// run.
double pointSize(const PageItem &item)
{
    return item.glyphs.first().rawFont().pixelSize() * 72.0 / 254.0;
}

} // namespace

class TstMonthCalendar : public WindowTestBase {
    Q_OBJECT
public:
    // Starts from a database holding only the tables; each test adds its own cases through the
    // fixture.
    TstMonthCalendar() : WindowTestBase(TestDatabase::Content::Tables) { }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void showingProposesThisMonth_data();
    void showingProposesThisMonth();
    void monthButtons_data();
    void monthButtons();
    void noAnswerLoadsNothing();
    void noCaseInMonth();
    void daysMarksAndSums();
    void columnsFollowTheMonth_data();
    void columnsFollowTheMonth();
    void nameShrinksToFit_data();
    void nameShrinksToFit();
    void datesFitTheirCells();
    void pagesOfFortyCases();
    void printedPdfIsLandscape();

private:
    // Prints month answering Yes; the calendar previewed (anything but the question alone and
    // one preview stops the program).
    const CapturedPreview &print(const QDate &month);
    // Looked up again on every call, so it always refers to the current m_window, including one
    // rebuilt inside a test.
    TplDateEdit *pdeMonth() { return child<TplDateEdit>(m_window.get(), "pdeMonth"); }
    void click(const char *button) { child<QPushButton>(m_window.get(), button)->click(); }

    // Destroyed before m_capture in cleanup, so the window goes before the preview capture it may
    // still be feeding.
    std::unique_ptr<TFrmOutKKMonth> m_window;
    std::unique_ptr<PreviewCapture> m_capture;
};

void TstMonthCalendar::initTestCase()
{
    WindowTestBase::initTestCase();
    // Measured and printed in the faces the program prints with.
    KovoApplication::installFontSubstitutions();
}

void TstMonthCalendar::init()
{
    WindowTestBase::init();
    // The capture is created before the window, so any preview the window opens is recorded.
    m_capture = std::make_unique<PreviewCapture>();
    m_window = std::make_unique<TFrmOutKKMonth>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TstMonthCalendar::cleanup()
{
    m_window.reset();
    m_capture.reset();
    WindowTestBase::cleanup();
    // Ends the test session after the base cleanup, so the next test starts from a fresh session.
    testSession().end();
}

const CapturedPreview &TstMonthCalendar::print(const QDate &month)
{
    // Only dialogs shown from here on are checked, so earlier dialogs from the same test do not
    // count.
    const qsizetype before = dialogs().shown().size();
    pdeMonth()->setDate(month);
    dialogs().answer(true);
    click("bbtnPrint");
    const QStringList texts = dialogs().texts().mid(before);
    // qFatal stops the whole run instead of failing one test, because later checks would
    // dereference an absent preview. The returned reference stays valid until cleanup resets
    // m_capture.
    if (texts != QStringList{Ask} || m_capture->shown().size() != 1)
        qFatal("no calendar printed: %s", qPrintable(texts.join(u'|')));
    return m_capture->shown().first();
}

void TstMonthCalendar::showingProposesThisMonth_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("month");
    // Each row pairs a clock date with the first of its month. The rows cover a leap day, the two
    // sides of the era change and the last day of a year.
    QTest::newRow("leap day") << QDate(2024, 2, 29) << QDate(2024, 2, 1);
    QTest::newRow("last day of Heisei") << QDate(2019, 4, 30) << QDate(2019, 4, 1);
    QTest::newRow("first day of Reiwa") << QDate(2019, 5, 1) << QDate(2019, 5, 1);
    QTest::newRow("new year's eve") << QDate(2025, 12, 31) << QDate(2025, 12, 1);
}

void TstMonthCalendar::showingProposesThisMonth()
{
    QFETCH(QDate, today);
    QFETCH(QDate, month);
    const FixedClock clock(today);
    // The window from init() read the real clock, so it is rebuilt after the FixedClock is in
    // place.
    m_window = std::make_unique<TFrmOutKKMonth>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QCOMPARE(pdeMonth()->date().value(), month);
    QCOMPARE(pdeMonth()->date().value(), QDate(today.year(), today.month(), 1));
    QVERIFY(pdeMonth()->focused());
    QCOMPARE(m_window->width(), 429);
}

void TstMonthCalendar::monthButtons_data()
{
    QTest::addColumn<QDate>("shown");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QDate>("expected");
    QTest::newRow("previous") << QDate(2026, 3, 1) << "btnBef" << QDate(2026, 2, 1);
    QTest::newRow("previous across the year") << QDate(2026, 1, 1) << "btnBef" << QDate(2025, 12, 1);
    QTest::newRow("next across the year") << QDate(2026, 12, 1) << "btnAft" << QDate(2027, 1, 1);
    // The clock stands at 2024-02-29 (monthButtons).
    QTest::newRow("this month") << QDate(2001, 5, 1) << "btnNow" << QDate(2024, 2, 1);
}

void TstMonthCalendar::monthButtons()
{
    QFETCH(QDate, shown);
    QFETCH(QString, button);
    QFETCH(QDate, expected);
    const FixedClock clock(QDate(2024, 2, 29));
    pdeMonth()->setDate(shown);
    click(qPrintable(button));
    QCOMPARE(pdeMonth()->date().value(), expected);
}

void TstMonthCalendar::noAnswerLoadsNothing()
{
    addMarchCases(fixture());
    // A local script answers this test's dialogs and records them separately from dialogs().
    Dialogs::Script script;
    // Answering No must end the print before any preview opens; only the question is shown.
    script.answer(false);
    pdeMonth()->setDate(QDate(2026, 3, 1));
    click("bbtnPrint");
    QCOMPARE(script.texts(), QStringList{Ask});
    QCOMPARE(script.shown().first().caption, AppTitle);
    QVERIFY(m_capture->shown().isEmpty());
}

void TstMonthCalendar::noCaseInMonth()
{
    addMarchCases(fixture());
    Dialogs::Script script;
    script.answer(true);
    // December 2025 lies outside every case added by addMarchCases, so Yes leads to the no-data
    // message and no preview.
    pdeMonth()->setDate(QDate(2025, 12, 1));
    click("bbtnPrint");
    QCOMPARE(script.texts(), (QStringList{Ask, NoData}));
    QCOMPARE(script.shown().last().caption, AppTitle);
    QCOMPARE(script.shown().last().icon, Dialogs::Icon::Information);
    QVERIFY(m_capture->shown().isEmpty());
}

void TstMonthCalendar::daysMarksAndSums()
{
    addMarchCases(fixture());
    const CapturedPreview &shown = print(QDate(2026, 3, 1));
    QCOMPARE(shown.title, QString("月間身体拘束一覧"));
    QVERIFY(shown.printer.landscape);
    // The paper number is the value the preview's printer is expected to carry; it is only
    // compared here.
    QCOMPARE(shown.printer.paperNumber, 9);
    QCOMPARE(shown.pages.size(), 1);
    const PageImage &page = *shown.pages.first();

    const PageItem *heading = findText(page, "2026年3月 身体拘束一覧");
    QVERIFY(heading);
    QVERIFY(qAbs(heading->rect.left() - 100) < 1 && qAbs(heading->rect.bottom() - 190) < 1);
    QVERIFY(findText(page, "【記号説明】"));
    const PageItem *number = findText(page, "1 頁");
    QVERIFY(qAbs(number->rect.right() - 2850) < 1 && qAbs(number->rect.bottom() - 148) < 1);

    // Cases by patient and start, one line of 50 each from 300; the sums are those of the
    // period tally for the month.
    struct Line {
        QStringList texts;
        DayCells cells;
        QStringList sums;
    };
    // Each Line holds the left texts, the day marks and the six sums of one case. In the first
    // line, a case running to 03/05 greys days 1 to 5, and its first sum is 5.
    const QList<Line> expected{
        {{"2", "1001", "山田 花子", "2026/02/01", "2026/03/05"},
         {days(1, 5), {5}, {}, {5}},
         {"5", "", "1", "1", "4", "4"}},
        {{"1", "1001", "山田 花子", "2026/03/10"},
         {days(10, 31), {12, 20, 21}, {12, 13}, {14}},
         {"22", "2", "1", "3", "19", "17"}},
        {{"7", "1002", "鈴木 一郎", "2026/01/01", "2026/03/12"},
         {days(1, 12), {}, {12}, {}},
         {"12", "1", "", "", "11", "11"}},
        {{"3", "1002", "鈴木 一郎", "2026/03/10", "2026/03/20", "2026/03/25"},
         {days(10, 25), {}, {}, {}},
         {"16", "", "", "", "16", "16"}},
        {{"4", "1003", LongName.left(32), "2026/03/01", "2026/03/31"},
         {days(1, 31), {}, {}, {}},
         {"31", "", "", "", "31", "31"}},
    };
    // Case lines sit at 300, 350, …, 500, so the fifth case is at 300 + 50 × 4 = 500.
    for (int i = 0; i < expected.size(); ++i) {
        const int top = 300 + 50 * i;
        const Line &line = expected.at(i);
        QCOMPARE(caseTexts(page, top), line.texts);
        const DayCells cells = dayCells(page, top, 31);
        QCOMPARE(cells.grey, line.cells.grey);
        QCOMPARE(cells.circled, line.cells.circled);
        QCOMPARE(cells.noRestraint, line.cells.noRestraint);
        QCOMPARE(cells.ayu, line.cells.ayu);
        QCOMPARE(sums(page, top, 31), line.sums);
    }
    // An empty line at 550 shows that exactly five cases are printed.
    QCOMPARE(caseTexts(page, 550), QStringList());
    // The ruling under the first case line runs the full width, from x 100 to the end of the sum
    // columns at 2900.
    QVERIFY(pageLines(page).contains(QLineF(100, 350, 2900, 350)));
}

void TstMonthCalendar::columnsFollowTheMonth_data()
{
    QTest::addColumn<QDate>("month");
    QTest::addColumn<int>("days");
    QTest::newRow("February of a leap year") << QDate(2024, 2, 1) << 29;
    QTest::newRow("February") << QDate(2026, 2, 1) << 28;
    QTest::newRow("30 days") << QDate(2026, 4, 1) << 30;
    QTest::newRow("31 days") << QDate(2026, 7, 1) << 31;
}

void TstMonthCalendar::columnsFollowTheMonth()
{
    QFETCH(QDate, month);
    QFETCH(int, days);
    // In force all month without marks.
    addCase(fixture(), {.kno = 1, .id = 77, .strdate = "20230101"});
    const PageImage &page = *print(month).pages.first();

    QStringList header;
    for (const PageItem *item : textsBetween(page, 250, 300))
        if (item->rect.center().x() > 1050)
            header << item->text;
    QStringList columns;
    for (int d = 1; d <= days; ++d)
        columns << QString::number(d);
    columns << "*1"
            << "*2"
            << "*3"
            << "*4"
            << "*5"
            << "*6";
    QCOMPARE(header, columns);
    // The right edge follows the day count plus six sum columns. For 29 days this is 1050 + 50 ×
    // 35 = 2800, and for 31 days it is 2900.
    const int right = 1050 + 50 * (days + 6);
    // The first rectangle drawn is taken to be the header band.
    const auto band = std::find_if(page.items().begin(), page.items().end(),
                                   [](const PageItem &item) { return item.kind == PageItem::Rectangle; });
    QCOMPARE(band->rect, QRectF(QPointF(100, 250), QPointF(right, 300)));
    QVERIFY(pageLines(page).contains(QLineF(100, 350, right, 350)));
    const QString n = QString::number(days);
    QCOMPARE(sums(page, 300, days), (QStringList{n, "", "", "", n, n}));
    // The scope prefix reaches the helper function, because the local int days hides it.
    QCOMPARE(dayCells(page, 300, days).grey, ::days(1, days));
}

void TstMonthCalendar::nameShrinksToFit_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("points");
    // Expected point sizes: 9 for a short name, then one point less per character from eight to
    // ten. The size stops at 6 even for a name still too wide.
    QTest::newRow("short") << "山田 花子" << 9;
    QTest::newRow("eight characters") << QString(8, QChar(0x9577)) << 8;
    QTest::newRow("nine characters") << QString(9, QChar(0x9577)) << 7;
    QTest::newRow("ten characters") << QString(10, QChar(0x9577)) << 6;
    QTest::newRow("too long even at 6 pt") << QString(20, QChar(0x9577)) << 6;
}

void TstMonthCalendar::nameShrinksToFit()
{
    QFETCH(QString, name);
    QFETCH(int, points);
    addPatient(fixture(), {.id = 42, .name = name});
    addCase(fixture(), {.kno = 1, .id = 42, .strdate = "20260301"});
    const PageImage &page = *print(QDate(2026, 3, 1)).pages.first();
    const PageItem *drawn = findText(page, name);
    QVERIFY(drawn);
    QCOMPARE(qRound(pointSize(*drawn)), points);
    // The left edge stays at 335 whatever size the name is drawn in.
    QVERIFY(qAbs(drawn->rect.left() - 335) < 1);
    // The patient number beside it stays at 9 pt, so only the name shrinks.
    QCOMPARE(qRound(pointSize(*findText(page, "42"))), 9);
}

void TstMonthCalendar::datesFitTheirCells()
{
    // The start date, the end date and the date taken from enddtm each fill one of the three
    // cells.
    addCase(fixture(), {.kno = 1, .id = 42, .strdate = "20260128", .enddate = "20260329", .enddtm = "202603281530"});
    const PageImage &page = *print(QDate(2026, 3, 1)).pages.first();
    const struct {
        const char *text;
        int left, right;
    } cells[] = {{"2026/01/28", 570, 730}, {"2026/03/29", 730, 890}, {"2026/03/28", 890, 1050}};
    for (const auto &cell : cells) {
        const PageItem *date = findText(page, QString::fromLatin1(cell.text));
        QVERIFY2(date, cell.text);
        QVERIFY2(date->rect.left() >= cell.left && date->rect.right() <= cell.right, cell.text);
        // The upper bound of 8.01 allows for rounding in the pixel-to-point conversion.
        QVERIFY(pointSize(*date) <= 8.01 && pointSize(*date) >= 5);
    }
}

void TstMonthCalendar::pagesOfFortyCases()
{
    // Forty cases with distinct patients, all in force from March 1.
    for (int kno = 1; kno <= 40; ++kno)
        addCase(fixture(), {.kno = kno, .id = 5000 + kno, .strdate = "20260301"});
    const CapturedPreview &shown = print(QDate(2026, 3, 1));
    QCOMPARE(shown.pages.size(), 2);
    const PageImage &first = *shown.pages.at(0);
    const PageImage &second = *shown.pages.at(1);
    // Page one holds lines from 300 to 1950, which is (1950 − 300) / 50 + 1 = 34 cases, so case 34
    // is last.
    QCOMPARE(caseTexts(first, 1950).first(), QString("34"));
    QCOMPARE(caseTexts(first, 2000), QStringList());
    QVERIFY(qAbs(findText(first, "1 頁")->rect.bottom() - 148) < 1);

    // The second page: no heading, the header band at 150, six lines from 200.
    QCOMPARE(findText(second, "2026年3月 身体拘束一覧"), nullptr);
    // The page number keeps the same position on every page.
    QVERIFY(qAbs(findText(second, "2 頁")->rect.bottom() - 148) < 1);
    QCOMPARE(caseTexts(second, 150).first(), QString("管№"));
    QCOMPARE(caseTexts(second, 200).first(), QString("35"));
    QCOMPARE(caseTexts(second, 450).first(), QString("40"));
    QCOMPARE(caseTexts(second, 500), QStringList());
}

void TstMonthCalendar::printedPdfIsLandscape()
{
    addMarchCases(fixture());
    // An empty queue list is set so that printing goes to the PDF file; std::nullopt restores the
    // normal queues afterwards.
    PrinterObject::setQueuesForTesting(QStringList{});
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("calendar.pdf"));
    // Runs when the preview is shown. It sets the output file, then prints from the preview
    // itself, so the PDF comes from the same pages as the preview.
    m_capture->onShow = [&](TCustomplPrev *prev) {
        PrinterObject::instance().setPdfOutputFile(pdf);
        prev->Print();
    };
    print(QDate(2026, 3, 1));
    PrinterObject::setQueuesForTesting(std::nullopt);

    const QList<PdfWord> words = pdfWords(pdf);
    // PDF positions are in points, so millimetre targets are converted; for example, 100 page
    // units is 10 mm from the left edge.
    const double tolerance = mmToPt(0.5);
    // The heading's first word, however the face lets pdftotext split "2026年3月".
    const auto heading =
        std::find_if(words.begin(), words.end(), [](const PdfWord &w) { return w.text.startsWith("2026"); });
    QVERIFY2(heading != words.end(), qPrintable(pdf));
    QVERIFY(std::abs(heading->xMin - mmToPt(10)) <= tolerance);
    QVERIFY(std::abs(heading->yMax - mmToPt(19)) <= mmToPt(1));
    // *6 of the header band (the legend names it first) is centred in the column from 285
    // to 290 mm.
    const auto last = std::find_if(words.rbegin(), words.rend(), [](const PdfWord &w) { return w.text == "*6"; });
    QVERIFY(last != words.rend());
    // The column from 285 to 290 mm is 1050 + 50 × 36 to 2900 in page units for 31 days. Searching
    // from the end finds the band's *6 rather than the legend's.
    QVERIFY(std::abs((last->xMin + last->xMax) / 2 - mmToPt(287.5)) <= tolerance);
    // A start date in the face printed lies whole inside its 16 mm cell from 57 to 73 mm.
    const PdfWord *start = findPdfWord(words, QStringLiteral("2026/03/10"));
    QVERIFY(start);
    // 57 to 73 mm matches the start-date cell from 570 to 730 page units checked in
    // datesFitTheirCells.
    QVERIFY(start->xMin >= mmToPt(57) - tolerance && start->xMax <= mmToPt(73) + tolerance);
}

// Creates the application the window and printing need, then runs every private slot as a test.
QTEST_MAIN(TstMonthCalendar)
#include "tst_monthcalendar.moc"

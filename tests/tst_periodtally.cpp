// The tally of restraint days per case over a period: the window, its counts against the
// real database, the CSV file and the drawn pages.
#include "components/print/plPrev.h"
#include "platform/core/Cp932.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/FileDialog.h"
#include "reports/FrmOutKKSyukeiU.h"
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

#include <QDateEdit>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>

using namespace StatsFixture;

namespace {

// The question, the no-data notice and the CSV-written notice, compared as whole texts against
// what the dialog script records.
const QString Ask = QStringLiteral("実行しますか？");
const QString NoData = QStringLiteral("該当データはありませんでした。");
const QString Written = QStringLiteral("出力しました。");

// The texts drawn in the band from top to bottom (by their middle), left to right.
QStringList rowTexts(const PageImage &page, int top, int bottom)
{
    QList<const PageItem *> items;
    for (const PageItem &item : page.items()) {
        // Items are chosen by the middle of their rectangle, strictly inside the band, so a text
        // straddling a band edge falls in only one band.
        const double middle = item.rect.center().y();
        if (item.kind == PageItem::Text && middle > top && middle < bottom)
            items << &item;
    }
    // The sort uses the left edge only, and it is stable, so a band holding one printed row comes
    // back in column order.
    std::stable_sort(items.begin(), items.end(),
                     [](const PageItem *a, const PageItem *b) { return a->rect.left() < b->rect.left(); });
    QStringList texts;
    for (const PageItem *item : items)
        texts << item->text;
    return texts;
}

// Text cells are placed by font metrics: within a tenth of a millimetre.
bool near(double actual, double expected)
{
    // Page coordinates are tenths of a millimetre; 140 on the page matches 14 mm in the PDF test.
    return qAbs(actual - expected) < 1;
}

// The case numbers drawn on a page (right-aligned against 255).
int caseRows(const PageImage &page)
{
    // Counts each text whose right edge is within 1 of 255, which is the right edge of the
    // case-number column. On the pages tested, that gives one count per case row.
    int rows = 0;
    for (const PageItem &item : page.items())
        if (item.kind == PageItem::Text && qAbs(item.rect.right() - 255) < 1)
            ++rows;
    return rows;
}

} // namespace

// init gives every test a fresh, shown window. cleanup destroys it before the base cleanup and
// then ends the test session.
class TstPeriodTally : public WindowTestBase {
    Q_OBJECT
public:
    TstPeriodTally() : WindowTestBase(TestDatabase::Content::Tables) { }

private slots:
    void init();
    void cleanup();
    void showingProposesPreviousMonth_data();
    void showingProposesPreviousMonth();
    void startAfterEndIsRefused_data();
    void startAfterEndIsRefused();
    void noAnswerLoadsNothing_data();
    void noAnswerLoadsNothing();
    void noCaseInPeriod_data();
    void noCaseInPeriod();
    void csvHoldsEveryCount();
    void csvCancelledWritesNothing();
    void csvQuotesNamesAndOrdersSameDayCases();
    void printedTally();
    void pagesOfThirtyCases();
    void printedPdfIsLandscape();

private:
    void setPeriod(const QDate &from, const QDate &to);
    // Writes the CSV of the period to a file of the test folder (answering Yes in script and
    // the save dialog of files); the file's bytes.
    QByteArray writeCsv(const QDate &from, const QDate &to, Dialogs::Script &script, TFileDialog::Script &files);
    // Buttons are found by object name among the window's children.
    void click(const char *button) { child<QPushButton>(m_window.get(), button)->click(); }
    // Clicks button answering Yes to its question in script.
    void run(Dialogs::Script &script, const char *button)
    {
        // The answer is queued before the click, because the question is asked during the click.
        script.answer(true);
        click(button);
    }

    std::unique_ptr<TFrmOutKKSyukei> m_window;
    // The temporary folder holds the CSV and PDF files written by the tests.
    QTemporaryDir m_dir;
};

void TstPeriodTally::init()
{
    WindowTestBase::init();
    m_window = std::make_unique<TFrmOutKKSyukei>();
    m_window->show();
    // The test waits for the window to be exposed so that the focus checks see a real active
    // window.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TstPeriodTally::cleanup()
{
    // The window goes first, so it is gone before the base cleanup and the end of the session.
    m_window.reset();
    WindowTestBase::cleanup();
    testSession().end();
}

void TstPeriodTally::setPeriod(const QDate &from, const QDate &to)
{
    child<QDateEdit>(m_window.get(), "dtpFr")->setDate(from);
    child<QDateEdit>(m_window.get(), "dtpTo")->setDate(to);
}

void TstPeriodTally::showingProposesPreviousMonth_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    // Each day maps to the whole previous calendar month. The rows cover a year change, a leap
    // February, the non-leap year 2100 and a month change.
    QTest::newRow("mid-month") << QDate(2026, 12, 14) << QDate(2026, 11, 1) << QDate(2026, 11, 30);
    QTest::newRow("new year's day") << QDate(2024, 1, 1) << QDate(2023, 12, 1) << QDate(2023, 12, 31);
    QTest::newRow("after a leap February") << QDate(2024, 3, 31) << QDate(2024, 2, 1) << QDate(2024, 2, 29);
    QTest::newRow("2100 is not leap") << QDate(2100, 3, 1) << QDate(2100, 2, 1) << QDate(2100, 2, 28);
    QTest::newRow("first day of Reiwa") << QDate(2019, 5, 1) << QDate(2019, 4, 1) << QDate(2019, 4, 30);
}

void TstPeriodTally::showingProposesPreviousMonth()
{
    QFETCH(QDate, today);
    // The clock is fixed before a new window replaces the one from init, because the proposal is
    // computed when the window is created.
    const FixedClock clock(today);
    m_window = std::make_unique<TFrmOutKKSyukei>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QCOMPARE(child<QDateEdit>(m_window.get(), "dtpFr")->date(), from);
    QCOMPARE(child<QDateEdit>(m_window.get(), "dtpTo")->date(), to);
    // The month is recomputed independently: the first of this month minus one month. Example:
    // 2024-03-31 gives 2024-02-01, and adding 29 − 1 days gives 2024-02-29.
    const QDate first = QDate(today.year(), today.month(), 1).addMonths(-1);
    QCOMPARE(child<QDateEdit>(m_window.get(), "dtpFr")->date(), first);
    QCOMPARE(child<QDateEdit>(m_window.get(), "dtpTo")->date(), first.addDays(first.daysInMonth() - 1));
    // The From date must hold the focus after opening.
    QCOMPARE(QApplication::focusWidget(), child<QDateEdit>(m_window.get(), "dtpFr"));
}

void TstPeriodTally::startAfterEndIsRefused_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("print") << "bbtnPrint";
    QTest::newRow("csv") << "bbtnCsv";
}

void TstPeriodTally::startAfterEndIsRefused()
{
    QFETCH(QString, button);
    PreviewCapture capture;
    TFileDialog::Script files;
    Dialogs::Script script;
    setPeriod(QDate(2026, 3, 2), QDate(2026, 3, 1));
    // The focus is moved to To first, so the check below shows that the warning returns it to
    // From.
    child<QDateEdit>(m_window.get(), "dtpTo")->setFocus();
    click(qPrintable(button));
    // An inverted period shows one warning only. There is no question, no preview and no save
    // dialog.
    QCOMPARE(script.shown().size(), 1);
    QCOMPARE(script.shown().first().caption, AppTitle);
    QCOMPARE(script.shown().first().text, QString("開始日＞終了日になっています。"));
    QCOMPARE(script.shown().first().icon, Dialogs::Icon::Warning);
    QCOMPARE(QApplication::focusWidget(), child<QDateEdit>(m_window.get(), "dtpFr"));
    QVERIFY(capture.shown().isEmpty());
    QVERIFY(files.shown().isEmpty());

    // A period of one day is a period.
    script.clear();
    // No cases are added in this slot, so an accepted one-day period reaches the question and then
    // the no-data notice.
    setPeriod(QDate(2026, 3, 1), QDate(2026, 3, 1));
    run(script, qPrintable(button));
    QCOMPARE(script.texts(), (QStringList{Ask, NoData}));
}

void TstPeriodTally::noAnswerLoadsNothing_data()
{
    // The same print and CSV rows are reused, so both buttons are checked the same way.
    startAfterEndIsRefused_data();
}

void TstPeriodTally::noAnswerLoadsNothing()
{
    QFETCH(QString, button);
    addMarchCases(fixture());
    PreviewCapture capture;
    TFileDialog::Script files;
    Dialogs::Script script;
    // Answering no stops both outputs before any preview or save dialog appears.
    script.answer(false);
    setPeriod(QDate(2026, 3, 1), QDate(2026, 3, 31));
    click(qPrintable(button));
    QCOMPARE(script.texts(), QStringList{Ask});
    QCOMPARE(script.shown().first().icon, Dialogs::Icon::Information);
    QVERIFY(capture.shown().isEmpty());
    QVERIFY(files.shown().isEmpty());
}

void TstPeriodTally::noCaseInPeriod_data()
{
    startAfterEndIsRefused_data();
}

void TstPeriodTally::noCaseInPeriod()
{
    QFETCH(QString, button);
    addMarchCases(fixture());
    PreviewCapture capture;
    TFileDialog::Script files;
    Dialogs::Script script;
    // The deleted case 5 and case 6 (from April) alone would be in force here.
    setPeriod(QDate(2026, 4, 3), QDate(2026, 4, 30));
    DbQuery q(fixture());
    // Cases 1, 4 and 6 are removed, so no live case is in force from 4/3.
    q.add(QStringLiteral("DELETE FROM \"OVO2\".\"D_RESTRAINT\" WHERE \"KNO\" IN (1, 4, 6)"));
    q.execSQL();
    // Both buttons show the question and then the no-data notice, with no preview and no save
    // dialog.
    run(script, qPrintable(button));
    QCOMPARE(script.texts(), (QStringList{Ask, NoData}));
    QCOMPARE(script.shown().last().caption, AppTitle);
    QCOMPARE(script.shown().last().icon, Dialogs::Icon::Information);
    QVERIFY(capture.shown().isEmpty());
    QVERIFY(files.shown().isEmpty());
}

QByteArray TstPeriodTally::writeCsv(const QDate &from, const QDate &to, Dialogs::Script &script,
                                    TFileDialog::Script &files)
{
    const QString path = m_dir.filePath(QStringLiteral("tally.csv"));
    // Removing the file first means the bytes read back can only come from this run. If the save
    // is cancelled or fails, the result is an empty array.
    QFile::remove(path);
    files.answer(path);
    setPeriod(from, to);
    run(script, "bbtnCsv");
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TstPeriodTally::csvHoldsEveryCount()
{
    addMarchCases(fixture());
    TFileDialog::Script files;
    Dialogs::Script script;
    // The CSV of all of March, with the save dialog answered with the test path.
    const QByteArray bytes = writeCsv(QDate(2026, 3, 1), QDate(2026, 3, 31), script, files);

    QCOMPARE(script.texts(), (QStringList{Ask, Written}));
    QCOMPARE(script.shown().last().icon, Dialogs::Icon::Information);
    QCOMPARE(files.shown().size(), 1);
    QCOMPARE(files.shown().first().kind, TFileDialog::Save);
    // The save dialog proposes this file name and filter.
    QCOMPARE(files.shown().first().fileName, QString("指定期間身体拘束集計CSV.csv"));
    QCOMPARE(files.shown().first().filter, QString("指定期間身体拘束集計CSV (*.csv)|*.csv"));

    // Count (1) is the number of days a case is in force inside the period, end day included.
    // Examples: case 2 from 2/01 to 3/05 gives 5, case 3 from 3/10 to 3/25 gives 16, case 7 ending
    // 3/12 gives 12. Rows follow patient number, then start date. The name is cut to 32
    // characters, and empty dates stay empty between commas. Deleted case 5 and April case 6 are
    // left out.
    const QStringList expected{
        "2026年3月1日～2026年3月31日　身体拘束集計",
        "\"管理番号\",\"患者番号\",\"患者氏名\",\"拘束開始日\",\"拘束終了予定日\",\"拘束終了日\",\"(1)拘束対象日数\","
        "\"(2)拘束なし数\",\"(3)アイウ該当数\",\"(4)除外対象入院料算定日数\",\"(1)-((2)+(3))拘束日数\","
        "\"(1)-((2)+(3)+(4))拘束日数\"",
        "2,1001,\"山田 花子\",2026/02/01,,2026/03/05,5,0,1,1,4,4",
        "1,1001,\"山田 花子\",2026/03/10,,,22,2,1,3,19,17",
        "7,1002,\"鈴木 一郎\",2026/01/01,,2026/03/12,12,1,0,0,11,11",
        "3,1002,\"鈴木 一郎\",2026/03/10,2026/03/20,2026/03/25,16,0,0,0,16,16",
        "4,1003,\"" + LongName.left(32) + "\",2026/03/01,2026/03/31,,31,0,0,0,31,31",
    };
    // The whole file is CP932, with CRLF after every line including the last one.
    QCOMPARE(bytes, Cp932::encode(expected.join("\r\n") + "\r\n"));
}

void TstPeriodTally::csvQuotesNamesAndOrdersSameDayCases()
{
    DbConnection &c = fixture();
    addPatient(c, {.id = 1004, .name = QStringLiteral("佐藤 \"次郎\"")});
    // Two cases of the patient from the same day, the later number stored first.
    addCase(c, {.kno = 9, .id = 1004, .strdate = "20260302"});
    addCase(c, {.kno = 8, .id = 1004, .strdate = "20260302"});
    TFileDialog::Script files;
    Dialogs::Script script;
    const QStringList lines =
        Cp932::decode(writeCsv(QDate(2026, 3, 1), QDate(2026, 3, 31), script, files)).split(QStringLiteral("\r\n"));
    QCOMPARE(script.texts(), (QStringList{Ask, Written}));
    // Each double quote in the name is doubled inside the quoted field. The case runs from 3/2 to
    // 3/31, which gives 30 days.
    const QString rest = QStringLiteral(R"(,1004,"佐藤 ""次郎""",2026/03/02,,,30,0,0,0,30,30)");
    // Case 8 comes before case 9 even though 9 was stored first: cases of one patient that start
    // on the same day are ordered by case number.
    QCOMPARE(lines.mid(2, 2), (QStringList{"8" + rest, "9" + rest}));
}

void TstPeriodTally::csvCancelledWritesNothing()
{
    addMarchCases(fixture());
    TFileDialog::Script files; // an empty queue cancels
    Dialogs::Script script;
    setPeriod(QDate(2026, 3, 1), QDate(2026, 3, 31));
    run(script, "bbtnCsv");
    // The save dialog is shown once. With no answer it is cancelled, so no written notice follows
    // the question.
    QCOMPARE(files.shown().size(), 1);
    QCOMPARE(script.texts(), QStringList{Ask});
}

void TstPeriodTally::printedTally()
{
    addMarchCases(fixture());
    PreviewCapture capture;
    Dialogs::Script script;
    setPeriod(QDate(2026, 3, 1), QDate(2026, 3, 31));
    // The same March cases as the CSV test, printed to a captured preview.
    run(script, "bbtnPrint");

    QCOMPARE(script.texts(), QStringList{Ask});
    QCOMPARE(capture.shown().size(), 1);
    const CapturedPreview &shown = capture.shown().first();
    QCOMPARE(shown.title, QString("指定期間身体拘束集計"));
    QVERIFY(shown.printer.landscape);
    QCOMPARE(shown.printer.paperNumber, 9);
    // Five cases and the totals fit on one landscape page.
    QCOMPARE(shown.pages.size(), 1);
    const PageImage &page = *shown.pages.first();

    const PageItem *title = findText(page, "指定期間身体拘束集計");
    QVERIFY(title);
    // The title at (140, 150) and the period at (140, 200) are checked by their exact top left
    // corners.
    QCOMPARE(title->rect.topLeft(), QPointF(140, 150));
    const PageItem *period = findText(page, "指定期間：2026/03/01～2026/03/31");
    QVERIFY(period);
    QCOMPARE(period->rect.topLeft(), QPointF(140, 200));

    // Header band from 250 to 340, its page number above it at the right.
    QCOMPARE(rowTexts(page, 250, 295),
             (QStringList{"管理№", "患者番号", "患者氏名", "拘束開始日", "終了予定日", "終了日", "拘束対象数",
                          "拘束なし数", "アイウ該当数", "除外算定数", "拘束日数", "拘束日数"}));
    // The page number's bottom edge sits at 248, just above the header band that starts at 250.
    const PageItem *number = findText(page, "1 頁");
    QVERIFY(number);
    QVERIFY(near(number->rect.right(), 2850));
    // The page number is checked within 1 unit, because its box comes from font metrics.
    QVERIFY(near(number->rect.bottom(), 248));
    const QStringList lower = rowTexts(page, 295, 340);
    // The lower header line numbers the count columns, and the two net columns show the formulas.
    QCOMPARE(lower.mid(0, 5), (QStringList{"(1)", "(2)", "(3)", "(4)", "(1)-((2)+(3))"}));

    // One row per case, 60 high; a count of 0 leaves its cell blank.
    QCOMPARE(rowTexts(page, 340, 400),
             (QStringList{"2", "1001", "山田 花子", "2026/02/01", "2026/03/05", "5", "1", "1", "4", "4"}));
    // Case 1 has no planned end and no end date, so both of those cells are left blank.
    QCOMPARE(rowTexts(page, 400, 460),
             (QStringList{"1", "1001", "山田 花子", "2026/03/10", "22", "2", "1", "3", "19", "17"}));
    // The band from 460 to 520 holds case 7 and is skipped. This row starts at 520 because each
    // case row is 60 high.
    QCOMPARE(rowTexts(page, 520, 580),
             (QStringList{"3", "1002", "鈴木 一郎", "2026/03/10", "2026/03/20", "2026/03/25", "16", "16", "16"}));
    // Case 4's name is cut to 32 characters, as in the CSV, and case 4 has no end date.
    QCOMPARE(rowTexts(page, 580, 640),
             (QStringList{"4", "1003", LongName.left(32), "2026/03/01", "2026/03/31", "31", "31", "31"}));
    // The totals sum every column.
    QCOMPARE(rowTexts(page, 640, 700), (QStringList{"合計", "86", "3", "2", "4", "81", "79"}));
    // Nothing is drawn between the totals row and 2100.
    QCOMPARE(rowTexts(page, 700, 2100), QStringList());

    // Counts stand right-aligned in their cells; the columns are closed by lines.
    QVERIFY(near(findText(page, "86")->rect.right(), 1740));
    QVERIFY(near(findText(page, "79")->rect.right(), 2840));
    QVERIFY(near(findText(page, "合計")->rect.right(), 1500));
    const QList<QLineF> lines = pageLines(page);
    // A full-width rule closes each case row, e.g. the line at 400 under case 2's row.
    QVERIFY(lines.contains(QLineF(140, 400, 2850, 400)));
    QVERIFY(lines.contains(QLineF(1530, 700, 2850, 700)));
    QVERIFY(lines.contains(QLineF(2850, 640, 2850, 700)));
    QVERIFY(!lines.contains(QLineF(140, 640, 140, 700))); // the totals row starts at 1530
}

void TstPeriodTally::pagesOfThirtyCases()
{
    DbConnection &c = fixture();
    // There are 30 open cases from 3/1, each in force for 31 days of March.
    for (int kno = 1; kno <= 30; ++kno)
        addCase(c, {.kno = kno, .id = 5000 + kno, .strdate = "20260301"});
    PreviewCapture capture;
    Dialogs::Script script;
    setPeriod(QDate(2026, 3, 1), QDate(2026, 3, 31));
    run(script, "bbtnPrint");

    QCOMPARE(script.texts(), QStringList{Ask});
    QCOMPARE(capture.shown().size(), 1);
    const CapturedPreview &shown = capture.shown().first();
    QCOMPARE(shown.pages.size(), 2);
    const PageImage &first = *shown.pages.at(0);
    const PageImage &second = *shown.pages.at(1);
    // 27 rows of 60 starting at 340 reach 1960, so 27 cases fit on the first page and 3 go to the
    // second.
    QCOMPARE(caseRows(first), 27);
    QCOMPARE(caseRows(second), 3);
    // The band from 1900 to 1960 holds the last row of the first page.
    QCOMPARE(rowTexts(first, 1900, 1960).first(), QString("27"));
    QVERIFY(near(findText(first, "1 頁")->rect.bottom(), 248));

    // Later pages: the header band at 130 without the title, the totals after the last row.
    QCOMPARE(findText(second, "指定期間身体拘束集計"), nullptr);
    // On later pages the page number ends at 128, above the header band at 130.
    QVERIFY(near(findText(second, "2 頁")->rect.bottom(), 128));
    QCOMPARE(rowTexts(second, 130, 175).first(), QString("管理№"));
    // Rows on later pages start below that header at 220, so case 28 is at 220–280, followed by
    // cases 29 and 30.
    QCOMPARE(rowTexts(second, 220, 280).first(), QString("28"));
    // The totals follow case 30 at 400. 930 = 30 × 31 shows in count (1) and in both net columns;
    // the other counts are zero and left blank.
    QCOMPARE(rowTexts(second, 400, 460), (QStringList{"合計", "930", "930", "930"}));
}

void TstPeriodTally::printedPdfIsLandscape()
{
    addMarchCases(fixture());
    // An empty queue list is set so the print goes to the PDF file set below. The list is reset to
    // nullopt after the click.
    PrinterObject::setQueuesForTesting(QStringList{});
    const QString pdf = m_dir.filePath(QStringLiteral("tally.pdf"));
    PreviewCapture capture;
    // When the preview would be shown, the capture sets the PDF file and prints instead.
    capture.onShow = [&](TCustomplPrev *prev) {
        PrinterObject::instance().setPdfOutputFile(pdf);
        prev->Print();
    };
    Dialogs::Script script;
    setPeriod(QDate(2026, 3, 1), QDate(2026, 3, 31));
    run(script, "bbtnPrint");
    PrinterObject::setQueuesForTesting(std::nullopt);
    QCOMPARE(script.texts(), QStringList{Ask});

    const QList<PdfWord> words = pdfWords(pdf);
    // Half a millimetre of tolerance, converted to points to match the PDF word boxes.
    const double tolerance = mmToPt(0.5);
    const PdfWord *title = findPdfWord(words, QStringLiteral("指定期間身体拘束集計"));
    QVERIFY2(title, qPrintable(pdf));
    // 14 mm and 15 mm are the title's 140 and 150 in tenths of a millimetre.
    QVERIFY(std::abs(title->xMin - mmToPt(14)) <= tolerance);
    QVERIFY(std::abs(title->yMin - mmToPt(15)) <= tolerance);
    // The last column ends 284 mm from the left edge: only a landscape sheet holds it.
    const PdfWord *net = findPdfWord(words, QStringLiteral("79"));
    QVERIFY(net);
    // 284 mm matches the right edge of 2840 that the page test checks for the final count.
    QVERIFY(std::abs(net->xMax - mmToPt(284)) <= tolerance);
}

QTEST_MAIN(TstPeriodTally)
#include "tst_periodtally.moc"

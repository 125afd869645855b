/*
 * Tests TFrmOutDayRest, the window that lists the cases in the D_RESTRAINT table that are in force
 * on a chosen day and writes them to a CSV file or prints them. Each test fills a test database
 * through the RecordFixture helpers, opens the window on a day, sets options on child widgets
 * found by object name, and clicks the CSV or print button. WindowTestBase supplies the database
 * fixture, dialogs() (scripted answers to message boxes and a record of those shown) and
 * whenModal; TFileDialog::Script answers the save dialog, and PreviewCapture and PdfPrintCapture
 * catch print output. init and cleanup rebuild the temporary directory and the file-dialog script
 * for each test, so neither files nor answers leak between tests.
 */
#include "app/ShellOpeners.h"
#include "components/print/PrinterObject.h"
#include "components/print/plPrev.h"
#include "platform/core/Cp932.h"
#include "platform/core/DbQuery.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/FileDialog.h"
#include "platform/widgets/KovoApplication.h"
#include "reports/FrmOutDayRestU.h"
#include "session/CommonU.h"
#include "session/Session.h"
#include "session/UntDM.h"
#include "tests/support/CsvLines.h"
#include "tests/support/FixedClock.h"
#include "tests/support/PdfText.h"
#include "tests/support/PreviewCapture.h"
#include "tests/support/RecordFixture.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/WindowTest.h"
#include "tests/support/WindowTestBase.h"
#include "ui/FrmDspMsgU.h"
#include "ui/WindowOpeners.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace RecordFixture;

namespace {

// Texts of the message boxes the actions show: the confirmation question, the no-data notice and
// the written notice.
const QString Question = QStringLiteral("実行しますか？");
const QString NoData = QStringLiteral("対象データはありません。");
const QString Written = QStringLiteral("出力しました。");
// The boxes of a CSV output that wrote its file, and of one that found nothing.
const QStringList CsvWritten{Question, Written};
const QStringList NothingFound{Question, NoData};
// The second line of every written CSV file; the first is a title with the day.
const QString CsvHeader = QStringLiteral(
    R"("管理番号","患者番号","患者氏名","患者カナ","拘束開始日","拘束終了予定日","拘束終了日","当日記録数","拘束対象外","除外対象入院料算定日")");
// Record tables, passed to addRecord and to chooseKind, which picks rbKbn0 for Review and rbKbn1
// for anything else.
const QString Survey = QStringLiteral("D_SURVEY");
const QString Review = QStringLiteral("D_RESTRAINTREC");

} // namespace

class TstOutDayRest : public WindowTestBase {
    Q_OBJECT
public:
    // The test database gets its tables, and FillWindowOpeners fills the opener table that
    // openerShowsTheWindow calls through.
    TstOutDayRest() : WindowTestBase(TestDatabase::Content::Tables, FillWindowOpeners) { }

private slots:
    void init();
    void cleanup();

    void showing();
    void aiuButtonExplainsTheCategories();
    void casesInForce_data();
    void casesInForce();
    void recordCounts_data();
    void recordCounts();
    void csvFile();
    void exclusionDaysLeftOut();
    void cancelledCsvWritesNothing();
    void noDataAndNo_data();
    void noDataAndNo();
    void printedPages();
    void printedRowTexts();
    void printedPdf();
    void failedLoadReachesTheErrorDisplay();
    void openerShowsTheWindow();

private:
    void openWindow(const QDate &day);
    void chooseKind(const QString &table);
    // Runs the CSV action answering Yes and saving to the fixture file; the file's lines. The
    // boxes shown are left in dialogs() for the test to check.
    QStringList runCsv();
    // Runs the print action answering Yes; the documents previewed (the boxes as above).
    QList<CapturedPreview> runPrint();

    std::unique_ptr<TFrmOutDayRest> m_window;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TFileDialog::Script> m_files;
};

void TstOutDayRest::init()
{
    // The base runs first so that the fixture and dialog script exist before any test adds data.
    WindowTestBase::init();
    m_dir = std::make_unique<QTemporaryDir>();
    m_files = std::make_unique<TFileDialog::Script>();
}

void TstOutDayRest::cleanup()
{
    // Torn down in reverse order of creation, the window first, with the base's cleanup last.
    m_window.reset();
    m_files.reset();
    m_dir.reset();
    WindowTestBase::cleanup();
}

// The date is set after show() because showing sets the date edit to today, as showing() checks;
// set earlier, the day would be overwritten.
void TstOutDayRest::openWindow(const QDate &day)
{
    m_window = std::make_unique<TFrmOutDayRest>();
    m_window->show();
    child<QDateEdit>(m_window.get(), "dtpDTE")->setDate(day);
}

void TstOutDayRest::chooseKind(const QString &table)
{
    child<QRadioButton>(m_window.get(), table == Review ? "rbKbn0" : "rbKbn1")->setChecked(true);
}

// The file is removed first so that a run that writes nothing yields an empty list rather than an
// earlier run's lines, which is what casesInForce checks when a case is not listed. The Yes answer
// goes to the question and the path to the save dialog; readCp932Lines decodes the file as CP932.
QStringList TstOutDayRest::runCsv()
{
    const QString file = m_dir->filePath(QStringLiteral("out.csv"));
    QFile::remove(file);
    dialogs().clear();
    dialogs().answer(true);
    m_files->answer(file);
    child<QPushButton>(m_window.get(), "bbtnCsv")->click();
    return readCp932Lines(file);
}

// The capture must be alive during the click to catch the previews the action shows.
QList<CapturedPreview> TstOutDayRest::runPrint()
{
    PreviewCapture capture;
    dialogs().clear();
    dialogs().answer(true);
    child<QPushButton>(m_window.get(), "bbtnPrint")->click();
    return capture.shown();
}

// FixedClock pins today to 2100-02-28, so the date the window fills in on showing can be compared
// with a known day. The defaults are rbRecord0 (all cases), rbKbn1 (the kind chooseKind uses for
// Survey) and exclusion off.
void TstOutDayRest::showing()
{
    const FixedClock clock(QDate(2100, 2, 28));
    m_window = std::make_unique<TFrmOutDayRest>();
    m_window->show();
    QCOMPARE(child<QDateEdit>(m_window.get(), "dtpDTE")->date(), Clock::current().today());
    QCOMPARE(child<QDateEdit>(m_window.get(), "dtpDTE")->date(), QDate(2100, 2, 28));
    QCOMPARE(child<QLabel>(m_window.get(), "slblTitle")->text(), QStringLiteral("指定日付身体拘束患者一覧"));
    QCOMPARE(m_window->windowTitle(), AppTitle);
    QVERIFY(child<QRadioButton>(m_window.get(), "rbRecord0")->isChecked());
    QVERIFY(child<QRadioButton>(m_window.get(), "rbKbn1")->isChecked());
    QVERIFY(!child<QCheckBox>(m_window.get(), "cbJogai")->isChecked());
    QCOMPARE(child<QPushButton>(m_window.get(), "bbtnCsv")->text(), QStringLiteral("CSV出力"));
    QCOMPARE(child<QPushButton>(m_window.get(), "bbtnPrint")->text(), QStringLiteral("印　刷"));
}

// The explanation opens as its own modal window rather than through dialogs(): whenModal reads its
// text and closes it from inside, so click() returns; it must be parented to the form and must
// leave dialogs() empty.
void TstOutDayRest::aiuButtonExplainsTheCategories()
{
    openWindow(QDate(2024, 3, 10));
    QPushButton *button = child<QPushButton>(m_window.get(), "bbtnAIU");
    QCOMPARE(button->text(), QStringLiteral("アイウについて"));
    QString shown;
    QWidget *owner = nullptr;
    whenModal([&](QWidget *msg) {
        owner = msg->parentWidget();
        shown = child<QPlainTextEdit>(msg, "memMsg")->toPlainText();
        child<QPushButton>(msg, "bbtnClose")->click();
    });
    button->click();
    QCOMPARE(owner, m_window.get());
    QCOMPARE(shown, AiuHelpLines().join(u'\n'));
    QVERIFY(shown.startsWith(QStringLiteral("ア 衣服に触れるものの、")));
    QVERIFY(dialogs().shown().isEmpty());
}

// start and planned are yyyyMMdd, ended is yyyyMMddhhmm and may be empty. The rows fix the rules:
// the case must start by the day; an actual end at any time of the day, even 00:00, keeps it; an
// actual end before the day drops it whatever the plan; with no actual end, a planned end on or
// after the day keeps it. An open case is listed up to 2100-01-01 and not after, and a deleted
// case never.
void TstOutDayRest::casesInForce_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("planned");
    QTest::addColumn<QString>("ended");
    QTest::addColumn<int>("delkbn");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<bool>("listed");

    const QDate day(2024, 3, 10);
    QTest::newRow("started on the day") << "20240310"
                                        << ""
                                        << "" << 0 << day << true;
    QTest::newRow("starts the day after") << "20240311"
                                          << ""
                                          << "" << 0 << day << false;
    QTest::newRow("ended at 15:00 of the day") << "20240301"
                                               << ""
                                               << "202403101500" << 0 << day << true;
    QTest::newRow("ended at 00:00 of the day, planned later") << "20240301"
                                                              << "20240320"
                                                              << "202403100000" << 0 << day << true;
    QTest::newRow("ended the day before, planned later") << "20240301"
                                                         << "20240320"
                                                         << "202403092359" << 0 << day << false;
    QTest::newRow("ended the day before, no plan") << "20240301"
                                                   << ""
                                                   << "202403092359" << 0 << day << false;
    QTest::newRow("planned to end on the day") << "20240301"
                                               << "20240310"
                                               << "" << 0 << day << true;
    QTest::newRow("planned to end the day before") << "20240301"
                                                   << "20240309"
                                                   << "" << 0 << day << false;
    QTest::newRow("ended after a planned end passed") << "20240301"
                                                      << "20240305"
                                                      << "202403101200" << 0 << day << true;
    QTest::newRow("open, far ahead") << "20240301"
                                     << ""
                                     << "" << 0 << QDate(2099, 12, 31) << true;
    QTest::newRow("open, on 2100-01-01") << "20240301"
                                         << ""
                                         << "" << 0 << QDate(2100, 1, 1) << true;
    QTest::newRow("open, after 2100-01-01") << "20240301"
                                            << ""
                                            << "" << 0 << QDate(2100, 1, 2) << false;
    QTest::newRow("deleted case") << "20240301"
                                  << ""
                                  << "" << 1 << day << false;
}

void TstOutDayRest::casesInForce()
{
    QFETCH(QString, start);
    QFETCH(QString, planned);
    QFETCH(QString, ended);
    QFETCH(int, delkbn);
    QFETCH(QDate, day);
    QFETCH(bool, listed);
    // Only a case is added, no patient, so a listed row starts with its numbers "5,77," and has
    // empty name fields.
    addCase(fixture(), {.kno = 5, .id = 77, .strdate = start, .enddate = planned, .enddtm = ended, .delkbn = delkbn});
    openWindow(day);
    const QStringList lines = runCsv();
    // When the case is not in force no file exists and no save dialog was shown, so the data is
    // checked after the question and before asking for a path.
    if (!listed) {
        QCOMPARE(lines, QStringList());
        QCOMPARE(dialogs().texts(), NothingFound);
        QVERIFY(m_files->shown().isEmpty());
        return;
    }
    QCOMPARE(dialogs().texts(), CsvWritten);
    // Three lines: title, header and the one case.
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines.at(2).startsWith(QStringLiteral("5,77,")), qPrintable(lines.at(2)));
}

// Each entry of rows is "case number:count", in the order the file lists them.
void TstOutDayRest::recordCounts_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("filter"); // radio button of rgpRecord
    QTest::addColumn<QStringList>("rows"); // case number and count per line
    QTest::newRow("progress, all") << Survey << "rbRecord0" << QStringList{"1:2", "2:0", "3:0"};
    QTest::newRow("progress, with records") << Survey << "rbRecord1" << QStringList{"1:2"};
    QTest::newRow("progress, without records") << Survey << "rbRecord2" << QStringList{"2:0", "3:0"};
    QTest::newRow("review, all") << Review << "rbRecord0" << QStringList{"1:1", "2:1", "3:0"};
    QTest::newRow("review, with records") << Review << "rbRecord1" << QStringList{"1:1", "2:1"};
    QTest::newRow("review, without records") << Review << "rbRecord2" << QStringList{"3:0"};
}

void TstOutDayRest::recordCounts()
{
    QFETCH(QString, table);
    QFETCH(QString, filter);
    QFETCH(QStringList, rows);
    // Cases are added in the order 3, 1, 2 yet rows expect 1, 2, 3, so the file must be sorted by
    // case number.
    for (int kno : {3, 1, 2})
        addCase(fixture(), {.kno = kno, .id = 100 + kno, .strdate = QStringLiteral("20240301")});
    // Case 1: two progress records of the day, a deleted one, one review record.
    addRecord(fixture(), Survey, 1, 1, QStringLiteral("202403100900"), 0);
    // Case 1 counts two progress records: the deleted record is not counted.
    addRecord(fixture(), Survey, 1, 2, QStringLiteral("202403102100"), 0);
    addRecord(fixture(), Survey, 1, 3, QStringLiteral("202403101200"), 1);
    addRecord(fixture(), Review, 1, 1, QStringLiteral("202403100000"), 0);
    // Case 2: progress records of the days around it, a review record late on the day.
    addRecord(fixture(), Survey, 2, 1, QStringLiteral("202403092359"), 0);
    // Records at 23:59 the day before and 00:00 the day after fall outside the day, so case 2
    // counts no progress records, while its review record at 23:59 of the day counts.
    addRecord(fixture(), Survey, 2, 2, QStringLiteral("202403110000"), 0);
    addRecord(fixture(), Review, 2, 1, QStringLiteral("202403102359"), 0);
    // Case 3: a deleted review record of the day only.
    addRecord(fixture(), Review, 3, 1, QStringLiteral("202403101000"), 1);

    openWindow(QDate(2024, 3, 10));
    chooseKind(table);
    child<QRadioButton>(m_window.get(), qPrintable(filter))->setChecked(true);
    QStringList got;
    // mid(2) skips the title and header; field 7 is the eighth column, the day's record count in
    // CsvHeader. rbRecord1 keeps counts above zero, rbRecord2 keeps zeros.
    for (const QString &line : runCsv().mid(2)) {
        const QStringList f = line.split(u',');
        got << f.value(0) + u':' + f.value(7);
    }
    QCOMPARE(got, rows);
    QCOMPARE(dialogs().texts(), CsvWritten);
}

// One case per shape of row. Patient 101 has an act 0 row and an rno 2 row, and the name comes
// from the rno 2 row; 102 has only a deleted act 0 row and 999 no row, so both get empty names.
void TstOutDayRest::csvFile()
{
    addPatient(fixture(),
               {.id = 101, .act = 0, .name = QStringLiteral("旧姓一郎"), .kana = QStringLiteral("キュウセイ")});
    addPatient(fixture(),
               {.id = 101, .rno = 2, .name = QStringLiteral("山田一郎"), .kana = QStringLiteral("ヤマダイチロウ")});
    addPatient(fixture(),
               {.id = 102, .act = 0, .del = 1, .name = QStringLiteral("削除花子"), .kana = QStringLiteral("サクジョ")});
    // The name is 40 two-byte characters; the expected line keeps 32, 64 bytes in CP932.
    const QString longName = QString(40, QChar(0x3042));
    // One byte, then two bytes a character: the cut at 64 bytes must not split one.
    const QString longKana = QStringLiteral("ｱ") + QString(40, u'ア');
    // With one single-byte character first, 1 + 2 × 31 = 63 bytes fit and a 32nd two-byte
    // character would make 65, so the kana is cut to longKana.left(32).
    addPatient(fixture(), {.id = 103, .name = longName, .kana = longKana});
    // The comma and quotes are kept inside a quoted field with each quote doubled.
    addPatient(fixture(), {.id = 104, .name = QStringLiteral("佐藤,\"花\""), .kana = QStringLiteral("サトウ")});

    addCase(fixture(),
            {.kno = 1, .id = 101, .strdate = QStringLiteral("20240301"), .enddate = QStringLiteral("20240320")});
    addCase(fixture(),
            {.kno = 2, .id = 102, .strdate = QStringLiteral("20240310"), .enddtm = QStringLiteral("202403101530")});
    addCase(fixture(),
            {.kno = 3,
             .id = 103,
             .strdate = QStringLiteral("20240305"),
             .enddate = QStringLiteral("20240308"),
             .enddtm = QStringLiteral("202403111000")});
    addCase(fixture(), {.kno = 4, .id = 104, .strdate = QStringLiteral("20240301")});
    addCase(fixture(), {.kno = 5, .id = 999, .strdate = QStringLiteral("20240301")}); // patient missing from the master
    // Exclusion and charge records count only on the chosen day: case 3's exclusion on the 9th and
    // patient 103's charge on the 11th leave its ninth column empty and give its tenth the text
    // for no charge.
    addJogai(fixture(), 1, QStringLiteral("20240310"), 1);
    addJogai(fixture(), 2, QStringLiteral("20240310"), 2);
    addJogai(fixture(), 3, QStringLiteral("20240309"), 1); // another day
    addSantei(fixture(), 101, QStringLiteral("20240310"), 0);
    addSantei(fixture(), 102, QStringLiteral("20240310"), 1);
    addSantei(fixture(), 103, QStringLiteral("20240311"), 0); // another day
    addSantei(fixture(), 104, QStringLiteral("20240310"), 0);
    // The one progress record gives case 4 a count of 1; every other case counts 0.
    addRecord(fixture(), Survey, 4, 1, QStringLiteral("202403100800"), 0);

    openWindow(QDate(2024, 3, 10));
    const QString cut = QString(32, QChar(0x3042));
    // Dates are written yyyy/MM/dd and the actual end as its date only, so 202403101530 becomes
    // 2024/03/10; case 3, ending at 10:00 on the 11th, is still listed.
    const QStringList expected{
        QStringLiteral("2024年3月10日　身体拘束患者一覧"),
        CsvHeader,
        QStringLiteral(R"(1,101,"山田一郎","ヤマダイチロウ",2024/03/01,2024/03/20,,0,"当日拘束なし","算定日")"),
        QStringLiteral(R"(2,102,"","",2024/03/10,,2024/03/10,0,"アイウ該当","除外算定")"),
        QStringLiteral(R"(3,103,")") + cut + QStringLiteral(R"(",")") + longKana.left(32)
            + QStringLiteral(R"(",2024/03/05,2024/03/08,2024/03/11,0,"","Eファイル未取込または入院料算定無")"),
        QStringLiteral(R"(4,104,"佐藤,""花""","サトウ",2024/03/01,,,1,"","算定日")"),
        QStringLiteral(R"(5,999,"","",2024/03/01,,,0,"","Eファイル未取込または入院料算定無")"),
    };
    QCOMPARE(runCsv(), expected);
    QCOMPARE(dialogs().texts(), CsvWritten);
    // Every box, question and notice, carries the application title and the information icon.
    for (const Dialogs::Shown &shown : dialogs().shown()) {
        QCOMPARE(shown.caption, AppTitle);
        QCOMPARE(shown.icon, Dialogs::Icon::Information);
    }
    // The save dialog is shown once, as a save dialog, offering the default file name and a filter
    // in "description|pattern" form.
    QCOMPARE(m_files->shown().size(), 1);
    QCOMPARE(m_files->shown().at(0).kind, TFileDialog::Save);
    QCOMPARE(m_files->shown().at(0).fileName, QStringLiteral("指定日付身体拘束患者一覧CSV.csv"));
    QCOMPARE(m_files->shown().at(0).filter, QStringLiteral("指定日付身体拘束患者一覧CSV (*.csv)|*.csv"));
}

// With cbJogai checked, cases 1 and 2, which have exclusion records of kind 1 and 2 on the chosen
// day, are left out, while case 3, whose record is for the 11th, stays.
void TstOutDayRest::exclusionDaysLeftOut()
{
    for (int kno : {1, 2, 3})
        addCase(fixture(), {.kno = kno, .id = 100 + kno, .strdate = QStringLiteral("20240301")});
    addJogai(fixture(), 1, QStringLiteral("20240310"), 1);
    addJogai(fixture(), 2, QStringLiteral("20240310"), 2);
    addJogai(fixture(), 3, QStringLiteral("20240311"), 1); // not the chosen day
    openWindow(QDate(2024, 3, 10));
    child<QCheckBox>(m_window.get(), "cbJogai")->setChecked(true);
    QStringList kept;
    for (const QString &line : runCsv().mid(2))
        kept << line.section(u',', 0, 0);
    QCOMPARE(kept, QStringList{"3"});
    QCOMPARE(dialogs().texts(), CsvWritten);

    // Only excluded cases: nothing to report.
    exec(fixture(), QStringLiteral(R"(DELETE FROM "OVO2"."D_RESTRAINT" WHERE "KNO" = 3)"));
    QCOMPARE(runCsv(), QStringList());
    QCOMPARE(dialogs().texts(), NothingFound);
}

// An empty path from the save dialog counts as cancelling: no written notice follows the question
// and the directory stays empty.
void TstOutDayRest::cancelledCsvWritesNothing()
{
    addCase(fixture(), {.kno = 1, .id = 101, .strdate = QStringLiteral("20240301")});
    openWindow(QDate(2024, 3, 10));
    dialogs().answer(true);
    m_files->answer(QString());
    child<QPushButton>(m_window.get(), "bbtnCsv")->click();
    QCOMPARE(m_files->shown().size(), 1);
    QCOMPARE(dialogs().texts(), QStringList{Question});
    QVERIFY(QDir(m_dir->path()).isEmpty());
}

void TstOutDayRest::noDataAndNo_data()
{
    QTest::addColumn<bool>("withCase");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QStringList>("texts");
    // The case starts on the 11th, after the chosen day, so nothing is in force; answering No
    // shows only the question.
    QTest::newRow("no case in force") << false << true << NothingFound;
    QTest::newRow("answered No") << true << false << QStringList{Question};
}

void TstOutDayRest::noDataAndNo()
{
    QFETCH(bool, withCase);
    QFETCH(bool, answer);
    QFETCH(QStringList, texts);
    addCase(fixture(),
            {.kno = 1, .id = 101, .strdate = withCase ? QStringLiteral("20240301") : QStringLiteral("20240311")});
    openWindow(QDate(2024, 3, 10));
    // Both actions must stop the same way: no preview and no save dialog, with the last box
    // carrying the application title and the information icon.
    for (const char *button : {"bbtnPrint", "bbtnCsv"}) {
        PreviewCapture capture;
        dialogs().clear();
        dialogs().answer(answer);
        child<QPushButton>(m_window.get(), button)->click();
        QCOMPARE(dialogs().texts(), texts);
        QCOMPARE(dialogs().shown().last().caption, AppTitle);
        QCOMPARE(dialogs().shown().last().icon, Dialogs::Icon::Information);
        QVERIFY(capture.shown().isEmpty());
        QVERIFY(m_files->shown().isEmpty());
    }
}

void TstOutDayRest::printedPages()
{
    // 45 cases, more than one page holds, so the list breaks onto a second page.
    for (int kno = 1; kno <= 45; ++kno)
        addCase(fixture(), {.kno = kno, .id = 1000 + kno, .strdate = QStringLiteral("20240301")});
    openWindow(QDate(2024, 3, 5));
    const QList<CapturedPreview> shown = runPrint();
    QCOMPARE(dialogs().texts(), QStringList{Question});
    QCOMPARE(shown.size(), 1);
    const CapturedPreview &doc = shown.first();
    QCOMPARE(doc.title, QStringLiteral("指定日付身体拘束患者一覧"));
    // The paper number is compared as given; the page must be portrait and taller than wide.
    QCOMPARE(doc.printer.paperNumber, 9);
    QVERIFY(!doc.printer.landscape);
    QVERIFY(doc.paperHeight > doc.paperWidth);
    QCOMPARE(doc.pages.size(), 2);
    const PageImage &first = *doc.pages.at(0);
    const PageImage &second = *doc.pages.at(1);

    // The heading and the kind label, right-aligned at 1980, sit on the first page only, which is
    // why the second page's table starts higher.
    const PageItem *heading = findText(first, QStringLiteral("2024年 3月 5日　身体拘束患者一覧"));
    QVERIFY(heading);
    QVERIFY(qAbs(heading->rect.left() - 150) < 0.5);
    QVERIFY(qAbs(heading->rect.bottom() - 230) < 0.5);
    const PageItem *kind = findText(first, QStringLiteral("［経過記録］"));
    QVERIFY(kind);
    QVERIFY(qAbs(kind->rect.right() - 1980) < 0.5);
    QVERIFY(qAbs(kind->rect.bottom() - 230) < 0.5);
    QVERIFY(!findText(second, QStringLiteral("2024年 3月 5日　身体拘束患者一覧")));

    // Header bands: grey box at 250 on the first page, 190 on the next.
    const auto bandAt = [](const PageImage &page, double top) {
        for (const PageItem &item : page.items())
            if (item.kind == PageItem::Rectangle && item.rect == QRectF(150, top, 1830, 60)
                && item.brush.color() == QColor(0xC0, 0xC0, 0xC0) && item.brush.style() == Qt::SolidPattern)
                return true;
        return false;
    };
    QVERIFY(bandAt(first, 250));
    QVERIFY(bandAt(second, 190));
    QCOMPARE(findText(first, QStringLiteral("管理No."))->clip, QRectF(150, 250, 130, 60));
    QCOMPARE(findText(second, QStringLiteral("管理No."))->clip, QRectF(150, 190, 130, 60));
    QCOMPARE(findText(first, QStringLiteral("算定"))->clip, QRectF(1830, 250, 150, 60));
    QVERIFY(pageLines(first).contains(QLineF(1830, 250, 1830, 310)));

    // 40 rows on the first page (tops 310 to 2650), 5 on the second from 250.
    const auto rowOf = [](const PageImage &page, int kno) -> const PageItem * {
        return findText(page, QString::number(kno));
    };
    QCOMPARE(rowOf(first, 1)->clip, QRectF(150, 310, 125, 60));
    QVERIFY(qAbs(rowOf(first, 1)->rect.right() - 275) < 0.5);
    // Rows are 60 apart: 310 + 39 × 60 = 2650 for row 40. On the second page row 41 is at 250 and
    // row 45 at 250 + 4 × 60 = 490, and the table is closed by a line at 490 + 60 = 550.
    QCOMPARE(rowOf(first, 40)->clip, QRectF(150, 2650, 125, 60));
    QVERIFY(!rowOf(first, 41));
    QCOMPARE(rowOf(second, 41)->clip, QRectF(150, 250, 125, 60));
    QCOMPARE(rowOf(second, 45)->clip, QRectF(150, 490, 125, 60));
    QVERIFY(pageLines(second).contains(QLineF(150, 550, 1980, 550)));

    // Each page carries its own number.
    const PageItem *number1 = findText(first, QStringLiteral("1 頁"));
    QVERIFY(number1);
    QVERIFY(qAbs(number1->rect.right() - 1980) < 0.5);
    QVERIFY(qAbs(number1->rect.top() - 2800) < 0.5);
    QVERIFY(findText(second, QStringLiteral("2 頁")));
    QVERIFY(!findText(second, QStringLiteral("1 頁")));
}

void TstOutDayRest::printedRowTexts()
{
    // Only patient 101 exists, so rows 2 and 3 draw no name or kana.
    addPatient(fixture(), {.id = 101, .name = QStringLiteral("山田一郎"), .kana = QStringLiteral("ヤマダ")});
    addCase(fixture(),
            {.kno = 1, .id = 101, .strdate = QStringLiteral("20240301"), .enddate = QStringLiteral("20240320")});
    addCase(fixture(),
            {.kno = 2, .id = 102, .strdate = QStringLiteral("20240302"), .enddtm = QStringLiteral("202403101530")});
    addCase(fixture(), {.kno = 3, .id = 103, .strdate = QStringLiteral("20240303")});
    addJogai(fixture(), 1, QStringLiteral("20240310"), 1);
    addJogai(fixture(), 2, QStringLiteral("20240310"), 2);
    addSantei(fixture(), 101, QStringLiteral("20240310"), 0);
    addSantei(fixture(), 102, QStringLiteral("20240310"), 1);
    // Three review records of the day give case 1 a count of 3; with Review chosen, the progress
    // records would not count.
    addRecord(fixture(), Review, 1, 1, QStringLiteral("202403100900"), 0);
    addRecord(fixture(), Review, 1, 2, QStringLiteral("202403101000"), 0);
    addRecord(fixture(), Review, 1, 3, QStringLiteral("202403101100"), 0);
    openWindow(QDate(2024, 3, 10));
    chooseKind(Review);
    const QList<CapturedPreview> shown = runPrint();
    QCOMPARE(dialogs().texts(), QStringList{Question});
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().pages.size(), 1);
    const PageImage &page = *shown.first().pages.first();
    QVERIFY(findText(page, QStringLiteral("［検討記録］")));

    // Texts of each row from left to right, with the cell each one was drawn in.
    const auto row = [&page](double top) {
        QStringList out;
        for (const PageItem *item : textsBetween(page, top, top + 60))
            out << QStringLiteral("%1@%2-%3").arg(item->text).arg(item->clip.left()).arg(item->clip.right());
        return out;
    };
    // Empty fields and a zero count draw no text at all, so row 2 skips the name and count cells
    // and row 3 has only four texts; a case without a charge record that day gets a dash in the
    // last cell.
    QCOMPARE(row(310),
             (QStringList{"1@150-275", "101@280-485", "山田一郎@495-850", "2024/03/01@850-1060", "2024/03/20@1060-1270",
                          "3@1480-1610", "拘束なし@1630-1830", "対象@1830-1980"}));
    QCOMPARE(row(370),
             (QStringList{"2@150-275", "102@280-485", "2024/03/02@850-1060", "2024/03/10@1270-1480",
                          "アイウ該当@1630-1830", "除外@1830-1980"}));
    QCOMPARE(row(430), (QStringList{"3@150-275", "103@280-485", "2024/03/03@850-1060", "―@1830-1980"}));
    // The count is drawn larger than the rest of its row.
    const PageItem *count = findText(page, QStringLiteral("3"));
    QVERIFY(count);
    const PageItem *name = findText(page, QStringLiteral("山田一郎"));
    QVERIFY(count->rect.height() > name->rect.height());
}

void TstOutDayRest::printedPdf()
{
    addPatient(fixture(), {.id = 101, .name = QStringLiteral("山田一郎"), .kana = QStringLiteral("ヤマダ")});
    addCase(fixture(), {.kno = 7, .id = 101, .strdate = QStringLiteral("20240301")});
    const QString pdf = m_dir->filePath(QStringLiteral("dayrest.pdf"));
    {
        PdfPrintCapture printing(pdf);
        openWindow(QDate(2024, 3, 10));
        dialogs().answer(true);
        child<QPushButton>(m_window.get(), "bbtnPrint")->click();
    }
    QCOMPARE(dialogs().texts(), QStringList{Question});

    const QList<PdfWord> words = pdfWords(pdf);
    // Positions are checked in millimetres converted to points with half a millimetre of slack:
    // the name's left edge, its vertical centre, the start date's centre, and the case number's
    // right edge, which shows it is right-aligned.
    const double tolerance = mmToPt(0.5);
    const PdfWord *name = findPdfWord(words, QStringLiteral("山田一郎"));
    QVERIFY2(name, qPrintable(pdf));
    QVERIFY(std::abs(name->xMin - mmToPt(49.5)) <= tolerance);
    QVERIFY(std::abs((name->yMin + name->yMax) / 2 - mmToPt(34)) <= tolerance);
    const PdfWord *start = findPdfWord(words, QStringLiteral("2024/03/01"));
    QVERIFY(start);
    QVERIFY(std::abs((start->xMin + start->xMax) / 2 - mmToPt(95.5)) <= tolerance);
    const PdfWord *kno = findPdfWord(words, QStringLiteral("7"));
    QVERIFY(kno);
    QVERIFY(std::abs(kno->xMax - mmToPt(27.5)) <= tolerance);
}

void TstOutDayRest::failedLoadReachesTheErrorDisplay()
{
    addCase(fixture(), {.kno = 1, .id = 101, .strdate = QStringLiteral("20240301")});
    openWindow(QDate(2024, 3, 10));
    // A first run succeeds, so the later failure is known to come from the renamed table and the
    // save dialog has been shown once.
    QCOMPARE(runCsv().size(), 3);
    QCOMPARE(dialogs().texts(), CsvWritten);
    // Renaming D_SANTEI makes the load fail; the error box's text must start with the
    // database-error prefix and name the table.
    exec(fixture(), QStringLiteral(R"(ALTER TABLE "OVO2"."D_SANTEI" RENAME TO "D_SANTEI_AWAY")"));
    for (const char *button : {"bbtnPrint", "bbtnCsv"}) {
        PreviewCapture capture;
        dialogs().clear();
        dialogs().answer(true);
        // A real click, so that the failure travels through the application's event handling.
        QTest::mouseClick(child<QPushButton>(m_window.get(), button), Qt::LeftButton);
        QCOMPARE(dialogs().shown().size(), 2);
        QCOMPARE(dialogs().shown().at(0).text, Question);
        const QString failure = dialogs().shown().at(1).text;
        QVERIFY2(failure.startsWith(QStringLiteral("データベースエラーが発生しました。\r\nエラー内容: ")),
                 qPrintable(failure));
        QVERIFY2(failure.contains(QStringLiteral("D_SANTEI")), qPrintable(failure));
        QVERIFY(capture.shown().isEmpty());
        // The save dialog count stays at 1 from the first run, so a failing CSV run stops before
        // asking for a path; the busy cursor must be restored and the window stay open.
        QCOMPARE(m_files->shown().size(), 1); // only the earlier run's
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(m_window->isVisible());
    }
    // With the table restored the same window writes its file again, so the failure leaves no
    // state that blocks a later run.
    exec(fixture(), QStringLiteral(R"(ALTER TABLE "OVO2"."D_SANTEI_AWAY" RENAME TO "D_SANTEI")"));
    QCOMPARE(runCsv().size(), 3);
    QCOMPARE(dialogs().texts(), CsvWritten);
}

// The DayCases opener, filled by FillWindowOpeners, shows the form modally through the global
// FrmOutDayRest; whenModal checks that the global is the modal window and closes it, and once the
// opener returns the global is cleared.
void TstOutDayRest::openerShowsTheWindow()
{
    QVERIFY(WindowOpeners().DayCases);
    QString title;
    whenModal([&title](QWidget *w) {
        QVERIFY(FrmOutDayRest && w == FrmOutDayRest);
        title = FrmOutDayRest->findChild<QLabel *>(QStringLiteral("slblTitle"))->text();
        w->close();
    });
    WindowOpeners().DayCases(nullptr);
    QCOMPARE(title, QStringLiteral("指定日付身体拘束患者一覧"));
    QVERIFY(!FrmOutDayRest);
}

int main(int argc, char **argv)
{
    // The application object shows what an action lets through, as the program's does.
    KovoApplication app(argc, argv);
    // The test object is built after the application, which must exist before any widget.
    TstOutDayRest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_outdayrest.moc"

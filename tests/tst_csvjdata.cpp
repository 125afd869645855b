/*
 * Tests the restraint CSV export window TFrmOutCsvJData and the free helpers it uses, against a
 * test database. The data-driven slots at the top call the formatting, default-period and CSV-line
 * helpers directly. The window tests seed patients, cases, exclusions and fee days through
 * RecordFixture, then open the window and set a period. They press the export button through
 * runExport, which answers the question box with Yes, scripts the save dialog's file name and
 * reads the written file back. The shared members m_window, m_dir and m_files are rebuilt for each
 * test in init and cleanup, and dialogs() records every box shown so tests can compare texts,
 * icons and captions after a run.
 */
#include "app/ShellOpeners.h"
#include "components/controls/WakuLabel.h"
#include "masters/FrmOutCsvJDataU.h"
#include "platform/core/Cp932.h"
#include "platform/core/DbConnection.h"
#include "platform/core/DbQuery.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/FileDialog.h"
#include "platform/widgets/KovoApplication.h"
#include "session/CommonU.h"
#include "session/Session.h"
#include "session/UntDM.h"
#include "tests/support/CsvLines.h"
#include "tests/support/FixedClock.h"
#include "tests/support/RecordFixture.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/WindowTest.h"
#include "tests/support/WindowTestBase.h"
#include "ui/WindowOpeners.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace RecordFixture;

namespace {

// These are the box texts the window tests expect in dialogs().texts(). Question comes before
// every run, Written after a saved file, and NoData when the period and ward select nothing.
// Header is the first line of every written file.
const QString Question = QStringLiteral("実行しますか？");
const QString Written = QStringLiteral("出力しました。");
const QString NoData = QStringLiteral("対象データはありません。");
const QString Header = QStringLiteral(
    "\"日付\",\"患者番号\",\"患者氏名\",\"算定病棟コード\",\"除外対象入院料\",\"身体拘束実施\",\"身体拘束除外時理由\"");

// A fee day; jkbn -1 leaves JKBN NULL.
void insertFeeDay(DbConnection &db, qint64 id, const QString &day, int jkbn, const QString &ward = QStringLiteral("3"))
{
    // A negative jkbn becomes std::nullopt, so the row's JKBN column is left NULL. The ward
    // defaults to "3", the code most tests filter on.
    addSantei(db, id, day, jkbn < 0 ? std::nullopt : std::optional(jkbn), ward);
}

} // namespace

class TstCsvJData : public WindowTestBase {
    Q_OBJECT
public:
    // openerShowsTheWindow checks that WindowOpeners().RestraintCsv is set once this base has been
    // built with FillWindowOpeners.
    TstCsvJData() : WindowTestBase(TestDatabase::Content::Tables, FillWindowOpeners) { }

private slots:
    // These slots call the helpers directly and need no window.
    void ratioText_data();
    void ratioText();
    void dayCountText_data();
    void dayCountText();
    void defaultPeriod_data();
    void defaultPeriod();
    void csvLineQuotes_data();
    void csvLineQuotes();

    // Qt Test calls init before and cleanup after each test function, including the window tests
    // that follow.
    void init();
    void cleanup();
    void showingProposesThreeMonths_data();
    void showingProposesThreeMonths();
    void caseCoversDays_data();
    void caseCoversDays();
    void figures_data();
    void figures();
    void csvFileAndExcludedDays();
    void wardFilter_data();
    void wardFilter();
    void wardName_data();
    void wardName();
    void reversedPeriodRefused();
    void answerNoRunsNothing();
    void cancelledSaveWritesNothing();
    void failedExtractionReachesTheErrorDisplay();
    void openerShowsTheWindow();

private:
    // Each call builds a new window and waits until it is active, so the focus checks in later
    // tests see real focus changes.
    void openWindow();
    void setPeriod(const QDate &from, const QDate &to);
    // Runs the export, answering Yes and saving to the fixture file (or cancelling the save);
    // the file's lines (without their CR LF). The boxes shown are left in dialogs() for the
    // test to check.
    QStringList runExport(bool save = true);
    // A programmatic click; failedExtractionReachesTheErrorDisplay uses QTest::mouseClick instead
    // to drive the window through a real mouse press.
    void clickExport() { child<QPushButton>(m_window.get(), "bbtnExec")->click(); }

    // Reads one of the result labels (lblRESTDAY, lblSANDAY, lblPar, lblMsg) as text.
    QString figure(const char *name) { return child<QLabel>(m_window.get(), name)->text(); }

    // Replaced by each openWindow call and destroyed in cleanup.
    std::unique_ptr<TFrmOutCsvJData> m_window;
    // The folder for out.csv, fresh in each test.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Holds the file names the save dialog answers with, and records each file dialog shown.
    std::unique_ptr<TFileDialog::Script> m_files;
};

// Rows expect one decimal with halves rounded up. For example, 1 of 16 is 6.25% and reads 6.3, and
// 1 of 80 is 1.25% and must read 1.3, not 1.2. 1 of 2000 is exactly 0.05 and reads 0.1, while 1 of
// 2001 falls just below and reads 0.0. With no fee days the text is 0.0 instead of a division by
// zero.
void TstCsvJData::ratioText_data()
{
    QTest::addColumn<qint64>("rest");
    QTest::addColumn<qint64>("fee");
    QTest::addColumn<QString>("text");
    QTest::newRow("3 of 9") << qint64(3) << qint64(9) << "33.3";
    QTest::newRow("1 of 8") << qint64(1) << qint64(8) << "12.5";
    QTest::newRow("1 of 16, half up") << qint64(1) << qint64(16) << "6.3";
    QTest::newRow("1 of 80, exact half not lost") << qint64(1) << qint64(80) << "1.3";
    QTest::newRow("1 of 6") << qint64(1) << qint64(6) << "16.7";
    QTest::newRow("2 of 3") << qint64(2) << qint64(3) << "66.7";
    QTest::newRow("all") << qint64(1234) << qint64(1234) << "100.0";
    QTest::newRow("0.05 rounds up") << qint64(1) << qint64(2000) << "0.1";
    QTest::newRow("just under 0.05") << qint64(1) << qint64(2001) << "0.0";
    QTest::newRow("no restraint days") << qint64(0) << qint64(5) << "0.0";
    QTest::newRow("no fee days") << qint64(0) << qint64(0) << "0.0";
}

void TstCsvJData::ratioText()
{
    QFETCH(qint64, rest);
    QFETCH(qint64, fee);
    QFETCH(QString, text);
    QCOMPARE(RestraintRatioText(rest, fee), text);
}

// Whole numbers are grouped in threes with commas, for example 1234567 reads 1,234,567.
void TstCsvJData::dayCountText_data()
{
    QTest::addColumn<qint64>("days");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "0";
    QTest::newRow("three digits") << qint64(999) << "999";
    QTest::newRow("thousands") << qint64(1234) << "1,234";
    QTest::newRow("millions") << qint64(1234567) << "1,234,567";
}

void TstCsvJData::dayCountText()
{
    QFETCH(qint64, days);
    QFETCH(QString, text);
    QCOMPARE(DayCountText(days), text);
}

// The period is the three whole months before today's month. From 2024-05-15 that is Feb 1 to Apr
// 30, and from January it reaches back into the previous year.
void TstCsvJData::defaultPeriod_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::newRow("mid May") << QDate(2024, 5, 15) << QDate(2024, 2, 1) << QDate(2024, 4, 30);
    QTest::newRow("first of a month") << QDate(2024, 3, 1) << QDate(2023, 12, 1) << QDate(2024, 2, 29);
    QTest::newRow("January, over the year") << QDate(2024, 1, 31) << QDate(2023, 10, 1) << QDate(2023, 12, 31);
    QTest::newRow("last of a month") << QDate(2023, 3, 31) << QDate(2022, 12, 1) << QDate(2023, 2, 28);
}

void TstCsvJData::defaultPeriod()
{
    QFETCH(QDate, today);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QDate f;
    QDate t;
    DefaultPeriod(today, f, t);
    QCOMPARE(f, from);
    QCOMPARE(t, to);
}

// Text columns are wrapped in double quotes and inner quotes are doubled, while the date
// (yyyy/MM/dd) and the ID stay unquoted. A name that is a single quote becomes four quotes in the
// line. A comma inside a quoted field is left as it is.
void TstCsvJData::csvLineQuotes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("ward");
    QTest::addColumn<QString>("line");
    QTest::newRow("quotes in a name are doubled") << "山田\"太郎\""
                                                  << "3"
                                                  << "2024/03/01,1,\"山田\"\"太郎\"\"\",\"3\",\"\",\"実施\",\"\"";
    QTest::newRow("a name that is one quote") << "\""
                                              << "3"
                                              << "2024/03/01,1,\"\"\"\",\"3\",\"\",\"実施\",\"\"";
    QTest::newRow("quote and comma in a ward code") << "山田"
                                                    << "3\",A"
                                                    << "2024/03/01,1,\"山田\",\"3\"\",A\",\"\",\"実施\",\"\"";
}

// With SANTEI and REST set, the expected line has 実施 in the restraint column and empty fifth and
// seventh columns.
void TstCsvJData::csvLineQuotes()
{
    QFETCH(QString, name);
    QFETCH(QString, ward);
    QFETCH(QString, line);
    TrecData rec;
    rec.DTE = QDate(2024, 3, 1);
    rec.ID = 1;
    rec.KNJNM = name;
    rec.BYOCD = ward;
    rec.SANTEI = true;
    rec.REST = true;
    QCOMPARE(RestraintCsvLine(rec), line);
}

void TstCsvJData::init()
{
    // The base init runs first. A new directory and file script then keep one test's out.csv and
    // scripted answers from reaching the next test.
    WindowTestBase::init();
    m_dir = std::make_unique<QTemporaryDir>();
    m_files = std::make_unique<TFileDialog::Script>();
}

void TstCsvJData::cleanup()
{
    // The teardown runs in the reverse order of init: the window first, then the script and the
    // folder, and the base cleanup last.
    m_window.reset();
    m_files.reset();
    m_dir.reset();
    WindowTestBase::cleanup();
}

void TstCsvJData::openWindow()
{
    m_window = std::make_unique<TFrmOutCsvJData>();
    m_window->show();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void TstCsvJData::setPeriod(const QDate &from, const QDate &to)
{
    // The dates are set directly without any check. A start after the end is refused only when
    // exporting (see reversedPeriodRefused).
    child<QDateEdit>(m_window.get(), "dtpDteFr")->setDate(from);
    child<QDateEdit>(m_window.get(), "dtpDteTo")->setDate(to);
}

QStringList TstCsvJData::runExport(bool save)
{
    // The window is opened only if the test has not done so already.
    if (!m_window)
        openWindow();
    const QString file = m_dir->filePath(QStringLiteral("out.csv"));
    // Removing out.csv makes a run that writes nothing read back as an empty list rather than an
    // earlier run's lines. cancelledSaveWritesNothing relies on this.
    QFile::remove(file);
    // Clearing first leaves only this run's boxes in dialogs(). answer(true) says Yes to the
    // question, and an empty file name cancels the save dialog.
    dialogs().clear();
    dialogs().answer(true);
    m_files->answer(save ? file : QString());
    clickExport();
    return readCp932Lines(file);
}

void TstCsvJData::showingProposesThreeMonths_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("expectedFrom");
    QTest::addColumn<QDate>("expectedTo");
    // Each row gives the day the clock is pinned to and the three-month period the window should
    // propose on opening.
    QTest::newRow("mid-month") << QDate(2024, 5, 15) << QDate(2024, 2, 1) << QDate(2024, 4, 30);
    QTest::newRow("after a leap February") << QDate(2024, 3, 31) << QDate(2023, 12, 1) << QDate(2024, 2, 29);
    // 2100 is divisible by 100 but not by 400, so its February ends on the 28th.
    QTest::newRow("2100 is not leap") << QDate(2100, 3, 1) << QDate(2099, 12, 1) << QDate(2100, 2, 28);
    QTest::newRow("first day of Reiwa") << QDate(2019, 5, 1) << QDate(2019, 2, 1) << QDate(2019, 4, 30);
    QTest::newRow("new year's eve") << QDate(2025, 12, 31) << QDate(2025, 9, 1) << QDate(2025, 11, 30);
}

void TstCsvJData::showingProposesThreeMonths()
{
    QFETCH(QDate, today);
    QFETCH(QDate, expectedFrom);
    QFETCH(QDate, expectedTo);
    // The clock stays fixed until the function returns, so the window reads the pinned day while
    // it is built.
    const FixedClock clock(today);
    openWindow();
    QDate from;
    QDate to;
    // The expected dates must agree with DefaultPeriod as well as with the date edits the window
    // filled.
    DefaultPeriod(Clock::current().today(), from, to);
    QCOMPARE(from, expectedFrom);
    QCOMPARE(to, expectedTo);
    QCOMPARE(child<QDateEdit>(m_window.get(), "dtpDteFr")->date(), from);
    QCOMPARE(child<QDateEdit>(m_window.get(), "dtpDteTo")->date(), to);
    // With the ward field empty, the ward label shows 全て.
    QCOMPARE(child<TWakuLabel>(m_window.get(), "lblBYONM")->text(), QStringLiteral("全て"));
    QCOMPARE(child<QLabel>(m_window.get(), "slblTitle")->text(), QStringLiteral("身体拘束情報CSV出力"));
    QCOMPARE(m_window->windowTitle(), AppTitle);
    // The progress bar stays hidden until an export runs.
    QVERIFY(!child<QProgressBar>(m_window.get(), "pgbSts")->isVisible());
    // The ward code is typed without the input method (asked for as a password field does).
    QVERIFY(child<QLineEdit>(m_window.get(), "edtBYOCD")->inputMethodHints().testFlag(Qt::ImhHiddenText));
}

// Each row is one case for patient 1: its start, planned end, actual end (yyyyMMddhhmm) and
// deletion flag. days are that patient's fee days, and covered is the expected restraint column
// for each. In the first row, the end on the 10th counts the 10th itself but not the 11th or the
// planned 20th, so the actual end wins over the planned one.
void TstCsvJData::caseCoversDays_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("plannedEnd");
    QTest::addColumn<QString>("ended");
    QTest::addColumn<int>("delkbn");
    QTest::addColumn<QStringList>("days");
    QTest::addColumn<QStringList>("covered"); // the CSV's restraint column per day

    QTest::newRow("ended on the 10th at 15:00, planned for the 20th")
        << "20240301"
        << "20240320"
        << "202403101500" << 0 << QStringList{"20240229", "20240301", "20240310", "20240311", "20240320"}
        << QStringList{"", "実施", "実施", "", ""};
    QTest::newRow("ended late in the day without a planned end")
        << "20240301"
        << ""
        << "202403102359" << 0 << QStringList{"20240310", "20240311"} << QStringList{"実施", ""};
    QTest::newRow("planned, not ended: through the planned day")
        << "20240301"
        << "20240320"
        << "" << 0 << QStringList{"20240320", "20240321"} << QStringList{"実施", ""};
    // With neither end set, the case covers up to and including 2100-01-01.
    QTest::newRow("open: until 2100-01-01") << "20240301"
                                            << ""
                                            << "" << 0 << QStringList{"20240301", "20991231", "21000101", "21000102"}
                                            << QStringList{"実施", "実施", "実施", ""};
    QTest::newRow("deleted case covers nothing")
        << "20240301"
        << ""
        << "" << 1 << QStringList{"20240301", "20240302"} << QStringList{"", ""};
}

void TstCsvJData::caseCoversDays()
{
    QFETCH(QString, start);
    QFETCH(QString, plannedEnd);
    QFETCH(QString, ended);
    QFETCH(int, delkbn);
    QFETCH(QStringList, days);
    QFETCH(QStringList, covered);
    addPatient(fixture(), {.id = 1, .name = QStringLiteral("山田太郎")});
    addCase(fixture(), {.kno = 1, .id = 1, .strdate = start, .enddate = plannedEnd, .enddtm = ended, .delkbn = delkbn});
    // A case for patient 2 that is already open checks that coverage is matched by patient and not
    // just by date.
    addCase(fixture(), {.kno = 2, .id = 2, .strdate = QStringLiteral("20240101")}); // another patient's case
    for (const QString &day : days)
        insertFeeDay(db(), 1, day, 0);
    openWindow();
    // The period runs to 2100-12-31, so every day in the rows, up to 2100-01-02, falls inside it.
    setPeriod(QDate(2024, 2, 1), QDate(2100, 12, 31));
    const QStringList lines = runExport();
    QCOMPARE(dialogs().texts(), (QStringList{Question, Written}));
    // The file holds one line per fee day plus the header.
    QCOMPARE(lines.size(), days.size() + 1);
    QStringList restraint;
    for (const QString &line : lines.mid(1))
        restraint << line.split(u',').value(5).remove(u'"');
    QCOMPARE(restraint, covered);
}

void TstCsvJData::figures_data()
{
    // shown lists lblRESTDAY, lblSANDAY and lblPar in that order.
    QTest::addColumn<int>("restraintDays");
    QTest::addColumn<int>("feeDays");
    QTest::addColumn<QStringList>("shown"); // restraint days, fee days, ratio
    QTest::newRow("3 of 9") << 3 << 9 << QStringList{"3", "9", "33.3"};
    QTest::newRow("1 of 8") << 1 << 8 << QStringList{"1", "8", "12.5"};
    QTest::newRow("1 of 16") << 1 << 16 << QStringList{"1", "16", "6.3"};
    QTest::newRow("none") << 0 << 5 << QStringList{"0", "5", "0.0"};
}

void TstCsvJData::figures()
{
    QFETCH(int, restraintDays);
    QFETCH(int, feeDays);
    QFETCH(QStringList, shown);
    // Patient 1 is restrained from March 1st; patient 2 never. Each has fee days from the 1st.
    addCase(fixture(), {.kno = 1, .id = 1, .strdate = QStringLiteral("20240301")});
    const QDate first(2024, 3, 1);
    for (int i = 0; i < restraintDays; ++i)
        insertFeeDay(db(), 1, first.addDays(i).toString(QStringLiteral("yyyyMMdd")), 0);
    for (int i = 0; i < feeDays - restraintDays; ++i)
        insertFeeDay(db(), 2, first.addDays(i).toString(QStringLiteral("yyyyMMdd")), 0);
    openWindow();
    setPeriod(QDate(2024, 3, 1), QDate(2024, 3, 31));
    // The file holds one line per fee day of both patients plus the header.
    QCOMPARE(runExport().size(), feeDays + 1);
    QCOMPARE((QStringList{figure("lblRESTDAY"), figure("lblSANDAY"), figure("lblPar")}), shown);
    QCOMPARE(dialogs().texts(), (QStringList{Question, Written}));
}

void TstCsvJData::csvFileAndExcludedDays()
{
    // Patient 1 has two rows, and the file shows the name of the rno 2 row, not the one with act
    // 0. Patient 2's only row is deleted, so its lines have an empty name.
    addPatient(fixture(), {.id = 1, .act = 0, .name = QStringLiteral("旧姓太郎")});
    addPatient(fixture(), {.id = 1, .rno = 2, .name = QStringLiteral("山田太郎")});
    addPatient(fixture(), {.id = 2, .act = 0, .del = 1, .name = QStringLiteral("削除患者")});
    // A 40-character name that the file cuts to the first 32 (see cut).
    const QString longName = QString(40, QChar(0x3042)); // 40 full-width characters
    addPatient(fixture(), {.id = 3, .name = longName});
    addPatient(fixture(), {.id = 4, .name = QStringLiteral("佐藤,\"花子\"")});
    addCase(fixture(), {.kno = 1, .id = 1, .strdate = QStringLiteral("20240301")});
    addCase(fixture(), {.kno = 2, .id = 4, .strdate = QStringLiteral("20240301")});
    // The arguments are case 1, the day and a reason code. In the file, reason 2 gives アイウ該当 and
    // reason 1 gives 拘束なし, and both days show 実施除外.
    addJogai(fixture(), 1, QStringLiteral("20240303"), 2);
    addJogai(fixture(), 1, QStringLiteral("20240304"), 1);
    addJogai(fixture(), 2, QStringLiteral("20240303"), 1); // patient 4's own case
    insertFeeDay(db(), 1, QStringLiteral("20240229"), 0); // before the period
    insertFeeDay(db(), 1, QStringLiteral("20240301"), 0);
    // JKBN 1 puts 除外算定 in the fifth column and 実施除外 in the restraint column without any exclusion
    // record. Such days count neither as fee days nor as restraint days.
    insertFeeDay(db(), 1, QStringLiteral("20240302"), 1); // excluded fee day, covered
    insertFeeDay(db(), 1, QStringLiteral("20240303"), 0); // exclusion reason 2
    insertFeeDay(db(), 1, QStringLiteral("20240304"), 0); // exclusion reason 1
    // Patient 9 has no patient row, so the name is empty. The ward " 5 " is written untrimmed,
    // exactly as stored.
    insertFeeDay(db(), 9, QStringLiteral("20240304"), 0, QStringLiteral(" 5 ")); // not in the master
    insertFeeDay(db(), 2, QStringLiteral("20240305"), -1); // deleted patient, JKBN NULL
    insertFeeDay(db(), 3, QStringLiteral("20240305"), 1, QStringLiteral("東3"));
    insertFeeDay(db(), 4, QStringLiteral("20240305"), 0);
    insertFeeDay(db(), 1, QStringLiteral("20240401"), 0); // after the period

    openWindow();
    setPeriod(QDate(2024, 3, 1), QDate(2024, 3, 31));
    // Under "出力しました。" the bar stands at its end.
    auto *bar = child<QProgressBar>(m_window.get(), "pgbSts");
    // The bar value minus its maximum is recorded at each box, so 0 under the last box means the
    // bar was full.
    QList<int> barAtBoxes;
    dialogs().onShow = [&](const Dialogs::Shown &) { barAtBoxes << bar->value() - bar->maximum(); };
    const QString cut = QString(32, QChar(0x3042));
    // These are the eight data lines in the written order: by date, then by patient.
    const QStringList all{
        Header,
        "2024/03/01,1,\"山田太郎\",\"3\",\"\",\"実施\",\"\"",
        "2024/03/02,1,\"山田太郎\",\"3\",\"除外算定\",\"実施除外\",\"\"",
        "2024/03/03,1,\"山田太郎\",\"3\",\"\",\"実施除外\",\"アイウ該当\"",
        "2024/03/04,1,\"山田太郎\",\"3\",\"\",\"実施除外\",\"拘束なし\"",
        "2024/03/04,9,\"\",\" 5 \",\"\",\"\",\"\"",
        "2024/03/05,2,\"\",\"3\",\"\",\"\",\"\"",
        "2024/03/05,3,\"" + cut + "\",\"東3\",\"除外算定\",\"\",\"\"",
        "2024/03/05,4,\"佐藤,\"\"花子\"\"\",\"3\",\"\",\"実施\",\"\"",
    };
    QCOMPARE(runExport(), all);
    QCOMPARE(dialogs().texts(), (QStringList{Question, Written}));
    QCOMPARE(barAtBoxes.last(), 0);
    // The maximum equals the number of data lines written, eight here.
    QCOMPARE(bar->maximum(), 8);
    dialogs().onShow = nullptr;
    QCOMPARE(dialogs().shown().at(1).icon, Dialogs::Icon::Information);
    QCOMPARE(dialogs().shown().at(1).caption, AppTitle);
    QCOMPARE(m_files->shown().size(), 1);
    QCOMPARE(m_files->shown().at(0).kind, TFileDialog::Save);
    QCOMPARE(m_files->shown().at(0).fileName, QStringLiteral("身体拘束情報CSV.Csv"));
    QCOMPARE(m_files->shown().at(0).filter, QStringLiteral("身体拘束情報CSV (*.csv)|*.csv"));
    // Fee days 01, 03, 04 (twice), 05 (twice); restraint days 01 and patient 4's 05.
    QCOMPARE((QStringList{figure("lblRESTDAY"), figure("lblSANDAY"), figure("lblPar")}),
             (QStringList{"2", "6", "33.3"}));
    QCOMPARE(figure("lblMsg"), QString());
    QVERIFY(!child<QProgressBar>(m_window.get(), "pgbSts")->isVisible());

    // Ticked, the excluded fee days stay out of the file and the figures stay.
    child<QCheckBox>(m_window.get(), "cbJSANTEI")->setChecked(true);
    QStringList kept = all;
    // The later index is removed first, so index 2 still points at the 03/02 line afterwards; the
    // other order would shift it.
    kept.removeAt(7);
    kept.removeAt(2);
    QCOMPARE(runExport(), kept);
    QCOMPARE(dialogs().texts(), (QStringList{Question, Written}));
    QCOMPARE((QStringList{figure("lblRESTDAY"), figure("lblSANDAY"), figure("lblPar")}),
             (QStringList{"2", "6", "33.3"}));
}

void TstCsvJData::wardFilter_data()
{
    QTest::addColumn<QString>("typed");
    // Patients 1 to 6 get the wards "3", " 3 ", "03", "31", "A3" and "3'". Both the typed text and
    // the stored code are trimmed and then compared as text, so "03" never matches "3" and "3"
    // never matches "31".
    QTest::addColumn<QList<qint64>>("patients"); // whose fee days are written, in order
    QTest::newRow("empty selects all") << "" << QList<qint64>{1, 2, 3, 4, 5, 6};
    QTest::newRow("blanks select all") << "  " << QList<qint64>{1, 2, 3, 4, 5, 6};
    QTest::newRow("3 matches trimmed codes only") << "3" << QList<qint64>{1, 2};
    QTest::newRow("typed with blanks") << " 3 " << QList<qint64>{1, 2};
    QTest::newRow("compared as text") << "03" << QList<qint64>{3};
    QTest::newRow("letters") << "A3" << QList<qint64>{5};
    QTest::newRow("quote is only a character") << "3'" << QList<qint64>{6};
    QTest::newRow("no such ward") << "9" << QList<qint64>{};
}

void TstCsvJData::wardFilter()
{
    QFETCH(QString, typed);
    QFETCH(QList<qint64>, patients);
    const QStringList wards{"3", " 3 ", "03", "31", "A3", "3'"};
    // Patient i+1 gets the i-th ward, all on the same day.
    for (int i = 0; i < wards.size(); ++i)
        insertFeeDay(db(), i + 1, QStringLiteral("20240310"), 0, wards.at(i));
    openWindow();
    setPeriod(QDate(2024, 3, 1), QDate(2024, 3, 31));
    child<QLineEdit>(m_window.get(), "edtBYOCD")->setText(typed);
    const QStringList lines = runExport();
    QList<qint64> written;
    for (const QString &line : lines.mid(1))
        written << line.split(u',').value(1).toLongLong();
    QCOMPARE(written, patients);
    if (patients.isEmpty()) {
        // When nothing is selected, the Information box replaces the save dialog and the figures
        // show zeros.
        QCOMPARE(dialogs().texts(), (QStringList{Question, NoData}));
        QCOMPARE(dialogs().shown().at(1).icon, Dialogs::Icon::Information);
        QVERIFY(m_files->shown().isEmpty());
        QCOMPARE((QStringList{figure("lblRESTDAY"), figure("lblSANDAY"), figure("lblPar")}),
                 (QStringList{"0", "0", "0.0"}));
    } else {
        QCOMPARE(dialogs().texts(), (QStringList{Question, Written}));
    }
}

void TstCsvJData::wardName_data()
{
    // When wardMaster is false, no M_BYOTO table exists and the typed code is shown as it stands.
    QTest::addColumn<bool>("wardMaster");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("name of ward 3") << true << "3"
                                    << "東３階病棟";
    QTest::newRow("blanks around the number") << true << " 3 "
                                              << "東３階病棟";
    QTest::newRow("not a number: as typed") << true << "A3"
                                            << "A3";
    QTest::newRow("no such ward: nothing") << true << "99"
                                           << "";
    QTest::newRow("empty: all") << true << ""
                                << "全て";
    QTest::newRow("blanks: all") << true << "  "
                                 << "全て";
    QTest::newRow("without the ward master: as typed") << false << "3"
                                                       << "3";
    QTest::newRow("without the ward master, empty") << false << ""
                                                    << "全て";
}

void TstCsvJData::wardName()
{
    QFETCH(bool, wardMaster);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    if (wardMaster) {
        // BYOCD is an integer column here. The rows show that a code which does not read as a
        // number is shown as typed, and a number with no row shows nothing.
        database().createNursingNeedTable(QStringLiteral("M_BYOTO"),
                                          QStringLiteral("\"BYOCD\" integer, \"BYONM\" varchar(40)"),
                                          {QStringLiteral("3, '東３階病棟'"), QStringLiteral("4, '西４階病棟'")});
    }
    openWindow();
    auto *edit = child<QLineEdit>(m_window.get(), "edtBYOCD");
    auto *label = child<TWakuLabel>(m_window.get(), "lblBYONM");
    // Pre-filling the label makes a change visible even when the expected text is empty.
    label->setText(QStringLiteral("before"));
    edit->setFocus();
    edit->setText(typed);
    // The name is checked after focus has left the edit.
    child<QCheckBox>(m_window.get(), "cbJSANTEI")->setFocus();
    QCOMPARE(label->text(), shown);
}

void TstCsvJData::reversedPeriodRefused()
{
    // This row makes the one-day period later in the test produce a data line.
    insertFeeDay(db(), 1, QStringLiteral("20240310"), 0);
    openWindow();
    setPeriod(QDate(2024, 3, 11), QDate(2024, 3, 10));
    // Focus is moved away first, so the check that follows proves the window put focus on the
    // start date.
    child<QCheckBox>(m_window.get(), "cbJSANTEI")->setFocus();
    // The warning comes before the question box, and neither the save dialog nor the figures are
    // touched.
    clickExport(); // refused before the question
    QCOMPARE(dialogs().texts(), QStringList{"対象期間が開始日＞終了日になっています。"});
    QCOMPARE(dialogs().shown().at(0).caption, AppTitle);
    QCOMPARE(dialogs().shown().at(0).icon, Dialogs::Icon::Warning);
    QCOMPARE(QApplication::focusWidget(), child<QDateEdit>(m_window.get(), "dtpDteFr"));
    QCOMPARE(figure("lblSANDAY"), QString());
    QVERIFY(m_files->shown().isEmpty());

    // One day is a period.
    setPeriod(QDate(2024, 3, 10), QDate(2024, 3, 10));
    // The header plus the single fee day.
    QCOMPARE(runExport().size(), 2);
    QCOMPARE(dialogs().texts(), (QStringList{Question, Written}));
}

void TstCsvJData::answerNoRunsNothing()
{
    insertFeeDay(db(), 1, QStringLiteral("20240310"), 0);
    openWindow();
    setPeriod(QDate(2024, 3, 1), QDate(2024, 3, 31));
    // The answer is set directly here, since runExport would answer Yes.
    dialogs().answer(false);
    clickExport();
    QCOMPARE(dialogs().texts(), QStringList{Question});
    QCOMPARE(dialogs().shown().at(0).icon, Dialogs::Icon::Information);
    // The question box has two buttons. Answering No leaves the figures empty and shows no save
    // dialog.
    QCOMPARE(dialogs().shown().at(0).buttons.size(), 2);
    QVERIFY(m_files->shown().isEmpty());
    QCOMPARE(figure("lblSANDAY"), QString());
}

void TstCsvJData::cancelledSaveWritesNothing()
{
    insertFeeDay(db(), 1, QStringLiteral("20240310"), 0);
    openWindow();
    setPeriod(QDate(2024, 3, 1), QDate(2024, 3, 31));
    // The empty name cancels saving: no file is written, only the question box is shown, and no
    // Written box follows.
    QCOMPARE(runExport(false), QStringList());
    QCOMPARE(dialogs().texts(), QStringList{Question});
    QCOMPARE(m_files->shown().size(), 1);
    // The count is filled even though saving was cancelled. The cursor and the bar are both
    // restored afterwards.
    QCOMPARE(figure("lblSANDAY"), QStringLiteral("1"));
    QCOMPARE(figure("lblMsg"), QString());
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(!child<QProgressBar>(m_window.get(), "pgbSts")->isVisible());
}

void TstCsvJData::failedExtractionReachesTheErrorDisplay()
{
    insertFeeDay(db(), 1, QStringLiteral("20240310"), 0);
    openWindow();
    setPeriod(QDate(2024, 3, 1), QDate(2024, 3, 31));
    // This first run shows the setup works before the table is taken away.
    QCOMPARE(runExport().size(), 2);
    QCOMPARE(dialogs().texts(), (QStringList{Question, Written}));
    // Renaming D_RESTRAINT makes the next extraction fail on the server.
    exec(fixture(), QStringLiteral("ALTER TABLE \"OVO2\".\"D_RESTRAINT\" RENAME TO \"D_RESTRAINT_AWAY\""));
    dialogs().clear();
    dialogs().answer(true);
    // A real click: the failure is reported by the window, under the standard heading.
    QTest::mouseClick(child<QPushButton>(m_window.get(), "bbtnExec"), Qt::LeftButton);
    // The table is renamed back right after the click, before any check can end the test early, so
    // the closing run can use it.
    exec(fixture(), QStringLiteral("ALTER TABLE \"OVO2\".\"D_RESTRAINT_AWAY\" RENAME TO \"D_RESTRAINT\""));
    QCOMPARE(dialogs().shown().size(), 2);
    QCOMPARE(dialogs().shown().at(0).text, Question);
    const QString shown = dialogs().shown().at(1).text;
    // The message starts with the database error heading and holds the server's text, which names
    // the missing table.
    QVERIFY2(shown.startsWith(QStringLiteral("データベースエラーが発生しました。\r\nエラー内容: ")), qPrintable(shown));
    QVERIFY2(shown.contains(QStringLiteral("D_RESTRAINT")), qPrintable(shown));
    // After the failure the figures are empty, the bar stays visible at 0 until the next run, the
    // cursor is restored and the window stays open.
    QCOMPARE((QStringList{figure("lblRESTDAY"), figure("lblSANDAY"), figure("lblPar")}), (QStringList{"", "", ""}));
    QCOMPARE(figure("lblMsg"), QString());
    QCOMPARE(child<QProgressBar>(m_window.get(), "pgbSts")->value(), 0);
    QVERIFY(child<QProgressBar>(m_window.get(), "pgbSts")->isVisible()); // until the next run
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(m_window->isVisible());
    QVERIFY(m_files->shown().size() == 1); // only the earlier run's

    // A later run succeeds again and hides the bar.
    QCOMPARE(runExport().size(), 2);
    QCOMPARE(dialogs().texts(), (QStringList{Question, Written}));
    QVERIFY(!child<QProgressBar>(m_window.get(), "pgbSts")->isVisible());
}

void TstCsvJData::openerShowsTheWindow()
{
    QVERIFY(WindowOpeners().RestraintCsv);
    QString title;
    bool registered = false;
    // whenModal runs this callback on the modal window. The callback reads the title, checks that
    // the global FrmOutCsvJData points at the window and then closes it.
    whenModal([&](QWidget *w) {
        title = child<QLabel>(w, "slblTitle")->text();
        registered = FrmOutCsvJData == w;
        w->close();
    });
    // The opener is called with no parent. FrmOutCsvJData is null again once it returns after the
    // window has closed.
    WindowOpeners().RestraintCsv(nullptr);
    QCOMPARE(title, QStringLiteral("身体拘束情報CSV出力"));
    QVERIFY(registered);
    QVERIFY(!FrmOutCsvJData);
}

int main(int argc, char **argv)
{
    // The application object shows what an action lets through, as the program's does.
    KovoApplication app(argc, argv);
    // The test object is built after the application, which its widgets need.
    TstCsvJData test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_csvjdata.moc"

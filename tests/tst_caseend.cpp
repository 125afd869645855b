/*
 * Tests ending a restraint case and keeping its exclusion days: the cleanup in ExclusionDayStore
 * and CaseStore, the end window TFrmRestraintEnd and the exclusion-day window TFrmSetJogai. Rows
 * are written and read back through the fixture connection, while the program works through db().
 * Small queries turn the stored days, a single day's row and the case's ENDDTM/INSID into plain
 * strings for comparison. Dialogs::Script records every message box and hands out queued answers,
 * so tests assert exact texts, captions and icons. Patients are added once in initTestCase, and
 * init starts a session as nurse1 before each test, so rows saved by the windows carry that
 * writer.
 */
#include "app/ShellOpeners.h"
#include "cases/FrmRestraintEndU.h"
#include "cases/FrmSetJogaiU.h"
#include "components/controls/DBGridEx.h"
#include "components/controls/ShadoLbl.h"
#include "components/controls/WakuLabel.h"
#include "components/controls/plDateEdit.h"
#include "data/CaseStore.h"
#include "data/ExclusionDayStore.h"
#include "platform/core/DbQuery.h"
#include "platform/core/RecordSetModel.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/ErrorGuard.h"
#include "session/CommonU.h"
#include "session/Session.h"
#include "session/UntDM.h"
#include "tests/support/FixedClock.h"
#include "tests/support/RecordFixture.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/WindowTest.h"
#include "tests/support/WindowTestBase.h"
#include "ui/WindowOpeners.h"

#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace RecordFixture;

namespace {

// Refusal and question texts compared verbatim with what the windows show; the \r\n in
// kLaterThanPlanned is part of the expected text.
const QString kOutOfStart = QStringLiteral("拘束開始日未満の日付です。");
const QString kOutOfEnd = QStringLiteral("拘束終了予定日又は拘束終了日超過の日付です。");
const QString kLaterThanPlanned = QStringLiteral(
    "拘束終了日は拘束予定終了日以降は指定できません。\r\n拘束終了予定日を拘束終了日としてよろしいですか？");
const QString kBeforeStart = QStringLiteral("拘束終了日時が拘束開始日時未満です。");

// Types the end "yyyymmddhhnn" into the end window and presses " 登　録"; returns it.
QDateTime typeEnd(QWidget *frm, const QString &chosen)
{
    // chosen must be "yyyyMMddHHmm"; for example "202401121530" sets the date edit to that day and
    // the time edit to 15:30.
    const QDateTime typed = QDateTime::fromString(chosen, QStringLiteral("yyyyMMddHHmm"));
    child<QDateEdit>(frm, "dtpENDDATE")->setDate(typed.date());
    // The time edit takes a full date-time; only the time part is used here, placed on the fixed
    // base day in UTC.
    child<TplDateEdit>(frm, "dtpENDTIME")->setDateTime(QDateTime(QDate(1899, 12, 30), typed.time(), Qt::UTC));
    child<QPushButton>(frm, "bbtnUpdate")->click();
    return typed;
}

// Every day added here gets reason 1.
void addJogaiDays(DbConnection &c, int kno, const QStringList &days)
{
    for (const QString &day : days)
        addJogai(c, kno, day, 1);
}

// The exclusion days of a case as "yyyymmdd", in day order.
QStringList jogaiDays(DbConnection &c, int kno)
{
    // Days come back as yyyymmdd in DTE order, so tests compare whole ordered lists.
    DbQuery q(c);
    q.add(QStringLiteral(
        R"(SELECT TO_CHAR("DTE",'YYYYMMDD') AS D FROM "OVO2"."D_RESTRAINTJOGAI" WHERE "KNO" = :KNO ORDER BY "DTE")"));
    q.setInteger(QStringLiteral("KNO"), kno);
    q.open();
    QStringList days;
    for (q.first(); !q.eof(); q.next())
        days << q.field(QStringLiteral("D")).asString();
    return days;
}

// One exclusion day as "reason/writer/written in 2024", or "" when there is none.
QString jogaiRow(DbConnection &c, int kno, const QString &day)
{
    DbQuery q(c);
    // Gives for example "2/nurse1/false": the reason, the writer and whether INSDTM falls in 2024;
    // tests expect true for fixture rows and false for rows the window saved.
    q.add(QStringLiteral(R"(SELECT "JRIYU" || '/' || "INSID" || '/' || (EXTRACT(YEAR FROM "INSDTM") = 2024) AS V)"));
    q.add(QStringLiteral(
        R"(  FROM "OVO2"."D_RESTRAINTJOGAI" WHERE "KNO" = :KNO AND "DTE" = TO_TIMESTAMP(:DTE,'YYYYMMDD'))"));
    q.setInteger(QStringLiteral("KNO"), kno);
    q.setText(QStringLiteral("DTE"), day);
    q.open();
    // No row for that day gives an empty string rather than a field value.
    return q.isEmpty() ? QString() : q.field(QStringLiteral("V")).asString();
}

QString caseEnd(DbConnection &c, int kno)
{
    DbQuery q(c);
    // ENDDTM to the minute, then INSID; an unended case reads "189912300000/setup" in these tests.
    q.add(QStringLiteral(
        R"(SELECT TO_CHAR("ENDDTM",'YYYYMMDDHH24MI') || '/' || "INSID" AS V FROM "OVO2"."D_RESTRAINT" WHERE "KNO" = :KNO)"));
    q.setInteger(QStringLiteral("KNO"), kno);
    q.open();
    return q.field(QStringLiteral("V")).asString();
}

QDate day(const QString &yyyymmdd)
{
    return QDate::fromString(yyyymmdd, QStringLiteral("yyyyMMdd"));
}

// Exclusion days of the clean-up tests around the case's days 2024-01-10 .. 2024-01-20.
const QStringList kAroundDays{QStringLiteral("20240109"), QStringLiteral("20240110"), QStringLiteral("20240115"),
                              QStringLiteral("20240120"), QStringLiteral("20240121"), QStringLiteral("21001231")};

} // namespace

class TstCaseEnd : public WindowTestBase {
    Q_OBJECT
public:
    // FillWindowOpeners lets the tests reach WindowOpeners().RestraintEnd and ExclusionDays.
    TstCaseEnd() : WindowTestBase(TestDatabase::Content::Tables, FillWindowOpeners) { }

private slots:
    void initTestCase();
    void init();

    void cleanUpKeepsThePeriod_data();
    void cleanUpKeepsThePeriod();
    void cleanUpStaysInCallersTransaction();
    void cancelledEndGoesBackToThePlannedEnd();
    void cleanUpFailureIsReported();

    void endWindowShowsTheCase();
    void endWindowMissingCaseAborts();
    void endWindowChecks_data();
    void endWindowChecks();
    void endWindowRefusesAnEndInAnotherCase_data();
    void endWindowRefusesAnEndInAnotherCase();
    void endWindowBadTimeStopsSilently();
    void endWindowFailedCleanUpRollsBack();
    void endWindowFailedReadCloses();

    void jogaiHeader_data();
    void jogaiHeader();
    void jogaiPeriodLimits_data();
    void jogaiPeriodLimits();
    void jogaiListAndSelection();
    void jogaiRegisterExistingDayUpdates();
    void jogaiDeleteTakesListRow();
    void jogaiDeleteFailureIsReported();
    void jogaiTitleClickSorts();
    void jogaiHelpAndOpener();
};

void TstCaseEnd::initTestCase()
{
    WindowTestBase::initTestCase();
    // Patient 100 has an inactive first row and a current row with rno 2; the windows are expected
    // to show the current row's name.
    addPatient(fixture(), {.id = 100, .act = 0, .name = QStringLiteral("旧名")});
    addPatient(fixture(), {.id = 100, .rno = 2, .name = QStringLiteral("山田 花子")});
    // Patient 200 exists only as an inactive, deleted row; the end window shows an empty name for
    // its case.
    addPatient(fixture(), {.id = 200, .act = 0, .del = 1, .name = QStringLiteral("削除 患者")});
    database().keepRowsAsBase();
}

void TstCaseEnd::init()
{
    WindowTestBase::init();
    // The program logged in as the nurse whom the stored rows name as their writer.
    testSession().start(database(), QStringLiteral("nurse1"));
}

void TstCaseEnd::cleanUpKeepsThePeriod_data()
{
    QTest::addColumn<QString>("enddate");
    QTest::addColumn<QString>("enddtm");
    QTest::addColumn<int>("delkbn");
    QTest::addColumn<QStringList>("kept");
    const QString a = QStringLiteral("20240109"), s = QStringLiteral("20240110"), m = QStringLiteral("20240115"),
                  e = QStringLiteral("20240120"), f = QStringLiteral("20240121"), far = QStringLiteral("21001231");
    // Open-ended case: only 20240109, before the start, goes; every later day up to 21001231
    // stays.
    QTest::newRow("open-ended: up to 2100/12/31") << kZero << kZero << 0 << QStringList{s, m, e, f, far};
    // Planned end 20240120: that day stays, while 20240121 and 21001231 go.
    QTest::newRow("planned end day kept") << QStringLiteral("20240120") << kZero << 0 << QStringList{s, m, e};
    // Actual end 202401152359 comes before the planned 20240131, so day 15 is the last one kept
    // and 20240120 goes.
    QTest::newRow("ended before the planned end, end day kept, hours ignored")
        << QStringLiteral("20240131") << QStringLiteral("202401152359") << 0 << QStringList{s, m};
    // Actual end 202401200000 comes after the planned 20240115; the actual end day wins and
    // 20240120 stays.
    QTest::newRow("ended after the planned end")
        << QStringLiteral("20240115") << QStringLiteral("202401200000") << 0 << QStringList{s, m, e};
    // A deleted case (delkbn 1) keeps all six days.
    QTest::newRow("deleted case: nothing deleted") << QStringLiteral("20240115") << kZero << 1 << kAroundDays;
}

void TstCaseEnd::cleanUpKeepsThePeriod()
{
    QFETCH(QString, enddate);
    QFETCH(QString, enddtm);
    QFETCH(int, delkbn);
    QFETCH(QStringList, kept);
    // The start hour 23 and end hour 5 do not change which days stay: the start day is still kept.
    addCase(fixture(),
            {.kno = 1,
             .id = 100,
             .strdate = QStringLiteral("20240110"),
             .strtime = 23,
             .enddate = enddate,
             .endtime = 5,
             .enddtm = enddtm,
             .delkbn = delkbn});
    // Case 2 keeps all its days after case 1's cleanup, which shows the delete is limited to one
    // KNO.
    addCase(fixture(),
            {.kno = 2, .id = 100, .strdate = QStringLiteral("20240201"), .enddate = QStringLiteral("20240202")});
    addJogaiDays(fixture(), 1, kAroundDays);
    addJogaiDays(fixture(), 2, kAroundDays);
    addJogaiDays(fixture(), 3, kAroundDays); // days of a case that does not exist

    Dialogs::Script script;
    ExclusionDayStore::DeleteOutOfPeriod(db(), 1);
    // Case 3 has no case row: its days stay and no message is shown.
    ExclusionDayStore::DeleteOutOfPeriod(db(), 3);
    QCOMPARE(jogaiDays(fixture(), 1), kept);
    QCOMPARE(jogaiDays(fixture(), 2), kAroundDays);
    QCOMPARE(jogaiDays(fixture(), 3), kAroundDays);
    QVERIFY(script.shown().isEmpty());
}

void TstCaseEnd::cleanUpStaysInCallersTransaction()
{
    addCase(fixture(),
            {.kno = 1, .id = 100, .strdate = QStringLiteral("20240110"), .enddate = QStringLiteral("20240115")});
    addJogaiDays(fixture(), 1, kAroundDays);
    DbConnection &program = db();
    // The program's own transaction: DeleteOutOfPeriod must leave it open, and the rollback
    // restores every day as seen from the fixture connection.
    program.beginTrans();
    ExclusionDayStore::DeleteOutOfPeriod(program, 1);
    QVERIFY(program.inTransaction());
    program.rollbackTrans();
    QCOMPARE(jogaiDays(fixture(), 1), kAroundDays);
}

// A case ended after its planned end runs to the planned end again once its end is taken
// back: the days excluded after that go, as with any change of the period.
void TstCaseEnd::cancelledEndGoesBackToThePlannedEnd()
{
    addCase(fixture(),
            {.kno = 1,
             .id = 100,
             .strdate = QStringLiteral("20240110"),
             .enddate = QStringLiteral("20240115"),
             .enddtm = QStringLiteral("202401200900")});
    addJogaiDays(fixture(), 1, kAroundDays);
    // With the actual end on 01-20 after the planned 01-15, the cleanup keeps 10, 15 and 20.
    ExclusionDayStore::DeleteOutOfPeriod(fixture(), 1);
    QCOMPARE(jogaiDays(fixture(), 1),
             (QStringList{QStringLiteral("20240110"), QStringLiteral("20240115"), QStringLiteral("20240120")}));

    // The test expects CancelEnd to return false here; ENDDTM goes back to kZero and the period
    // falls back to the planned end, so 20240120 is dropped.
    QVERIFY(!CaseStore::CancelEnd(db(), 1));
    QVERIFY(caseEnd(fixture(), 1).startsWith(kZero));
    QCOMPARE(jogaiDays(fixture(), 1), (QStringList{QStringLiteral("20240110"), QStringLiteral("20240115")}));
}

void TstCaseEnd::cleanUpFailureIsReported()
{
    addCase(fixture(),
            {.kno = 1, .id = 100, .strdate = QStringLiteral("20240110"), .enddate = QStringLiteral("20240115")});
    // With the table renamed, any statement on D_RESTRAINTJOGAI fails, which forces the cleanup
    // inside End to fail.
    exec(fixture(), QStringLiteral(R"(ALTER TABLE "OVO2"."D_RESTRAINTJOGAI" RENAME TO "GONE")"));
    Dialogs::Script script;
    const QString before = caseEnd(fixture(), 1);
    // Inside the guard End is expected to return false, and the guard itself reports failure.
    // Afterwards ENDDTM is unchanged and no transaction is open, so the end update and the cleanup
    // are undone together. Exactly one database error box names the missing table.
    QVERIFY(!ErrorGuard::run(
        nullptr, &db(), [this] { QVERIFY(!CaseStore::End(db(), 1, QDateTime(QDate(2024, 1, 12), QTime(9, 0)))); }));
    QCOMPARE(caseEnd(fixture(), 1), before); // the end went back with the failed clean-up
    QVERIFY(!db().inTransaction());
    QCOMPARE(script.shown().size(), 1);
    QVERIFY(script.shown().at(0).text.startsWith(QStringLiteral("データベースエラーが発生しました。\r\nエラー内容: ")));
    QVERIFY(script.shown().at(0).text.contains(QStringLiteral("D_RESTRAINTJOGAI")));
}

void TstCaseEnd::endWindowShowsTheCase()
{
    addCase(fixture(), {.kno = 1, .id = 100, .strdate = QStringLiteral("20240110"), .strtime = 9});
    addCase(fixture(), {.kno = 2, .id = 200, .strdate = QStringLiteral("20240110"), .strtime = 9});
    Dialogs::Script script;
    // The end proposed is now on this PC's clock, to the minute: the last of Heisei.
    const FixedClock clock(QDateTime(QDate(2019, 4, 30), QTime(23, 59, 30)));
    // Case 1 belongs to the current patient 100 and shows its name; case 2 belongs to the deleted
    // patient 200 and shows an empty name.
    for (const auto &[kno, id, name] : {std::tuple{1, QStringLiteral("100"), QStringLiteral("山田 花子")},
                                        std::tuple{2, QStringLiteral("200"), QString()}}) {
        TFrmRestraintEnd frm;
        frm.set_KNO(kno);
        frm.show();
        QCOMPARE(frm.windowTitle(), AppTitle);
        QCOMPARE(child<TShadowLabel>(&frm, "slblTitle")->text(), QStringLiteral("身体拘束終了処理"));
        QCOMPARE(child<TWakuLabel>(&frm, "lblID")->text(), id);
        QCOMPARE(child<TWakuLabel>(&frm, "lblKNJNM")->text(), name);
        // The end date defaults to today on Clock::current().
        QCOMPARE(child<QDateEdit>(&frm, "dtpENDDATE")->date(), Clock::current().today());
        QCOMPARE(child<QDateEdit>(&frm, "dtpENDDATE")->date(), QDate(2019, 4, 30));
        QCOMPARE(child<QPushButton>(&frm, "bbtnUpdate")->text(), QStringLiteral("登　録"));
        QCOMPARE(child<QPushButton>(&frm, "bbtnClose")->text(), QStringLiteral("ｷｬﾝｾﾙ"));
        QCOMPARE(child<QPushButton>(&frm, "bbtnClose")->toolTip(), QStringLiteral("処理をキャンセルします。（Esc）"));
        const QTime shown = child<TplDateEdit>(&frm, "dtpENDTIME")->dateTime()->time();
        // The time is taken from the clock to the minute: 23:59:30 shows as 23:59.
        QVERIFY(qAbs(shown.secsTo(Clock::current().now().time())) < 120);
        QCOMPARE(shown, QTime(23, 59));
    }
    QVERIFY(script.shown().isEmpty());
}

void TstCaseEnd::endWindowMissingCaseAborts()
{
    Dialogs::Script script;
    QWidget owner;
    QVERIFY(WindowOpeners().RestraintEnd);
    // An unknown KNO makes the opener return false after one error box with AppTitle as caption.
    QVERIFY(!WindowOpeners().RestraintEnd(&owner, 99));
    QCOMPARE(script.shown().size(), 1);
    QCOMPARE(script.shown().at(0).caption, AppTitle);
    QCOMPARE(script.shown().at(0).text, QStringLiteral("データ矛盾が発生しました。"));
    QCOMPARE(script.shown().at(0).icon, Dialogs::Icon::Error);
}

void TstCaseEnd::endWindowChecks_data()
{
    QTest::addColumn<int>("strtime");
    QTest::addColumn<QString>("enddate"); // planned end of the case starting 2024-01-10
    QTest::addColumn<QString>("chosen"); // "yyyymmddhhnn" typed into the window
    QTest::addColumn<QList<bool>>("answers"); // to the offer of the planned end, when it is made
    QTest::addColumn<QStringList>("texts"); // every box shown
    QTest::addColumn<QString>("saved"); // ENDDTM afterwards; kZero when unchanged
    QTest::addColumn<QStringList>("kept"); // exclusion days afterwards

    // The four exclusion days of the case; the kept column is a prefix of this list.
    const QStringList all{QStringLiteral("20240110"), QStringLiteral("20240112"), QStringLiteral("20240114"),
                          QStringLiteral("20240120")};
    const QString planned = QStringLiteral("20240120");
    // Ending at 202401121530 keeps 10 and 12 (mid(0,2)); 14 and 20 fall after the end day.
    QTest::newRow("before the planned end: later days go, the end day stays")
        << 9 << planned << QStringLiteral("202401121530") << QList<bool>{} << QStringList{}
        << QStringLiteral("202401121530") << all.mid(0, 2);
    QTest::newRow("on the planned end day") << 9 << planned << QStringLiteral("202401202359") << QList<bool>{}
                                            << QStringList{} << QStringLiteral("202401202359") << all;
    // An end after the planned end asks whether to use the planned end day instead; Yes saves that
    // day with the typed time, 202401201010. No saves nothing and the window stays open.
    QTest::newRow("after the planned end, Yes: the planned end day")
        << 9 << planned << QStringLiteral("202401251010") << QList<bool>{true} << QStringList{kLaterThanPlanned}
        << QStringLiteral("202401201010") << all;
    QTest::newRow("after the planned end, No: nothing")
        << 9 << planned << QStringLiteral("202401251010") << QList<bool>{false} << QStringList{kLaterThanPlanned}
        << QString() << all;
    // An end equal to the start (09:00) is accepted and keeps only the start day.
    QTest::newRow("equal to the planned start") << 9 << planned << QStringLiteral("202401100900") << QList<bool>{}
                                                << QStringList{} << QStringLiteral("202401100900") << all.mid(0, 1);
    // One minute before the start is refused with a warning and nothing is saved.
    QTest::newRow("a minute before the planned start")
        << 9 << planned << QStringLiteral("202401100859") << QList<bool>{} << QStringList{kBeforeStart} << QString()
        << all;
    // A start hour of -1 counts as midnight, so 00:00 on the start day is accepted.
    QTest::newRow("no start hour: midnight") << -1 << planned << QStringLiteral("202401100000") << QList<bool>{}
                                             << QStringList{} << QStringLiteral("202401100000") << all.mid(0, 1);
    // Start hour 24 is midnight of 01-11, so 23:59 on 01-10 is refused, while 01-11 00:00 is
    // accepted and keeps only day 10.
    QTest::newRow("start hour 24 is the next midnight, refused before")
        << 24 << planned << QStringLiteral("202401102359") << QList<bool>{} << QStringList{kBeforeStart} << QString()
        << all;
    QTest::newRow("start hour 24 is the next midnight, accepted on it")
        << 24 << planned << QStringLiteral("202401110000") << QList<bool>{} << QStringList{}
        << QStringLiteral("202401110000") << all.mid(0, 1);
    // Without a planned end the limit is 2100/01/01: an end on that day passes with no question,
    // and a later one offers that day with the typed time.
    QTest::newRow("no planned end: up to 2100/01/01 without a question")
        << 9 << kZero << QStringLiteral("210001010800") << QList<bool>{} << QStringList{}
        << QStringLiteral("210001010800") << all;
    QTest::newRow("no planned end: later offers 2100/01/01")
        << 9 << kZero << QStringLiteral("210001020800") << QList<bool>{true} << QStringList{kLaterThanPlanned}
        << QStringLiteral("210001010800") << all;
}

void TstCaseEnd::endWindowChecks()
{
    QFETCH(int, strtime);
    QFETCH(QString, enddate);
    QFETCH(QString, chosen);
    QFETCH(QList<bool>, answers);
    QFETCH(QStringList, texts);
    QFETCH(QString, saved);
    QFETCH(QStringList, kept);
    addCase(fixture(),
            {.kno = 1,
             .id = 100,
             .strdate = QStringLiteral("20240110"),
             .strtime = strtime,
             .enddate = enddate,
             .endtime = 17});
    addJogaiDays(fixture(), 1,
                 {QStringLiteral("20240110"), QStringLiteral("20240112"), QStringLiteral("20240114"),
                  QStringLiteral("20240120")});

    Dialogs::Script script;
    // Answers are used in order, one for each question box.
    for (bool yes : answers)
        script.answer(yes);
    bool transactionDuringQuestion = true;
    script.onShow = [&](const Dialogs::Shown &) { transactionDuringQuestion = db().inTransaction(); };
    TFrmRestraintEnd frm;
    frm.set_KNO(1);
    frm.show();
    typeEnd(&frm, chosen);

    QCOMPARE(script.texts(), texts);
    for (const Dialogs::Shown &shown : script.shown())
        QCOMPARE(shown.caption, AppTitle);
    if (!texts.isEmpty()) {
        QVERIFY(!transactionDuringQuestion);
        // Before-start refusals are warnings; the offer of the planned end is informational.
        QCOMPARE(script.shown().at(0).icon,
                 texts.at(0) == kBeforeStart ? Dialogs::Icon::Warning : Dialogs::Icon::Information);
    }
    // INSID is not touched by ending a case.
    QCOMPARE(caseEnd(fixture(), 1),
             (saved.isEmpty() ? QStringLiteral("189912300000") : saved) + QStringLiteral("/setup"));
    // A saved end accepts and closes the window; otherwise it is rejected and still shown.
    QCOMPARE(frm.result(), saved.isEmpty() ? int(QDialog::Rejected) : int(QDialog::Accepted));
    QCOMPARE(frm.isVisible(), saved.isEmpty());
    QCOMPARE(jogaiDays(fixture(), 1), kept);
    QVERIFY(!db().inTransaction());
}

void TstCaseEnd::endWindowRefusesAnEndInAnotherCase_data()
{
    QTest::addColumn<QString>("chosen"); // "yyyymmddhhnn" typed into the window
    QTest::addColumn<int>("delkbn"); // of the later case
    QTest::addColumn<bool>("refused");
    // Case 1 starts on 2024-01-10 at 9 and is planned to end on 01-20 at 10; case 2 was
    // registered before it and ran from 01-20 at 15 to 01-25 9:00.
    QTest::newRow("in the hour before the later case") << "202401201459" << 0 << false;
    // 15:00 on 01-20 falls in the first minute of case 2 and is refused, while 14:59 in the
    // previous row is accepted.
    QTest::newRow("in the later case's first hour") << "202401201500" << 0 << true;
    // A deleted later case is ignored, so even 23:59 inside its period is saved.
    QTest::newRow("the later case deleted") << "202401202359" << 1 << false;
}

void TstCaseEnd::endWindowRefusesAnEndInAnotherCase()
{
    QFETCH(QString, chosen);
    QFETCH(int, delkbn);
    QFETCH(bool, refused);
    addCase(fixture(),
            {.kno = 1,
             .id = 100,
             .strdate = QStringLiteral("20240110"),
             .strtime = 9,
             .enddate = QStringLiteral("20240120"),
             .endtime = 10});
    addCase(fixture(),
            {.kno = 2,
             .id = 100,
             .strdate = QStringLiteral("20240120"),
             .strtime = 15,
             .enddtm = QStringLiteral("202401250900"),
             .delkbn = delkbn});
    Dialogs::Script script;
    TFrmRestraintEnd frm;
    frm.set_KNO(1);
    frm.show();
    const QDateTime typed = typeEnd(&frm, chosen);

    if (!refused) {
        QVERIFY(script.shown().isEmpty());
        QCOMPARE(caseEnd(fixture(), 1), chosen + QStringLiteral("/setup"));
        return;
    }
    // The refusal names the case it overlaps, here case 2.
    QCOMPARE(
        script.texts(),
        QStringList{QStringLiteral(
            "管理番号：2 の拘束期間と今回入力の拘束開始日時が重複しています。\r\n拘束期間が重複する入力はできません。")});
    QCOMPARE(script.shown().at(0).caption, AppTitle);
    QCOMPARE(script.shown().at(0).icon, Dialogs::Icon::Warning);
    QCOMPARE(caseEnd(fixture(), 1), QStringLiteral("189912300000/setup"));
    QVERIFY(frm.isVisible());
    // After the refusal the window keeps the typed date.
    QCOMPARE(child<QDateEdit>(&frm, "dtpENDDATE")->date(), typed.date());
    QVERIFY(!db().inTransaction());
}

void TstCaseEnd::endWindowBadTimeStopsSilently()
{
    addCase(fixture(), {.kno = 1, .id = 100, .strdate = QStringLiteral("20240110"), .strtime = 9});
    Dialogs::Script script;
    TFrmRestraintEnd frm;
    frm.set_KNO(1);
    frm.show();
    child<QDateEdit>(&frm, "dtpENDDATE")->setDate(QDate(2024, 1, 12));
    // Hour 25 is not a valid time: one box with its own caption appears and nothing is stored.
    child<TplDateEdit>(&frm, "dtpENDTIME")->hourEdit()->setText(QStringLiteral("25"));
    child<QPushButton>(&frm, "bbtnUpdate")->click();
    QCOMPARE(script.shown().size(), 1);
    QCOMPARE(script.shown().at(0).caption, QStringLiteral("日付時刻入力"));
    QCOMPARE(caseEnd(fixture(), 1), QStringLiteral("189912300000/setup"));
    QVERIFY(frm.isVisible());
}

void TstCaseEnd::endWindowFailedCleanUpRollsBack()
{
    addCase(fixture(), {.kno = 1, .id = 100, .strdate = QStringLiteral("20240110"), .strtime = 9});
    // The end update succeeds and the exclusion cleanup then fails, so the error box appears,
    // ENDDTM stays unset, the window stays open and no transaction is left open.
    exec(fixture(), QStringLiteral(R"(ALTER TABLE "OVO2"."D_RESTRAINTJOGAI" RENAME TO "GONE")"));
    Dialogs::Script script;
    TFrmRestraintEnd frm;
    frm.set_KNO(1);
    frm.show();
    child<QDateEdit>(&frm, "dtpENDDATE")->setDate(QDate(2024, 1, 12));
    child<QPushButton>(&frm, "bbtnUpdate")->click();
    QCOMPARE(script.shown().size(), 1);
    QVERIFY(script.shown().at(0).text.startsWith(QStringLiteral("データベースエラーが発生しました。\r\nエラー内容: ")));
    QCOMPARE(caseEnd(fixture(), 1), QStringLiteral("189912300000/setup"));
    QVERIFY(frm.isVisible());
    QVERIFY(!db().inTransaction());
}

void TstCaseEnd::endWindowFailedReadCloses()
{
    addCase(fixture(), {.kno = 1, .id = 100, .strdate = QStringLiteral("20240110"), .strtime = 9});
    // Reading the case fails on show, and the window closes itself with AbortResult.
    exec(fixture(), QStringLiteral(R"(ALTER TABLE "OVO2"."D_RESTRAINT" RENAME TO "GONE")"));
    Dialogs::Script script;
    TFrmRestraintEnd frm;
    frm.set_KNO(1);
    frm.show();
    // The window closes later through the event loop, so the check waits for it.
    QTRY_VERIFY(!frm.isVisible());
    // The table gets its name back before caseEnd reads it.
    exec(fixture(), QStringLiteral(R"(ALTER TABLE "OVO2"."GONE" RENAME TO "D_RESTRAINT")"));
    QCOMPARE(frm.result(), int(TFrmRestraintEnd::AbortResult));
    QCOMPARE(script.shown().size(), 1);
    QVERIFY(script.shown().at(0).text.startsWith(QStringLiteral("データベースエラーが発生しました。\r\nエラー内容: ")));
    QCOMPARE(caseEnd(fixture(), 1), QStringLiteral("189912300000/setup"));
}

void TstCaseEnd::jogaiHeader_data()
{
    QTest::addColumn<int>("strtime");
    QTest::addColumn<QString>("enddate");
    QTest::addColumn<int>("endtime");
    QTest::addColumn<QString>("enddtm");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    // Start hour -1 prints the day only, and an open-ended case has an empty end.
    QTest::newRow("open-ended, no start hour") << -1 << kZero << 5 << kZero << "2024年1月10日"
                                               << "";
    QTest::newRow("planned end with hours") << 9 << "20240205" << 17 << kZero << "2024年1月10日 9時"
                                            << "2024年2月5日 17時";
    // Start hour 0 prints "0時", and a planned end hour of -1 prints the day only.
    QTest::newRow("planned end without hour") << 0 << "20240205" << -1 << kZero << "2024年1月10日 0時"
                                              << "2024年2月5日";
    // Hour 24 prints as "24時" on the start day. The actual end 14:30 replaces the planned end and
    // prints as "14時".
    QTest::newRow("ended: the actual end with its hour") << 24 << "20240205" << 17 << "202401201430"
                                                         << "2024年1月10日 24時"
                                                         << "2024年1月20日 14時";
}

void TstCaseEnd::jogaiHeader()
{
    QFETCH(int, strtime);
    QFETCH(QString, enddate);
    QFETCH(int, endtime);
    QFETCH(QString, enddtm);
    QFETCH(QString, start);
    QFETCH(QString, end);
    addCase(fixture(),
            {.kno = 1,
             .id = 100,
             .strdate = QStringLiteral("20240110"),
             .strtime = strtime,
             .enddate = enddate,
             .endtime = endtime,
             .enddtm = enddtm});
    Dialogs::Script script;
    TFrmSetJogai frm;
    frm.set_KNO(1);
    frm.show();
    QCOMPARE(child<TShadowLabel>(&frm, "slblTitle")->text(), QStringLiteral("身体拘束除外設定"));
    QCOMPARE(child<TWakuLabel>(&frm, "lblID")->text(), QStringLiteral("100"));
    QCOMPARE(child<TWakuLabel>(&frm, "lblKNJNM")->text(), QStringLiteral("山田 花子"));
    QCOMPARE(child<TWakuLabel>(&frm, "lblSTRDTM")->text(), start);
    QCOMPARE(child<TWakuLabel>(&frm, "lblENDDTM")->text(), end);
    QVERIFY(script.shown().isEmpty());
}

void TstCaseEnd::jogaiPeriodLimits_data()
{
    QTest::addColumn<QString>("enddate");
    QTest::addColumn<QString>("enddtm");
    QTest::addColumn<int>("delkbn");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("refusal"); // empty: saved
    // Day 20240110 is the start day and is accepted. An open-ended case accepts days up to
    // 21001231. After an actual end, the limit is the end day (01-15), not the planned 01-31.
    QTest::newRow("start day") << kZero << kZero << 0 << "20240110"
                               << "";
    QTest::newRow("day before the start") << kZero << kZero << 0 << "20240109" << kOutOfStart;
    QTest::newRow("open-ended: 2100/12/31") << kZero << kZero << 0 << "21001231"
                                            << "";
    QTest::newRow("planned end day") << "20240120" << kZero << 0 << "20240120"
                                     << "";
    QTest::newRow("after the planned end") << "20240120" << kZero << 0 << "20240121" << kOutOfEnd;
    QTest::newRow("end day of an ended case") << "20240131"
                                              << "202401150900" << 0 << "20240115"
                                              << "";
    QTest::newRow("after the end of an ended case") << "20240131"
                                                    << "202401150900" << 0 << "20240116" << kOutOfEnd;
    // A deleted case passes the period check, so the question is asked; the refusal "削除済です。" comes
    // only when the day is stored.
    QTest::newRow("a deleted case takes no day") << kZero << kZero << 1 << "20240301"
                                                 << "削除済です。";
}

void TstCaseEnd::jogaiPeriodLimits()
{
    QFETCH(QString, enddate);
    QFETCH(QString, enddtm);
    QFETCH(int, delkbn);
    QFETCH(QString, chosen);
    QFETCH(QString, refusal);
    // A day outside the period is refused before the question, a deleted case when the day
    // is stored.
    const bool asked = refusal.isEmpty() || delkbn == 1;
    addCase(fixture(),
            {.kno = 1,
             .id = 100,
             .strdate = QStringLiteral("20240110"),
             .strtime = 12,
             .enddate = enddate,
             .enddtm = enddtm,
             .delkbn = delkbn});
    Dialogs::Script script;
    // One Yes for the registration question whenever it is expected to appear.
    if (asked)
        script.answer(true);
    TFrmSetJogai frm;
    frm.set_KNO(1);
    frm.show();
    child<QDateEdit>(&frm, "dtpDTE")->setDate(day(chosen));
    child<QRadioButton>(&frm, "rbJRIYU2")->setChecked(true);
    child<QPushButton>(&frm, "bbtnInsert")->click();

    QStringList expected;
    if (asked)
        expected << QStringLiteral("登録しますか？");
    if (!refusal.isEmpty())
        expected << refusal;
    QCOMPARE(script.texts(), expected);
    QCOMPARE(script.shown().last().caption, AppTitle);
    QCOMPARE(script.shown().last().icon, refusal.isEmpty() ? Dialogs::Icon::Information : Dialogs::Icon::Warning);
    // A saved day stores reason 2 from rbJRIYU2 and the session user nurse1 as writer.
    QCOMPARE(jogaiRow(fixture(), 1, chosen), refusal.isEmpty() ? QStringLiteral("2/nurse1/false") : QString());
    auto *model = child<TDBGridEx>(&frm, "dbgMei")->recordSetModel();
    QCOMPARE(model->rowCount(), refusal.isEmpty() ? 1 : 0);
}

void TstCaseEnd::jogaiListAndSelection()
{
    addCase(fixture(), {.kno = 1, .id = 100, .strdate = QStringLiteral("20240110")});
    // Days added out of order with reasons 2, 1 and 7, plus one day of case 2; the list shows only
    // case 1 in day order, and reason 7 has empty text.
    addJogai(fixture(), 1, QStringLiteral("20240112"), 2);
    addJogai(fixture(), 1, QStringLiteral("20240111"), 1);
    addJogai(fixture(), 1, QStringLiteral("20240113"), 7);
    addJogai(fixture(), 2, QStringLiteral("20240111"), 1);
    Dialogs::Script script;
    TFrmSetJogai frm;
    frm.set_KNO(1);
    // Preselected day for the picker, used in place of the first row's day.
    frm.set_DTE(QDate(2024, 1, 25));
    frm.show();
    auto *grid = child<TDBGridEx>(&frm, "dbgMei");
    auto *model = grid->recordSetModel();
    auto *picker = child<QDateEdit>(&frm, "dtpDTE");
    auto *first = child<QRadioButton>(&frm, "rbJRIYU1");
    auto *second = child<QRadioButton>(&frm, "rbJRIYU2");
    QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("除外日付"));
    QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("除外理由"));
    QStringList cells;
    for (int r = 0; r < model->rowCount(); ++r)
        cells << model->data(model->index(r, 0)).toString() + u'|' + model->data(model->index(r, 1)).toString();
    QCOMPARE(cells, (QStringList{"2024/01/11|当日拘束なし", "2024/01/12|アイウ該当", "2024/01/13|"}));
    // The preselected day wins over the first row; the first row is current.
    QCOMPARE(picker->date(), QDate(2024, 1, 25));
    QCOMPARE(model->currentRow(), 0);
    QVERIFY(first->isChecked());

    // Moving the current row loads its day and reason into the picker and the radio buttons.
    model->setCurrentRow(1);
    QCOMPARE(picker->date(), QDate(2024, 1, 12));
    QVERIFY(second->isChecked());
    model->setCurrentRow(2);
    QCOMPARE(picker->date(), QDate(2024, 1, 13));
    // Reason 7 matches neither radio button, so both are cleared.
    QVERIFY(!first->isChecked() && !second->isChecked());
    // A click on the current row takes its values again after the picker was changed.
    picker->setDate(QDate(2024, 2, 1));
    // A click on the already current row reloads its values over the changed picker.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(model->index(2, 1)).center());
    QCOMPARE(picker->date(), QDate(2024, 1, 13));
    QVERIFY(script.shown().isEmpty());

    // Without a day to preselect, today.
    const FixedClock clock(QDate(2024, 2, 29));
    TFrmSetJogai other;
    other.set_KNO(1);
    other.show();
    QCOMPARE(child<QDateEdit>(&other, "dtpDTE")->date(), Clock::current().today());
    QCOMPARE(child<QDateEdit>(&other, "dtpDTE")->date(), QDate(2024, 2, 29));
}

void TstCaseEnd::jogaiRegisterExistingDayUpdates()
{
    addCase(fixture(), {.kno = 1, .id = 100, .strdate = QStringLiteral("20240110")});
    addJogai(fixture(), 1, QStringLiteral("20240111"), 1);
    addJogai(fixture(), 1, QStringLiteral("20240115"), 1);
    Dialogs::Script script;
    TFrmSetJogai frm;
    frm.set_KNO(1);
    frm.show();
    auto *model = child<TDBGridEx>(&frm, "dbgMei")->recordSetModel();

    // No: nothing changes.
    script.answer(false);
    child<QDateEdit>(&frm, "dtpDTE")->setDate(QDate(2024, 1, 15));
    child<QRadioButton>(&frm, "rbJRIYU2")->setChecked(true);
    child<QPushButton>(&frm, "bbtnInsert")->click();
    QCOMPARE(jogaiRow(fixture(), 1, QStringLiteral("20240115")), QStringLiteral("1/setup/true"));

    // Yes: the reason and the audit columns change, the day stays one row; the list shows it
    // and stands on it.
    model->setCurrentRow(0);
    child<QDateEdit>(&frm, "dtpDTE")->setDate(QDate(2024, 1, 15));
    child<QRadioButton>(&frm, "rbJRIYU2")->setChecked(true);
    script.answer(true);
    child<QPushButton>(&frm, "bbtnInsert")->click();
    QCOMPARE(jogaiRow(fixture(), 1, QStringLiteral("20240115")), QStringLiteral("2/nurse1/false"));
    QCOMPARE(jogaiDays(fixture(), 1), (QStringList{"20240111", "20240115"}));
    QCOMPARE(model->rowCount(), 2);
    // After saving, the current row moves to the saved day, even though row 0 was current.
    QCOMPARE(model->currentField(QStringLiteral("PKEY")).asString(), QStringLiteral("20240115"));
    QCOMPARE(model->currentField(QStringLiteral("RIYUNM")).asString(), QStringLiteral("アイウ該当"));
    // Each press of bbtnInsert asks once.
    QCOMPARE(script.texts(), (QStringList{"登録しますか？", "登録しますか？"}));
}

void TstCaseEnd::jogaiDeleteTakesListRow()
{
    addCase(fixture(), {.kno = 1, .id = 100, .strdate = QStringLiteral("20240110")});
    addJogaiDays(fixture(), 1, {QStringLiteral("20240111"), QStringLiteral("20240205")});
    Dialogs::Script script;
    TFrmSetJogai frm;
    frm.set_KNO(1);
    frm.show();
    auto *model = child<TDBGridEx>(&frm, "dbgMei")->recordSetModel();
    // Delete takes the current list row (20240205), not the picker's day; the question prints the
    // day without zero padding.
    model->setCurrentRow(1);
    child<QDateEdit>(&frm, "dtpDTE")->setDate(QDate(2024, 1, 11));
    script.answer(false);
    child<QPushButton>(&frm, "bbtnDelete")->click();
    QCOMPARE(jogaiDays(fixture(), 1), (QStringList{"20240111", "20240205"}));
    script.answer(true);
    child<QPushButton>(&frm, "bbtnDelete")->click();
    // With No nothing was deleted; with Yes the row and its list entry are gone.
    QCOMPARE(jogaiDays(fixture(), 1), QStringList{"20240111"});
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(script.texts(),
             (QStringList{"2024/2/5を拘束除外日から削除しますか？", "2024/2/5を拘束除外日から削除しますか？"}));
    QCOMPARE(script.shown().at(0).icon, Dialogs::Icon::Information);

    // An empty list asks nothing.
    script.clear();
    script.answer(true);
    child<QPushButton>(&frm, "bbtnDelete")->click();
    // With one day left, that day becomes the one asked about and deleted.
    QCOMPARE(script.texts(), QStringList{"2024/1/11を拘束除外日から削除しますか？"});
    script.clear();
    // With the list empty, delete shows nothing.
    child<QPushButton>(&frm, "bbtnDelete")->click();
    QVERIFY(script.shown().isEmpty());
    QVERIFY(jogaiDays(fixture(), 1).isEmpty());
}

// A failed delete is reported with the driver's text; the day stays and so does the list.
void TstCaseEnd::jogaiDeleteFailureIsReported()
{
    addCase(fixture(), {.kno = 1, .id = 100, .strdate = QStringLiteral("20240110")});
    addJogaiDays(fixture(), 1, {QStringLiteral("20240111")});
    Dialogs::Script script;
    TFrmSetJogai frm;
    frm.set_KNO(1);
    frm.show();
    // The table is renamed after showing, so the list is already loaded and only the delete fails.
    exec(fixture(), QStringLiteral(R"(ALTER TABLE "OVO2"."D_RESTRAINTJOGAI" RENAME TO "D_RESTRAINTJOGAI_X")"));
    script.answer(true);
    child<QPushButton>(&frm, "bbtnDelete")->click();
    exec(fixture(), QStringLiteral(R"(ALTER TABLE "OVO2"."D_RESTRAINTJOGAI_X" RENAME TO "D_RESTRAINTJOGAI")"));
    QCOMPARE(script.shown().size(), 2);
    QCOMPARE(script.shown().at(0).text, QStringLiteral("2024/1/11を拘束除外日から削除しますか？"));
    QVERIFY(script.shown().at(1).text.startsWith(QStringLiteral("データベースエラーが発生しました。\r\nエラー内容: ")));
    QVERIFY(frm.isVisible());
    QCOMPARE(jogaiDays(fixture(), 1), QStringList{"20240111"});
    QCOMPARE(child<TDBGridEx>(&frm, "dbgMei")->recordSetModel()->rowCount(), 1);
}

void TstCaseEnd::jogaiTitleClickSorts()
{
    addCase(fixture(), {.kno = 1, .id = 100, .strdate = QStringLiteral("20240110")});
    addJogai(fixture(), 1, QStringLiteral("20240111"), 2);
    addJogai(fixture(), 1, QStringLiteral("20240112"), 1);
    addJogai(fixture(), 1, QStringLiteral("20240113"), 2);
    TFrmSetJogai frm;
    frm.set_KNO(1);
    frm.show();
    auto *grid = child<TDBGridEx>(&frm, "dbgMei");
    auto *model = grid->recordSetModel();
    auto days = [&] {
        QStringList d;
        for (int r = 0; r < model->rowCount(); ++r)
            d << model->field(r, QStringLiteral("PKEY")).asString();
        return d;
    };
    // Emitting titleClick directly stands for a header click: column 0 sorts by day, and a second
    // click on it reverses the order.
    emit grid->titleClick(0);
    QCOMPARE(days(), (QStringList{"20240111", "20240112", "20240113"}));
    emit grid->titleClick(0);
    QCOMPARE(days(), (QStringList{"20240113", "20240112", "20240111"}));
    // By reason, the two reason-2 days come in day order, then the reason-1 day.
    emit grid->titleClick(1);
    QCOMPARE(days(), (QStringList{"20240111", "20240113", "20240112"}));
}

void TstCaseEnd::jogaiHelpAndOpener()
{
    addCase(fixture(), {.kno = 1, .id = 100, .strdate = QStringLiteral("20240110")});
    Dialogs::Script script;
    QWidget owner;
    QString help, preselected;
    // The opener shows the window modally; from inside, the help button shows the three
    // paragraphs, then both windows are closed.
    whenModal([&](QWidget *w) {
        preselected = child<QDateEdit>(w, "dtpDTE")->date().toString(QStringLiteral("yyyyMMdd"));
        // Captures w so that, once the help box is read and closed, the exclusion window is closed
        // as well and the opener can return.
        whenModal([&, w](QWidget *msg) {
            help = child<QPlainTextEdit>(msg, "memMsg")->toPlainText();
            child<QPushButton>(msg, "bbtnClose")->click();
            child<QPushButton>(w, "bbtnClose")->click();
        });
        child<QPushButton>(w, "bbtnAIU")->click();
    });
    QVERIFY(WindowOpeners().ExclusionDays);
    // The opener is expected to preselect the given day in the picker.
    WindowOpeners().ExclusionDays(&owner, 1, QDate(2024, 1, 12));
    QCOMPARE(preselected, QStringLiteral("20240112"));
    const QStringList paragraphs = help.split(u'\n');
    QCOMPARE(paragraphs.size(), 3);
    QVERIFY(paragraphs.at(0).startsWith(QStringLiteral("ア 衣服に触れるものの、")));
    QVERIFY(paragraphs.at(1).startsWith(QStringLiteral("イ 処置時や移動時に、")));
    QVERIFY(paragraphs.at(2).endsWith(QStringLiteral("患者本人の活動を制限している場合は該当しない。)")));
    // The global FrmSetJogai is expected to be null again once the opener returns.
    QVERIFY(FrmSetJogai == nullptr);
    QVERIFY(script.shown().isEmpty());
}

QTEST_MAIN(TstCaseEnd)
#include "tst_caseend.moc"

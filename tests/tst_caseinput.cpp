/*
 * Tests the case entry window TFrmInput and its two input-aid dialogs against a test database.
 * Helpers seed patients and cases through RecordFixture, fill the window's named child widgets
 * from an Entry, press the save button, then read the stored rows back with SQL. Dialogs::Script
 * records each message box shown and hands out scripted answers in order, so a test queues its
 * answers before the click and then compares texts, icons, captions and button counts. whenModal
 * runs a callback on the next modal window, which drives windows opened through WindowOpeners and
 * the aid dialogs.
 */
#include "app/ShellOpeners.h"
#include "cases/FrmInpHojo1U.h"
#include "cases/FrmInpHojo2U.h"
#include "cases/FrmInputU.h"
#include "components/controls/NumberEdit.h"
#include "components/controls/WakuLabel.h"
#include "platform/core/DbQuery.h"
#include "platform/widgets/CheckedDateEdit.h"
#include "platform/widgets/Dialogs.h"
#include "session/CommonU.h"
#include "session/Session.h"
#include "session/UntDM.h"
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
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace RecordFixture;

namespace {

// The question shown just before a save. It ends in "か？" like every question, so checks() queues
// an answer for it, and it is the only question compared against the Information icon there.
const QString kAskSave = QStringLiteral("登録します。よろしいですか？");

// A patient and a case with every column filled, as the entry window shows them.
void addFilledPatient(DbConnection &c, Patient p)
{
    // Kana, sex and birth are filled so the window's kana, sex, birth and age labels have values;
    // existingCaseStates expects the texts these produce.
    p.kana = QStringLiteral("やまだ はなこ");
    p.sex = 1;
    p.birth = QStringLiteral("19500401");
    // p is taken by value, so the caller's designated initializer only supplies the identifying
    // fields and these overrides.
    addPatient(c, p);
}

void addFilledCase(DbConnection &c, Case k)
{
    // Every text column gets a non-empty value. caseRow joins columns with the PostgreSQL ||
    // operator, which yields NULL for the whole row if any one column is NULL.
    k.riyu = QStringLiteral("理由");
    k.hoho = QStringLiteral("方法");
    k.kdtm = QStringLiteral("時間帯");
    k.tokki = QStringLiteral("特記");
    k.sname = QStringLiteral("説明 者");
    k.dname = QStringLiteral("同席 者");
    k.biko = QStringLiteral("備考");
    addCase(c, k);
}

// The stored columns of a case, joined with "|"; "" when there is no such case.
QString caseRow(DbConnection &c, int kno)
{
    // The SELECT is built across several add() calls. Field order: 0 ID, 1 DTE, 2 RIYU, 3 HOHO, 4
    // KDTM, 5 TOKKI, 6 STRDATE, 7 STRTIME, 8 ENDDATE, 9 ENDTIME, 10 SNAME, 11 DNAME, 12 ENDDTM, 13
    // PRNKBN, 14 BIKO, 15 DELKBN, 16 INSID, 17 whether INSDTM falls in 2024. So section(6, 9) is
    // start and planned end, and section(-4) is BIKO to the year test.
    DbQuery q(c);
    q.add(QStringLiteral(
        R"(SELECT "ID" || '|' || TO_CHAR("DTE",'YYYYMMDD') || '|' || "RIYU" || '|' || "HOHO" || '|' || "KDTM")"));
    q.add(QStringLiteral(R"( || '|' || "TOKKI" || '|' || TO_CHAR("STRDATE",'YYYYMMDDHH24MI') || '|' || "STRTIME")"));
    q.add(QStringLiteral(
        R"( || '|' || TO_CHAR("ENDDATE",'YYYYMMDDHH24MI') || '|' || "ENDTIME" || '|' || "SNAME" || '|' || "DNAME")"));
    q.add(QStringLiteral(
        R"( || '|' || TO_CHAR("ENDDTM",'YYYYMMDDHH24MI') || '|' || "PRNKBN" || '|' || "BIKO" || '|' || "DELKBN")"));
    // The expected rows end in "false" even under a FixedClock set in 2024, so the insert stamp
    // does not come from that clock.
    q.add(QStringLiteral(R"( || '|' || "INSID" || '|' || (EXTRACT(YEAR FROM "INSDTM") = 2024) AS V)"));
    q.add(QStringLiteral(R"(  FROM "OVO2"."D_RESTRAINT" WHERE "KNO" = :KNO)"));
    q.setInteger(QStringLiteral("KNO"), kno);
    q.open();
    // A case number with no row gives a null QString rather than an error.
    return q.isEmpty() ? QString() : q.field(QStringLiteral("V")).asString();
}

// Counts every row, deleted ones included, since there is no DELKBN filter.
int caseCount(DbConnection &c)
{
    DbQuery q(c);
    q.add(QStringLiteral(R"(SELECT COUNT(*) AS N FROM "OVO2"."D_RESTRAINT")"));
    q.open();
    return q.field(QStringLiteral("N")).asInteger();
}

// The exclusion days of one case as "yyyymmdd", ascending, so a QStringList compare checks both
// content and order.
QStringList jogaiDays(DbConnection &c, int kno)
{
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

// Text that is not an eight-digit date gives an invalid QDate.
QDate day(const QString &yyyymmdd)
{
    return QDate::fromString(yyyymmdd, QStringLiteral("yyyyMMdd"));
}

// What the window's fields hold before a save; the defaults pass every check.
struct Entry {
    // Patient 100 has a current row, so the patient checks pass.
    qint64 id = 100;
    // Equal to strdate, so the "explained after the start" question does not appear.
    QString dte = QStringLiteral("20240301");
    // Typed with "\n"; kDefaultSaved shows it stored as "\r\n".
    QString riyu = QStringLiteral("転倒の危険\n夜間");
    QString hoho = QStringLiteral("場所： ベッド上");
    QString kdtm = QStringLiteral("夜間のみ");
    QString tokki = QStringLiteral("特記なし");
    QString strdate = QStringLiteral("20240301");
    // Hours are typed as text; checks() shows 24 is accepted and 25 refused.
    QString strtime = QStringLiteral("9");
    QString enddate = QStringLiteral("20240310"); // empty: no planned end
    QString endtime = QStringLiteral("17");
    QString sname = QStringLiteral("看護 一郎");
    QString dname = QStringLiteral("家族 花子");
    QString biko = QStringLiteral("備考欄");
};

// Sets every entry field by object name. The end date picker is ticked only when enddate is
// non-empty, and its date is set only then, so an unticked picker keeps the date the window
// proposed.
void fill(QWidget *w, const Entry &e)
{
    child<TNumberEdit>(w, "nedtID")->setAsInt64(e.id);
    child<QDateEdit>(w, "dtpDTE")->setDate(day(e.dte));
    child<QPlainTextEdit>(w, "memRIYU")->setPlainText(e.riyu);
    child<QPlainTextEdit>(w, "memHOHO")->setPlainText(e.hoho);
    child<QPlainTextEdit>(w, "memKDTM")->setPlainText(e.kdtm);
    child<QPlainTextEdit>(w, "memTOKKI")->setPlainText(e.tokki);
    child<QDateEdit>(w, "dtpSTRDATE")->setDate(day(e.strdate));
    child<QLineEdit>(w, "edtSTRTIME")->setText(e.strtime);
    auto *end = child<TCheckedDateEdit>(w, "dtpENDDATE");
    end->setChecked(!e.enddate.isEmpty());
    if (!e.enddate.isEmpty())
        end->setDate(day(e.enddate));
    // Set even when the end date is unticked and the hour field disabled; "end hour 25 without a
    // planned end" relies on this.
    child<QLineEdit>(w, "edtENDTIME")->setText(e.endtime);
    child<QLineEdit>(w, "edtSNAME")->setText(e.sname);
    child<QLineEdit>(w, "edtDNAME")->setText(e.dname);
    child<QLineEdit>(w, "edtBIKO")->setText(e.biko);
}

// The row Entry{} stores as case 1: newlines as "\r\n", hours as numbers, ENDDTM at the zero date
// 189912300000 meaning not ended, PRNKBN and DELKBN 0, and the logged-in nurse as INSID.
const QString kDefaultSaved = QStringLiteral(
    "100|20240301|転倒の危険\r\n夜間|場所： ベッド上|夜間のみ|特記なし|202403010000|9|202403100000|17|看護 一郎|家族 花子|189912300000|0|備考欄|0|nurse1|false");

} // namespace

// The program's database, on which the program's connection is opened
// before every test: the real schema and the patients 100 current, 300 only as a retired
// version, 400 deleted.

class TstCaseInput : public WindowTestBase {
    Q_OBJECT
public:
    // FillWindowOpeners is handed to the base; newCaseIsSavedAndNumbered checks that
    // WindowOpeners().CaseEntry is set afterwards.
    TstCaseInput() : WindowTestBase(TestDatabase::Content::Tables, FillWindowOpeners) { }

private slots:
    void initTestCase();
    void init();

    void newCaseIsSavedAndNumbered();
    // Each _data slot supplies the rows that its same-named test runs once per row.
    void checks_data();
    void checks();
    void openCaseAndOverlap_data();
    void openCaseAndOverlap();
    void admissionQuestion_data();
    void admissionQuestion();
    void existingCaseStates_data();
    void existingCaseStates();
    void changeRemovesExclusionDaysOutside();
    void failedSavesLoseNothing();
    void saveRefusedForTheUsersRights();
    void failedReadsAreReported();
    void missingCaseCloses();
    void inputAids_data();
    void inputAids();
    void endDateTickEnablesEndHour();
    void patientSearchFillsNumber();

private:
};

void TstCaseInput::initTestCase()
{
    WindowTestBase::initTestCase();
    // Patient 100 has an inactive first row under an older name and a second row, rno 2, whose
    // name the window shows. Lookups must pick the current row, not just any row with the ID.
    addFilledPatient(fixture(), {.id = 100, .act = 0, .name = QStringLiteral("旧姓 花子")});
    addFilledPatient(fixture(), {.id = 100, .rno = 2, .name = QStringLiteral("山田 花子")});
    addFilledPatient(fixture(), {.id = 300, .act = 0, .name = QStringLiteral("退職 版")});
    addFilledPatient(fixture(), {.id = 400, .act = 0, .del = 1, .name = QStringLiteral("削除 患者")});
    // The case counts compared in the tests assume that each test starts with these patients and
    // no case left by an earlier test.
    database().keepRowsAsBase();
}

void TstCaseInput::init()
{
    // The base setup runs first, then the session is opened on that database.
    WindowTestBase::init();
    // The program logged in as the nurse whom the stored rows name as their writer.
    testSession().start(database(), QStringLiteral("nurse1"));
}

void TstCaseInput::newCaseIsSavedAndNumbered()
{
    // Declared first so it records every dialog in this test, including those inside the modal
    // window.
    Dialogs::Script script;
    QWidget owner;
    // Fixes today at 2024-02-29 for the rest of the test; the window's proposed dates read it
    // through Clock::current().
    const FixedClock clock(QDate(2024, 2, 29));
    // Through the main window's opener: a new case gets number 1 and hands it back.
    whenModal([](QWidget *w) {
        // A new case: no update mark, end hour disabled, planned end unticked.
        QCOMPARE(child<QLabel>(w, "slblTitle")->text(), QStringLiteral("身体拘束情報登録"));
        QVERIFY(!child<TWakuLabel>(w, "lblUPD")->isVisible());
        QVERIFY(!child<QLineEdit>(w, "edtENDTIME")->isEnabled());
        QVERIFY(!child<TCheckedDateEdit>(w, "dtpENDDATE")->isChecked());
        QCOMPARE(child<QDateEdit>(w, "dtpSTRDATE")->date(), Clock::current().today());
        // Explanation, start and planned end propose this PC's date.
        for (const char *picker : {"dtpDTE", "dtpSTRDATE"})
            QCOMPARE(child<QDateEdit>(w, picker)->date(), QDate(2024, 2, 29));
        // The unticked planned end still proposes today, so ticking it starts from that date.
        QCOMPARE(child<TCheckedDateEdit>(w, "dtpENDDATE")->date(), QDate(2024, 2, 29));
        fill(w, Entry{});
        child<QPushButton>(w, "bbtnUpdate")->click();
    });
    // Queued before the opener runs; it is used up by the save question that the click inside the
    // modal callback raises.
    script.answer(true);
    int kno = 0;
    QVERIFY(WindowOpeners().CaseEntry);
    // The opener returns true on a save and writes the new case number into kno.
    QVERIFY(WindowOpeners().CaseEntry(&owner, kno));
    // The table was empty, so the first number is 1.
    QCOMPARE(kno, 1);
    QCOMPARE(script.texts(), QStringList{kAskSave});
    QCOMPARE(script.shown().at(0).icon, Dialogs::Icon::Information);
    QCOMPARE(caseRow(fixture(), 1), kDefaultSaved);

    // The next number is the highest plus one; no hours and no planned end are stored as
    // -1 and the zero date.
    exec(
        fixture(),
        QStringLiteral(
            R"(UPDATE "OVO2"."D_RESTRAINT" SET "KNO" = 41, "ENDDTM" = TO_TIMESTAMP('202403101200','YYYYMMDDHH24MI'))"));
    // Made directly rather than through the opener, and shown without being modal, so the test
    // keeps control after the click.
    TFrmInput frm;
    frm.show();
    Entry e;
    e.strdate = e.dte = QStringLiteral("20240401");
    e.strtime.clear();
    e.enddate.clear();
    fill(&frm, e);
    script.clear();
    script.answer(true);
    child<QPushButton>(&frm, "bbtnUpdate")->click();
    QCOMPARE(script.texts(), QStringList{kAskSave});
    // 42 is the highest number, 41, plus one.
    QCOMPARE(frm._KNO(), 42);
    // Start at midnight with hour -1, planned end at the zero date with hour -1.
    QCOMPARE(caseRow(fixture(), 42).section(u'|', 6, 9), QStringLiteral("202404010000|-1|189912300000|-1"));
}

void TstCaseInput::checks_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("answer"); // to every question
    QTest::addColumn<QStringList>("texts"); // shown, in order
    QTest::addColumn<QString>("focus"); // empty: the case was saved

    const QString noId = QStringLiteral("患者番号が入力されていません。");
    const QString unknown = QStringLiteral("存在しない患者番号が入力されています。");
    // A patient number of 0 is refused before any other check.
    QTest::newRow("no patient number") << "id"
                                       << "0" << true << QStringList{noId} << "nedtID";
    // Patient 300 has only an inactive row, so it counts as unknown.
    QTest::newRow("only a retired patient row") << "id"
                                                << "300" << true << QStringList{unknown} << "nedtID";
    QTest::newRow("deleted patient") << "id"
                                     << "400" << true << QStringList{unknown} << "nedtID";
    const QString noReason = QStringLiteral("拘束の必要な理由が未入力ですがよろしいですか？");
    // A reason of spaces and a newline counts as blank. Answering No stops the save and puts the
    // focus on the reason memo.
    QTest::newRow("blank reason, No") << "riyu"
                                      << " \n " << false << QStringList{noReason} << "memRIYU";
    // Yes to the blank question moves on to the save question, which gets the same answer, so the
    // case is saved.
    QTest::newRow("blank reason, Yes") << "riyu"
                                       << "" << true << QStringList{noReason, kAskSave} << "";
    QTest::newRow("no method, No") << "hoho"
                                   << "" << false << QStringList{"身体拘束の方法が未入力ですがよろしいですか？"}
                                   << "memHOHO";
    QTest::newRow("no time band, No") << "kdtm"
                                      << "" << false << QStringList{"拘束の時間帯が未入力ですがよろしいですか？"}
                                      << "memKDTM";
    // A refusal, not a question. The focus goes to the start date, not the end date.
    QTest::newRow("planned end before the start")
        << "enddate"
        << "20240229" << true << QStringList{"拘束終了予定日が拘束開始予定日より前の日付です。"} << "dtpSTRDATE";
    // A planned end on the start day itself is accepted.
    QTest::newRow("planned end on the start day, end hour earlier")
        << "enddate"
        << "20240301" << true << QStringList{kAskSave} << "";
    QTest::newRow("no explaining staff, No")
        << "sname"
        << "  " << false << QStringList{"説明者が未入力ですがよろしいですか？"} << "edtSNAME";
    QTest::newRow("explained after the start, No")
        << "dte"
        << "20240302" << false << QStringList{"説明日付が拘束開始日より後ですがよろしいですか？"} << "dtpDTE";
    // 24 is the highest start hour accepted.
    QTest::newRow("start hour 24") << "strtime"
                                   << "24" << true << QStringList{kAskSave} << "";
    QTest::newRow("start hour 25") << "strtime"
                                   << "25" << true << QStringList{"開始時間が不正です。"} << "edtSTRTIME";
    // Eleven digits get the same refusal as 25, so text too long to convert is refused, not
    // wrapped.
    QTest::newRow("start hour too long for a number")
        << "strtime"
        << "99999999999" << true << QStringList{"開始時間が不正です。"} << "edtSTRTIME";
    QTest::newRow("end hour 24") << "endtime"
                                 << "24" << true << QStringList{kAskSave} << "";
    QTest::newRow("end hour 25") << "endtime"
                                 << "25" << true << QStringList{"終了時間が不正です。"} << "edtENDTIME";
    // The end hour is checked even when no planned end is ticked. "-" skips the focus check, since
    // the disabled field cannot take the focus.
    QTest::newRow("end hour 25 without a planned end")
        << "enddate+endtime"
        << "25" << true << QStringList{"終了時間が不正です。"} << "-"; // the disabled hour cannot take the focus
}

void TstCaseInput::checks()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(bool, answer);
    QFETCH(QStringList, texts);
    QFETCH(QString, focus);
    Entry e;
    // Each row changes one Entry field from the defaults, which otherwise pass every check.
    if (field == "id")
        e.id = value.toLongLong();
    if (field == "riyu")
        e.riyu = value;
    if (field == "hoho")
        e.hoho = value;
    if (field == "kdtm")
        e.kdtm = value;
    if (field == "enddate")
        e.enddate = value;
    if (field == "sname")
        e.sname = value;
    if (field == "dte")
        e.dte = value;
    if (field == "strtime")
        e.strtime = value;
    if (field == "endtime")
        e.endtime = value;
    if (field == "enddate+endtime") {
        e.enddate.clear();
        e.endtime = value;
    }
    Dialogs::Script script;
    // One answer is queued per question in the expected list, all with the same value. Refusals
    // take no answer.
    for (const QString &text : texts)
        if (text.endsWith(QStringLiteral("か？"))) // a question, not a refusal
            script.answer(answer);
    TFrmInput frm;
    frm.show();
    fill(&frm, e);
    child<QPushButton>(&frm, "bbtnUpdate")->click();

    // Compares both which dialogs appeared and their order.
    QCOMPARE(script.texts(), texts);
    for (const Dialogs::Shown &shown : script.shown()) {
        QCOMPARE(shown.caption, AppTitle);
        // The save question uses Information; every other message and question here uses Warning.
        if (shown.text == kAskSave)
            QCOMPARE(shown.icon, Dialogs::Icon::Information);
        else
            QCOMPARE(shown.icon, Dialogs::Icon::Warning);
        // Questions offer two buttons and refusals one.
        QCOMPARE(shown.buttons.size(), shown.text.endsWith(QStringLiteral("か？")) ? 2 : 1);
    }
    // A save writes exactly one case; any stop writes none.
    QCOMPARE(caseCount(fixture()), focus.isEmpty() ? 1 : 0);
    // The window closes after a save and stays open on any stop, keeping what was typed.
    QCOMPARE(frm.isVisible(), !focus.isEmpty());
    if (!focus.isEmpty() && focus != "-") {
        QWidget *expected = frm.findChild<QWidget *>(focus);
        QVERIFY(expected);
        // The window's own focus child: an offscreen window is never the active one.
        QVERIFY(expected == frm.focusWidget() || expected->isAncestorOf(frm.focusWidget()));
    }
}

void TstCaseInput::openCaseAndOverlap_data()
{
    QTest::addColumn<QString>("strdate");
    QTest::addColumn<QString>("strtime");
    QTest::addColumn<QString>("planned"); // planned end "yyyymmdd" and its hour; empty: none
    QTest::addColumn<int>("overlapping"); // 0: accepted
    // Case 1 ran from 2024-01-10 at 9 to its end on 2024-01-20 at 14:30; case 2 starts on
    // 2024-02-10 at hour 24 and ended on 2024-02-15 at 23:10; case 3 (deleted) covers March.
    QTest::newRow("inside the ended case") << "20240115"
                                           << ""
                                           << "2024011523" << 1;
    QTest::newRow("in the hour of its end") << "20240120"
                                            << "14"
                                            << "2024012023" << 1;
    QTest::newRow("in the next hour") << "20240120"
                                      << "15"
                                      << "2024012023" << 0;
    QTest::newRow("at its start hour") << "20240110"
                                       << "9"
                                       << "2024011010" << 1;
    QTest::newRow("same start date, earlier hour") << "20240110"
                                                   << "8"
                                                   << "2024011008" << 0;
    QTest::newRow("same start date, no hour") << "20240110"
                                              << ""
                                              << "2024011008" << 0;
    QTest::newRow("planned end in its start hour") << "20240105"
                                                   << ""
                                                   << "2024011009" << 1;
    QTest::newRow("planned end day without an hour") << "20240105"
                                                     << ""
                                                     << "20240110" << 1;
    QTest::newRow("no planned end before the ended cases") << "20240105"
                                                           << ""
                                                           << "" << 1;
    QTest::newRow("a period around a whole ended case") << "20240201"
                                                        << ""
                                                        << "2024022000" << 2;
    QTest::newRow("before a start at hour 24") << "20240210"
                                               << "23"
                                               << "2024021023" << 0;
    QTest::newRow("at a start at hour 24") << "20240210"
                                           << "24"
                                           << "2024021024" << 2;
    QTest::newRow("hour 24 after an end at 23, no planned end") << "20240215"
                                                                << "24"
                                                                << "" << 0;
    QTest::newRow("inside a deleted case") << "20240315"
                                           << "10"
                                           << "2024031510" << 0;
}

void TstCaseInput::openCaseAndOverlap()
{
    QFETCH(QString, strdate);
    QFETCH(QString, strtime);
    QFETCH(QString, planned);
    QFETCH(int, overlapping);
    // Case 1 ended on 2024-01-20 at 14:30, so a start at 14:00 that day overlaps it and 15:00 does
    // not. Case 2 starts at hour 24 on 2024-02-10, which a row starting there at 23 stays clear
    // of. Case 3 is deleted and never counts. Case 4 has no end, so it is open.
    addFilledCase(fixture(), {.kno = 1, .id = 100, .strdate = "20240110", .strtime = 9, .enddtm = "202401201430"});
    addFilledCase(fixture(), {.kno = 2, .id = 100, .strdate = "20240210", .strtime = 24, .enddtm = "202402152310"});
    addFilledCase(fixture(), {.kno = 3, .id = 100, .strdate = "20240301", .enddtm = "202403312359", .delkbn = 1});
    addFilledCase(fixture(), {.kno = 4, .id = 100, .strdate = "20240401"});

    Dialogs::Script script;
    Entry e;
    // Explanation and start dates are kept equal so the explanation question never appears.
    e.dte = e.strdate = strdate;
    e.strtime = strtime;
    // An empty planned value gives an empty enddate, so the end is unticked; "20240110" gives a
    // planned day with an empty hour.
    e.enddate = planned.left(8);
    e.endtime = planned.mid(8);

    // While case 4 is open, nothing else can be registered for the patient.
    {
        TFrmInput frm;
        frm.show();
        fill(&frm, e);
        child<QPushButton>(&frm, "bbtnUpdate")->click();
        // The open-case refusal comes first for every row, whatever the overlap would be.
        QCOMPARE(
            script.texts(),
            QStringList{QStringLiteral(
                "管理番号：4の「拘束終了」処理がされていません。\r\n新たな入力を行うには同一患者の他の入力が全て「拘束終了」処理されている必要があります。")});
        QCOMPARE(script.shown().at(0).icon, Dialogs::Icon::Warning);
    }
    // Case 4 itself can still be changed: it does not block itself.
    exec(fixture(), QStringLiteral(R"(UPDATE "OVO2"."D_RESTRAINT" SET "DELKBN" = 1 WHERE "KNO" = 4)"));
    script.clear();
    TFrmInput frm;
    frm.show();
    fill(&frm, e);
    // Only an accepted entry reaches the save question. The overlap message is a refusal and takes
    // no answer.
    if (overlapping == 0)
        script.answer(true);
    child<QPushButton>(&frm, "bbtnUpdate")->click();
    if (overlapping == 0) {
        QCOMPARE(script.texts(), QStringList{kAskSave});
        // 5 is one above case 4, so deleted cases still count for numbering.
        QCOMPARE(frm._KNO(), 5);
    } else {
        // "no planned end before the ended cases" also covers case 2 but names 1, so this compares
        // the single number the window reports.
        QCOMPARE(
            script.texts(),
            QStringList{
                QStringLiteral(
                    "管理番号：%1 の拘束期間と今回入力の拘束開始日時が重複しています。\r\n拘束期間が重複する入力はできません。")
                    .arg(overlapping)});
        // Still the four seeded cases: nothing was added.
        QCOMPARE(caseCount(fixture()), 4);
    }
}

void TstCaseInput::admissionQuestion_data()
{
    QTest::addColumn<bool>("ntData");
    QTest::addColumn<QString>("discharged"); // "yyyymmdd", "" for still admitted
    QTest::addColumn<bool>("asked");
    // With the session flag off, the admissions table is not read, so no question is asked even
    // though a discharge date is given.
    QTest::newRow("no admissions table") << false << "20240229" << false;
    QTest::newRow("discharged the day before the start") << true << "20240229" << true;
    // A discharge at 18:00 on the start day still counts as admitted on that day.
    QTest::newRow("discharged on the start day") << true << "20240301" << false;
    QTest::newRow("still admitted") << true << "" << false;
}

void TstCaseInput::admissionQuestion()
{
    QFETCH(bool, ntData);
    QFETCH(QString, discharged);
    QFETCH(bool, asked);
    // The flag tells the window whether to consult the admissions table; the table is only created
    // when the flag is on.
    session().NtDataExists = ntData;
    if (ntData) {
        // The second admission, of another kind, does not count.
        database().createNursingNeedTable(
            QStringLiteral("D_NTDATA"),
            QStringLiteral(
                R"("ID" bigint, "NKBN" integer, "NYUDTM" timestamp with time zone, "TAIDTM" timestamp with time zone)"),
            {QStringLiteral(R"(100, 1, TO_TIMESTAMP('202402011030','YYYYMMDDHH24MI'), %1)")
                 .arg(discharged.isEmpty()
                          ? QStringLiteral("NULL")
                          : QStringLiteral("TO_TIMESTAMP('%1','YYYYMMDD') + INTERVAL '18 hours'").arg(discharged)),
             QStringLiteral(R"(100, 2, TO_TIMESTAMP('20240101','YYYYMMDD'), NULL)")});
    }
    const QString question =
        QStringLiteral("看護必要度システム上、拘束開始日時点で入院していない患者ですがよろしいですか？");
    Dialogs::Script script;
    // One queued No serves whichever question comes first: the admission question where asked,
    // otherwise the save question.
    script.answer(false);
    TFrmInput frm;
    frm.show();
    fill(&frm, Entry{});
    child<QPushButton>(&frm, "bbtnUpdate")->click();
    QCOMPARE(script.texts(), asked ? QStringList{question} : QStringList{kAskSave});
    if (asked)
        QCOMPARE(script.shown().at(0).icon, Dialogs::Icon::Information);
    QCOMPARE(caseCount(fixture()), 0); // No to either question
}

void TstCaseInput::existingCaseStates_data()
{
    QTest::addColumn<QString>("enddtm");
    QTest::addColumn<int>("prnkbn");
    QTest::addColumn<int>("delkbn");
    QTest::addColumn<QString>("mark"); // lblUPD, "" when hidden
    QTest::addColumn<QString>("ended"); // lblENDDTM, "" when hidden
    QTest::addColumn<bool>("locked");
    // An open case shows the edit mark and can be saved. A PRNKBN of 1, an end stamp or DELKBN 1
    // each lock the save button.
    QTest::newRow("open") << kZero << 0 << 0 << "修　正"
                          << "" << false;
    QTest::newRow("explained") << kZero << 1 << 0 << "説明済"
                               << "" << true;
    QTest::newRow("ended") << "202403051430" << 0 << 0 << ""
                           << "2024/03/05 14:30" << true;
    QTest::newRow("deleted") << kZero << 0 << 1 << "削除済"
                             << "" << true;
    // When a case is both deleted and ended, the end labels show and the mark is hidden.
    QTest::newRow("deleted and ended") << "202403051430" << 1 << 1 << ""
                                       << "2024/03/05 14:30" << true;
}

void TstCaseInput::existingCaseStates()
{
    QFETCH(QString, enddtm);
    QFETCH(int, prnkbn);
    QFETCH(int, delkbn);
    QFETCH(QString, mark);
    QFETCH(QString, ended);
    QFETCH(bool, locked);
    // Case 7 has a stored end hour but no planned end date, and no start hour is given.
    addFilledCase(
        fixture(),
        {.kno = 7, .id = 100, .strdate = "20240301", .endtime = 5, .enddtm = enddtm, .delkbn = delkbn, .prnkbn = prnkbn});
    Dialogs::Script script;
    TFrmInput frm;
    frm.set_KNO(7);
    frm.show();
    auto text = [&](const char *name) { return child<QLabel>(&frm, name)->text(); };
    QCOMPARE(child<TNumberEdit>(&frm, "nedtID")->value(), 100.0L);
    QCOMPARE(child<QPlainTextEdit>(&frm, "memHOHO")->toPlainText(), QStringLiteral("方法"));
    QCOMPARE(child<QDateEdit>(&frm, "dtpSTRDATE")->date(), QDate(2024, 3, 1));
    // The stored start hour, not set in this case, shows as an empty field.
    QCOMPARE(child<QLineEdit>(&frm, "edtSTRTIME")->text(), QString());
    QVERIFY(!child<TCheckedDateEdit>(&frm, "dtpENDDATE")->isChecked());
    // Without a planned end date, the stored end hour 5 is not shown and the field stays disabled.
    QCOMPARE(child<QLineEdit>(&frm, "edtENDTIME")->text(), QString());
    QVERIFY(!child<QLineEdit>(&frm, "edtENDTIME")->isEnabled());
    QCOMPARE(child<QLineEdit>(&frm, "edtSNAME")->text(), QStringLiteral("説明 者"));
    // The current row's name, not the inactive row's older name.
    QCOMPARE(text("lblNAME"), QStringLiteral("山田 花子"));
    QCOMPARE(text("lblKANA"), QStringLiteral("やまだ はなこ"));
    QCOMPARE(text("lblSEX"), QStringLiteral("女性"));
    QCOMPARE(text("lblBIRTH"), QStringLiteral("昭和 25年(1950) 4月1日"));
    QCOMPARE(text("lblAGE"), QStringLiteral("73"));
    // The age follows the explanation date.
    child<QDateEdit>(&frm, "dtpDTE")->setDate(QDate(2024, 4, 1));
    // Birth 1950-04-01 and explanation 2024-04-01 give 74, so the birthday counts on the day
    // itself.
    QCOMPARE(text("lblAGE"), QStringLiteral("74"));

    QCOMPARE(child<TWakuLabel>(&frm, "lblUPD")->isVisible(), !mark.isEmpty());
    if (!mark.isEmpty())
        QCOMPARE(text("lblUPD"), mark);
    QCOMPARE(child<TWakuLabel>(&frm, "lblEND")->isVisible(), !ended.isEmpty());
    QCOMPARE(child<TWakuLabel>(&frm, "lblENDDTM")->isVisible(), !ended.isEmpty());
    if (!ended.isEmpty())
        QCOMPARE(text("lblENDDTM"), ended);
    QCOMPARE(child<QPushButton>(&frm, "bbtnUpdate")->isEnabled(), !locked);
    // Loading an existing case shows no dialog.
    QVERIFY(script.shown().isEmpty());
}

void TstCaseInput::changeRemovesExclusionDaysOutside()
{
    addFilledCase(fixture(),
                  {.kno = 7, .id = 100, .strdate = "20240301", .strtime = 9, .enddate = "20240320", .endtime = 17});
    // Exclusion days at both ends of the stored period and inside it.
    for (const char *d : {"20240301", "20240303", "20240310", "20240315", "20240320"})
        exec(fixture(),
             QStringLiteral(
                 R"(INSERT INTO "OVO2"."D_RESTRAINTJOGAI" VALUES (7, TO_TIMESTAMP('%1','YYYYMMDD'), 1, 'x', NOW()))")
                 .arg(QString::fromLatin1(d)));
    Dialogs::Script script;
    TFrmInput frm;
    frm.set_KNO(7);
    frm.show();
    // The new period runs from 2024-03-03 to 2024-03-10. The explanation date is moved with the
    // start so no question appears.
    child<QDateEdit>(&frm, "dtpSTRDATE")->setDate(QDate(2024, 3, 3));
    child<QDateEdit>(&frm, "dtpDTE")->setDate(QDate(2024, 3, 3));
    child<TCheckedDateEdit>(&frm, "dtpENDDATE")->setDate(QDate(2024, 3, 10));
    script.answer(true);
    child<QPushButton>(&frm, "bbtnUpdate")->click();
    QCOMPARE(script.texts(), QStringList{kAskSave});
    // A change keeps the case number; no new case is made.
    QCOMPARE(frm._KNO(), 7);
    // Days outside the new period are removed; both end days are kept.
    QCOMPARE(jogaiDays(fixture(), 7), (QStringList{"20240303", "20240310"}));
    // The change is stamped; the explained and deleted flags stay as they were.
    QCOMPARE(caseRow(fixture(), 7).section(u'|', 6, 9), QStringLiteral("202403030000|9|202403100000|17"));
    // Last four fields: BIKO, DELKBN still 0, the writer, and the year test.
    QCOMPARE(caseRow(fixture(), 7).section(u'|', -4),
             QStringLiteral("0|nurse1|false").prepend(QStringLiteral("備考|")));
}

void TstCaseInput::failedSavesLoseNothing()
{
    addFilledCase(fixture(),
                  {.kno = 7, .id = 100, .strdate = "20240301", .strtime = 9, .enddate = "20240320", .endtime = 17});
    exec(
        fixture(),
        QStringLiteral(
            R"(INSERT INTO "OVO2"."D_RESTRAINTJOGAI" VALUES (7, TO_TIMESTAMP('20240315','YYYYMMDD'), 1, 'x', NOW()))"));
    const QString before = caseRow(fixture(), 7);
    Dialogs::Script script;
    const QString dbError = QStringLiteral("データベースエラーが発生しました。\r\nエラー内容: ");

    // A change whose clean-up fails is rolled back whole.
    exec(fixture(), QStringLiteral(R"(ALTER TABLE "OVO2"."D_RESTRAINTJOGAI" RENAME TO "GONE")"));
    {
        TFrmInput frm;
        frm.set_KNO(7);
        frm.show();
        // Ending on 2024-03-10 leaves the day 2024-03-15 outside, so the save must clean it up.
        child<TCheckedDateEdit>(&frm, "dtpENDDATE")->setDate(QDate(2024, 3, 10));
        script.answer(true);
        child<QPushButton>(&frm, "bbtnUpdate")->click();
        QCOMPARE(script.shown().size(), 2);
        QCOMPARE(script.shown().at(0).text, kAskSave);
        QVERIFY(script.shown().at(1).text.startsWith(dbError));
        // The window stays open after the error. The unchanged row and the closed transaction show
        // the update itself was undone too.
        QVERIFY(frm.isVisible());
        QCOMPARE(caseRow(fixture(), 7), before);
        QVERIFY(!db().inTransaction());
    }
    exec(fixture(), QStringLiteral(R"(ALTER TABLE "OVO2"."GONE" RENAME TO "D_RESTRAINTJOGAI")"));
    // Ending case 7 keeps the new case from being refused as an open case.
    exec(fixture(),
         QStringLiteral(R"(UPDATE "OVO2"."D_RESTRAINT" SET "ENDDTM" = TO_TIMESTAMP('202403201200','YYYYMMDDHH24MI'))"));

    // A new case that the database refuses stays new; the typed values stay for a second try.
    script.clear();
    TFrmInput frm;
    frm.show();
    Entry e;
    e.dte = e.strdate = QStringLiteral("20240401");
    e.enddate = QStringLiteral("20240410");
    // A 256-character remark that the database refuses on insert.
    e.tokki = QString(256, u'あ');
    fill(&frm, e);
    script.answer(true);
    child<QPushButton>(&frm, "bbtnUpdate")->click();
    QCOMPARE(script.shown().size(), 2);
    QCOMPARE(script.shown().at(0).text, kAskSave);
    QVERIFY(script.shown().at(1).text.startsWith(dbError));
    // The number stays 0, so the window still treats the entry as new.
    QCOMPARE(frm._KNO(), 0);
    QCOMPARE(caseCount(fixture()), 1);
    QCOMPARE(child<QPlainTextEdit>(&frm, "memTOKKI")->toPlainText(), e.tokki);
    child<QPlainTextEdit>(&frm, "memTOKKI")->setPlainText(QStringLiteral("短く"));
    script.clear();
    script.answer(true);
    child<QPushButton>(&frm, "bbtnUpdate")->click();
    QCOMPARE(script.texts(), QStringList{kAskSave});
    // 8 is one above case 7, so the failed insert used up no number.
    QCOMPARE(frm._KNO(), 8);
}

// The server refuses the change for the user's rank (a rule of the schema's owner): the user
// is told why in the system's words, nothing is written, and what was typed stays.
void TstCaseInput::saveRefusedForTheUsersRights()
{
    addFilledCase(fixture(), {.kno = 7, .id = 100, .strdate = "20240301", .strtime = 9});
    // Created as superuser: a trigger that raises SQLSTATE 42501, PostgreSQL's
    // insufficient_privilege, on every update of a case.
    database().execAsSuperuser({
        QStringLiteral(
            R"(CREATE FUNCTION "OVO2".refuse_change() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN)"
            R"( RAISE EXCEPTION '拘束の変更は「更新者」以上の権限が必要です。' USING ERRCODE = '42501'; END $$)"),
        QStringLiteral(R"(CREATE TRIGGER refuse_change BEFORE UPDATE ON "OVO2"."D_RESTRAINT")"
                       R"( FOR EACH ROW EXECUTE FUNCTION "OVO2".refuse_change())"),
    });
    const QString before = caseRow(fixture(), 7);
    Dialogs::Script script;
    TFrmInput frm;
    frm.set_KNO(7);
    frm.show();
    // A change so that the save issues an update.
    child<QPlainTextEdit>(&frm, "memTOKKI")->setPlainText(QStringLiteral("夜間のみ"));
    script.answer(true);
    child<QPushButton>(&frm, "bbtnUpdate")->click();

    // For this error code, a fixed first line precedes the server's own message, in place of the
    // general database error text.
    QCOMPARE(script.texts(),
             (QStringList{kAskSave,
                          QStringLiteral("この操作を行う権限がありません。\r\n"
                                         "拘束の変更は「更新者」以上の権限が必要です。")}));
    QCOMPARE(script.shown().at(1).caption, AppTitle);
    QCOMPARE(script.shown().at(1).icon, Dialogs::Icon::Warning);
    QVERIFY(frm.isVisible());
    QCOMPARE(child<QPlainTextEdit>(&frm, "memTOKKI")->toPlainText(), QStringLiteral("夜間のみ"));
    QCOMPARE(caseRow(fixture(), 7), before);
    QVERIFY(!db().inTransaction());
}

// A case that cannot be read closes its window after the message; a save whose checks
// cannot read the patient keeps what was typed and saves nothing.
void TstCaseInput::failedReadsAreReported()
{
    addFilledCase(fixture(), {.kno = 7, .id = 100, .strdate = "20240301", .strtime = 9});
    const QString dbError = QStringLiteral("データベースエラーが発生しました。\r\nエラー内容: ");
    Dialogs::Script script;
    // With the case table renamed, loading case 7 fails while the window opens.
    exec(fixture(), QStringLiteral(R"(ALTER TABLE "OVO2"."D_RESTRAINT" RENAME TO "GONE")"));
    {
        TFrmInput frm;
        frm.set_KNO(7);
        frm.show();
        // Waits, because the window closes only after the message has been shown.
        QTRY_VERIFY(!frm.isVisible());
        QCOMPARE(script.shown().size(), 1);
        QVERIFY(script.shown().at(0).text.startsWith(dbError));
    }
    exec(fixture(), QStringLiteral(R"(ALTER TABLE "OVO2"."GONE" RENAME TO "D_RESTRAINT")"));

    script.clear();
    TFrmInput frm;
    frm.show();
    Entry e;
    e.dte = e.strdate = QStringLiteral("20240401");
    e.tokki = QStringLiteral("特記");
    fill(&frm, e);
    // The patient table is renamed after filling, so only the save's patient check fails. It is
    // renamed back right after the click, which runs the whole save before returning.
    exec(fixture(), QStringLiteral(R"(ALTER TABLE "OVO2"."M_KANJA" RENAME TO "GONE")"));
    child<QPushButton>(&frm, "bbtnUpdate")->click();
    exec(fixture(), QStringLiteral(R"(ALTER TABLE "OVO2"."GONE" RENAME TO "M_KANJA")"));
    // Only the error shows: the patient check fails before the save question is asked.
    QCOMPARE(script.shown().size(), 1);
    QVERIFY(script.shown().at(0).text.startsWith(dbError));
    QVERIFY(frm.isVisible());
    QCOMPARE(caseCount(fixture()), 1);
    QCOMPARE(child<QPlainTextEdit>(&frm, "memTOKKI")->toPlainText(), e.tokki);
}

void TstCaseInput::missingCaseCloses()
{
    Dialogs::Script script;
    QWidget owner;
    int kno = 9;
    // There is no case 9. The opener returns false and leaves kno unchanged.
    QVERIFY(!OpenCaseEntry(&owner, kno));
    QCOMPARE(kno, 9);
    QCOMPARE(script.texts(), QStringList{QStringLiteral("修正元データが削除されました。終了します。")});
    QCOMPARE(script.shown().at(0).icon, Dialogs::Icon::Warning);
    // After closing, the global window pointer is back to null.
    QVERIFY(FrmInput == nullptr);
}

void TstCaseInput::inputAids_data()
{
    QTest::addColumn<int>("aid");
    QTest::addColumn<QStringList>("ticked");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("memo");
    // Method ticks form one line per group, "場所：", "内容：" then "部位：". Ticks within a group are
    // joined with "/".
    QTest::newRow("method: place and two contents")
        << 1 << QStringList{"cbB1", "cbN1", "cbN2"} << true << "場所： ベッド上\n内容： ミトンの使用/抑制帯の使用";
    // Ticked out of order, yet the lines come out by group and, within a group, by number: cbP1
    // before cbP4.
    QTest::newRow("method: every group, number order")
        << 1 << QStringList{"cbP4", "cbB3", "cbN7", "cbP1"} << true
        << "場所： 鍵付き部屋（施錠）\n内容： 離床センサーの使用\n部位： 体幹・四肢の拘束/周囲の囲い込み";
    // OK with nothing ticked replaces the earlier memo text with an empty one.
    QTest::newRow("method: nothing ticked empties the memo") << 1 << QStringList{} << true << "";
    // Closing without OK leaves the memo as it was.
    QTest::newRow("method: closed without a choice") << 1 << QStringList{"cbB1"} << false << "前の文";
    // Time-band ticks form a single line joined with "/", with no group heading.
    QTest::newRow("time band") << 2 << QStringList{"cbB6", "cbB2"} << true << "カテーテル・ドレーン類挿入中/夜間のみ";
    QTest::newRow("time band: nothing ticked") << 2 << QStringList{} << true << "";
    QTest::newRow("time band: closed") << 2 << QStringList{"cbB1"} << false << "前の文";
}

void TstCaseInput::inputAids()
{
    QFETCH(int, aid);
    QFETCH(QStringList, ticked);
    QFETCH(bool, ok);
    QFETCH(QString, memo);
    TFrmInput frm;
    frm.show();
    auto *target = child<QPlainTextEdit>(&frm, aid == 1 ? "memHOHO" : "memKDTM");
    // Preset text tells replacing apart from keeping, since each aid's OK overwrites the memo.
    target->setPlainText(QStringLiteral("前の文"));
    QString title;
    bool globalSet = false;
    whenModal([&](QWidget *w) {
        title = child<QLabel>(w, "slblTitle")->text();
        // While the dialog is shown, its global pointer refers to it.
        globalSet = (aid == 1 ? static_cast<QWidget *>(FrmInpHojo1) : FrmInpHojo2) == w;
        for (const QString &name : ticked)
            child<QCheckBox>(w, name.toLatin1().constData())->setChecked(true);
        QCOMPARE(child<QPushButton>(w, "bbtnOk")->text(), QStringLiteral("決　定"));
        child<QPushButton>(w, ok ? "bbtnOk" : "bbtnClose")->click();
    });
    // The click blocks until the modal aid dialog closes, so the captured values are set by the
    // next line.
    child<QPushButton>(&frm, aid == 1 ? "btnHojo1" : "btnHojo2")->click();
    QCOMPARE(title, aid == 1 ? QStringLiteral("身体拘束の方法入力補助") : QStringLiteral("拘束の時間帯入力補助"));
    QVERIFY(globalSet);
    // Both global pointers are null again once the dialog closes.
    QVERIFY(FrmInpHojo1 == nullptr && FrmInpHojo2 == nullptr);
    QCOMPARE(target->toPlainText(), memo);
}

void TstCaseInput::endDateTickEnablesEndHour()
{
    TFrmInput frm;
    frm.show();
    auto *end = child<TCheckedDateEdit>(&frm, "dtpENDDATE");
    auto *hour = child<QLineEdit>(&frm, "edtENDTIME");
    QVERIFY(!hour->isEnabled());
    // Clicks the picker's own checkbox as a user would, so the end hour follows the tick state
    // both ways.
    end->checkBox()->click();
    QVERIFY(hour->isEnabled());
    end->checkBox()->click();
    QVERIFY(!hour->isEnabled());
}

void TstCaseInput::patientSearchFillsNumber()
{
    TFrmInput frm;
    frm.show();
    // Every seeded patient row shares this kana; pressing OK without choosing a row gives patient
    // 100.
    whenModal([](QWidget *w) {
        child<QLineEdit>(w, "edtName")->setText(QStringLiteral("やまだ"));
        child<QPushButton>(w, "bbtnSrc")->click();
        child<QPushButton>(w, "bbtnOk")->click();
    });
    child<QToolButton>(&frm, "sbSrc")->click();
    QCOMPARE(child<TNumberEdit>(&frm, "nedtID")->value(), 100.0L);
    // The label shows the current row's name, so picking a number also refreshes the patient
    // labels.
    QCOMPARE(child<QLabel>(&frm, "lblNAME")->text(), QStringLiteral("山田 花子"));
}

// Creates the application object and runs every private slot as a test.
QTEST_MAIN(TstCaseInput)
#include "tst_caseinput.moc"

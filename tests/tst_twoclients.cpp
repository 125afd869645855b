#include "cases/FrmInpKeikaU.h"
#include "cases/FrmInputU.h"
#include "cases/FrmRestraintEndU.h"
#include "cases/FrmSetJogaiU.h"
#include "components/controls/NumberEdit.h"
#include "components/controls/plDateEdit.h"
#include "data/CaseStore.h"
#include "data/ExclusionDayStore.h"
#include "data/PatientImportStore.h"
#include "data/PatientStore.h"
#include "data/RecordStore.h"
#include "data/SystemStore.h"
#include "data/UserStore.h"
#include "platform/core/DbError.h"
#include "platform/core/DbQuery.h"
#include "platform/core/TransactionScope.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/ErrorGuard.h"
#include "session/CommonU.h"
#include "session/Session.h"
#include "session/UntDM.h"
#include "tests/support/RecordFixture.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/WindowTest.h"
#include "tests/support/WindowTestBase.h"
#include "ui/RefusalWords.h"

#include <QAbstractItemView>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <functional>
#include <thread>

// Two PCs on one database: the test's own connection is the other PC, which changes the
// data while the program shows it (or while the program's question is on the screen);
// the program's write must then say why it is refused and lose nothing. Where the program
// has to wait inside a statement, a third connection in a worker thread plays it.

using namespace RecordFixture;

namespace {

// The user the program is logged in as, an administrator.
const QString kProgramUser = QStringLiteral("nurse1");
const QString kChanged =
    QStringLiteral("他の端末で変更されています。最新の情報を表示してから、もう一度操作してください。");
const QString kEnded = QStringLiteral("既に身体拘束終了処理済です。");
const QString kDeleted = QStringLiteral("削除済です。");
const QString kAlreadyDeleted = QStringLiteral("既に削除されています。");
const QString kNoRecords = QStringLiteral("削除済みのため記録できません。");
const QString kAskSave = QStringLiteral("登録します。よろしいですか？");
const QString kAskDay = QStringLiteral("登録しますか？");
const QString kOpenCase2 =
    QStringLiteral("管理番号：2の「拘束終了」処理がされていません。\r\n"
                   "新たな入力を行うには同一患者の他の入力が全て「拘束終了」処理されている必要があります。");

// The first row's column V.
// Patients 100 and 200; case 1 of patient 100, open from 2024/01/10 9 o'clock with a
// planned end on 2024/01/31; its exclusion day 2024/01/15; review and progress record 1;
// the users admin (administrator) and clerk; the facility name.
void seed(DbConnection &c)
{
    for (int id : {100, 200}) {
        TKanjaVersion v;
        v.ID = id;
        v.NAME = QStringLiteral("患者 %1").arg(id);
        v.BIRTH = QDate(1950, 4, 1);
        InsertKanjaVersion(c, v, QStringLiteral("setup"));
    }
    addCase(c, {.strdate = "20240110", .strtime = 9, .enddate = "20240131", .riyu = QStringLiteral("元の理由")});
    addJogai(c, 1, "20240115", 1);
    addRecord(c, "D_RESTRAINTREC", 1, 1, "202401111000", 0, QStringLiteral("元の記録"));
    addRecord(c, "D_SURVEY", 1, 1, "202401111000", 0, QStringLiteral("元の経過"));
    for (const auto &[user, rank] : {std::pair{"admin", 2}, std::pair{"clerk", 1}})
        exec(c,
             QStringLiteral(
                 R"(INSERT INTO "OVO2"."M_SUSER" ("USERID","RNO","ACTKBN","PASSW","USERNM","RANK","DELKBN","INSDTM"))"
                 R"( VALUES ('%1',1,1,'','%1',%2,0,NOW()))")
                 .arg(QLatin1String(user))
                 .arg(rank));
    exec(c, QStringLiteral(R"(INSERT INTO "OVO2"."M_SYSTEM" ("CODE","STR1") VALUES (20000,'A病院'))"));
}

const QString kEndCase1 = QStringLiteral(
    R"(UPDATE "OVO2"."D_RESTRAINT" SET "ENDDTM" = TO_TIMESTAMP('202401141200','YYYYMMDDHH24MI') WHERE "KNO" = 1)");
const QString kDeleteCase1 = QStringLiteral(R"(UPDATE "OVO2"."D_RESTRAINT" SET "DELKBN" = 1 WHERE "KNO" = 1)");
// Case 2 of patient 100 from 2024/01/05 to 2024/01/20 12:00: case 1's start lies in it.
void addEndedCase2AroundCase1(DbConnection &c)
{
    addCase(c, {.kno = 2, .strdate = "20240105", .enddtm = "202401201200"});
}
// Case 2 of patient 100, open from 2024/03/01.
void addOpenCase2(DbConnection &c)
{
    addCase(c, {.kno = 2, .strdate = "20240301"});
}

TKanjaVersion patient100(const QString &name)
{
    TKanjaVersion v;
    v.ID = 100;
    v.NAME = name;
    v.BIRTH = QDate(1950, 4, 1);
    return v;
}

TUserVersion clerk(const QString &name)
{
    return {QStringLiteral("clerk"), QString(), QString(), name, TUserRank::Updater};
}

// What the program does. Window actions run the other PC's change when the window's
// question is on the screen (or, for a window that asks nothing, just before the click).
enum class Action {
    CaseEntryChange, // case 1 in the case entry, the reason typed anew, "登　録"
    CaseEntryNew, // a new case of patient 100 from 2024/04/01
    EndWindow, // case 1 ended on 2024/01/25 12:00
    ExclusionWindow, // 2024/01/16 as "アイウ該当" in case 1's exclusion days
    Explain, // the main window's "説明済" on case 1
    DeleteCase, // the main window's "削　除" on case 1
    CancelEnd, // the main window's "拘束終了取消" on case 1
    SavePatient, // patient 100 as the master showed it (version 1)
    DeletePatient, // patient 100 deleted from the master (version 1 shown)
    ChangeReview, // review record 1 of case 1 changed
    DeleteProgress, // progress record 1 of case 1 deleted
    NewReview, // a new review record of case 1
    SaveUser, // clerk as the checks found it (version 1)
    FacilityName, // "B病院" over the shown "A病院"
};

struct Row {
    const char *name;
    QString before; // run first, on the other PC
    QString other; // the other PC's change, made while the program shows the data
    std::function<void(DbConnection &)> otherWrite; // a change through the program's routines or the row builder
    Action action;
    QString message; // what the program says; empty: nothing
    QString check; // SQL of the stored rows; column V
    QString stored;
};

const QVector<Row> &rows()
{
    static const QVector<Row> table = {
        {"case entry, other PC ended the case",
         {},
         kEndCase1,
         {},
         Action::CaseEntryChange,
         kEnded,
         R"(SELECT TO_CHAR("ENDDTM",'YYYYMMDDHH24MI') || '/' || "RIYU" AS V FROM "OVO2"."D_RESTRAINT" WHERE "KNO" = 1)",
         "202401141200/元の理由"},
        {"case entry, other PC explained the case",
         {},
         R"(UPDATE "OVO2"."D_RESTRAINT" SET "PRNKBN" = 1 WHERE "KNO" = 1)",
         {},
         Action::CaseEntryChange,
         kChanged,
         R"(SELECT "PRNKBN" || '/' || "RIYU" AS V FROM "OVO2"."D_RESTRAINT" WHERE "KNO" = 1)",
         "1/元の理由"},
        {"case entry, other PC deleted the case",
         {},
         R"(UPDATE "OVO2"."D_RESTRAINT" SET "DELKBN" = 1 WHERE "KNO" = 1)",
         {},
         Action::CaseEntryChange,
         kDeleted,
         R"(SELECT "DELKBN" || '/' || "RIYU" AS V FROM "OVO2"."D_RESTRAINT" WHERE "KNO" = 1)",
         "1/元の理由"},
        {"new case, other PC saved an open case of the same patient",
         kEndCase1,
         {},
         addOpenCase2,
         Action::CaseEntryNew,
         kOpenCase2,
         R"(SELECT COUNT(*) AS V FROM "OVO2"."D_RESTRAINT" WHERE "ID" = 100)",
         "2"},
        {"end window, other PC ended the case",
         {},
         kEndCase1,
         {},
         Action::EndWindow,
         kEnded,
         R"(SELECT TO_CHAR("ENDDTM",'YYYYMMDDHH24MI') AS V FROM "OVO2"."D_RESTRAINT" WHERE "KNO" = 1)",
         "202401141200"},
        {"end window, other PC deleted the case",
         {},
         R"(UPDATE "OVO2"."D_RESTRAINT" SET "DELKBN" = 1 WHERE "KNO" = 1)",
         {},
         Action::EndWindow,
         kDeleted,
         R"(SELECT TO_CHAR("ENDDTM",'YYYYMMDD') AS V FROM "OVO2"."D_RESTRAINT" WHERE "KNO" = 1)",
         "18991230"},
        {"exclusion day, other PC saved the same day",
         {},
         R"(INSERT INTO "OVO2"."D_RESTRAINTJOGAI" VALUES (1,'2024-01-16',1,'other',NOW()))",
         {},
         Action::ExclusionWindow,
         {},
         R"(SELECT "JRIYU" || '/' || "INSID" AS V FROM "OVO2"."D_RESTRAINTJOGAI" WHERE "KNO" = 1 AND "DTE" = '2024-01-16')",
         "2/nurse1"},
        {"exclusion day, other PC deleted the case",
         {},
         kDeleteCase1,
         {},
         Action::ExclusionWindow,
         kDeleted,
         R"(SELECT COUNT(*) AS V FROM "OVO2"."D_RESTRAINTJOGAI" WHERE "KNO" = 1 AND "DTE" = '2024-01-16')",
         "0"},
        {"exclusion day, other PC ended the case before the day",
         {},
         kEndCase1,
         {},
         Action::ExclusionWindow,
         QStringLiteral("拘束終了予定日又は拘束終了日超過の日付です。"),
         R"(SELECT COUNT(*) AS V FROM "OVO2"."D_RESTRAINTJOGAI" WHERE "KNO" = 1 AND "DTE" = '2024-01-16')",
         "0"},
        {"explained mark, other PC deleted the case",
         {},
         R"(UPDATE "OVO2"."D_RESTRAINT" SET "DELKBN" = 1 WHERE "KNO" = 1)",
         {},
         Action::Explain,
         kDeleted,
         R"(SELECT "PRNKBN" AS V FROM "OVO2"."D_RESTRAINT" WHERE "KNO" = 1)",
         "0"},
        {"explained mark, other PC ended the case",
         {},
         kEndCase1,
         {},
         Action::Explain,
         kEnded,
         R"(SELECT "PRNKBN" AS V FROM "OVO2"."D_RESTRAINT" WHERE "KNO" = 1)",
         "0"},
        {"case delete, other PC deleted it first",
         {},
         R"(UPDATE "OVO2"."D_RESTRAINT" SET "DELKBN" = 1, "INSID" = 'other' WHERE "KNO" = 1)",
         {},
         Action::DeleteCase,
         kAlreadyDeleted,
         R"(SELECT "DELKBN" || '/' || "INSID" AS V FROM "OVO2"."D_RESTRAINT" WHERE "KNO" = 1)",
         "1/other"},
        {"cancelled end, other PC opened another case of the patient",
         kEndCase1,
         {},
         addOpenCase2,
         Action::CancelEnd,
         kOpenCase2,
         R"(SELECT TO_CHAR("ENDDTM",'YYYYMMDDHH24MI') AS V FROM "OVO2"."D_RESTRAINT" WHERE "KNO" = 1)",
         "202401141200"},
        {"cancelled end, other PC registered a case whose period holds this case's start",
         kEndCase1,
         {},
         addEndedCase2AroundCase1,
         Action::CancelEnd,
         QStringLiteral(
             "管理番号：2 の拘束期間と今回入力の拘束開始日時が重複しています。\r\n拘束期間が重複する入力はできません。"),
         R"(SELECT TO_CHAR("ENDDTM",'YYYYMMDDHH24MI') AS V FROM "OVO2"."D_RESTRAINT" WHERE "KNO" = 1)",
         "202401141200"},
        {"patient, other PC saved the same patient",
         {},
         {},
         [](DbConnection &c) {
             PatientStore::SaveVersion(c, patient100(QStringLiteral("他端末")), 1, QStringLiteral("other"));
         },
         Action::SavePatient,
         kChanged,
         R"(SELECT STRING_AGG("NAME", ',') AS V FROM "OVO2"."M_KANJA" WHERE "ID" = 100 AND "ACTKBN" = 1 AND "DELKBN" = 0)",
         "他端末"},
        {"patient delete, other PC deleted the patient",
         {},
         {},
         [](DbConnection &c) { PatientStore::Delete(c, 100, 1, QStringLiteral("other")); },
         Action::DeletePatient,
         kDeleted,
         R"(SELECT COUNT(*) AS V FROM "OVO2"."M_KANJA" WHERE "ID" = 100 AND "DELKBN" = 1)",
         "1"},
        {"review record, other PC deleted it",
         {},
         R"(UPDATE "OVO2"."D_RESTRAINTREC" SET "DELKBN" = 1 WHERE "KNO" = 1 AND "RNO" = 1)",
         {},
         Action::ChangeReview,
         kDeleted,
         R"(SELECT "KENTO" || '/' || "DELKBN" AS V FROM "OVO2"."D_RESTRAINTREC" WHERE "KNO" = 1 AND "RNO" = 1)",
         "元の記録/1"},
        {"review record, other PC deleted the case",
         {},
         kDeleteCase1,
         {},
         Action::ChangeReview,
         kNoRecords,
         R"(SELECT "KENTO" || '/' || "DELKBN" AS V FROM "OVO2"."D_RESTRAINTREC" WHERE "KNO" = 1 AND "RNO" = 1)",
         "元の記録/0"},
        {"progress record delete, other PC deleted it first",
         {},
         R"(UPDATE "OVO2"."D_SURVEY" SET "DELKBN" = 1 WHERE "KNO" = 1 AND "RNO" = 1)",
         {},
         Action::DeleteProgress,
         kAlreadyDeleted,
         R"(SELECT "DELKBN" AS V FROM "OVO2"."D_SURVEY" WHERE "KNO" = 1 AND "RNO" = 1)",
         "1"},
        {"new review record, other PC added one",
         {},
         {},
         [](DbConnection &c) {
             RecordStore::Insert(
                 c, TRecordTable::Review, 1,
                 {QStringLiteral("202401120900"), {{QStringLiteral("KENTO"), QStringLiteral("他端末")}}},
                 QStringLiteral("other"));
         },
         Action::NewReview,
         {},
         R"(SELECT STRING_AGG("RNO" || ':' || "KENTO", ',' ORDER BY "RNO") AS V FROM "OVO2"."D_RESTRAINTREC" WHERE "KNO" = 1)",
         "1:元の記録,2:他端末,3:新しい記録"},
        {"new review record, other PC deleted the case",
         {},
         kDeleteCase1,
         {},
         Action::NewReview,
         kNoRecords,
         R"(SELECT STRING_AGG("RNO" || ':' || "KENTO", ',' ORDER BY "RNO") AS V FROM "OVO2"."D_RESTRAINTREC" WHERE "KNO" = 1)",
         "1:元の記録"},
        {"user, other PC saved the same user",
         {},
         {},
         [](DbConnection &c) {
             QCOMPARE(UserStore::SaveVersion(c, clerk(QStringLiteral("他端末")), 1), UserStore::TUserRefusal::None);
         },
         Action::SaveUser,
         kChanged,
         R"(SELECT STRING_AGG("USERNM", ',') AS V FROM "OVO2"."M_SUSER" WHERE "USERID" = 'clerk' AND "ACTKBN" = 1 AND "DELKBN" = 0)",
         "他端末"},
        {"facility name, other PC changed it",
         {},
         R"(UPDATE "OVO2"."M_SYSTEM" SET "STR1" = 'C病院' WHERE "CODE" = 20000)",
         {},
         Action::FacilityName,
         kChanged,
         R"(SELECT "STR1" AS V FROM "OVO2"."M_SYSTEM" WHERE "CODE" = 20000)",
         "C病院"},
    };
    return table;
}

// One write of the program after the other PC's change, through the routine its window
// calls and the window's failure path.
void programWrite(Action action)
{
    DbConnection &c = session().db();
    ErrorGuard::run(nullptr, &c, [&] {
        switch (action) {
        case Action::Explain:
            CaseStore::SetExplained(c, 1, 1);
            break;
        case Action::DeleteCase:
            CaseStore::Delete(c, 1);
            break;
        case Action::CancelEnd:
            if (const TCaseConflict conflict = CaseStore::CancelEnd(c, 1))
                throw WriteRefused(CaseConflictText(conflict));
            break;
        case Action::SavePatient:
            PatientStore::SaveVersion(c, patient100(QStringLiteral("本端末")), 1, session().LoginUserID);
            break;
        case Action::DeletePatient:
            PatientStore::Delete(c, 100, 1, session().LoginUserID);
            break;
        case Action::ChangeReview:
            RecordStore::Update(c, TRecordTable::Review, 1, 1,
                                {QStringLiteral("202401111000"), {{QStringLiteral("KENTO"), QStringLiteral("変更")}}},
                                session().LoginUserID);
            break;
        case Action::DeleteProgress:
            RecordStore::Delete(c, TRecordTable::Progress, 1, 1);
            break;
        case Action::NewReview:
            RecordStore::Insert(
                c, TRecordTable::Review, 1,
                {QStringLiteral("202401121000"), {{QStringLiteral("KENTO"), QStringLiteral("新しい記録")}}},
                session().LoginUserID);
            break;
        case Action::SaveUser:
            if (UserStore::SaveVersion(c, clerk(QStringLiteral("本端末")), 1) != UserStore::TUserRefusal::None)
                throw WriteRefused(QStringLiteral("last administrator"));
            break;
        case Action::FacilityName:
            SystemStore::SaveFacilityName(c, QStringLiteral("A病院"), QStringLiteral("B病院"));
            break;
        default:
            qFatal("not a plain write");
        }
    });
}

// Waits until another backend of this database waits for a lock.
bool someoneWaitsForALock(DbConnection &c)
{
    for (int i = 0; i < 500; ++i) {
        DbQuery q(c);
        q.add(QStringLiteral("SELECT pg_stat_clear_snapshot()"));
        q.open();
        q.clear();
        q.add(QStringLiteral("SELECT COUNT(*) AS V FROM pg_stat_activity WHERE datname = current_database()"
                             " AND wait_event_type = 'Lock' AND pid <> pg_backend_pid()"));
        q.open();
        if (q.field(QStringLiteral("V")).asInteger() > 0)
            return true;
        QThread::msleep(20);
    }
    return false;
}

// The program on a third connection in a worker thread, logged in as the program's user; what
// it was told, "stored" or the refusal's text.
class ThirdPc {
public:
    ThirdPc(const TestDatabase &database, std::function<void(DbConnection &)> write)
        : m_thread([this, &database, write] {
              DbConnection c;
              try {
                  database.openAsUser(c, kProgramUser);
                  write(c);
                  m_result = QStringLiteral("stored");
              } catch (const WriteRefused &e) {
                  m_result = ErrorGuard::refusedText(e);
              } catch (const DbError &e) {
                  m_result = e.text();
              }
          })
    { }
    QString join()
    {
        m_thread.join();
        return m_result;
    }

private:
    QString m_result;
    std::thread m_thread;
};

} // namespace

// The program's database, seeded once; the program's connection is opened
// on it before every test, and the test's own connection (fixture()) is the other PC.
class TstTwoClients : public WindowTestBase {
    Q_OBJECT
public:
    TstTwoClients() : WindowTestBase(TestDatabase::Content::Tables) { }

private slots:
    void initTestCase();
    void init();
    void otherPcChangedIt_data();
    void otherPcChangedIt();
    void caseEntryKeepsWhatWasTyped();
    void exclusionWindowReadsTheCaseAgain();
    void progressEntryKeepsWhatWasTypedWhenTheCaseIsDeleted();
    void writesWaitForTheOtherPcsDelete_data();
    void writesWaitForTheOtherPcsDelete();
    void patientSaveWaitsForTheOtherPc();
    void patientImportWaitsForTheOtherPc();
    void patientSaveWaitsForTheImport();
    void newCaseWaitsForTheOtherPcsCase();
};

void TstTwoClients::initTestCase()
{
    WindowTestBase::initTestCase();
    seed(fixture());
    database().keepRowsAsBase();
}

void TstTwoClients::init()
{
    WindowTestBase::init();
    testSession().start(database(), kProgramUser);
}

void TstTwoClients::otherPcChangedIt_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < rows().size(); ++i)
        QTest::newRow(rows()[i].name) << i;
}

void TstTwoClients::otherPcChangedIt()
{
    QFETCH(int, index);
    const Row &row = rows()[index];
    if (!row.before.isEmpty())
        exec(fixture(), row.before);
    auto otherPc = [&] {
        if (!row.other.isEmpty())
            exec(fixture(), row.other);
        if (row.otherWrite)
            row.otherWrite(fixture());
    };
    Dialogs::Script script;
    // A window asks before its save, answered Yes; the other PC changes the data while the
    // question is on the screen.
    QString question;
    if (row.action == Action::CaseEntryChange || row.action == Action::CaseEntryNew)
        question = kAskSave;
    if (row.action == Action::ExclusionWindow)
        question = kAskDay;
    if (!question.isEmpty())
        script.answer(true);
    script.onShow = [&](const Dialogs::Shown &shown) {
        if (shown.text == question)
            otherPc();
    };

    switch (row.action) {
    case Action::CaseEntryChange:
    case Action::CaseEntryNew: {
        TFrmInput frm;
        frm.set_KNO(row.action == Action::CaseEntryNew ? 0 : 1);
        frm.show();
        if (row.action == Action::CaseEntryNew) {
            child<TNumberEdit>(&frm, "nedtID")->setAsInteger(100);
            for (const char *date : {"dtpDTE", "dtpSTRDATE"})
                child<QDateEdit>(&frm, date)->setDate(QDate(2024, 4, 1));
        }
        child<QPlainTextEdit>(&frm, "memHOHO")->setPlainText(QStringLiteral("方法"));
        child<QPlainTextEdit>(&frm, "memKDTM")->setPlainText(QStringLiteral("終日"));
        child<QLineEdit>(&frm, "edtSNAME")->setText(QStringLiteral("説明者"));
        child<QPlainTextEdit>(&frm, "memRIYU")->setPlainText(QStringLiteral("変更後の理由"));
        child<QPushButton>(&frm, "bbtnUpdate")->click();
        QVERIFY(frm.isVisible());
        break;
    }
    case Action::EndWindow: {
        TFrmRestraintEnd frm;
        frm.set_KNO(1);
        frm.show();
        child<QDateEdit>(&frm, "dtpENDDATE")->setDate(QDate(2024, 1, 25));
        child<TplDateEdit>(&frm, "dtpENDTIME")->setDateTime(QDateTime(QDate(1899, 12, 30), QTime(12, 0), Qt::UTC));
        otherPc();
        child<QPushButton>(&frm, "bbtnUpdate")->click();
        QVERIFY(frm.isVisible());
        break;
    }
    case Action::ExclusionWindow: {
        TFrmSetJogai frm;
        frm.set_KNO(1);
        frm.show();
        child<QDateEdit>(&frm, "dtpDTE")->setDate(QDate(2024, 1, 16));
        frm.findChildren<QRadioButton *>().at(1)->setChecked(true);
        child<QPushButton>(&frm, "bbtnInsert")->click();
        break;
    }
    default:
        otherPc();
        programWrite(row.action);
    }

    QStringList expected;
    if (!question.isEmpty())
        expected << question;
    if (!row.message.isEmpty())
        expected << row.message;
    QCOMPARE(script.texts(), expected);
    if (!row.message.isEmpty()) {
        QCOMPARE(script.shown().last().icon, Dialogs::Icon::Warning);
        QCOMPARE(script.shown().last().caption, AppTitle);
    }
    QCOMPARE(scalar(fixture(), row.check), row.stored);
    QVERIFY(!db().inTransaction());
}

// A refused save leaves the case entry open with what was typed, ready for another try.
void TstTwoClients::caseEntryKeepsWhatWasTyped()
{
    Dialogs::Script script;
    TFrmInput frm;
    frm.set_KNO(1);
    frm.show();
    child<QPlainTextEdit>(&frm, "memRIYU")->setPlainText(QStringLiteral("変更後の理由"));
    child<QPlainTextEdit>(&frm, "memHOHO")->setPlainText(QStringLiteral("方法"));
    child<QPlainTextEdit>(&frm, "memKDTM")->setPlainText(QStringLiteral("終日"));
    child<QLineEdit>(&frm, "edtSNAME")->setText(QStringLiteral("説明者"));
    exec(fixture(), QStringLiteral(R"(UPDATE "OVO2"."D_RESTRAINT" SET "PRNKBN" = 1 WHERE "KNO" = 1)"));
    script.answer(true);
    child<QPushButton>(&frm, "bbtnUpdate")->click();
    QVERIFY(frm.isVisible());
    QCOMPARE(frm._KNO(), 1);
    QCOMPARE(child<QPlainTextEdit>(&frm, "memRIYU")->toPlainText(), QStringLiteral("変更後の理由"));
    QCOMPARE(script.texts(), (QStringList{kAskSave, kChanged}));

    // Taken back on the other PC: the same window now saves what it holds.
    script.clear();
    exec(fixture(), QStringLiteral(R"(UPDATE "OVO2"."D_RESTRAINT" SET "PRNKBN" = 0 WHERE "KNO" = 1)"));
    script.answer(true);
    child<QPushButton>(&frm, "bbtnUpdate")->click();
    QCOMPARE(script.texts(), QStringList{kAskSave});
    QVERIFY(!frm.isVisible());
    QCOMPARE(scalar(fixture(), QStringLiteral(R"(SELECT "RIYU" AS V FROM "OVO2"."D_RESTRAINT" WHERE "KNO" = 1)")),
             QStringLiteral("変更後の理由"));
}

// After a refused day the window shows the case's new end and its list as stored.
void TstTwoClients::exclusionWindowReadsTheCaseAgain()
{
    Dialogs::Script script;
    TFrmSetJogai frm;
    frm.set_KNO(1);
    frm.show();
    QCOMPARE(child<QLabel>(&frm, "lblENDDTM")->text(), QStringLiteral("2024年1月31日"));
    exec(fixture(), kEndCase1);
    exec(fixture(), QStringLiteral(R"(DELETE FROM "OVO2"."D_RESTRAINTJOGAI")"));
    child<QDateEdit>(&frm, "dtpDTE")->setDate(QDate(2024, 1, 20));
    script.answer(true);
    child<QPushButton>(&frm, "bbtnInsert")->click();
    QCOMPARE(script.texts(), (QStringList{kAskDay, QStringLiteral("拘束終了予定日又は拘束終了日超過の日付です。")}));
    QCOMPARE(child<QLabel>(&frm, "lblENDDTM")->text(), QStringLiteral("2024年1月14日 12時"));
    QCOMPARE(child<QDateEdit>(&frm, "dtpDTE")->date(), QDate(2024, 1, 20));
    QCOMPARE(child<QAbstractItemView>(&frm, "dbgMei")->model()->rowCount(), 0);
}

// The case is deleted on the other PC while a new progress record is being typed: the save
// is refused, the window stays with what was typed, and nothing is stored.
void TstTwoClients::progressEntryKeepsWhatWasTypedWhenTheCaseIsDeleted()
{
    Dialogs::Script script;
    script.answer(true);
    script.onShow = [&](const Dialogs::Shown &shown) {
        if (shown.text == kAskSave)
            exec(fixture(), kDeleteCase1);
    };
    TFrmInpKeika frm;
    frm.set_KNO(1);
    frm.set_RNO(0);
    frm.show();
    child<QDateEdit>(&frm, "dtpDATE")->setDate(QDate(2024, 1, 12));
    child<QLineEdit>(&frm, "edtRECTANTO")->setText(QStringLiteral("記録者"));
    child<QPlainTextEdit>(&frm, "memRECTEXT")->setPlainText(QStringLiteral("入力した経過"));
    child<QPushButton>(&frm, "bbtnUpdate")->click();
    QCOMPARE(script.texts(), (QStringList{kAskSave, kNoRecords}));
    QCOMPARE(script.shown().last().icon, Dialogs::Icon::Warning);
    QVERIFY(frm.isVisible());
    QCOMPARE(frm._RNO(), 0);
    QCOMPARE(child<QPlainTextEdit>(&frm, "memRECTEXT")->toPlainText(), QStringLiteral("入力した経過"));
    QCOMPARE(scalar(fixture(), QStringLiteral(R"(SELECT COUNT(*) AS V FROM "OVO2"."D_SURVEY" WHERE "KNO" = 1)")),
             QStringLiteral("1"));
    QVERIFY(!db().inTransaction());
}

// The other PC is deleting case 1 in its transaction: a record or an exclusion day of the
// case waits inside its statement for the delete, then is refused; nothing of the case's
// records and days changed.
void TstTwoClients::writesWaitForTheOtherPcsDelete_data()
{
    QTest::addColumn<int>("write");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("new progress record") << 0 << kNoRecords;
    QTest::newRow("changed review record") << 1 << kNoRecords;
    QTest::newRow("exclusion day") << 2 << kDeleted;
}

void TstTwoClients::writesWaitForTheOtherPcsDelete()
{
    QFETCH(int, write);
    QFETCH(QString, refusal);
    DbConnection &other = fixture();
    other.beginTrans();
    CaseStore::Delete(other, 1);
    ThirdPc program(database(), [write](DbConnection &c) {
        const QString user = kProgramUser;
        switch (write) {
        case 0:
            RecordStore::Insert(
                c, TRecordTable::Progress, 1,
                {QStringLiteral("202401121000"), {{QStringLiteral("RECTEXT"), QStringLiteral("新しい経過")}}}, user);
            break;
        case 1:
            RecordStore::Update(c, TRecordTable::Review, 1, 1,
                                {QStringLiteral("202401111000"), {{QStringLiteral("KENTO"), QStringLiteral("変更")}}},
                                user);
            break;
        default:
            if (ExclusionDayStore::Save(c, 1, QDate(2024, 1, 16), 2, user) != ExclusionDayStore::TDayRefusal::None)
                throw WriteRefused(QStringLiteral("out of period"));
        }
    });
    QVERIFY(someoneWaitsForALock(other));
    other.commitTrans();
    QCOMPARE(program.join(), refusal);
    QCOMPARE(
        scalar(other,
               QStringLiteral(
                   R"(SELECT (SELECT COUNT(*) FROM "OVO2"."D_SURVEY") || '/')"
                   R"( || (SELECT STRING_AGG("KENTO", ',') FROM "OVO2"."D_RESTRAINTREC") || '/')"
                   R"( || (SELECT STRING_AGG(TO_CHAR("DTE",'YYYYMMDD'), ',') FROM "OVO2"."D_RESTRAINTJOGAI") AS V)")),
        QStringLiteral("1/元の記録/20240115"));
}

// The other PC holds patient 100 in its transaction: the program's new version waits
// inside its statement, then finds the other PC's version and is refused.
void TstTwoClients::patientSaveWaitsForTheOtherPc()
{
    DbConnection &other = fixture();
    other.beginTrans();
    QCOMPARE(PatientStore::LockCurrent(other, 100), 1);
    ThirdPc program(database(), [](DbConnection &c) {
        PatientStore::SaveVersion(c, patient100(QStringLiteral("本端末")), 1, kProgramUser);
    });
    QVERIFY(someoneWaitsForALock(other));
    PatientStore::SaveVersion(other, patient100(QStringLiteral("他端末")), 1, QStringLiteral("other"));
    other.commitTrans();
    QCOMPARE(program.join(), kChanged);
    QCOMPARE(scalar(other,
                    QStringLiteral(R"(SELECT STRING_AGG("NAME", ',') AS V FROM "OVO2"."M_KANJA")"
                                   R"( WHERE "ID" = 100 AND "ACTKBN" = 1 AND "DELKBN" = 0)")),
             QStringLiteral("他端末"));
}

namespace {

// A patient import of one changed patient 100, overwriting, in the connection's transaction.
void importPatient100(DbConnection &c, const QString &name)
{
    TransactionScope transaction(c);
    PatientStore::TImport import(c, true, QStringLiteral("importer"));
    import.add(patient100(name));
    import.store();
    transaction.commit();
}

QString currentVersions100(DbConnection &c)
{
    return scalar(
        c,
        QStringLiteral(R"(SELECT STRING_AGG("RNO" || ' ' || "ACTKBN" || ' ' || "NAME", ',' ORDER BY "RNO") AS V)"
                       R"( FROM "OVO2"."M_KANJA" WHERE "ID" = 100)"));
}

} // namespace

// The other PC holds patient 100 in its transaction: the import waits for it, then compares
// with the other PC's version and adds its own after it.
void TstTwoClients::patientImportWaitsForTheOtherPc()
{
    DbConnection &other = fixture();
    other.beginTrans();
    QCOMPARE(PatientStore::LockCurrent(other, 100), 1);
    ThirdPc program(database(), [](DbConnection &c) { importPatient100(c, QStringLiteral("取込")); });
    QVERIFY(someoneWaitsForALock(other));
    PatientStore::SaveVersion(other, patient100(QStringLiteral("他端末")), 1, QStringLiteral("other"));
    other.commitTrans();
    QCOMPARE(program.join(), QStringLiteral("stored"));
    QCOMPARE(currentVersions100(other), QStringLiteral("1 0 患者 100,2 0 他端末,3 1 取込"));
}

// An import holds the patient master: a save of patient 100 waits for it, then finds the
// import's version and is refused.
void TstTwoClients::patientSaveWaitsForTheImport()
{
    DbConnection &other = fixture();
    other.beginTrans();
    importPatient100(other, QStringLiteral("取込"));
    ThirdPc program(database(), [](DbConnection &c) {
        PatientStore::SaveVersion(c, patient100(QStringLiteral("本端末")), 1, kProgramUser);
    });
    QVERIFY(someoneWaitsForALock(other));
    other.commitTrans();
    QCOMPARE(program.join(), kChanged);
    QCOMPARE(currentVersions100(other), QStringLiteral("1 0 患者 100,2 1 取込"));
}

// The other PC is saving an open case of patient 100: the program's new case of the same
// patient waits for it and then meets it as the patient's open case.
void TstTwoClients::newCaseWaitsForTheOtherPcsCase()
{
    DbConnection &other = fixture();
    exec(other, kEndCase1);
    TCaseEntry entry;
    entry.ID = 100;
    entry.DTE = entry.STRDATE = QDate(2024, 3, 1);
    other.beginTrans();
    const TCaseSave save = CaseStore::Save(other, entry, QStringLiteral("other"));
    QCOMPARE(save.KNO, 2);
    QVERIFY(!save.conflict);
    ThirdPc program(database(), [](DbConnection &c) {
        TCaseEntry mine;
        mine.ID = 100;
        mine.DTE = mine.STRDATE = QDate(2024, 4, 1);
        if (const TCaseConflict found = CaseStore::Save(c, mine, kProgramUser).conflict)
            throw WriteRefused(CaseConflictText(found));
    });
    QVERIFY(someoneWaitsForALock(other));
    other.commitTrans();
    QCOMPARE(program.join(), kOpenCase2);
    QCOMPARE(scalar(other,
                    QStringLiteral(R"(SELECT COUNT(*) AS V FROM "OVO2"."D_RESTRAINT")"
                                   R"( WHERE "ID" = 100 AND TO_CHAR("ENDDTM",'YYYYMMDD') = '18991230')")),
             QStringLiteral("1"));
}

QTEST_MAIN(TstTwoClients)
#include "tst_twoclients.moc"

/*
 * Drives the main case-list window through its login, filters, list, context menu, buttons and
 * child-window openers, against a database seeded per test with users, patients and cases. It
 * checks the window's labels, grid contents, painted colours, stored settings, database rows and
 * the message boxes it shows. StartedMain logs a user in through a scripted login dialog, starts a
 * TFrmMain and offers readers for the grid's model and painted pixels. Modal windows are answered
 * by handlers registered with whenModal or whenModalOf before the call that opens them, and
 * message boxes are captured by a Dialogs::Script created before the window. Child windows are
 * replaced through WindowOpeners() lambdas that record the case numbers they receive, except in
 * the keyboard test, which installs the program's own openers and puts the stubs back afterwards.
 */
#include "app/FrmChgPassU.h"
#include "app/FrmLoginU.h"
#include "app/FrmMainU.h"
#include "app/ShellOpeners.h"
#include "cases/FrmInpRecordU.h"
#include "cases/FrmInputU.h"
#include "cases/FrmSelRecordU.h"
#include "components/controls/DBGridEx.h"
#include "components/controls/NumberEdit.h"
#include "masters/FrmBackUpU.h"
#include "masters/FrmRestoreU.h"
#include "platform/core/DbQuery.h"
#include "platform/core/IniFile.h"
#include "platform/core/RecordSetModel.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/Shell.h"
#include "session/CommonU.h"
#include "session/Session.h"
#include "session/UntDM.h"
#include "tests/support/FixedClock.h"
#include "tests/support/LogFile.h"
#include "tests/support/RecordFixture.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/WindowTest.h"
#include "tests/support/WindowTestBase.h"
#include "ui/FrmSrcKanjaU.h"
#include "ui/WindowOpeners.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

using namespace RecordFixture;

namespace {

// Warning text expected when a user below the updater rank tries an action that needs it;
// refusalsBelowUpdater expects it three times in a row.
const QString kUpdaterRefusal = QStringLiteral("この処理は「更新ユーザー」以上の権限が必要です。");
// Warning text expected when a non-administrator triggers either of the two administrator-only
// actions in backupRestoreNeedAdministrator.
const QString kAdminRefusal = QStringLiteral("この処理は「管理者」の権限が必要です。");

// Inserts one active, undeleted user row with revision number 1 straight into the user table;
// initTestCase uses rank 0, 1 and 2 for the general, updater and administrator users.
void addUser(DbConnection &c, const QString &id, const QString &name, int rank)
{
    DbQuery q(c);
    q.add(QStringLiteral(R"(INSERT INTO "OVO2"."M_SUSER" ("USERID","RNO","ACTKBN","PASSW","USERNM","RANK","DELKBN"))"));
    q.add(QStringLiteral(" VALUES (:USERID, 1, 1, :PASSW, :USERNM, :RANK, 0)"));
    q.setText(QStringLiteral("USERID"), id);
    // The password is written empty here; init later ensures each user at its rank, and the tests
    // log in with "pw".
    q.setText(QStringLiteral("PASSW"), QString());
    q.setText(QStringLiteral("USERNM"), name);
    q.setInteger(QStringLiteral("RANK"), rank);
    q.execSQL();
}

// One column of one case as text, straight from the table.
QString caseValue(DbConnection &c, int kno, const QString &expression)
{
    // The expression is pasted into the statement as SQL, so callers pass quoted column names or
    // functions such as TO_CHAR; only the case number is bound.
    DbQuery q(c);
    q.add(QStringLiteral("SELECT ") + expression
          + QStringLiteral(R"( AS V FROM "OVO2"."D_RESTRAINT" WHERE "KNO" = :KNO)"));
    q.setInteger(QStringLiteral("KNO"), kno);
    q.open();
    // The value of the row the opened query stands on, as text, so numbers and formatted
    // timestamps compare as strings such as "1" or "20240320".
    return q.field(QStringLiteral("V")).asString();
}

// A case of the list, explained by "説明者".
void addListCase(DbConnection &c, Case k)
{
    // Overrides any explainer the caller gave, so every case added through this helper carries the
    // same explainer.
    k.sname = QStringLiteral("説明者");
    addCase(c, k);
}

// The cases of the list tests, by number:
// 1 open, 2 explained with a planned end, 3 ended, 4 deleted, 5 before the first day of the
// default range, 6 on that first day (its patient's current row is deleted).
void addCases(DbConnection &c)
{
    // Patient 100 has an inactive old row and a current row numbered 2, so the list must take the
    // name from the current row, as listTextsAndColumns checks.
    addPatient(c, {.id = 100, .act = 0, .name = QStringLiteral("旧名"), .kana = QStringLiteral("きゅうめい")});
    addPatient(c, {.id = 100, .rno = 2, .name = QStringLiteral("山田 花子"), .kana = QStringLiteral("やまだ はなこ")});
    addPatient(c, {.id = 200, .name = QStringLiteral("佐藤 一郎"), .kana = QStringLiteral("さとう いちろう")});
    // Patient 300 has only an inactive, deleted row; its cases still load but show no name.
    addPatient(
        c, {.id = 300, .act = 0, .del = 1, .name = QStringLiteral("削除 患者"), .kana = QStringLiteral("さくじょ")});
    addListCase(c, {.kno = 1, .id = 100, .strdate = "20240110"});
    addListCase(c, {.kno = 2, .id = 100, .strdate = "20240201", .enddate = "20240301", .prnkbn = 1});
    addListCase(c, {.kno = 3, .id = 200, .strdate = "20240305", .enddtm = "202403200000"});
    addListCase(c, {.kno = 4, .id = 200, .strdate = "20240401", .delkbn = 1});
    // Case 5 starts one day before the range's first day, so it appears only when the range is
    // moved to cover it, as the "one day" row of refreshList does.
    addListCase(c, {.kno = 5, .id = 300, .strdate = "20191231"});
    addListCase(c, {.kno = 6, .id = 300, .strdate = "20200101"});
}

// Whether window became the active one, as the desktop makes a window that opens or that
// gets back the focus when the window over it closes: keys go to it then.
bool activated(QWidget *window)
{
    // Asks for activation, then polls until the application reports this window active; qWaitFor
    // returns false when its default timeout passes first.
    window->activateWindow();
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; });
}

void logInWith(const QString &user, const QString &pass)
{
    // Registers the answer for the next modal window, so it must be called before the code that
    // opens the login dialog; both fields are filled before Button1 is clicked.
    whenModal([user, pass](QWidget *w) {
        child<QLineEdit>(w, "edtUser")->setText(user);
        child<QLineEdit>(w, "edtPass")->setText(pass);
        child<QPushButton>(w, "Button1")->click();
    });
}

} // namespace

// A main window started by the given user.
struct StartedMain {
    // Constructed before the constructor body runs, so the login handler below is registered after
    // the window exists and before InitMain opens the dialog.
    TFrmMain frm;
    explicit StartedMain(const QString &user = QStringLiteral("kanri"))
    {
        // Registered before InitMain because InitMain opens the login dialog modally and waits for
        // it to be answered.
        logInWith(user, QStringLiteral("pw"));
        frm.InitMain();
    }
    // Null until InitMain has set the grid up; cancelledLoginClosesAndKeepsFilters and stepErrors
    // rely on that.
    RecordSetModel *model() { return child<TDBGridEx>(&frm, "dbgMei")->recordSetModel(); }
    TDBGridEx *grid() { return child<TDBGridEx>(&frm, "dbgMei"); }
    QList<int> shownCases()
    {
        // Case numbers in displayed row order, read from the model, so sorting and filtering are
        // checked without painting.
        QList<int> knos;
        for (int r = 0; r < model()->rowCount(); ++r)
            knos << model()->field(r, QStringLiteral("KNO")).asInteger();
        return knos;
    }
    // Reads the case number at the model's current record, the row the grid has selected.
    int currentCase() { return model()->currentField(QStringLiteral("KNO")).asInteger(); }
    // Moves the current record to the given case; a failure is recorded if the case is not among
    // the loaded rows.
    void select(int kno) { QVERIFY(model()->locate(QStringLiteral("KNO"), kno)); }
    // Filter changes alone leave the list as it was; a click on this button loads it again, as
    // refreshList shows.
    void refresh() { child<QPushButton>(&frm, "bbtnRequery")->click(); }
    void click(const char *button) { child<QPushButton>(&frm, button)->click(); }
    void trigger(const char *action) { child<QAction>(&frm, action)->trigger(); }
    // Visibility of a context-menu action is how the tests read which state-changing entries the
    // current case offers.
    bool visible(const char *action) { return child<QAction>(&frm, action)->isVisible(); }
    QString text(const char *label) { return child<QLabel>(&frm, label)->text(); }
    // Display text of a model cell as the grid shows it, for example "2024/02/01" in the date
    // column.
    QString cell(int row, int column) { return model()->data(model()->index(row, column)).toString(); }
    // Returns -1 when the case is not in the list, which endWindowAndRecordLists uses to show a
    // case left it.
    int rowOf(int kno)
    {
        for (int r = 0; r < model()->rowCount(); ++r)
            if (model()->field(r, QStringLiteral("KNO")).asInteger() == kno)
                return r;
        return -1;
    }
    // The painted background of a case's row, read in its empty 備考 column.
    QColor background(int kno)
    {
        // Column 10 is empty for every case these tests add, so its centre pixel shows the row
        // background with no text over it.
        const QRect rect = grid()->visualRect(model()->index(rowOf(kno), 10));
        return grid()->viewport()->grab().toImage().pixelColor(rect.center());
    }
    // Whether the number in the row's first cell is painted in blue.
    bool blueText(int kno)
    {
        // The rectangle of the row's first cell in viewport coordinates, matching the grabbed
        // image below.
        const QRect rect = grid()->visualRect(model()->index(rowOf(kno), 0));
        const QImage image = grid()->viewport()->grab().toImage();
        // Scans every pixel of the cell; a pixel counts only when blue is above 200 and red and
        // green are below 90, which rejects the row backgrounds, for example 0xBF and 0xDF red and
        // green of the ended case.
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.blue() > 200 && c.red() < 90 && c.green() < 90)
                    return true;
            }
        return false;
    }
};

// Each _data slot supplies rows for the slot of the same name; init and cleanup run around every
// test, initTestCase once before them.
class TstMainWin : public WindowTestBase {
    Q_OBJECT
public:
    // Starts the test database with its tables; rows come from initTestCase and from each test.
    TstMainWin() : WindowTestBase(TestDatabase::Content::Tables) { }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void cancelledLoginClosesAndKeepsFilters();
    void userLabels_data();
    void userLabels();
    void filtersRestoredAndStoredOnEsc();
    void ntDataExists();
    void stepErrors_data();
    void stepErrors();

    void refreshList_data();
    void refreshList();
    void dateButtons_data();
    void dateButtons();
    void listTextsAndColumns();
    void rowColours();
    void contextMenu_data();
    void contextMenu();
    void titleClicksSortWithoutQuery();

    void explainedMarkWithoutRank();
    void refusalsBelowUpdater();
    void unmarkAndEndCancel();
    void endCancelOverlapsNoOtherCase_data();
    void endCancelOverlapsNoOtherCase();
    void deleteAsksAndReselects();
    void endWindowAndRecordLists();
    void printOffersMarkOnlyForOpenCases();
    void inputReselectsNewCase();
    void backupRestoreNeedAdministrator();
    void helpOpensOnlyAnExistingFile_data();
    void helpOpensOnlyAnExistingFile();
    void patientSearchFillsPatientNumber();
    void keyboardOnlyReviewRecord();
    void screenReaderNames_data();
    void screenReaderNames();

private:
    // Captures the program's log output; stepErrors marks it before a step and reads only what was
    // written since.
    LogFile m_log;
};

void TstMainWin::initTestCase()
{
    WindowTestBase::initTestCase();
    m_log.start();
    addUser(fixture(), QStringLiteral("ippan"), QStringLiteral("一般 太郎"), 0);
    addUser(fixture(), QStringLiteral("koushin"), QStringLiteral("更新 次郎"), 1);
    addUser(fixture(), QStringLiteral("kanri"), QStringLiteral(" 管理 三郎 "), 2);
    // Called after the three users are added, so they are part of the rows kept as the database's
    // base.
    database().keepRowsAsBase();
}

// The users log in through the login window, each as their own role with the password "pw".
void TstMainWin::init()
{
    WindowTestBase::init();
    // Runs before every test, so each of the three users is ensured at its rank whatever an
    // earlier test did.
    for (const auto &[user, rank] : {std::pair{"ippan", TUserRank::General}, std::pair{"koushin", TUserRank::Updater},
                                     std::pair{"kanri", TUserRank::Administrator}})
        database().ensureUser(QLatin1String(user), rank);
}

void TstMainWin::cleanup()
{
    WindowTestBase::cleanup();
    // Ends the test session after the base cleanup, so each test starts from its own login.
    testSession().end();
}

void TstMainWin::cancelledLoginClosesAndKeepsFilters()
{
    // Stored before start so the test can show that a start cancelled at the login neither shows a
    // list nor overwrites the setting.
    WriteIniInteger(QStringLiteral("KOVO"), QStringLiteral("ENDDISP"), 1);
    Dialogs::Script script;
    TFrmMain frm;
    frm.show();
    // Button2 leaves the login without logging in; InitMain then hides the window and returns
    // before labels or grid are set up.
    whenModal([](QWidget *w) { child<QPushButton>(w, "Button2")->click(); });
    frm.InitMain();
    QVERIFY(!frm.isVisible());
    QCOMPARE(child<QLabel>(&frm, "lblUserID")->text(), QString());
    QVERIFY(child<TDBGridEx>(&frm, "dbgMei")->recordSetModel() == nullptr);
    QVERIFY(script.shown().isEmpty());
    // The stored choice survives a start that ended at the login.
    IniFile ini(SettingsFilePath());
    QCOMPARE(ini.readString(QStringLiteral("KOVO"), QStringLiteral("ENDDISP"), QString()), QStringLiteral("1"));
    // The sentinel default shows the delete filter was never written, not merely written empty.
    QCOMPARE(ini.readString(QStringLiteral("KOVO"), QStringLiteral("DELDISP"), QStringLiteral("<missing>")),
             QStringLiteral("<missing>"));
}

void TstMainWin::userLabels_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("rank");
    QTest::addColumn<QString>("name");
    // The name label is the stored name trimmed with one space put before it: the administrator's
    // name, stored with a space on each side, keeps only the leading one, and the others gain it.
    QTest::newRow("rank 0") << "ippan"
                            << "一般"
                            << " 一般 太郎";
    QTest::newRow("rank 1") << "koushin"
                            << "更新者"
                            << " 更新 次郎";
    QTest::newRow("rank 2") << "kanri"
                            << "管理者"
                            << " 管理 三郎";
}

void TstMainWin::userLabels()
{
    QFETCH(QString, user);
    QFETCH(QString, rank);
    QFETCH(QString, name);
    Dialogs::Script script;
    StartedMain m(user);
    QVERIFY(script.shown().isEmpty());
    QCOMPARE(m.text("lblUserID"), user);
    QCOMPARE(m.text("lblUserRank"), rank);
    QCOMPARE(m.text("lblUserNm"), name);

    // Logging in as another user sets the labels again; the list is not loaded again.
    exec(
        fixture(),
        QStringLiteral(
            R"(INSERT INTO "OVO2"."D_RESTRAINT" ("KNO","ID","DTE","STRDATE","ENDDATE","ENDDTM","INSDTM") VALUES (9, 1, NOW(), NOW(), NOW(), NOW(), NOW()))"));
    // A case was inserted straight into the table before this second login; the row count staying
    // 0 shows miLogIn changes only the user labels. The handler is registered before the action
    // opens the dialog.
    logInWith(QStringLiteral("ippan"), QStringLiteral("pw"));
    m.trigger("miLogIn");
    QCOMPARE(m.text("lblUserID"), QStringLiteral("ippan"));
    QCOMPARE(m.text("lblUserRank"), QStringLiteral("一般"));
    QCOMPARE(m.text("lblUserNm"), QStringLiteral(" 一般 太郎"));
    QCOMPARE(m.model()->rowCount(), 0);
}

void TstMainWin::filtersRestoredAndStoredOnEsc()
{
    addCases(fixture());
    WriteIniInteger(QStringLiteral("KOVO"), QStringLiteral("ENDDISP"), 1);
    WriteIniInteger(QStringLiteral("KOVO"), QStringLiteral("DELDISP"), 1);
    Dialogs::Script script;
    // Both settings stored as 1 start with both boxes ticked: ended case 3 is hidden and deleted
    // case 4 shown, newest date first.
    StartedMain m;
    QVERIFY(child<QCheckBox>(&m.frm, "cbEnd")->isChecked());
    QVERIFY(child<QCheckBox>(&m.frm, "cbDel")->isChecked());
    QCOMPARE(m.shownCases(), (QList<int>{4, 2, 1, 6}));

    // The window must be shown, exposed and active for the Escape key click to reach it.
    m.frm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m.frm));
    m.frm.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&m.frm));
    // Changed without reloading; Escape still stores the box's current state, 0, while the
    // untouched delete box keeps 1.
    child<QCheckBox>(&m.frm, "cbEnd")->setChecked(false);
    QTest::keyClick(child<QLineEdit>(&m.frm, "nedtID"), Qt::Key_Escape);
    QVERIFY(!m.frm.isVisible());
    IniFile ini(SettingsFilePath());
    QCOMPARE(ini.readString(QStringLiteral("KOVO"), QStringLiteral("ENDDISP"), QString()), QStringLiteral("0"));
    QCOMPARE(ini.readString(QStringLiteral("KOVO"), QStringLiteral("DELDISP"), QString()), QStringLiteral("1"));
    QVERIFY(script.shown().isEmpty());
}

void TstMainWin::ntDataExists()
{
    {
        // The first window starts and is destroyed before the table exists; the second, started
        // after it is created, must report it.
        StartedMain m;
        QVERIFY(!session().NtDataExists);
    }
    database().createNursingNeedTable(QStringLiteral("D_NTDATA"), QStringLiteral(R"("ID" bigint)"));
    StartedMain m;
    QVERIFY(session().NtDataExists);
}

namespace {

// A main window whose grid set-up fails.
class FailingGridMain : public TFrmMain {
protected:
    // Throws from the grid set-up step so the window's handling of a failure in that step can be
    // checked.
    void SetupGrid() override { throw std::runtime_error("grid"); }
};

} // namespace

void TstMainWin::stepErrors_data()
{
    QTest::addColumn<int>("step");
    QTest::newRow("admissions test, connection killed: opened again without a word") << 3;
    QTest::newRow("grid set-up") << 4;
    QTest::newRow("first loading") << 5;
}

void TstMainWin::stepErrors()
{
    QFETCH(int, step);
    addCases(fixture());
    Dialogs::Script script;
    m_log.mark();
    // Step 4 uses a subclass whose grid set-up throws; steps 3 and 5 use the real window and break
    // the database instead.
    std::unique_ptr<TFrmMain> frm(step == 4 ? new FailingGridMain : new TFrmMain);
    frm->show();
    // Renaming the case table before InitMain lets login and grid set-up pass and makes the first
    // load fail.
    if (step == 5)
        exec(fixture(), QStringLiteral(R"(ALTER TABLE "OVO2"."D_RESTRAINT" RENAME TO "D_RESTRAINT_OLD")"));
    QString backend;
    // Reads the server process of the program's connection, so the fixture's own connection can
    // end exactly that one.
    if (step == 3) {
        DbQuery q(db());
        q.add(QStringLiteral("SELECT pg_backend_pid() AS PID"));
        q.open();
        backend = q.field(QStringLiteral("PID")).asString();
    }
    // Captures by reference and runs inside InitMain after the login button is clicked, so step 3
    // kills the connection between the login and the steps after it.
    whenModal([&](QWidget *w) {
        child<QLineEdit>(w, "edtUser")->setText(QStringLiteral("kanri"));
        child<QLineEdit>(w, "edtPass")->setText(QStringLiteral("pw"));
        child<QPushButton>(w, "Button1")->click();
        // The program's connection dies right after the login.
        if (step == 3)
            exec(fixture(), QStringLiteral("SELECT pg_terminate_backend(%1)").arg(backend));
    });
    frm->InitMain();

    // A killed connection is expected to be opened again with no message and the window left
    // visible.
    if (step == 3) {
        QCOMPARE(script.texts(), QStringList());
        QVERIFY(frm->isVisible());
        return;
    }
    // One message naming only the step number is shown, with the application title and no icon;
    // the underlying error goes to the log.
    QCOMPARE(script.texts(), QStringList{QStringLiteral("Step-%1 Error").arg(step)});
    QCOMPARE(script.shown().at(0).caption, AppTitle);
    // The log keeps what failed in the step, which the user is not shown.
    const QString logged = m_log.sinceMark();
    QVERIFY2(logged.contains(QStringLiteral("kovo.failure warning: TFrmMain")), qPrintable(logged));
    QVERIFY(logged.contains(QStringLiteral(": Step-%1 Error [").arg(step)));
    if (step == 4)
        QVERIFY2(logged.contains(QStringLiteral("grid")), qPrintable(logged));
    if (step == 5) {
        QVERIFY2(logged.contains(QStringLiteral("D_RESTRAINT")), qPrintable(logged));
        QVERIFY2(logged.contains(QStringLiteral("in CaseStore::ReadList]")), qPrintable(logged));
    }
    QCOMPARE(script.shown().at(0).icon, Dialogs::Icon::None);
    QVERIFY(frm->isVisible());
    // The rank label was set at the login before the failing step and stays set.
    QCOMPARE(child<QLabel>(frm.get(), "lblUserRank")->text(), QStringLiteral("管理者"));
    RecordSetModel *model = child<TDBGridEx>(frm.get(), "dbgMei")->recordSetModel();
    // A failed grid set-up leaves no model; a failed first load leaves the model set up but empty.
    QCOMPARE(model != nullptr, step == 5);
    if (step == 5)
        QCOMPARE(model->rowCount(), 0);
}

void TstMainWin::refreshList_data()
{
    QTest::addColumn<bool>("hideEnded");
    QTest::addColumn<bool>("showDeleted");
    QTest::addColumn<int>("patient");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QList<int>>("cases");
    // The range of the "defaults" rows: case 5 starts the day before first, and deleted case 4
    // stays hidden unless the delete box is ticked.
    const QDate first(2020, 1, 1), last(2099, 12, 31);
    // Rows come newest start date first: 3, 2, 1 and 6 start on descending dates, and ended case 3
    // stays unless the end box is ticked.
    QTest::newRow("defaults") << false << false << 0 << first << last << QList<int>{3, 2, 1, 6};
    QTest::newRow("deleted shown") << false << true << 0 << first << last << QList<int>{4, 3, 2, 1, 6};
    QTest::newRow("ended hidden") << true << false << 0 << first << last << QList<int>{2, 1, 6};
    QTest::newRow("both boxes") << true << true << 0 << first << last << QList<int>{4, 2, 1, 6};
    QTest::newRow("one patient") << false << false << 100 << first << last << QList<int>{2, 1};
    // With no rows the count label is empty rather than "0", as the check below expects.
    QTest::newRow("unknown patient") << false << true << 999 << first << last << QList<int>{};
    // Both range ends are inclusive: cases 1 and 3 start exactly on the from and to dates.
    QTest::newRow("both ends included") << false << false << 0 << QDate(2024, 1, 10) << QDate(2024, 3, 5)
                                        << QList<int>{3, 2, 1};
    // Case 5 is listed although its patient's only row is deleted.
    QTest::newRow("one day") << false << false << 0 << QDate(2019, 12, 31) << QDate(2019, 12, 31) << QList<int>{5};
}

void TstMainWin::refreshList()
{
    QFETCH(bool, hideEnded);
    QFETCH(bool, showDeleted);
    QFETCH(int, patient);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QList<int>, cases);
    addCases(fixture());
    Dialogs::Script script;
    StartedMain m;
    QCOMPARE(m.shownCases(), (QList<int>{3, 2, 1, 6}));
    QCOMPARE(m.text("lblKENSU"), QStringLiteral("4"));

    // The filters count only from the next loading.
    child<QCheckBox>(&m.frm, "cbEnd")->setChecked(hideEnded);
    child<QCheckBox>(&m.frm, "cbDel")->setChecked(showDeleted);
    child<TNumberEdit>(&m.frm, "nedtID")->setAsInt64(patient);
    child<QDateEdit>(&m.frm, "dtpDteFr")->setDate(from);
    child<QDateEdit>(&m.frm, "dtpDteTo")->setDate(to);
    QCOMPARE(m.shownCases(), (QList<int>{3, 2, 1, 6}));
    m.refresh();
    QCOMPARE(m.shownCases(), cases);
    QCOMPARE(m.text("lblKENSU"), cases.isEmpty() ? QString() : QString::number(cases.size()));
    QVERIFY(script.shown().isEmpty());
}

void TstMainWin::dateButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QDate>("shown");
    QTest::addColumn<QDate>("expected");
    // The clock stands at 2024-02-29.
    QTest::newRow("from: previous day onto a leap day") << "btnFBef" << QDate(2024, 3, 1) << QDate(2024, 2, 29);
    QTest::newRow("from: next day after February 2100") << "btnFAft" << QDate(2100, 2, 28) << QDate(2100, 3, 1);
    // The today buttons ignore the shown date and take the fixed clock's date.
    QTest::newRow("from: today") << "btnFToday" << QDate(2001, 5, 1) << QDate(2024, 2, 29);
    QTest::newRow("to: previous day across the era") << "btnTBef" << QDate(2019, 5, 1) << QDate(2019, 4, 30);
    QTest::newRow("to: next day across the year") << "btnTAft" << QDate(2019, 12, 31) << QDate(2020, 1, 1);
    QTest::newRow("to: today") << "btnTToday" << QDate(2100, 12, 31) << QDate(2024, 2, 29);
}

void TstMainWin::dateButtons()
{
    QFETCH(QString, button);
    QFETCH(QDate, shown);
    QFETCH(QDate, expected);
    const FixedClock clock(QDate(2024, 2, 29));
    StartedMain m;
    // Buttons whose names start with btnF act on the from picker, the others on the to picker.
    auto *picker = child<QDateEdit>(&m.frm, button.startsWith(u"btnF") ? "dtpDteFr" : "dtpDteTo");
    picker->setDate(shown);
    m.click(qPrintable(button));
    QCOMPARE(picker->date(), expected);
}

void TstMainWin::listTextsAndColumns()
{
    addCases(fixture());
    StartedMain m;
    // Shown at a known size so the header, indicator and column widths are laid out before they
    // are read.
    m.frm.resize(1500, 600);
    m.frm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m.frm));

    const QStringList titles{"№",          "日付",   "患者ID", "かな",       "氏名", "予定開始日",
                             "予定終了日", "説明者", "説明済", "拘束終了日", "備考"};
    for (int c = 0; c < titles.size(); ++c)
        QCOMPARE(m.model()->headerData(c, Qt::Horizontal).toString(), titles.at(c));
    // Number columns align right, the explained mark is centred, and the name is left-aligned
    // under a centred title.
    QCOMPARE(m.grid()->cellAlignment(0), Qt::AlignRight);
    QCOMPARE(m.grid()->cellAlignment(2), Qt::AlignRight);
    QCOMPARE(m.grid()->cellAlignment(8), Qt::AlignHCenter);
    QCOMPARE(m.grid()->cellAlignment(4), Qt::AlignLeft);
    QCOMPARE(m.grid()->titleAlignment(4), Qt::AlignHCenter);

    // Case 2: explained, planned end; the patient's current row gives the name.
    const int r2 = m.rowOf(2);
    QCOMPARE(m.cell(r2, 1), QStringLiteral("2024/02/01"));
    QCOMPARE(m.cell(r2, 3), QStringLiteral("やまだ はなこ"));
    QCOMPARE(m.cell(r2, 4), QStringLiteral("山田 花子"));
    QCOMPARE(m.cell(r2, 6), QStringLiteral("2024/03/01"));
    // Case 2 is explained, so it shows the mark; it has no end time, so the end column is empty.
    QCOMPARE(m.cell(r2, 8), QStringLiteral("〇"));
    QCOMPARE(m.cell(r2, 9), QString());
    const int r3 = m.rowOf(3);
    QCOMPARE(m.cell(r3, 6), QString());
    QCOMPARE(m.cell(r3, 8), QString());
    // The end column shows the date part of the end time: "202403200000" is shown as 2024/03/20.
    QCOMPARE(m.cell(r3, 9), QStringLiteral("2024/03/20"));
    // A deleted patient's cases show no name.
    QCOMPARE(m.cell(m.rowOf(6), 4), QString());

    // The row indicator marks the current row.
    QVERIFY(m.grid()->verticalHeader()->isVisible());
    QCOMPARE(m.grid()->verticalHeader()->width(), TDBGridEx::IndicatorWidth);

    // Widths, the last column taking what is left of the cells' area: a list as wide as a
    // maximised window on a 1920 x 1080 screen shows no horizontal scroll bar.
    const QList<int> widths{60, 120, 100, 140, 200, 120, 120, 140, 60, 120};
    for (int c = 0; c < widths.size(); ++c)
        QCOMPARE(m.grid()->columnWidth(c), widths.at(c));
    m.frm.resize(1920, 1040);
    // QTRY waits for the resize to be laid out; at 1920 wide the last column exceeds 600 pixels
    // and nothing scrolls sideways.
    QTRY_COMPARE(m.grid()->columnWidth(10), m.grid()->viewport()->width() - 1180);
    QVERIFY(m.grid()->columnWidth(10) > 600);
    QVERIFY(!m.grid()->horizontalScrollBar()->isVisible());
    QWidget *list = child<QWidget>(&m.frm, "pnlMain");
    m.frm.resize(1000, 600);
    // Waits until the layout has narrowed the list panel; then the last column falls back to 100
    // pixels instead of a negative remainder, and the fixed widths stay.
    QTRY_COMPARE(list->width() < 1240, true);
    QCOMPARE(m.grid()->columnWidth(10), 100);
    QCOMPARE(m.grid()->columnWidth(4), 200);
}

void TstMainWin::rowColours()
{
    addCases(fixture());
    WriteIniInteger(QStringLiteral("KOVO"), QStringLiteral("DELDISP"), 1);
    StartedMain m;
    m.frm.resize(1500, 600);
    m.frm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m.frm));
    // With deleted cases shown, the first loaded row, case 4, is current.
    QCOMPARE(m.currentCase(), 4);
    // Deleted, ended and explained cases each get their own background colour; open cases stay
    // white.
    QCOMPARE(m.background(4), QColor(0xD4, 0xD4, 0xD4));
    QCOMPARE(m.background(3), QColor(0xBF, 0xDF, 0xFF));
    QCOMPARE(m.background(2), QColor(0xFF, 0xFF, 0xB3));
    QCOMPARE(m.background(1), QColor(Qt::white));
    // The number of the current row is painted blue; selecting case 1 moves the blue from case 4
    // to case 1.
    QVERIFY(m.blueText(4));
    QVERIFY(!m.blueText(1));
    m.select(1);
    QVERIFY(m.blueText(1));
    QVERIFY(!m.blueText(4));
}

void TstMainWin::contextMenu_data()
{
    QTest::addColumn<int>("kno"); // 0: empty list
    QTest::addColumn<QString>("shown");
    // An empty expected string splits into one empty item, which matches no action, so every entry
    // must be hidden.
    QTest::newRow("empty list") << 0 << "";
    QTest::newRow("deleted") << 4 << "";
    // Ended cases offer only taking the end back, explained ones unmarking and ending, open ones
    // only marking.
    QTest::newRow("ended") << 3 << "ppmEndBack";
    QTest::newRow("explained") << 2 << "ppmUnlock ppmEnd";
    QTest::newRow("open") << 1 << "ppmLock";
}

void TstMainWin::contextMenu()
{
    QFETCH(int, kno);
    QFETCH(QString, shown);
    addCases(fixture());
    WriteIniInteger(QStringLiteral("KOVO"), QStringLiteral("DELDISP"), 1);
    StartedMain m;
    if (kno == 0) {
        // A patient number with no cases empties the list, so no row is current.
        child<TNumberEdit>(&m.frm, "nedtID")->setAsInt64(999);
        m.refresh();
    } else {
        m.select(kno);
    }
    for (const char *action : {"ppmLock", "ppmUnlock", "ppmEnd", "ppmEndBack"})
        QCOMPARE(m.visible(action), shown.split(u' ').contains(QLatin1String(action)));
}

void TstMainWin::titleClicksSortWithoutQuery()
{
    Dialogs::Script script;
    StartedMain m;
    // A click on an empty list changes nothing.
    emit m.grid()->horizontalHeader()->sectionClicked(0);
    addCases(fixture());
    m.refresh();
    QCOMPARE(m.shownCases(), (QList<int>{3, 2, 1, 6}));
    // A new case after the loading shows that no click runs the statement again.
    addListCase(fixture(), {.kno = 7, .id = 100, .strdate = "20240601"});
    m.select(2);

    QHeaderView *titles = m.grid()->horizontalHeader();
    // The first click on the number column sorts ascending and keeps case 2 current; a second
    // click on the same column reverses the order.
    emit titles->sectionClicked(0);
    QCOMPARE(m.shownCases(), (QList<int>{1, 2, 3, 6}));
    QCOMPARE(m.currentCase(), 2);
    emit titles->sectionClicked(0);
    QCOMPARE(m.shownCases(), (QList<int>{6, 3, 2, 1}));
    emit titles->sectionClicked(2); // patient number, ascending; equal numbers keep their order
    // From 6, 3, 2, 1 the patients are 300, 200, 100, 100; ascending gives 100, 100, 200, 300,
    // with 2 before 1 as they stood.
    QCOMPARE(m.shownCases(), (QList<int>{2, 1, 3, 6}));
    // Going back to the number column sorts ascending again, not in the direction it was left.
    emit titles->sectionClicked(0);
    QCOMPARE(m.shownCases(), (QList<int>{1, 2, 3, 6}));
    // Sorting leaves the count label at the loaded 4.
    QCOMPARE(m.text("lblKENSU"), QStringLiteral("4"));
    QVERIFY(script.shown().isEmpty());
}

void TstMainWin::explainedMarkWithoutRank()
{
    addCases(fixture());
    Dialogs::Script script;
    // A general user, rank 0, may still mark a case explained; no refusal appears.
    StartedMain m(QStringLiteral("ippan"));
    m.select(1);
    m.trigger("ppmLock");
    QVERIFY(script.shown().isEmpty());
    QCOMPARE(caseValue(fixture(), 1, QStringLiteral(R"("PRNKBN")")), QStringLiteral("1"));
    // The stored insert time is read to show the mark leaves it as it was.
    QCOMPARE(caseValue(fixture(), 1, QStringLiteral(R"(TO_CHAR("INSDTM",'YYYYMMDD'))")), QStringLiteral("20240101"));
    QCOMPARE(m.currentCase(), 1);
    QCOMPARE(m.cell(m.rowOf(1), 8), QStringLiteral("〇"));
    // After the mark the menu offers unmarking instead of marking.
    QVERIFY(m.visible("ppmUnlock"));
    QVERIFY(!m.visible("ppmLock"));
}

void TstMainWin::refusalsBelowUpdater()
{
    addCases(fixture());
    Dialogs::Script script;
    StartedMain m(QStringLiteral("ippan"));
    // Unmarking, taking an end back and deleting are each tried once by the general user.
    m.select(2);
    m.trigger("ppmUnlock");
    m.select(3);
    m.trigger("ppmEndBack");
    m.select(1);
    m.click("bbtnDelete");
    QCOMPARE(script.texts(), (QStringList{kUpdaterRefusal, kUpdaterRefusal, kUpdaterRefusal}));
    for (const Dialogs::Shown &s : script.shown()) {
        QCOMPARE(s.caption, AppTitle);
        QCOMPARE(s.icon, Dialogs::Icon::Warning);
        QCOMPARE(s.buttons.size(), 1);
    }
    // The rows are read afresh to show that none of the three refused actions changed them.
    QCOMPARE(caseValue(fixture(), 2, QStringLiteral(R"("PRNKBN")")), QStringLiteral("1"));
    QCOMPARE(caseValue(fixture(), 3, QStringLiteral(R"(TO_CHAR("ENDDTM",'YYYYMMDD'))")), QStringLiteral("20240320"));
    QCOMPARE(caseValue(fixture(), 1, QStringLiteral(R"("DELKBN")")), QStringLiteral("0"));
}

void TstMainWin::unmarkAndEndCancel()
{
    addCases(fixture());
    Dialogs::Script script;
    StartedMain m(QStringLiteral("koushin"));
    m.select(2);
    m.trigger("ppmUnlock");
    // Unmarking clears the flag, keeps the case current and offers marking again.
    QCOMPARE(caseValue(fixture(), 2, QStringLiteral(R"("PRNKBN")")), QStringLiteral("0"));
    QCOMPARE(m.currentCase(), 2);
    QVERIFY(m.visible("ppmLock"));

    m.select(3);
    m.trigger("ppmEndBack");
    // Taking the end back stores the zero timestamp kZero rather than leaving the old end; the
    // insert user stays "setup".
    QCOMPARE(caseValue(fixture(), 3, QStringLiteral(R"(TO_CHAR("ENDDTM",'YYYYMMDD'))")), kZero);
    QCOMPARE(caseValue(fixture(), 3, QStringLiteral(R"("INSID")")), QStringLiteral("setup"));
    QCOMPARE(m.currentCase(), 3);
    QCOMPARE(m.cell(m.rowOf(3), 9), QString());
    // Case 3 is not explained, so once its end is gone it counts as open and offers marking.
    QVERIFY(m.visible("ppmLock"));
    QVERIFY(script.shown().isEmpty());
}

void TstMainWin::endCancelOverlapsNoOtherCase_data()
{
    QTest::addColumn<QString>("strdate"); // of the patient's other case 5
    QTest::addColumn<QString>("enddtm"); // its end; empty: open
    QTest::addColumn<int>("delkbn");
    QTest::addColumn<QString>("refusal"); // empty: the end is taken back
    const QString overlap = QStringLiteral(
        "管理番号：5 の拘束期間と今回入力の拘束開始日時が重複しています。\r\n拘束期間が重複する入力はできません。");
    // Case 1 runs from 2024-05-03 to its planned end on 05-31 once its end (05-05 12:00) is gone.
    QTest::newRow("a later ended case inside the planned period") << "20240510"
                                                                  << "202405121000" << 0 << overlap;
    // An open later case is refused with its own message asking that all the patient's other cases
    // be ended first.
    QTest::newRow("a later open case")
        << "20240510"
        << "" << 0
        << QStringLiteral(
               "管理番号：5の「拘束終了」処理がされていません。\r\n新たな入力を行うには同一患者の他の入力が全て「拘束終了」処理されている必要があります。");
    // The planned end day counts: a case starting on 05-31 overlaps.
    QTest::newRow("a later case starting on the planned end day") << "20240531"
                                                                  << "202406011000" << 0 << overlap;
    // A case starting on 06-01, after the planned end day, is accepted.
    QTest::newRow("a later case after the planned end") << "20240601"
                                                        << "202406031000" << 0 << QString();
    // Compared by day: a case ending at 01:00 on the start day 05-03 overlaps, one ending at 23:00
    // the day before does not.
    QTest::newRow("an earlier case ending in the start day") << "20240420"
                                                             << "202405030100" << 0 << overlap;
    QTest::newRow("an earlier case ending the day before") << "20240420"
                                                           << "202405022300" << 0 << QString();
    // Deleted cases are left out of the check.
    QTest::newRow("a deleted case inside the planned period") << "20240510"
                                                              << "202405121000" << 1 << QString();
}

// Taking an end back opens the case again up to its planned end: refused while that period
// meets another live case of the patient, before or after it, with nothing changed.
void TstMainWin::endCancelOverlapsNoOtherCase()
{
    QFETCH(QString, strdate);
    QFETCH(QString, enddtm);
    QFETCH(int, delkbn);
    QFETCH(QString, refusal);
    addPatient(fixture(), {.id = 100, .name = QStringLiteral("山田 花子"), .kana = QStringLiteral("やまだ はなこ")});
    addListCase(fixture(),
                {.kno = 1, .id = 100, .strdate = "20240503", .enddate = "20240531", .enddtm = "202405051200"});
    addListCase(fixture(), {.kno = 5, .id = 100, .strdate = strdate, .enddtm = enddtm, .delkbn = delkbn});
    Dialogs::Script script;
    StartedMain m(QStringLiteral("koushin"));
    m.select(1);
    m.trigger("ppmEndBack");
    // Read to the minute so both the original end and the zero timestamp compare exactly.
    const QString end = caseValue(fixture(), 1, QStringLiteral(R"(TO_CHAR("ENDDTM",'YYYYMMDDHH24MI'))"));
    if (refusal.isEmpty()) {
        QVERIFY(script.shown().isEmpty());
        // Accepted: the end becomes the zero timestamp, read as 189912300000.
        QCOMPARE(end, QStringLiteral("189912300000"));
        return;
    }
    QCOMPARE(script.texts(), QStringList{refusal});
    QCOMPARE(script.shown().at(0).caption, AppTitle);
    QCOMPARE(script.shown().at(0).icon, Dialogs::Icon::Warning);
    // Refused: the stored end and the row's end date are unchanged and case 1 stays current.
    QCOMPARE(end, QStringLiteral("202405051200"));
    QCOMPARE(m.currentCase(), 1);
    QCOMPARE(m.cell(m.rowOf(1), 9), QStringLiteral("2024/05/05"));
}

void TstMainWin::deleteAsksAndReselects()
{
    addCases(fixture());
    Dialogs::Script script;
    StartedMain m(QStringLiteral("koushin"));
    const QString question = QStringLiteral("削除されたデータは元に戻せません。\r\n削除してよろしいですか？");

    m.select(2);
    // answer queues the reply to the next question; false keeps the case.
    script.answer(false);
    m.click("bbtnDelete");
    QCOMPARE(script.texts(), QStringList{question});
    QCOMPARE(script.shown().at(0).caption, AppTitle);
    // The question has two buttons and the information icon.
    QCOMPARE(script.shown().at(0).buttons.size(), 2);
    QCOMPARE(script.shown().at(0).icon, Dialogs::Icon::Information);
    QCOMPARE(caseValue(fixture(), 2, QStringLiteral(R"("DELKBN")")), QStringLiteral("0"));

    // Deleted cases hidden: the case leaves the list.
    script.clear();
    script.answer(true);
    m.click("bbtnDelete");
    QCOMPARE(script.texts(), QStringList{question});
    QCOMPARE(caseValue(fixture(), 2, QStringLiteral(R"("DELKBN")")), QStringLiteral("1"));
    // With deleted cases hidden, the list after deleting drops case 2: 3, 1 and 6 remain and the
    // count follows.
    QCOMPARE(m.shownCases(), (QList<int>{3, 1, 6}));
    QCOMPARE(m.text("lblKENSU"), QStringLiteral("3"));

    // Deleted cases shown: the case stays, current, with no menu entry.
    child<QCheckBox>(&m.frm, "cbDel")->setChecked(true);
    m.refresh();
    m.select(1);
    script.clear();
    script.answer(true);
    m.click("bbtnDelete");
    QCOMPARE(script.texts(), QStringList{question});
    QCOMPARE(m.currentCase(), 1);
    QCOMPARE(m.shownCases(), (QList<int>{4, 3, 2, 1, 6}));
    // A deleted case offers no menu entries.
    for (const char *action : {"ppmLock", "ppmUnlock", "ppmEnd", "ppmEndBack"})
        QVERIFY(!m.visible(action));
    script.clear();
    // A second delete of the same case is refused with a warning, without asking.
    m.click("bbtnDelete");
    QCOMPARE(script.texts(), QStringList{QStringLiteral("既に削除されています。")});
    QCOMPARE(script.shown().at(0).icon, Dialogs::Icon::Warning);
}

void TstMainWin::endWindowAndRecordLists()
{
    addCases(fixture());
    WriteIniInteger(QStringLiteral("KOVO"), QStringLiteral("DELDISP"), 1);
    Dialogs::Script script;
    StartedMain m;
    QList<int> ended, progress, review;
    // Stands in for the end window: it records the case, writes an end time straight to the table
    // and returns true.
    WindowOpeners().RestraintEnd = [&](QWidget *, int kno) {
        ended << kno;
        exec(fixture(),
             QStringLiteral(
                 R"(UPDATE "OVO2"."D_RESTRAINT" SET "ENDDTM" = TO_TIMESTAMP('20240115','YYYYMMDD') WHERE "KNO" = %1)")
                 .arg(kno));
        return true;
    };
    // The progress and review stubs only record the case numbers they are called with.
    WindowOpeners().ProgressRecords = [&](QWidget *, int kno) { progress << kno; };
    WindowOpeners().ReviewRecords = [&](QWidget *, int kno) { review << kno; };

    // Deleted case 4 is refused ending, progress records and review records, then ended case 3 is
    // refused ending again, with no opener called.
    m.select(4);
    m.click("bbtnEnd");
    m.click("bbtnKeika");
    m.click("bbtnRecord");
    m.select(3);
    m.trigger("ppmEnd");
    QCOMPARE(script.texts(),
             (QStringList{QStringLiteral("削除済です。"), QStringLiteral("削除済みのため記録できません。"),
                          QStringLiteral("削除済みのため記録できません。"),
                          QStringLiteral("既に身体拘束終了処理済です。")}));
    // The deleted-case end refusal is informational while the record refusal warns; the
    // already-ended refusal is informational.
    QCOMPARE(script.shown().at(0).icon, Dialogs::Icon::Information);
    QCOMPARE(script.shown().at(1).icon, Dialogs::Icon::Warning);
    QCOMPARE(script.shown().at(3).icon, Dialogs::Icon::Information);
    QVERIFY(ended.isEmpty() && progress.isEmpty() && review.isEmpty());

    // An ended case asks before its records open.
    script.clear();
    // Each answer covers one question: no for the progress records, yes for the review records of
    // ended case 3.
    script.answer(false);
    m.click("bbtnKeika");
    script.answer(true);
    m.click("bbtnRecord");
    QCOMPARE(script.texts(),
             (QStringList{QStringLiteral("既に拘束終了していますが記録を行いますか？"),
                          QStringLiteral("既に拘束終了していますが記録を行いますか？")}));
    QVERIFY(progress.isEmpty());
    QCOMPARE(review, QList<int>{3});

    // Ending an open case: the row is reselected, light blue, with only the end cancel.
    script.clear();
    // Open case 1 opens its progress records without a question.
    m.select(1);
    m.click("bbtnKeika");
    QCOMPARE(progress, QList<int>{1});
    // After ending, case 1 is current again, shows the stub's end date 2024/01/15 and offers only
    // the end cancel.
    m.click("bbtnEnd");
    QCOMPARE(ended, QList<int>{1});
    QCOMPARE(m.currentCase(), 1);
    QCOMPARE(m.cell(m.rowOf(1), 9), QStringLiteral("2024/01/15"));
    QVERIFY(m.visible("ppmEndBack"));
    QVERIFY(!m.visible("ppmLock"));
    QVERIFY(script.shown().isEmpty());

    // With ended cases hidden the ended case leaves the list.
    child<QCheckBox>(&m.frm, "cbEnd")->setChecked(true);
    m.refresh();
    m.select(6);
    m.trigger("ppmEnd"); // not offered for an unexplained case, but the checks hold
    QCOMPARE(ended, (QList<int>{1, 6}));
    QVERIFY(m.rowOf(6) < 0);
}

void TstMainWin::printOffersMarkOnlyForOpenCases()
{
    addCases(fixture());
    WriteIniInteger(QStringLiteral("KOVO"), QStringLiteral("DELDISP"), 1);
    Dialogs::Script script;
    StartedMain m;
    const QString mark =
        QStringLiteral("説明済にしてよろしいですか？\r\n説明済みにするとロックされ修正できなくなります。");

    // Until the document is part of the program, only the checks run.
    m.select(1);
    m.click("bbtnPrint");
    QVERIFY(script.shown().isEmpty());

    QList<int> printed;
    // The stub records each case it is asked to print.
    WindowOpeners().ExplanationDocument = [&](QWidget *, int kno) { printed << kno; };
    m.select(4);
    m.click("bbtnPrint");
    QCOMPARE(script.texts(), QStringList{QStringLiteral("削除済情報は印刷できません。")});
    QCOMPARE(script.shown().at(0).icon, Dialogs::Icon::Warning);

    script.clear();
    // Ended case 3 asks before printing and is not printed on no; explained case 2 asks and is
    // printed on yes.
    m.select(3);
    script.answer(false);
    m.click("bbtnPrint");
    m.select(2);
    script.answer(true);
    m.click("bbtnPrint");
    QCOMPARE(script.texts(),
             (QStringList{QStringLiteral("既に拘束終了していますが印刷しますか？"),
                          QStringLiteral("既に説明済ですが印刷しますか？")}));
    QCOMPARE(printed, QList<int>{2});

    script.clear();
    // For open case 1 the document is printed first and the mark question follows; no leaves the
    // flag 0, yes sets it, so case 1 is printed twice.
    m.select(1);
    script.answer(false);
    m.click("bbtnPrint");
    QCOMPARE(caseValue(fixture(), 1, QStringLiteral(R"("PRNKBN")")), QStringLiteral("0"));
    script.answer(true);
    m.click("bbtnPrint");
    QCOMPARE(script.texts(), (QStringList{mark, mark}));
    QCOMPARE(printed, (QList<int>{2, 1, 1}));
    for (const Dialogs::Shown &shown : script.shown()) {
        QCOMPARE(shown.caption, AppTitle);
        QCOMPARE(shown.icon, Dialogs::Icon::Information);
        QCOMPARE(shown.buttons.size(), 2);
    }
    QCOMPARE(caseValue(fixture(), 1, QStringLiteral(R"("PRNKBN")")), QStringLiteral("1"));
    // After marking, case 1 stays current and shows the explained mark.
    QCOMPARE(m.currentCase(), 1);
    QCOMPARE(m.cell(m.rowOf(1), 8), QStringLiteral("〇"));
}

void TstMainWin::inputReselectsNewCase()
{
    Dialogs::Script script;
    StartedMain m;
    QCOMPARE(m.model()->rowCount(), 0);
    QList<int> opened;
    // The entry stub receives the case number by reference, 0 for a new case; for that one it adds
    // the list cases and hands back case 2, which the list must reload and select.
    WindowOpeners().CaseEntry = [&](QWidget *, int &kno) {
        opened << kno;
        if (kno == 0) {
            addCases(fixture());
            kno = 2;
        }
        return true;
    };
    // Registering works on an empty list too.
    m.click("bbtnInput");
    QCOMPARE(opened, QList<int>{0});
    QCOMPARE(m.shownCases(), (QList<int>{3, 2, 1, 6}));
    QCOMPARE(m.currentCase(), 2);
    QCOMPARE(m.text("lblKENSU"), QStringLiteral("4"));
    // Update on case 6 and a double-click on a cell of case 1 each open the entry with that case's
    // number.
    m.select(6);
    m.click("bbtnUpdate");
    m.select(1);
    emit m.grid()->doubleClicked(m.model()->index(m.rowOf(1), 3));
    QCOMPARE(opened, (QList<int>{0, 6, 1}));
    QVERIFY(script.shown().isEmpty());
}

void TstMainWin::backupRestoreNeedAdministrator()
{
    Dialogs::Script script;
    // An updater is refused both administrator actions with warnings, and no opener is called.
    StartedMain m(QStringLiteral("koushin"));
    QStringList opened;
    WindowOpeners().Backup = [&](QWidget *) { opened << QStringLiteral("backup"); };
    WindowOpeners().Restore = [&](QWidget *) { opened << QStringLiteral("restore"); };
    m.trigger("N7");
    m.trigger("N8");
    QCOMPARE(script.texts(), (QStringList{kAdminRefusal, kAdminRefusal}));
    QCOMPARE(script.shown().at(0).caption, AppTitle);
    QCOMPARE(script.shown().at(0).icon, Dialogs::Icon::Warning);
    QVERIFY(opened.isEmpty());
    // A second window started as the administrator triggers the same two actions, and the Backup
    // and Restore openers run in that order.
    StartedMain administrator;
    administrator.trigger("N7");
    administrator.trigger("N8");
    QCOMPARE(opened, (QStringList{QStringLiteral("backup"), QStringLiteral("restore")}));
}

// Beside the program (a build tree) or, for an installed program in <prefix>/bin, in
// <prefix>/share/kovo.
void TstMainWin::helpOpensOnlyAnExistingFile_data()
{
    QTest::addColumn<QString>("folder");
    // Each row puts the help file in one of these folders, relative to the program's folder.
    QTest::newRow("beside the program") << QStringLiteral(".");
    QTest::newRow("installed data folder") << QStringLiteral("../share/kovo");
}

void TstMainWin::helpOpensOnlyAnExistingFile()
{
    QFETCH(QString, folder);
    StartedMain m;
    QList<QUrl> opened;
    // Replaces opening a URL with a recorder, so nothing is really opened.
    Shell::setUrlOpener([&](const QUrl &url) {
        opened << url;
        return true;
    });
    const QDir helpFolder(QCoreApplication::applicationDirPath() + u'/' + folder);
    // mkpath creates the folder, including ../share/kovo, when it does not exist.
    QVERIFY(helpFolder.mkpath(QStringLiteral(".")));
    // cleanPath removes the "..", giving the form of the path compared with the opened URL below.
    const QString help = QDir::cleanPath(helpFolder.filePath(QStringLiteral("KOVO.chm")));
    QFile::remove(help);
    // With the file missing the action opens nothing; once an empty file exists it opens it as a
    // local file URL.
    m.trigger("N4");
    QVERIFY(opened.isEmpty());
    QFile file(help);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    m.trigger("N4");
    // Removed before the comparison so a failing check does not leave the file behind for the next
    // row.
    QFile::remove(help);
    QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(help)});
    QCOMPARE(child<QAction>(&m.frm, "N4")->shortcut(), QKeySequence(Qt::Key_F1));
}

void TstMainWin::patientSearchFillsPatientNumber()
{
    addCases(fixture());
    Dialogs::Script script;
    StartedMain m;
    auto *id = child<TNumberEdit>(&m.frm, "nedtID");
    // Cancel in the search window leaves the patient number at 0.
    whenModal([](QWidget *w) { child<QPushButton>(w, "bbtnCancel")->click(); });
    m.click("sbSrc");
    QCOMPARE(id->asInt64(), 0);

    qint64 chosen = 0;
    whenModal([&](QWidget *w) {
        // The search button loads the patient list; the current row's ID is read before OK takes
        // it.
        child<QPushButton>(w, "bbtnSrc")->click();
        chosen = child<TDBGridEx>(w, "dbgMei")->recordSetModel()->currentField(QStringLiteral("ID")).asInt64();
        child<QPushButton>(w, "bbtnOk")->click();
    });
    m.click("sbSrc");
    // Either live patient may be current after the search; deleted patient 300 would fail this
    // check.
    QVERIFY(chosen == 100 || chosen == 200);
    QCOMPARE(id->asInt64(), chosen);
    m.refresh();
    // The number is only filled in; the refresh then limits the list to that patient's cases.
    QCOMPARE(m.shownCases(), chosen == 100 ? (QList<int>{2, 1}) : (QList<int>{3}));
    QVERIFY(script.shown().isEmpty());
}

// A nurse without a mouse logs in, opens the review records of the case, writes and saves a
// record and comes back to the list: keys alone, each shown in its button's hint.
void TstMainWin::keyboardOnlyReviewRecord()
{
    addPatient(fixture(), {.id = 100, .name = QStringLiteral("山田 花子"), .kana = QStringLiteral("やまだ はなこ")});
    addListCase(fixture(), {.kno = 1, .id = 100, .strdate = "20240110"});
    // The fixed clock gives the saved record its time, checked at the end as 202401151030.
    const FixedClock clock(QDateTime(QDate(2024, 1, 15), QTime(10, 30)));
    Dialogs::Script script;
    script.answer(true); // the entry's "登録します。よろしいですか？"
    // The windows open as in the program.
    const TWindowOpeners stubs = WindowOpeners();
    FillWindowOpeners();
    const std::unique_ptr<void, std::function<void(void *)>> restore(this, [&](void *) { WindowOpeners() = stubs; });
    // Keys go where the desktop sends them: to the active window's focus.
    const auto typing = [] {
        QWidget *window = QApplication::activeWindow();
        return window->focusWidget() ? window->focusWidget() : window;
    };
    const auto type = [&](const QString &text) { QTest::keyClicks(typing(), text); };
    const auto press = [&](Qt::Key key) { QTest::keyClick(typing(), key); };

    // Each handler is registered before the window it answers opens: the login before the main
    // window starts, each nested window inside its parent's handler before the key that opens it.
    whenModalOf<TFrmLogin>([&](TFrmLogin *login) {
        QVERIFY(activated(login));
        type(QStringLiteral("koushin"));
        // Return moves from the user field to the password field and then to the login button, and
        // a third Return presses it.
        press(Qt::Key_Return);
        type(QStringLiteral("pw"));
        press(Qt::Key_Return);
        press(Qt::Key_Return); // on "ログイン"
    });
    TFrmMain frm;
    frm.show();
    // Waits until the scripted login has set the session user.
    QTRY_COMPARE(session().LoginUserID, QStringLiteral("koushin"));
    QVERIFY(activated(&frm));
    auto *record = child<QPushButton>(&frm, "bbtnRecord");
    QCOMPARE(record->toolTip(), QStringLiteral("経過観察・再検討記録を行います。（F7）"));
    // The record button takes no Tab focus, so F7, named in its hint, is the keyboard way to it.
    QVERIFY(!(record->focusPolicy() & Qt::TabFocus));

    bool saved = false;
    bool backInList = false;
    whenModalOf<TFrmSelRecord>([&](TFrmSelRecord *list) {
        QVERIFY(activated(list));
        QCOMPARE(child<QPushButton>(list, "bbtnInput")->toolTip(), QStringLiteral("登録します。（F6）"));
        whenModalOf<TFrmInpRecord>([&, list](TFrmInpRecord *entry) {
            QVERIFY(activated(entry));
            QVERIFY(tabTo(child<QLineEdit>(entry, "edtRECTANTO")));
            type(QStringLiteral("kango"));
            QVERIFY(tabTo(child<QPlainTextEdit>(entry, "memKENTO")));
            type(QStringLiteral("keizoku"));
            QCOMPARE(child<QPushButton>(entry, "bbtnUpdate")->toolTip(), QStringLiteral("登録します。（F2）"));
            // F2 saves; the script answers yes to the confirmation, and the entry closes.
            press(Qt::Key_F2);
            QTRY_VERIFY(!entry->isVisible());
            saved = true;
            // After saving, the same list window is modal again; Escape closes it and returns to
            // the main window.
            whenModalOf<TFrmSelRecord>([&, list](TFrmSelRecord *again) {
                QCOMPARE(again, list);
                QVERIFY(activated(list));
                backInList = true;
                press(Qt::Key_Escape);
            });
        });
        // F6, named in the list's button hint, opens a new record entry.
        press(Qt::Key_F6);
    });
    press(Qt::Key_F7);
    // The modal chain started by F7 is awaited for up to 20 seconds, until the list has closed and
    // no modal window remains.
    QTRY_VERIFY_WITH_TIMEOUT(backInList && !QApplication::activeModalWidget(), 20000);
    QVERIFY(saved);
    QCOMPARE(script.texts(), QStringList{QStringLiteral("登録します。よろしいですか？")});

    DbQuery q(fixture());
    // All record fields are joined into one string, so one comparison checks the case, record
    // number 1, both texts, the saving user and the clock's time.
    q.add(QStringLiteral(R"(SELECT "KNO" || '/' || "RNO" || '/' || "KENTO" || '/' || "RECTANTO" || '/' || "INSID")"));
    q.add(QStringLiteral(R"(  || '/' || TO_CHAR("DTM",'YYYYMMDDHH24MI') AS V FROM "OVO2"."D_RESTRAINTREC")"));
    q.open();
    QCOMPARE(q.field(QStringLiteral("V")).asString(), QStringLiteral("1/1/keizoku/kango/koushin/202401151030"));
    QVERIFY(frm.isVisible());
    QVERIFY(activated(&frm));
    // Back in the main window, case 1 is still current.
    QCOMPARE(child<TDBGridEx>(&frm, "dbgMei")->recordSetModel()->currentField(QStringLiteral("KNO")).asInteger(), 1);
}

void TstMainWin::screenReaderNames_data()
{
    using Names = QList<std::pair<QString, QString>>; // control, the name a screen reader reads
    // The windows are made in the test itself, where the session has started.
    QTest::addColumn<std::function<QWidget *()>>("make");
    QTest::addColumn<Names>("names");
    // Each row names controls by object name with the name a screen reader must read for them.
    QTest::newRow("login") << std::function<QWidget *()>([] { return new TFrmLogin; })
                           << Names{{"edtUser", "ユーザーID"}, {"edtPass", "パスワード"}};
    // The password window is built with the program's connection and an empty current user, so its
    // factory captures this.
    QTest::newRow("password change") << std::function<QWidget *()>([this] {
        return new TFrmChgPass(db(), UserStore::TUserCurrent{});
    }) << Names{{"edtNew", "新しいパスワード"}, {"edtConfirm", "確認のため再入力"}};
    QTest::newRow("main") << std::function<QWidget *()>([] { return new TFrmMain; })
                          << Names{{"nedtID", "患者番号"},
                                   {"sbSrc", "患者検索"},
                                   {"cbEnd", "拘束終了したものは表示しない"},
                                   {"cbDel", "削除済も表示する"},
                                   {"dtpDteFr", "登録日付（から）"},
                                   {"btnFBef", "前日（から）"},
                                   {"btnFToday", "本日（から）"},
                                   {"btnFAft", "翌日（から）"},
                                   {"dtpDteTo", "登録日付（まで）"},
                                   {"btnTBef", "前日（まで）"},
                                   {"btnTToday", "本日（まで）"},
                                   {"btnTAft", "翌日（まで）"},
                                   {"bbtnRequery", "最新の情報に更新"},
                                   {"dbgMei", "身体拘束管理一覧"},
                                   {"bbtnInput", "登　録"}};
    QTest::newRow("case entry") << std::function<QWidget *()>([] { return new TFrmInput; })
                                << Names{{"nedtID", "患者番号"},
                                         {"dtpDTE", "説明日付"},
                                         {"memRIYU", "個別の状況による拘束の必要な理由"},
                                         {"memHOHO", "身体拘束の方法＜場所、行為（部位・内容）＞"},
                                         {"btnHojo1", "入力補助（身体拘束の方法）"},
                                         {"memKDTM", "拘束の時間帯及び時間"},
                                         {"btnHojo2", "入力補助（拘束の時間帯）"},
                                         {"memTOKKI", "特記すべき心身の状況"},
                                         {"dtpSTRDATE", "拘束開始予定日"},
                                         {"edtSTRTIME", "拘束開始予定時"},
                                         {"dtpENDDATE", "拘束終了予定日"},
                                         {"edtENDTIME", "拘束終了予定時"},
                                         {"cbChecked", "拘束終了予定日を指定する"},
                                         {"dtpDate", "拘束終了予定日"},
                                         {"edtSNAME", "説明者"},
                                         {"edtDNAME", "同席者"},
                                         {"edtBIKO", "備　考"}};
    QTest::newRow("review record entry") << std::function<QWidget *()>([] {
        return new TFrmInpRecord;
    }) << Names{{"dtpDATE", "日　付"},     {"dtpTIME", "時　刻"},
                {"hourEdit", "時　刻 時"}, {"edtRECTANTO", "記録者"},
                {"memMEMBER", "参加者名"}, {"memKENTO", "日々の心身の状態などの観察・再検討結果"}};
    QTest::newRow("patient search") << std::function<QWidget *()>([] { return new TFrmSrcKanja; })
                                    << Names{{"edtName", "患者カナ"},
                                             {"edtTel", "電話番号"},
                                             {"edtAdr", "住　　所"},
                                             {"dtpBirth", "生年月日"},
                                             {"yearEdit", "生年月日 年"},
                                             {"dayEdit", "生年月日 日"},
                                             {"cbBirth", "生年月日を条件に使用する"},
                                             {"dbgMei", "患者一覧"}};
    QTest::newRow("backup") << std::function<QWidget *()>([] { return new TFrmBackUp; })
                            << Names{{"edtExePath", "pg_dump"},
                                     {"epbExePath", "pg_dumpを選択"},
                                     {"edtOutPath", "バックアップファイル保存先"},
                                     {"spbOutPath", "保存先のフォルダを選択"},
                                     {"edtDataSource", "データソース"},
                                     {"edtServer", "サーバー名"},
                                     {"edtPort", "Port"},
                                     {"edtDb", "DataBase"},
                                     {"edtUser", "ユーザーID"}};
    QTest::newRow("restore") << std::function<QWidget *()>([] { return new TFrmRestore; })
                             << Names{{"edtExePath", "pg_restore"},
                                      {"epbExePath", "pg_restoreを選択"},
                                      {"edtBackFile", "バックアップファイル"},
                                      {"SpeedButton1", "バックアップファイルを選択"},
                                      {"edtDataSource", "データソース"},
                                      {"edtServer", "サーバー名"},
                                      {"edtDb", "DataBase"}};
}

// What a screen reader says for each input and button: its label's text or a name of its
// own, and buttons of the same caption told apart.
void TstMainWin::screenReaderNames()
{
    using Names = QList<std::pair<QString, QString>>;
    QFETCH(std::function<QWidget *()>, make);
    // Built here, not shown, and deleted when the test returns.
    const std::unique_ptr<QWidget> window(make());
    QFETCH(Names, names);
    // A control without an accessible interface reads as empty, which fails the checks.
    const auto spoken = [](QWidget *control) {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(control);
        return accessible ? accessible->text(QAccessible::Name) : QString();
    };
    window->ensurePolished(); // as before its first showing: the parts of a control take its name
    for (const auto &[control, name] : names)
        QCOMPARE(spoken(child<QWidget>(window.get(), control)), name);

    QStringList buttons;
    // Beyond the listed names, every named input in the window must have a non-blank spoken name.
    for (QWidget *control : window->findChildren<QWidget *>()) {
        if (control->objectName().isEmpty() || control->objectName().startsWith(QLatin1String("qt_")))
            continue; // a part that Qt's control speaks for
        // Line, spin, text, list, button and combo controls count as inputs; labels and panels are
        // skipped.
        const bool input = qobject_cast<QLineEdit *>(control) || qobject_cast<QAbstractSpinBox *>(control)
            || qobject_cast<QPlainTextEdit *>(control) || qobject_cast<QAbstractItemView *>(control)
            || qobject_cast<QAbstractButton *>(control) || qobject_cast<QComboBox *>(control);
        if (!input)
            continue;
        QVERIFY2(!spoken(control).trimmed().isEmpty(), qPrintable(control->objectName()));
        if (qobject_cast<QAbstractButton *>(control))
            buttons << spoken(control);
    }
    // Each button's spoken name must occur once, so buttons sharing a caption need names of their
    // own.
    for (const QString &button : buttons)
        QVERIFY2(buttons.count(button) == 1, qPrintable(button));
}

// QTEST_MAIN creates the application the windows need and runs every private slot as a test, with
// init and cleanup around each.
QTEST_MAIN(TstMainWin)
#include "tst_mainwin.moc"

/*
 * Drives the user maintenance window, its history window, the facility name dialog and the
 * settings menu through their widgets, against a test database seeded once in initTestCase.
 * Widgets are reached by object name through child<>, and answers to questions are queued on
 * dialogs() before the click that asks them. Outcomes are read back through the fixture
 * connection: userRows lists every version of an ID, and database().logsIn checks the password a
 * user's login takes. init gives the three login users their password before each test, startAs
 * switches the program's session to another user, and cleanup destroys the window before the base
 * class tears down.
 */
#include "app/ShellOpeners.h"
#include "components/controls/DBGridEx.h"
#include "data/UserStore.h"
#include "masters/FrmMntMynameU.h"
#include "masters/FrmMntUserU.h"
#include "masters/FrmReUserU.h"
#include "platform/core/DbConnection.h"
#include "platform/core/DbError.h"
#include "platform/core/DbQuery.h"
#include "platform/core/RecordSetModel.h"
#include "platform/core/ScramVerifier.h"
#include "platform/widgets/Dialogs.h"
#include "session/CommonU.h"
#include "session/Session.h"
#include "session/UntDM.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/WindowTest.h"
#include "tests/support/WindowTestBase.h"
#include "ui/WindowOpeners.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

namespace {

// Reads column col of the grid "dbgMei" as display text, row by row in the model's current order.
// This covers masks, rank labels and sort order; it serves both the maintenance and the history
// window, since each has a grid of that name.
QStringList column(QWidget *window, int col)
{
    auto *model = child<TDBGridEx>(window, "dbgMei")->recordSetModel();
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row)
        texts << model->data(model->index(row, col)).toString();
    return texts;
}

// One stored version of a user. The checks treat actkbn 1 as the current version and 0 as a
// superseded one, and delkbn 1 as a deleted one; rno numbers a user's versions from 1.
struct UserRow {
    int rno;
    int actkbn;
    int delkbn;
    QString passw;
    QString kana;
    QString name;
    int rank;
    QString insuser;
    QString upduser;
};

// Gives every version of userID in RNO order, so last() is the newest, and an empty list for an ID
// with no rows. The ID is bound as a parameter. Callers pass the fixture connection, so reads do
// not go through the program's own connection.
QList<UserRow> userRows(DbConnection &db, const QString &userID)
{
    DbQuery q(db);
    q.add(QStringLiteral(R"(SELECT * FROM "OVO2"."M_SUSER" WHERE "USERID" = :USERID ORDER BY "RNO")"));
    q.setText(QStringLiteral("USERID"), userID);
    q.open();
    QList<UserRow> rows;
    // Walks the result from the first row to eof, copying each row into a UserRow by column name.
    for (q.first(); !q.eof(); q.next())
        rows << UserRow{q.field(QStringLiteral("RNO")).asInteger(),     q.field(QStringLiteral("ACTKBN")).asInteger(),
                        q.field(QStringLiteral("DELKBN")).asInteger(),  q.field(QStringLiteral("PASSW")).asString(),
                        q.field(QStringLiteral("USERKANA")).asString(), q.field(QStringLiteral("USERNM")).asString(),
                        q.field(QStringLiteral("RANK")).asInteger(),    q.field(QStringLiteral("INSUSERID")).asString(),
                        q.field(QStringLiteral("UPDUSERID")).asString()};
    return rows;
}

} // namespace

// Each test slot runs between init and cleanup. Helpers hold the maintenance window in m_window so
// that cleanup can destroy it between tests.
class TstMntUser : public WindowTestBase {
    Q_OBJECT
public:
    // FillWindowOpeners supplies the openers that the facility name and settings menu tests call
    // through WindowOpeners().
    TstMntUser() : WindowTestBase(TestDatabase::Content::Tables, FillWindowOpeners) { }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void listShowsCurrentUsersWithoutPasswords();
    void leavingTheIdField_data();
    void leavingTheIdField();
    void failedLookupShowsTheDatabaseHeading();
    void saving_data();
    void saving();
    void savingWithoutChangeWritesNothing();
    void ownRankHoldsForTheSession_data();
    void ownRankHoldsForTheSession();
    void saveRefusals_data();
    void saveRefusals();
    void failedSaveRollsBack();
    void deleting_data();
    void deleting();
    void history_data();
    void history();
    void facilityName_data();
    void facilityName();
    void openedFromTheSettingsMenu_data();
    void openedFromTheSettingsMenu();

private:
    // Restarts the program's session as another user; tests that call it do so before openWindow,
    // so the window sees that user.
    void startAs(const QString &userID, TUserRank rank);
    void ensureUsers();
    void openWindow();
    void enterID(const QString &userID);
    // Clicks the window's button and answers Yes to the question it asks.
    void clickAnsweringYes(const char *button);

    // Owned here and replaced by each openWindow call; cleanup resets it.
    std::unique_ptr<TFrmMntUser> m_window;
};

// Users: two administrators, an updater, a general user who cannot log in (as after a
// restore), a superseded version, a deleted user and a deleted administrator.
void TstMntUser::initTestCase()
{
    // The base setup runs first, and the seed rows are written afterwards through its fixture
    // connection.
    WindowTestBase::initTestCase();
    DbQuery q(fixture());
    // Seven rows go in with one INSERT. Every row except staff's takes PASSW from the :BOSS
    // parameter set below, and boss has two versions, with RNO 1 superseded (ACTKBN 0) and RNO 2
    // current.
    q.add(QStringLiteral(
        R"(INSERT INTO "OVO2"."M_SUSER" ("USERID","RNO","ACTKBN","PASSW","USERKANA","USERNM","RANK","DELKBN","INSDTM","INSUSERID","UPDDTM","UPDUSERID") VALUES)"));
    q.add(QStringLiteral(
        R"( ('admin', 1, 1, :BOSS, 'かんり', '管理者', 2, 0, '2024-01-01 09:00:00', 'setup', NULL, NULL),)"));
    q.add(QStringLiteral(
        R"( ('boss', 1, 0, :BOSS, 'ぼす', '旧ボス', 1, 0, '2024-01-01 09:00:00', 'admin', '2024-02-01 09:00:00', 'admin'),)"));
    q.add(
        QStringLiteral(R"( ('boss', 2, 1, :BOSS, 'ぼす', 'ボス', 2, 0, '2024-02-01 09:00:00', 'admin', NULL, NULL),)"));
    q.add(QStringLiteral(
        R"( ('clerk', 1, 1, :BOSS, 'くらーく', '更新係', 1, 0, '2024-01-01 09:00:00', 'admin', NULL, NULL),)"));
    q.add(QStringLiteral(
        R"( ('staff', 1, 1, '', 'すたっふ', '一般職', 0, 0, '2024-01-01 09:00:00', 'admin', NULL, NULL),)"));
    q.add(QStringLiteral(
        R"( ('staff2', 1, 1, :BOSS, '', '一般職2', 0, 0, '2024-01-01 09:00:00', 'admin', NULL, NULL),)"));
    q.add(QStringLiteral(
        R"( ('gone', 1, 1, :BOSS, 'ごーん', '退職者', 2, 1, '2024-01-01 09:00:00', 'admin', '2024-03-01 09:00:00', 'admin'))"));
    q.setText(QStringLiteral("BOSS"), QString());
    q.execSQL();
    // Called after execSQL so that the database keeps the seeded rows, not an empty table, as its
    // base.
    database().keepRowsAsBase();
    // As after a restore, each current user has a role without a password: init() gives the
    // users who log in theirs, and "staff" keeps none.
    QVERIFY(UserStore::MatchRolesToUsers(fixture()).contains(QStringLiteral("staff")));
}

void TstMntUser::init()
{
    WindowTestBase::init();
    // Runs after the base init, so each test starts with boss, clerk and staff2 logging in with
    // "boss-pw".
    ensureUsers();
}

// The program's connection logged in as userID of rank, instead of the administrator "admin".
void TstMntUser::startAs(const QString &userID, TUserRank rank)
{
    // ensureUsers runs again after the restart, so the logins that later checks use still take
    // "boss-pw".
    testSession().start(database(), userID, rank);
    ensureUsers();
}

// The users who log in, with the password "boss-pw"; "staff" has no login.
void TstMntUser::ensureUsers()
{
    // "admin" is not in this list; deleting() checks its login with TestDatabase::userPassword()
    // instead.
    for (const auto &[user, rank] : {std::pair{"boss", TUserRank::Administrator},
                                     std::pair{"clerk", TUserRank::Updater}, std::pair{"staff2", TUserRank::General}})
        database().ensureUser(QLatin1String(user), rank, QStringLiteral("boss-pw"));
}

void TstMntUser::cleanup()
{
    // The window goes first, while everything the base class set up still exists.
    m_window.reset();
    WindowTestBase::cleanup();
}

void TstMntUser::openWindow()
{
    // Each call makes a fresh window. Waiting until it is active lets the later checks of
    // QApplication::focusWidget() see its fields.
    m_window = std::make_unique<TFrmMntUser>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void TstMntUser::enterID(const QString &userID)
{
    // Focus goes into edtID first, so that moving it to edtName afterwards makes the window handle
    // leaving the ID field; setText alone does not do that.
    auto *id = child<QLineEdit>(m_window.get(), "edtID");
    id->setFocus();
    id->setText(userID);
    child<QLineEdit>(m_window.get(), "edtName")->setFocus();
}

void TstMntUser::clickAnsweringYes(const char *button)
{
    // Queued before the click, since the confirmation is asked while click() runs.
    dialogs().answer(true);
    child<QPushButton>(m_window.get(), button)->click();
}

void TstMntUser::listShowsCurrentUsersWithoutPasswords()
{
    // Opens as "admin", the administrator the base session starts with.
    openWindow();
    QWidget *w = m_window.get();
    QCOMPARE(w->windowTitle(), AppTitle);
    QCOMPARE(textOf(w, "slblTitle"), QStringLiteral("ユーザーメンテナンス"));
    // Lists only the current, undeleted users in ascending ID order: "gone" and boss's superseded
    // RNO 1 are absent, which leaves five rows.
    QCOMPARE(column(w, 0), (QStringList{"admin", "boss", "clerk", "staff", "staff2"}));
    // The password column is masked on all five rows, "staff" included, even though staff has no
    // password.
    QCOMPARE(column(w, 1), QStringList(5, QStringLiteral("********")));
    QCOMPARE(column(w, 3), (QStringList{"管理者", "ボス", "更新係", "一般職", "一般職2"}));
    // Rank 2, 1 and 0 show as 管理, 更新 and 一般.
    QCOMPARE(column(w, 4), (QStringList{"管理", "管理", "更新", "一般", "一般"}));
    // At the window's own size a reading of seven kana and the password mask show whole.
    auto *grid = child<TDBGridEx>(w, "dbgMei");
    // Each column must fit its sample text plus an 8-pixel margin; on failure the message gives
    // the actual width.
    for (const auto &[col, text] :
         {std::pair{2, QStringLiteral("やまだ　はなこ")}, std::pair{1, QStringLiteral("********")}})
        QVERIFY2(grid->columnWidth(col) >= grid->fontMetrics().horizontalAdvance(text) + 8,
                 qPrintable(QString::number(grid->columnWidth(col))));
    QCOMPARE(child<QLineEdit>(w, "edtPass")->echoMode(), QLineEdit::Password);
    // The fields follow the list; the password field stays empty.
    QCOMPARE(textOf(w, "edtID"), QStringLiteral("admin"));
    QCOMPARE(textOf(w, "edtPass"), QString());
    QCOMPARE(textOf(w, "edtKana"), QStringLiteral("かんり"));
    QVERIFY(child<QRadioButton>(w, "rbRank2")->isChecked());
    auto *model = child<TDBGridEx>(w, "dbgMei")->recordSetModel();
    // Moving the list's current row to index 3 ("staff") refills the fields and returns focus to
    // edtID.
    model->setCurrentRow(3);
    QCOMPARE(textOf(w, "edtID"), QStringLiteral("staff"));
    QCOMPARE(textOf(w, "edtName"), QStringLiteral("一般職"));
    QVERIFY(child<QRadioButton>(w, "rbRank0")->isChecked());
    QCOMPARE(QApplication::focusWidget(), child<QWidget>(w, "edtID"));
    // A second click on the same title sorts descending.
    emit child<TDBGridEx>(w, "dbgMei")->titleClick(0);
    QCOMPARE(column(w, 0), (QStringList{"staff2", "staff", "clerk", "boss", "admin"}));
    // Neither listing, moving the row nor sorting shows any dialog.
    QVERIFY(dialogs().shown().isEmpty());
}

void TstMntUser::leavingTheIdField_data()
{
    // Columns: whether the list is first sorted descending, the ID typed, the ID the field shows
    // afterwards, and the name loaded (empty for a new user).
    QTest::addColumn<bool>("descending");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shownID");
    QTest::addColumn<QString>("name");

    // A deleted ID counts as new, like an unknown one. Blanks around an ID still find it. "STAFF"
    // finds nothing because the lookup is case-sensitive. In descending order, typing "staff"
    // lands on staff2, the first row in that order beginning with "staff", and the field takes
    // that row's ID.
    QTest::newRow("unknown ID: a new user") << false << "newbie"
                                            << "newbie"
                                            << "";
    QTest::newRow("deleted ID: a new user") << false << "gone"
                                            << "gone"
                                            << "";
    QTest::newRow("current user") << false << "clerk"
                                  << "clerk"
                                  << "更新係";
    QTest::newRow("blanks around the ID") << false << " staff "
                                          << "staff"
                                          << "一般職";
    QTest::newRow("the lookup minds the case") << false << "STAFF"
                                               << "STAFF"
                                               << "";
    QTest::newRow("descending: first row beginning with it") << true << "staff"
                                                             << "staff2"
                                                             << "一般職2";
}

void TstMntUser::leavingTheIdField()
{
    QFETCH(bool, descending);
    QFETCH(QString, typed);
    QFETCH(QString, shownID);
    QFETCH(QString, name);

    openWindow();
    QWidget *w = m_window.get();
    if (descending)
        emit child<TDBGridEx>(w, "dbgMei")->titleClick(0);
    // A password is typed before leaving the ID field, so every case also checks that the lookup
    // clears it.
    setEdit(w, "edtPass", QStringLiteral("typed"));
    enterID(typed);
    // Trimmed before the compare, so in the blanks case the check passes whether or not the field
    // keeps the blanks.
    QCOMPARE(textOf(w, "edtID").trimmed(), shownID);
    QCOMPARE(textOf(w, "edtName"), name);
    QCOMPARE(textOf(w, "edtPass"), QString());
    // A new user starts at the general rank.
    if (name.isEmpty())
        QVERIFY(child<QRadioButton>(w, "rbRank0")->isChecked());
    QVERIFY(dialogs().shown().isEmpty());
}

// A lookup that the database refuses, on leaving the ID field: the standard heading with the
// driver's text, and the ID stays as typed.
void TstMntUser::failedLookupShowsTheDatabaseHeading()
{
    openWindow();
    // Renaming the table makes the lookup's query fail. It is renamed back right after enterID,
    // before any check can return early, so later tests find the table.
    exec(fixture(), QStringLiteral(R"(ALTER TABLE "OVO2"."M_SUSER" RENAME TO "M_SUSER_ASIDE")"));
    enterID(QStringLiteral("clerk"));
    exec(fixture(), QStringLiteral(R"(ALTER TABLE "OVO2"."M_SUSER_ASIDE" RENAME TO "M_SUSER")"));

    QCOMPARE(dialogs().shown().size(), 1);
    const QString shown = dialogs().texts().at(0);
    // The heading is followed by the driver's text, which names the table it could not find.
    QVERIFY2(shown.startsWith(QStringLiteral("データベースエラーが発生しました。\r\nエラー内容: ")), qPrintable(shown));
    QVERIFY2(shown.contains(QStringLiteral("M_SUSER")), qPrintable(shown));
    QCOMPARE(textOf(m_window.get(), "edtID"), QStringLiteral("clerk"));
}

void TstMntUser::saving_data()
{
    // Each row saves one user and checks the new version appended and the login that results.
    QTest::addColumn<QString>("by"); // the user logged in: "admin", or "clerk", an updater
    QTest::addColumn<QString>("userID");
    QTest::addColumn<QString>("password"); // typed; empty keeps the current one
    QTest::addColumn<QString>("kana");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("rank");
    QTest::addColumn<int>("newRno");
    QTest::addColumn<QString>("verifies"); // the password that the user logs in with afterwards

    // The new user's ID and password have their blanks trimmed, so " new-pw " logs in as "new-pw".
    // newRno continues from the highest stored RNO: clerk with 1 gets 2, boss with 1 and 2 gets 3,
    // and deleted "gone" gets 2 rather than starting again at 1.
    QTest::newRow("new user") << "admin"
                              << " newbie "
                              << " new-pw "
                              << ""
                              << "新人" << 1 << 1 << "new-pw";
    QTest::newRow("kana alone changed, password kept") << "admin"
                                                       << "clerk"
                                                       << ""
                                                       << "くらーく２"
                                                       << "更新係" << 1 << 2 << "boss-pw";
    QTest::newRow("new password") << "admin"
                                  << "clerk"
                                  << "other-pw"
                                  << "くらーく"
                                  << "更新係" << 1 << 2 << "other-pw";
    QTest::newRow("user without a login given a password") << "admin"
                                                           << "staff"
                                                           << "staff-pw"
                                                           << "すたっふ"
                                                           << "一般職" << 0 << 2 << "staff-pw";
    QTest::newRow("second of the versions") << "admin"
                                            << "boss"
                                            << ""
                                            << "ぼす"
                                            << "ボス２" << 2 << 3 << "boss-pw";
    QTest::newRow("deleted ID registered again") << "admin"
                                                 << "gone"
                                                 << "back-pw"
                                                 << ""
                                                 << "復帰" << 0 << 2 << "back-pw";
    QTest::newRow("new general user by an updater") << "clerk"
                                                    << "newbie"
                                                    << "nb-pw"
                                                    << "しんじん"
                                                    << "新人" << 0 << 1 << "nb-pw";
}

void TstMntUser::saving()
{
    QFETCH(QString, by);
    QFETCH(QString, userID);
    QFETCH(QString, password);
    QFETCH(QString, kana);
    QFETCH(QString, name);
    QFETCH(int, rank);
    QFETCH(int, newRno);
    QFETCH(QString, verifies);

    // "admin" is the session each test starts with; any other user is logged in as an updater.
    if (by != QLatin1String("admin"))
        startAs(by, TUserRank::Updater);
    openWindow();
    QWidget *w = m_window.get();
    const QString id = userID.trimmed();
    // Read before saving so the retiring of earlier versions can be compared row by row.
    const QList<UserRow> before = userRows(fixture(), id);
    // A typed password is new: the user does not log in with it yet.
    QCOMPARE(database().logsIn(id, verifies), password.isEmpty());
    enterID(userID);
    setEdit(w, "edtPass", password);
    setEdit(w, "edtKana", kana);
    setEdit(w, "edtName", name);
    // The radio button's name is built from the rank, e.g. rank 1 → "rbRank1".
    child<QRadioButton>(w, QStringLiteral("rbRank%1").arg(rank).toLatin1())->setChecked(true);
    clickAnsweringYes("bbtnInsert");
    // The save asks exactly one question, with the application title and the information icon.
    QCOMPARE(dialogs().texts(), QStringList{"更新します。\r\nよろしいですか？"});
    QCOMPARE(dialogs().shown().at(0).caption, AppTitle);
    QCOMPARE(dialogs().shown().at(0).icon, Dialogs::Icon::Information);

    const QList<UserRow> rows = userRows(fixture(), id);
    // A save appends exactly one version; earlier versions stay in the table.
    QCOMPARE(rows.size(), before.size() + 1);
    const UserRow &added = rows.last();
    QCOMPARE(added.rno, newRno);
    QCOMPARE(added.actkbn, 1);
    QCOMPARE(added.delkbn, 0);
    QCOMPARE(added.kana, kana);
    QCOMPARE(added.name, name);
    QCOMPARE(added.rank, rank);
    QCOMPARE(added.insuser, by);
    // The PASSW column is left empty, and the password is checked through the login below instead.
    QCOMPARE(added.passw, QString());
    QVERIFY(database().logsIn(id, verifies));
    // The row that was current is retired; a deleted row stays as it was.
    for (int i = 0; i < before.size(); ++i) {
        const bool wasCurrent = before[i].actkbn == 1 && before[i].delkbn == 0;
        QCOMPARE(rows[i].actkbn, wasCurrent ? 0 : before[i].actkbn);
        QCOMPARE(rows[i].upduser, wasCurrent ? by : before[i].upduser);
        QCOMPARE(rows[i].delkbn, before[i].delkbn);
    }
    // The list is read again and stands on the saved user; the fields keep what was typed.
    auto *model = child<TDBGridEx>(w, "dbgMei")->recordSetModel();
    // After the save the list is read again and its current row is the saved ID, trimmed.
    QCOMPARE(model->currentField(QStringLiteral("USERID")).asString(), id);
    QCOMPARE(textOf(w, "edtName"), name);
    QCOMPARE(QApplication::focusWidget(), child<QWidget>(w, "edtID"));
}

void TstMntUser::savingWithoutChangeWritesNothing()
{
    openWindow();
    // clerk is loaded and saved with no field changed.
    enterID(QStringLiteral("clerk"));
    clickAnsweringYes("bbtnInsert");
    // The question is still asked, but clerk keeps its single version.
    QCOMPARE(dialogs().texts(), QStringList{"更新します。\r\nよろしいですか？"});
    QCOMPARE(userRows(fixture(), QStringLiteral("clerk")).size(), 1);
}

void TstMntUser::ownRankHoldsForTheSession_data()
{
    // The session rank expected after saving userID with rank 1, then the one message the attempt
    // to give rank 2 back shows.
    QTest::addColumn<QString>("userID");
    QTest::addColumn<int>("sessionRank"); // after saving the user with rank 1
    QTest::addColumn<QString>("regrant"); // answer to granting rank 2 back

    // Lowering "admin", the logged-in user, drops the session to rank 1, so the second save is
    // refused. Lowering boss leaves the session at 2, so that save is asked and done.
    QTest::newRow("own rank lowered") << "admin" << 1 << "自分の権限より上の権限は設定できません。";
    QTest::newRow("another administrator") << "boss" << 2 << "更新します。\r\nよろしいですか？";
}

// An administrator who lowers their own rank cannot grant it back in the same session.
void TstMntUser::ownRankHoldsForTheSession()
{
    QFETCH(QString, userID);
    QFETCH(int, sessionRank);
    QFETCH(QString, regrant);

    openWindow();
    QWidget *w = m_window.get();
    enterID(userID);
    // Every case first saves its user at rank 1.
    child<QRadioButton>(w, "rbRank1")->setChecked(true);
    clickAnsweringYes("bbtnInsert");
    QCOMPARE(dialogs().texts(), QStringList{"更新します。\r\nよろしいですか？"});
    // Read from session(), not from the table: this is the rank the window checks against for the
    // rest of the session.
    QCOMPARE(session().LoginUserRank, static_cast<TUserRank>(sessionRank));

    // Clears the recorded dialogs so the next compare sees only the second attempt.
    dialogs().clear();
    const int rows = userRows(fixture(), userID).size();
    enterID(userID);
    child<QRadioButton>(w, "rbRank2")->setChecked(true);
    if (sessionRank == 2) // still an administrator: the save is asked for, not refused
        dialogs().answer(true);
    child<QPushButton>(w, "bbtnInsert")->click();
    QCOMPARE(dialogs().texts(), QStringList{regrant});
    // A version is added only when the second save went through, i.e. for boss.
    QCOMPARE(userRows(fixture(), userID).size(), sessionRank == 2 ? rows + 1 : rows);
}

void TstMntUser::saveRefusals_data()
{
    // Columns: the login's rank (2 admin, 1 clerk as updater), the fields typed, the warning
    // expected, and the object name that should have focus afterwards.
    QTest::addColumn<int>("loginRank");
    QTest::addColumn<QString>("userID");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("rank");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    // What the server answers when the same save is sent to it straight; empty: not sent.
    QTest::addColumn<QString>("serverRefusal");

    // Blank-only input counts as missing. A deleted ID needs a password like a new one, while an
    // existing user may leave it empty. An updater can neither grant rank 2 nor change boss, who
    // holds it. Only these two rank rules have a server refusal text; the input checks are not
    // sent to the server.
    QTest::newRow("no ID") << 2 << "  "
                           << "pw"
                           << "名" << 0 << "ユーザーＩＤが未入力です。"
                           << "edtID"
                           << "";
    QTest::newRow("new user without password") << 2 << "newbie"
                                               << " "
                                               << "名" << 0 << "パスワードが未入力です。"
                                               << "edtPass"
                                               << "";
    QTest::newRow("deleted ID without password") << 2 << "gone"
                                                 << ""
                                                 << "名" << 2 << "パスワードが未入力です。"
                                                 << "edtPass"
                                                 << "";
    QTest::newRow("no name") << 2 << "clerk"
                             << ""
                             << " " << 1 << "ユーザー名が未入力です。"
                             << "edtName"
                             << "";
    QTest::newRow("rank above one's own") << 1 << "newbie"
                                          << "pw"
                                          << "名" << 2 << "自分の権限より上の権限は設定できません。"
                                          << "rbRank2"
                                          << "自分より上の権限は付けられません。";
    QTest::newRow("user above one's own") << 1 << "boss"
                                          << ""
                                          << "ボス" << 1 << "自分より上の権限のユーザーは変更できません。"
                                          << "edtID"
                                          << "自分より上の権限のユーザーは変更できません。";
}

void TstMntUser::saveRefusals()
{
    QFETCH(int, loginRank);
    QFETCH(QString, userID);
    QFETCH(QString, password);
    QFETCH(QString, name);
    QFETCH(int, rank);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    QFETCH(QString, serverRefusal);

    if (loginRank == 1)
        startAs(QStringLiteral("clerk"), TUserRank::Updater);
    openWindow();
    QWidget *w = m_window.get();
    enterID(userID);
    setEdit(w, "edtPass", password);
    setEdit(w, "edtName", name);
    child<QRadioButton>(w, QStringLiteral("rbRank%1").arg(rank).toLatin1())->setChecked(true);
    // Counted through the fixture before the click, to prove afterwards that nothing was written.
    DbQuery count(fixture());
    count.add(QStringLiteral(R"(SELECT COUNT(*) AS N FROM "OVO2"."M_SUSER")"));
    count.open();
    const int rows = count.field(QStringLiteral("N")).asInteger();
    // No answer is queued, because each case ends in a warning, not a question.
    child<QPushButton>(w, "bbtnInsert")->click();
    QCOMPARE(dialogs().texts(), QStringList{message});
    QCOMPARE(dialogs().shown().at(0).caption, AppTitle);
    QCOMPARE(dialogs().shown().at(0).icon, Dialogs::Icon::Warning);
    // Focus lands on the field that has to be corrected.
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    count.open();
    QCOMPARE(count.field(QStringLiteral("N")).asInteger(), rows);
    if (serverRefusal.isEmpty())
        return;

    // The server refuses the same save sent without the window, as from a client of one's own.
    const std::optional<UserStore::TUserCurrent> current = UserStore::ReadCurrent(db(), userID);
    // A typed password is sent as a ScramVerifier::make result; an empty one is sent as an empty
    // string.
    const TUserVersion version{userID, password.isEmpty() ? QString() : ScramVerifier::make(password), QString(), name,
                               static_cast<TUserRank>(rank)};
    // If SaveVersion returns at all, the test fails: the server must throw a DbError whose text
    // holds the refusal.
    try {
        const UserStore::TUserRefusal refusal = UserStore::SaveVersion(db(), version, current ? current->RNO : 0);
        QFAIL(qPrintable(QStringLiteral("the server took the save (refusal %1)").arg(int(refusal))));
    } catch (const DbError &e) {
        QVERIFY2(e.text().contains(serverRefusal), qPrintable(e.text()));
    }
    // The direct attempt also leaves the row count unchanged.
    count.open();
    QCOMPARE(count.field(QStringLiteral("N")).asInteger(), rows);
}

void TstMntUser::failedSaveRollsBack()
{
    // The last current administrator cannot lose the rank; with two, one of them can.
    exec(fixture(), QStringLiteral(R"(UPDATE "OVO2"."M_SUSER" SET "RANK" = 1 WHERE "USERID" = 'boss')"));
    openWindow();
    QWidget *w = m_window.get();
    enterID(QStringLiteral("admin"));
    child<QRadioButton>(w, "rbRank1")->setChecked(true);
    // No answer is queued, since the refusal comes before any question.
    child<QPushButton>(w, "bbtnInsert")->click();
    QCOMPARE(dialogs().texts(), QStringList{"管理者は最低一人は必要です。権限の変更はできません。"});
    QCOMPARE(userRows(fixture(), QStringLiteral("admin")).size(), 1);

    // A write that fails undoes the retiring of the current row.
    dialogs().clear();
    // A CHECK constraint makes the write of the name 失敗 fail on the server. It is dropped straight
    // after the click so later steps and tests can write again.
    exec(fixture(),
         QStringLiteral(R"(ALTER TABLE "OVO2"."M_SUSER" ADD CONSTRAINT tst_no_failure CHECK ("USERNM" <> '失敗'))"));
    enterID(QStringLiteral("clerk"));
    setEdit(w, "edtName", QStringLiteral("失敗"));
    clickAnsweringYes("bbtnInsert");
    exec(fixture(), QStringLiteral(R"(ALTER TABLE "OVO2"."M_SUSER" DROP CONSTRAINT tst_no_failure)"));
    // The question comes first, then the failure warning carrying the server's text, which names
    // the constraint.
    QCOMPARE(dialogs().shown().size(), 2);
    QCOMPARE(dialogs().texts().at(0), QStringLiteral("更新します。\r\nよろしいですか？"));
    QVERIFY(dialogs().texts().at(1).startsWith(QStringLiteral("更新に失敗しました。\r\nエラー内容: ")));
    QVERIFY(dialogs().texts().at(1).contains(QStringLiteral("tst_no_failure")));
    QCOMPARE(dialogs().shown().at(1).icon, Dialogs::Icon::Warning);
    const QList<UserRow> rows = userRows(fixture(), QStringLiteral("clerk"));
    QCOMPARE(rows.size(), 1);
    // clerk's one version is still current: retiring it was undone along with the failed write.
    QCOMPARE(rows[0].actkbn, 1);
    // The program's connection is left with no transaction open.
    QVERIFY(!db().inTransaction());
    QCOMPARE(textOf(w, "edtName"), QStringLiteral("失敗"));

    // A new ID whose save fails is in no row: the list stays on the row it showed, and does
    // not jump to a user whose ID merely begins with the typed one.
    dialogs().clear();
    auto *model = child<TDBGridEx>(w, "dbgMei")->recordSetModel();
    // Puts the list on admin first, so the checks below can show that the list did not move.
    enterID(QStringLiteral("admin"));
    QCOMPARE(model->currentField(QStringLiteral("USERID")).asString(), QStringLiteral("admin"));
    exec(fixture(),
         QStringLiteral(R"(ALTER TABLE "OVO2"."M_SUSER" ADD CONSTRAINT tst_no_failure CHECK ("USERNM" <> '失敗'))"));
    // "cl" is a new ID that is a prefix of "clerk"; after the failed save the list must stay on
    // admin, not move to clerk.
    enterID(QStringLiteral("cl"));
    setEdit(w, "edtPass", QStringLiteral("pw"));
    setEdit(w, "edtName", QStringLiteral("失敗"));
    clickAnsweringYes("bbtnInsert");
    exec(fixture(), QStringLiteral(R"(ALTER TABLE "OVO2"."M_SUSER" DROP CONSTRAINT tst_no_failure)"));
    QCOMPARE(dialogs().shown().size(), 2);
    QCOMPARE(dialogs().texts().at(0), QStringLiteral("更新します。\r\nよろしいですか？"));
    QVERIFY(dialogs().texts().at(1).startsWith(QStringLiteral("更新に失敗しました。\r\nエラー内容: ")));
    QCOMPARE(model->currentField(QStringLiteral("USERID")).asString(), QStringLiteral("admin"));
    QCOMPARE(textOf(w, "edtID"), QStringLiteral("cl"));
    QCOMPARE(textOf(w, "edtName"), QStringLiteral("失敗"));
}

void TstMntUser::deleting_data()
{
    // Columns: who logs in and at what rank, whether the table is first changed to leave one
    // current administrator, the ID deleted, the dialogs expected, and whether the user ends up
    // deleted.
    QTest::addColumn<QString>("loginUser");
    QTest::addColumn<int>("loginRank");
    QTest::addColumn<bool>("onlyOneAdmin");
    QTest::addColumn<QString>("userID");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("deleted");

    // Builds the confirmation text for an ID.
    const auto ask = [](const QString &id) {
        return QStringLiteral("ユーザーＩＤ「%1」を削除します。\r\nよろしいですか？").arg(id);
    };
    // An administrator may delete a general user or one of two administrators, but not themself.
    // With one current administrator left, boss cannot be deleted. An updater cannot delete boss,
    // who is above them, but the updater clerk2 can delete clerk, who has the same rank.
    QTest::newRow("general user") << "admin" << 2 << false << "staff" << QStringList{ask("staff")} << true;
    QTest::newRow("one of two administrators") << "admin" << 2 << false << "boss" << QStringList{ask("boss")} << true;
    QTest::newRow("oneself") << "admin" << 2 << false << "admin"
                             << QStringList{"自分自身（ログイン中）は削除できません。"} << false;
    QTest::newRow("last administrator") << "admin" << 2 << true << "boss"
                                        << QStringList{"管理者は最低一人は必要です。削除できません。"} << false;
    QTest::newRow("user above one's own")
        << "clerk" << 1 << false << "boss" << QStringList{"自分より上の権限のユーザーは削除できません。"} << false;
    QTest::newRow("updater by updater") << "clerk2" << 1 << false << "clerk" << QStringList{ask("clerk")} << true;
}

void TstMntUser::deleting()
{
    QFETCH(QString, loginUser);
    QFETCH(int, loginRank);
    QFETCH(bool, onlyOneAdmin);
    QFETCH(QString, userID);
    QFETCH(QStringList, messages);
    QFETCH(bool, deleted);

    if (loginUser != QLatin1String("admin"))
        startAs(loginUser, static_cast<TUserRank>(loginRank));
    // Worked: afterwards admin is rank 1, and boss has RNO 2 (current, rank 2) and RNO 1
    // (superseded, now rank 2), so boss's current version is the one current administrator left.
    if (onlyOneAdmin) {
        // Another PC lowered the logged-in administrator meanwhile; a superseded or deleted
        // administrator row does not count.
        exec(fixture(), QStringLiteral(R"(UPDATE "OVO2"."M_SUSER" SET "RANK" = 1 WHERE "USERID" = 'admin')"));
        exec(fixture(),
             QStringLiteral(R"(UPDATE "OVO2"."M_SUSER" SET "RANK" = 2 WHERE "USERID" = 'boss' AND "RNO" = 1)"));
    }
    openWindow();
    QWidget *w = m_window.get();
    auto *model = child<TDBGridEx>(w, "dbgMei")->recordSetModel();
    // The delete acts on the list's current row, so the row for userID is made current; the test
    // fails if it is not listed.
    QVERIFY(model->locate(QStringLiteral("USERID"), userID));
    if (deleted) // the rows that delete are those that ask, answered Yes
        dialogs().answer(true);
    child<QPushButton>(w, "bbtnDelete")->click();
    QCOMPARE(dialogs().texts(), messages);
    // Deleting marks the newest version with delkbn 1 and keeps actkbn 1; no new version is added.
    const UserRow last = userRows(fixture(), userID).last();
    QCOMPARE(last.delkbn, deleted ? 1 : 0);
    QCOMPARE(last.actkbn, 1);
    QCOMPARE(column(w, 0).contains(userID), !deleted);
    if (deleted)
        QCOMPARE(last.upduser, session().LoginUserID);
    // A deleted user's role no longer logs in; the others' still do.
    const QString password =
        userID == QLatin1String("admin") ? TestDatabase::userPassword() : QStringLiteral("boss-pw");
    // staff is skipped because it has no login to check.
    if (userID != QLatin1String("staff"))
        QCOMPARE(database().logsIn(userID, password), !deleted);
}

void TstMntUser::history_data()
{
    // Columns: the ID typed, the versions listed as "ID:RNO", and the status label's text for the
    // first row (empty means the label is hidden).
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("rows"); // ID:RNO
    QTest::addColumn<QString>("status"); // of the first row; empty: hidden

    // An empty filter lists all seven versions, superseded and deleted ones included. The filter
    // is trimmed, so " boss " shows RNO 1 first, marked 修正済. "staf" shows nothing, since matching
    // is on the exact ID. A quote in the ID is matched as a plain character.
    QTest::newRow("every row") << ""
                               << QStringList{"admin:1", "boss:1", "boss:2", "clerk:1", "gone:1", "staff:1", "staff2:1"}
                               << "";
    QTest::newRow("superseded first") << " boss " << QStringList{"boss:1", "boss:2"} << "修正済";
    QTest::newRow("deleted") << "gone" << QStringList{"gone:1"} << "削除済";
    QTest::newRow("exact ID only") << "staf" << QStringList{} << "";
    QTest::newRow("a quote is a character") << "o'neil" << QStringList{"o'neil:1"} << "";
}

void TstMntUser::history()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, rows);
    QFETCH(QString, status);

    // staff2 is renamed to o'neil, with the quote doubled inside the SQL literal, so the last case
    // has an ID containing a quote.
    exec(fixture(), QStringLiteral(R"(UPDATE "OVO2"."M_SUSER" SET "USERID" = 'o''neil' WHERE "USERID" = 'staff2')"));
    // The expected rows follow the rename.
    rows.replaceInStrings(QStringLiteral("staff2:"), QStringLiteral("o'neil:"));
    // For the empty filter the rename changes the order: sorted, "o'neil:1" falls between "gone:1"
    // and "staff:1".
    if (filter.isEmpty())
        std::sort(rows.begin(), rows.end());

    // Lives on the stack and is destroyed when the test returns.
    TFrmReUser window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(textOf(&window, "slblTitle"), QStringLiteral("ユーザーメンテナンス履歴"));
    // The password column is masked on every row, so removing duplicates leaves just the mask.
    QStringList masks = column(&window, 2);
    masks.removeDuplicates();
    QCOMPARE(masks, QStringList{"********"});
    // Enter in the ID field presses 抽出.
    child<QLineEdit>(&window, "edtID")->setText(filter);
    QTest::keyClick(child<QLineEdit>(&window, "edtID"), Qt::Key_Return);
    QStringList shown;
    auto *model = child<TDBGridEx>(&window, "dbgMei")->recordSetModel();
    for (int row = 0; row < model->rowCount(); ++row)
        shown << model->field(row, QStringLiteral("USERID")).asString() + u':'
                + model->field(row, QStringLiteral("RNO")).asString();
    QCOMPARE(shown, rows);
    // The status label shows only when the first row is superseded or deleted.
    QCOMPARE(child<QLabel>(&window, "lblSts")->isVisible(), !status.isEmpty());
    if (!status.isEmpty())
        QCOMPARE(textOf(&window, "lblSts"), status);
    // For "gone", column 6 marks the deleted version with ○.
    if (filter == "gone")
        QCOMPARE(column(&window, 6), QStringList{"○"});
    // The two stamps are shown whole.
    auto *grid = child<TDBGridEx>(&window, "dbgMei");
    // Columns 7 and 9 must fit a full date and time plus a 4-pixel margin.
    for (int stamp : {7, 9})
        QVERIFY(grid->columnWidth(stamp)
                >= grid->fontMetrics().horizontalAdvance(QStringLiteral("2024/06/01 10:00:00")) + 4);
}

void TstMntUser::facilityName_data()
{
    // Columns: the STR1 stored first, the text typed, the answers queued in order, the questions
    // expected, and STR1 afterwards (a null QVariant expects NULL).
    QTest::addColumn<QString>("stored"); // "-": no row
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<QStringList>("questions");
    QTest::addColumn<QVariant>("result"); // STR1 afterwards

    const QString registerText = QStringLiteral("登録します。よろしいですか？");
    const QString emptyText = QStringLiteral("施設名が未入力ですが登録してよろしいですか？");
    QTest::newRow("first showing, closed") << "-"
                                           << "" << QList<bool>{} << QStringList{} << QVariant();
    QTest::newRow("registered trimmed") << " 旧病院 "
                                        << "  さくら病院　 " << QList<bool>{true} << QStringList{registerText}
                                        << QVariant(QStringLiteral("さくら病院　"));
    QTest::newRow("No keeps the name") << "旧病院"
                                       << "新病院" << QList<bool>{false} << QStringList{registerText}
                                       << QVariant(QStringLiteral("旧病院"));
    QTest::newRow("empty name asked twice")
        << "旧病院"
        << " " << QList<bool>{true, true} << QStringList{emptyText, registerText} << QVariant(QStringLiteral(""));
    QTest::newRow("empty name, No first")
        << "旧病院"
        << "" << QList<bool>{false} << QStringList{emptyText} << QVariant(QStringLiteral("旧病院"));
}

void TstMntUser::facilityName()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(QList<bool>, answers);
    QFETCH(QStringList, questions);
    QFETCH(QVariant, result);

    // Clears the table so each case starts from the row the data gives, or from none.
    exec(fixture(), QStringLiteral(R"(DELETE FROM "OVO2"."M_SYSTEM")"));
    if (stored != "-") {
        DbQuery q(fixture());
        q.add(QStringLiteral(R"(INSERT INTO "OVO2"."M_SYSTEM" ("CODE","STR1") VALUES (20000, :STR1))"));
        q.setText(QStringLiteral("STR1"), stored);
        q.execSQL();
    }
    // Queued before the dialog opens, since its questions are asked while it is modal.
    for (bool yes : answers)
        dialogs().answer(yes);
    // The checks run after the window has closed: a failing check inside would leave it open.
    QString title, shownName, focused;
    bool closedByRegister = false;
    bool active = false;
    // Runs while the dialog is modal inside OpenWindow. Results go into variables and are checked
    // once OpenWindow has returned.
    whenModal([&](QWidget *modal) {
        active = QTest::qWaitForWindowActive(modal);
        title = textOf(modal, "slblTitle");
        shownName = textOf(modal, "edtMyName");
        focused = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
        // With no stored row nothing is typed or registered.
        if (stored != "-") {
            setEdit(modal, "edtMyName", typed);
            child<QPushButton>(modal, "bbtnUpdate")->click();
            // Registering closes the dialog, so whether it is still visible tells if registering
            // went through.
            closedByRegister = !modal->isVisible();
        }
        // Closes it if still open, so that OpenWindow can return.
        if (modal->isVisible())
            modal->close();
    });
    QWidget owner;
    OpenWindow(WindowOpeners().FacilityName, &owner);
    QVERIFY(active);
    QCOMPARE(title, QStringLiteral("施設名称登録"));
    // The stored name is shown trimmed, e.g. " 旧病院 " → "旧病院"; with no row the field is empty.
    QCOMPARE(shownName, stored == "-" ? QString() : stored.trimmed());
    QCOMPARE(focused, QStringLiteral("edtMyName"));
    QCOMPARE(dialogs().texts(), questions);
    for (const Dialogs::Shown &s : dialogs().shown()) {
        QCOMPARE(s.caption, AppTitle);
        QCOMPARE(s.icon, Dialogs::Icon::Information);
    }
    // Registration must close the dialog exactly when a question was asked and every question got
    // a Yes. For example, {false} for "No keeps the name" gives false, and {true, true} for two
    // questions gives true.
    QCOMPARE(closedByRegister, !questions.isEmpty() && answers.size() == questions.size() && !answers.contains(false));

    DbQuery q(db());
    q.add(QStringLiteral(R"(SELECT * FROM "OVO2"."M_SYSTEM" WHERE "CODE" = 20000)"));
    q.open();
    // A row exists afterwards in every case, including the one that started with none.
    QCOMPARE(q.recordCount(), 1);
    QCOMPARE(q.field(QStringLiteral("STR1")).isNull(), result.isNull());
    if (!result.isNull())
        QCOMPARE(q.field(QStringLiteral("STR1")).asString(), result.toString());
}

void TstMntUser::openedFromTheSettingsMenu_data()
{
    // The menu entry exercised and the class name of the window expected to open.
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("window");
    // "history" reaches the history window through the maintenance window's bbtnRe.
    QTest::newRow("user maintenance") << "UserMaintenance"
                                      << "TFrmMntUser";
    QTest::newRow("its history") << "history"
                                 << "TFrmReUser";
}

void TstMntUser::openedFromTheSettingsMenu()
{
    QFETCH(QString, entry);
    QFETCH(QString, window);

    QString opened;
    bool keptInVariable = false;
    // For "history", a second handler is set up before bbtnRe is clicked, because the history
    // window opens modally inside that click. That handler closes both windows.
    whenModal([&](QWidget *modal) {
        if (entry == "history") {
            whenModal([&](QWidget *history) {
                opened = history->metaObject()->className();
                // While a window is shown, the global FrmReUser or FrmMntUser must point to it.
                keptInVariable = history == FrmReUser;
                history->close();
                modal->close();
            });
            child<QPushButton>(modal, "bbtnRe")->click();
            return;
        }
        opened = modal->metaObject()->className();
        // The global must point to the window while it is shown.
        keptInVariable = modal == FrmMntUser;
        modal->close();
    });
    QWidget owner;
    OpenWindow(WindowOpeners().UserMaintenance, &owner);
    QVERIFY(keptInVariable);
    QCOMPARE(opened, window);
    // Both globals are cleared once the windows have closed.
    QVERIFY(!FrmMntUser);
    QVERIFY(!FrmReUser);
}

// Creates the application object and runs every slot of TstMntUser.
QTEST_MAIN(TstMntUser)
#include "tst_mntuser.moc"

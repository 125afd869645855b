#include "app/FrmDBSettingU.h"
#include "app/FrmLoginU.h"
#include "app/FrmMainU.h"
#include "app/ProgramStart.h"
#include "data/InitialPassword.h"
#include "platform/core/DbQuery.h"
#include "platform/core/IniFile.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/SingleInstance.h"
#include "session/CommonU.h"
#include "session/Session.h"
#include "session/UntDM.h"
#include "tests/support/LogFile.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestSession.h"
#include "tests/support/WindowTest.h"
#include "ui/RefusalWords.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

namespace {

void typeInto(QWidget *window, const char *edit, const QString &text)
{
    window->findChild<QLineEdit *>(edit)->setText(text);
}

void click(QWidget *window, const char *button)
{
    window->findChild<QPushButton *>(button)->click();
}

// The users of the login tests, kept in the program's database.
void addLoginUsers(DbConnection &c);

QString iniValue(const QString &key)
{
    return IniFile(SettingsFilePath()).readString(QStringLiteral("OVODB"), key, QStringLiteral("<missing>"));
}

// What the start says when the database cannot be reached.
QString startFailureText()
{
    return QStringLiteral("データベースに障害が発生しました。\r\n"
                          "データベースのサーバー名、サーバーの証明書、DBパスワードの設定を"
                          "システム担当者に確認してください。\r\n詳しい内容は ")
        + Log::filePath() + QStringLiteral(" に記録しました。");
}

} // namespace

class TstLogin : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void firstStartAsksForDataSourceAndStoresIt();
    void emptyPasswordLeftToTheDataSource();
    void firstStartCancelledWritesNothing();
    void unreachableDataSourceClearsSettingsOnce();
    void refusedConnectionIsLoggedWithoutPassword_data();
    void refusedConnectionIsLoggedWithoutPassword();
    void databaseWithoutSchemaIsAFailureToo();
    void secondInstanceRaisesFirstAndEnds();
    void loginTable_data();
    void loginTable();
    void thirdFailureCloses();
    void lastUserOffered_data();
    void lastUserOffered();
    void loginThroughWindowAndCancelledReloginKeepsUser();
    void enterMovesThroughFieldsAndLogsIn();
    void userIdRefusesKanaFromTheInputMethod();
    void initialPasswordMustBeReplacedFirst();
    void initialPasswordChangeStatesTheUserSeen();
    void mainWindowShowsOnlyAfterLogin_data();
    void mainWindowShowsOnlyAfterLogin();

private:
    LogFile m_log;
    QTemporaryDir m_home;
    std::unique_ptr<TestDatabase> m_db;
    TestSession m_session;
};

void TstLogin::initTestCase()
{
    // Settings and the instance lock of this program only, apart from other test programs.
    QVERIFY(m_home.isValid());
    QDir(m_home.path()).mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(m_home.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", m_home.filePath(QStringLiteral("runtime")).toUtf8());
    Dialogs::setApplicationTitle(AppTitle);
    InstallWriteRefusalWords();
    m_log.start();
    m_db = std::make_unique<TestDatabase>(TestDatabase::Content::Tables);
    addLoginUsers(m_db->connection());
    m_db->keepRowsAsBase();
}

void TstLogin::cleanupTestCase()
{
    m_session.end();
    m_db.reset();
}

void TstLogin::init()
{
    m_session.reset();
}

void TstLogin::firstStartAsksForDataSourceAndStoresIt()
{
    Dialogs::Script script;
    bool sawWindow = false;
    whenModal([&](QWidget *w) {
        sawWindow = qobject_cast<TFrmDBSetting *>(w) != nullptr;
        QCOMPARE(w->windowTitle(), QStringLiteral("データベース設定"));
        QCOMPARE(w->minimumSize(), w->maximumSize()); // a dialog border: not resizable
        typeInto(w, "edtPass", QStringLiteral("ab"));
        QCOMPARE(w->findChild<QLineEdit *>("edtPass")->displayText(), QStringLiteral("**"));
        typeInto(w, "edtPass", QString());
        click(w, "Button1");
        typeInto(w, "edtSource", QStringLiteral("KovoTest"));
        typeInto(w, "edtPass", QStringLiteral("   "));
        click(w, "Button1");
        QVERIFY(w->isVisible());
        // Kept as typed, blanks at its ends included.
        typeInto(w, "edtPass", QStringLiteral(" pa;ss}word "));
        click(w, "Button1");
    });
    QVERIFY(PrepareDataSource());
    QVERIFY(sawWindow);

    QCOMPARE(script.texts(),
             (QStringList{QStringLiteral("データソースが未設定です。"), QStringLiteral("パスワードが未設定です。")}));
    for (const Dialogs::Shown &s : script.shown()) {
        QCOMPARE(s.caption, AppTitle); // no heading of its own: the application title
        QCOMPARE(s.icon, Dialogs::Icon::Warning);
    }
    QCOMPARE(session().DBSource, QStringLiteral("KovoTest"));
    QCOMPARE(session().DBPassword, QStringLiteral(" pa;ss}word "));
    QVERIFY(session().SettingsDir.endsWith(QStringLiteral("/OVO2/")));
    // No keyring answers in the tests, so the password stays in the user-only file.
    QCOMPARE(iniValue(QStringLiteral("SOURCE")), QStringLiteral("KovoTest"));
    QCOMPARE(iniValue(QStringLiteral("PASS")), QStringLiteral(" pa;ss}word "));
    const auto ownerGroupOther = QFile::Permissions(0x7077);
    QCOMPARE(QFileInfo(SettingsFilePath()).permissions() & ownerGroupOther, QFile::ReadOwner | QFile::WriteOwner);
    QCOMPARE(QFileInfo(session().SettingsDir).permissions() & ownerGroupOther,
             QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // The next start finds the source and asks nothing.
    session().DBSource.clear();
    session().DBPassword.clear();
    QVERIFY(PrepareDataSource());
    QCOMPARE(session().DBSource, QStringLiteral("KovoTest"));
    QCOMPARE(session().DBPassword, QStringLiteral(" pa;ss}word "));
}

// The libpq password file supplies the data source's password: the box may stay empty.
void TstLogin::emptyPasswordLeftToTheDataSource()
{
    Dialogs::Script script;
    QString note;
    whenModal([&](QWidget *w) {
        note = w->findChild<QLabel *>("lblPassNote")->text();
        typeInto(w, "edtSource", QStringLiteral("KOVO"));
        click(w, "Button1");
    });
    QVERIFY(PrepareDataSource());
    QVERIFY(script.shown().isEmpty());
    QCOMPARE(
        note,
        QStringLiteral(
            "※システム担当者がこのパソコンにパスワードを登録済みの場合は、\n　DBパスワードは空欄のままにしてください。"));
    QCOMPARE(session().DBSource, QStringLiteral("KOVO"));
    QCOMPARE(session().DBPassword, QString());
    QCOMPARE(iniValue(QStringLiteral("PASS")), QString());
}

void TstLogin::firstStartCancelledWritesNothing()
{
    Dialogs::Script script;
    whenModal([](QWidget *w) { click(w, "Button2"); });
    QVERIFY(!PrepareDataSource());
    QVERIFY(script.shown().isEmpty());
    QVERIFY(!QFileInfo::exists(SettingsFilePath()));
    QVERIFY(session().DBSource.isEmpty());
}

void TstLogin::unreachableDataSourceClearsSettingsOnce()
{
    session().SettingsDir = GetAppDataPath() + QStringLiteral("/OVO2/");
    session().DBSource = QStringLiteral("NoSuchSource");
    session().DBPassword = QStringLiteral("secret");
    SaveDBSettings();
    WriteIniString(QStringLiteral("OVODB"), QStringLiteral("USER"), QStringLiteral("kept"));

    Dialogs::Script script;
    QVERIFY(!ShowLogin());
    QCOMPARE(script.shown().size(), 1);
    QCOMPARE(script.shown().at(0).caption, QStringLiteral("OVO2"));
    QCOMPARE(script.shown().at(0).text, startFailureText());
    QCOMPARE(script.shown().at(0).icon, Dialogs::Icon::Warning);
    QCOMPARE(iniValue(QStringLiteral("SOURCE")), QString());
    QCOMPARE(iniValue(QStringLiteral("PASS")), QString());
    QCOMPARE(iniValue(QStringLiteral("USER")), QStringLiteral("kept"));

    // The next start asks for the data source again.
    session().DBSource.clear();
    bool asked = false;
    whenModal([&](QWidget *w) {
        asked = qobject_cast<TFrmDBSetting *>(w) != nullptr;
        click(w, "Button2");
    });
    QVERIFY(!PrepareDataSource());
    QVERIFY(asked);
}

void TstLogin::refusedConnectionIsLoggedWithoutPassword_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("driverText");
    QTest::newRow("no such data source") << "NoSuchSource"
                                         << "se;cret}"
                                         << "Data source name not found";
    QTest::newRow("wrong password") << TestDatabase::dataSource() << "wrong;pass}word"
                                    << "password authentication failed";
}

// The person who sets a PC up finds the driver's own words in the log, once, and never the
// password.
void TstLogin::refusedConnectionIsLoggedWithoutPassword()
{
    QFETCH(QString, source);
    QFETCH(QString, password);
    QFETCH(QString, driverText);
    session().SettingsDir = GetAppDataPath() + QStringLiteral("/OVO2/");
    session().DBSource = source;
    session().DBPassword = password;
    SaveDBSettings();
    m_log.mark();

    Dialogs::Script script;
    QVERIFY(!ShowLogin());
    QCOMPARE(script.texts(), QStringList{startFailureText()});
    const QStringList lines = m_log.sinceMark().split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(driverText), qPrintable(lines.first()));
    QVERIFY(lines.first().contains(QStringLiteral("\"%1\"").arg(source)));
    QVERIFY(lines.first().contains(QStringLiteral("データベースに障害が発生しました。")));
    QVERIFY(!lines.first().contains(password));
    QVERIFY(!lines.first().contains(QStringLiteral("cret")));
}

void TstLogin::databaseWithoutSchemaIsAFailureToo()
{
    TestDatabase db;
    session().SettingsDir = GetAppDataPath() + QStringLiteral("/OVO2/");
    session().DBSource = TestDatabase::dataSource();
    session().DBPassword = TestDatabase::password();
    SaveDBSettings();
    session().db().open(session().DBSource, session().DBPassword, QString(), db.name());

    Dialogs::Script script;
    QVERIFY(!ShowLogin());
    QCOMPARE(script.texts(), QStringList{startFailureText()});
    QCOMPARE(iniValue(QStringLiteral("SOURCE")), QString());
    QCOMPARE(iniValue(QStringLiteral("PASS")), QString());
    session().db().close();
}

void TstLogin::secondInstanceRaisesFirstAndEnds()
{
    session().SettingsDir = GetAppDataPath() + QStringLiteral("/OVO2/");
    session().DBSource = QStringLiteral("KovoTest");
    session().DBPassword = QStringLiteral("x");
    SaveDBSettings();

    SingleInstance first(QStringLiteral("prjKovoLock"));
    QVERIFY(first.acquire());
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);

    QProcess second;
    second.start(QStringLiteral(KOVO_APP_PATH), {});
    QVERIFY(second.waitForFinished(20000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QVERIFY(raised.size() == 1 || raised.wait(5000));

    // Without a stored data source the second start asks for one before it looks for the
    // first instance: it waits in the database settings window.
    ClearDBSettings();
    raised.clear();
    QProcess asking;
    asking.start(QStringLiteral(KOVO_APP_PATH), {});
    QVERIFY(asking.waitForStarted());
    QVERIFY(!asking.waitForFinished(2000));
    QTest::qWait(300); // a raise request would be delivered now
    QCOMPARE(raised.size(), 0);
    asking.kill();
    asking.waitForFinished();
}

namespace {

void addUser(DbConnection &c, const QString &id, int rno, int act, int del, const QString &passw, const QString &name,
             int rank)
{
    DbQuery q(c);
    q.add(QStringLiteral(R"(INSERT INTO "OVO2"."M_SUSER" ("USERID","RNO","ACTKBN","PASSW","USERNM","RANK","DELKBN"))"));
    q.add(QStringLiteral(" VALUES (:USERID, :RNO, :ACTKBN, :PASSW, :USERNM, :RANK, :DELKBN)"));
    q.setText(QStringLiteral("USERID"), id);
    q.setInteger(QStringLiteral("RNO"), rno);
    q.setInteger(QStringLiteral("ACTKBN"), act);
    q.setText(QStringLiteral("PASSW"), passw);
    q.setText(QStringLiteral("USERNM"), name);
    q.setInteger(QStringLiteral("RANK"), rank);
    q.setInteger(QStringLiteral("DELKBN"), del);
    q.execSQL();
}

QString storedPassword(DbConnection &c, const QString &id)
{
    DbQuery q(c);
    q.add(QStringLiteral(R"(SELECT "PASSW" FROM "OVO2"."M_SUSER" WHERE "USERID" = :USERID AND "ACTKBN" = 1)"));
    q.setText(QStringLiteral("USERID"), id);
    q.open();
    return q.field(QStringLiteral("PASSW")).asString();
}

const QString kLongId = QStringLiteral("abcdefghijklmnopqrstuvwx"); // 24 characters
const QString kLongPass = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWX");

// Users of the login tests: a hashed administrator, a legacy clear-text user, one whose ID
// and password use the full 24 characters, a deleted user and a superseded version.
void addLoginUsers(DbConnection &c)
{
    addUser(c, QStringLiteral("admin2"), 1, 1, 0, QString(),
            QStringLiteral(" 管理者二 "), 2);
    addUser(c, QStringLiteral("Nurse"), 1, 1, 0, QStringLiteral("abc"), QStringLiteral("看護師"), 0);
    addUser(c, kLongId, 1, 1, 0, QString(), QStringLiteral("長い"), 1);
    addUser(c, QStringLiteral("gone"), 1, 1, 1, QStringLiteral("x"), QStringLiteral("削除"), 0);
    addUser(c, QStringLiteral("old"), 1, 0, 0, QStringLiteral("x"), QStringLiteral("旧"), 0);
}

} // namespace

// The program's database with the real tables and the login users; the program's
// connection open on it and the settings folder in place.
struct LoginFixture {
    TestDatabase &db;
    LoginFixture(TestSession &session, TestDatabase &shared) : db(shared) { session.start(db); }
};

void TstLogin::loginTable_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("pass");
    QTest::addColumn<QString>("refusal"); // empty: logged in
    QTest::addColumn<QString>("focus");
    const QString unknown = QStringLiteral("未登録ユーザーです。");
    const QString wrongPass = QStringLiteral("パスワードが違います。");
    QTest::newRow("unknown user") << "nobody"
                                  << "x" << unknown << "edtUser";
    QTest::newRow("ID in other case") << "NURSE"
                                      << "abc" << unknown << "edtUser";
    QTest::newRow("deleted user") << "gone"
                                  << "x" << unknown << "edtUser";
    QTest::newRow("superseded version") << "old"
                                        << "x" << unknown << "edtUser";
    QTest::newRow("wrong hashed password") << "admin2"
                                           << "pw" << wrongPass << "edtPass";
    QTest::newRow("password in other case") << "admin2"
                                            << "PW2" << wrongPass << "edtPass";
    QTest::newRow("wrong legacy password") << "Nurse"
                                           << "abd" << wrongPass << "edtPass";
    QTest::newRow("empty password") << "Nurse"
                                    << "" << wrongPass << "edtPass";
    QTest::newRow("hashed password") << "admin2"
                                     << "pw2"
                                     << ""
                                     << "";
    QTest::newRow("blanks around ID and password") << "  Nurse "
                                                   << " abc  "
                                                   << ""
                                                   << "";
    QTest::newRow("24 characters") << kLongId << kLongPass << ""
                                   << "";
}

void TstLogin::loginTable()
{
    QFETCH(QString, user);
    QFETCH(QString, pass);
    QFETCH(QString, refusal);
    QFETCH(QString, focus);
    LoginFixture fx(m_session, *m_db);
    session().LoginUserID = QStringLiteral("before");

    Dialogs::Script script;
    TFrmLogin frm;
    frm.PrepareLogin();
    typeInto(&frm, "edtUser", user);
    typeInto(&frm, "edtPass", pass);
    QCOMPARE(frm.findChild<QLineEdit *>("edtUser")->text(), user); // nothing cut at 24
    click(&frm, "Button1");

    if (!refusal.isEmpty()) {
        QCOMPARE(script.texts(), QStringList{refusal});
        QCOMPARE(script.shown().at(0).caption, AppTitle);
        QCOMPARE(script.shown().at(0).icon, Dialogs::Icon::Warning);
        QCOMPARE(frm.focusWidget()->objectName(), focus);
        QCOMPARE(frm.result(), 0);
        QCOMPARE(session().LoginUserID, QStringLiteral("before"));
        return;
    }
    QVERIFY(script.shown().isEmpty());
    QCOMPARE(frm.result(), int(QDialog::Accepted));
    QCOMPARE(session().LoginUserID, user.trimmed());
    QCOMPARE(iniValue(QStringLiteral("USER")), user.trimmed());
    if (user == QStringLiteral("admin2")) {
        QCOMPARE(session().LoginUserName, QStringLiteral("管理者二"));
        QCOMPARE(session().LoginUserRank, 2);
    }
}

void TstLogin::thirdFailureCloses()
{
    LoginFixture fx(m_session, *m_db);
    Dialogs::Script script;
    TFrmLogin frm;
    frm.PrepareLogin();
    frm.show();
    typeInto(&frm, "edtUser", QStringLiteral("admin2"));
    for (int attempt = 1; attempt <= 3; ++attempt) {
        typeInto(&frm, "edtPass", QStringLiteral("wrong"));
        click(&frm, "Button1");
        QCOMPARE(frm.isVisible(), attempt < 3);
    }
    QCOMPARE(frm.result(), int(QDialog::Rejected));
    QCOMPARE(script.shown().size(), 3);
}

void TstLogin::lastUserOffered_data()
{
    QTest::addColumn<int>("code40"); // -1: no row
    QTest::addColumn<bool>("iniExists");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no row") << -1 << true << "Nurse";
    QTest::newRow("NUM1 0") << 0 << true << "Nurse";
    QTest::newRow("NUM1 2") << 2 << true << "Nurse";
    QTest::newRow("NUM1 1 hides it") << 1 << true << "";
    QTest::newRow("no settings file") << -1 << false << "";
}

void TstLogin::lastUserOffered()
{
    QFETCH(int, code40);
    QFETCH(bool, iniExists);
    QFETCH(QString, expected);
    LoginFixture fx(m_session, *m_db);
    if (code40 >= 0) {
        DbQuery q(fx.db.connection());
        q.add(QStringLiteral(R"(INSERT INTO "OVO2"."M_SYSTEM" ("CODE","NUM1") VALUES (40, :NUM1))"));
        q.setInteger(QStringLiteral("NUM1"), code40);
        q.execSQL();
    }
    if (iniExists)
        WriteIniString(QStringLiteral("OVODB"), QStringLiteral("USER"), QStringLiteral("Nurse"));

    TFrmLogin frm;
    frm.PrepareLogin();
    frm.show();
    QVERIFY(QTest::qWaitForWindowActive(&frm));
    QTRY_VERIFY(frm.focusWidget());
    QCOMPARE(frm.findChild<QLineEdit *>("edtUser")->text(), expected);
    QCOMPARE(frm.minimumSize(), frm.maximumSize()); // a single border: not resizable
    typeInto(&frm, "edtPass", QStringLiteral("ab"));
    QCOMPARE(frm.findChild<QLineEdit *>("edtPass")->displayText(), QStringLiteral("**"));
    QCOMPARE(frm.focusWidget()->objectName(),
             expected.isEmpty() ? QStringLiteral("edtUser") : QStringLiteral("edtPass"));
}

void TstLogin::loginThroughWindowAndCancelledReloginKeepsUser()
{
    LoginFixture fx(m_session, *m_db);
    Dialogs::Script script;
    whenModal([](QWidget *w) {
        typeInto(w, "edtUser", QStringLiteral("admin2"));
        typeInto(w, "edtPass", QStringLiteral("pw2"));
        click(w, "Button1");
    });
    QVERIFY(ShowLogin());
    QCOMPARE(session().LoginUserID, QStringLiteral("admin2"));

    // Logging in again reuses the open connection; cancelling keeps the user.
    whenModal([](QWidget *w) {
        QCOMPARE(w->findChild<QLineEdit *>("edtUser")->text(), QStringLiteral("admin2"));
        typeInto(w, "edtUser", QStringLiteral("Nurse"));
        click(w, "Button2");
    });
    QVERIFY(!ShowLogin());
    QVERIFY(session().db().isOpen());
    QCOMPARE(session().LoginUserID, QStringLiteral("admin2"));
    QCOMPARE(session().LoginUserName, QStringLiteral("管理者二"));
    QCOMPARE(session().LoginUserRank, 2);
    QVERIFY(script.shown().isEmpty());
}

void TstLogin::enterMovesThroughFieldsAndLogsIn()
{
    LoginFixture fx(m_session, *m_db);
    Dialogs::Script script;
    TFrmLogin frm;
    frm.PrepareLogin();
    frm.show();
    QVERIFY(QTest::qWaitForWindowActive(&frm));
    auto *user = frm.findChild<QLineEdit *>("edtUser");
    QTRY_COMPARE(QApplication::focusWidget(), user);
    QTest::keyClicks(user, QStringLiteral("admin2"));
    QTest::keyClick(user, Qt::Key_Return);
    auto *pass = frm.findChild<QLineEdit *>("edtPass");
    QCOMPARE(QApplication::focusWidget(), pass);
    QTest::keyClicks(pass, QStringLiteral("pw2"));
    QTest::keyClick(pass, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), frm.findChild<QPushButton *>("Button1"));
    QCOMPARE(frm.result(), 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(frm.result(), int(QDialog::Accepted));
    QVERIFY(script.shown().isEmpty());
}

// Mozc commits kana into the user ID although the field asks for plain typing: refused,
// nothing stored, and the user is told how to switch the input method off.
void TstLogin::userIdRefusesKanaFromTheInputMethod()
{
    LoginFixture fx(m_session, *m_db);
    Dialogs::Script script;
    TFrmLogin frm;
    frm.PrepareLogin();
    auto *user = frm.findChild<QLineEdit *>("edtUser");
    user->clear();
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("あdみn"));
    QApplication::sendEvent(user, &commit);
    QCOMPARE(user->text(), QString());
    QCOMPARE(script.texts(),
             QStringList{QStringLiteral("この欄には日本語を入力できません。\r\n"
                                        "半角/全角キーで日本語入力をオフにしてから入力してください。")});
    QInputMethodEvent latin;
    latin.setCommitString(QStringLiteral("ａｄｍｉｎ２"));
    QApplication::sendEvent(user, &latin);
    QCOMPARE(user->text(), QStringLiteral("admin2"));
}

namespace {

const QString kFirstUser = QStringLiteral("first");

// A user who still has the initial password, as the setup tool leaves its administrator.
void addFirstUser(DbConnection &c)
{
    addUser(c, kFirstUser, 1, 1, 0, QString(), QStringLiteral("初めて"), 2);
}

struct StoredVersion {
    int RNO = 0;
    QString PASSW;
    QString INSUSERID;
};

StoredVersion currentVersion(DbConnection &c, const QString &id)
{
    DbQuery q(c);
    q.add(QStringLiteral(R"(SELECT "RNO", "PASSW", "INSUSERID" FROM "OVO2"."M_SUSER")"));
    q.add(QStringLiteral(R"( WHERE "USERID" = :USERID AND "ACTKBN" = 1 AND "DELKBN" = 0)"));
    q.setText(QStringLiteral("USERID"), id);
    q.open();
    return {q.field(QStringLiteral("RNO")).asInteger(), q.field(QStringLiteral("PASSW")).asString(),
            q.field(QStringLiteral("INSUSERID")).asString()};
}

} // namespace

// The well-known initial password opens nothing until the user has set one of their own
// under the user maintenance's rules, typed twice alike.
void TstLogin::initialPasswordMustBeReplacedFirst()
{
    LoginFixture fx(m_session, *m_db);
    addFirstUser(fx.db.connection());
    const QString initial = InitialPassword::value();
    QCOMPARE(initial, QStringLiteral("kovo"));
    session().LoginUserID = QStringLiteral("before");
    Dialogs::Script script;
    TFrmLogin frm;
    frm.PrepareLogin();
    typeInto(&frm, "edtUser", kFirstUser);

    // Cancelled: nobody logged in, and the login window stays for another try.
    QString title, note;
    whenModal([&](QWidget *w) {
        title = w->windowTitle();
        note = w->findChild<QLabel *>("lblNote")->text();
        QCOMPARE(w->findChild<QLineEdit *>("edtNew")->echoMode(), QLineEdit::Password);
        click(w, "Button2");
    });
    typeInto(&frm, "edtPass", QStringLiteral(" kovo "));
    click(&frm, "Button1");
    QCOMPARE(title, AppTitle);
    QCOMPARE(
        note,
        QStringLiteral("初期パスワードでログインしました。\n使い始める前に、新しいパスワードを設定してください。"));
    QCOMPARE(frm.result(), 0);
    QCOMPARE(session().LoginUserID, QStringLiteral("before"));
    QCOMPARE(frm.findChild<QLineEdit *>("edtPass")->text(), QString());
    QCOMPARE(currentVersion(fx.db.connection(), kFirstUser).RNO, 1);

    struct Try {
        QString typed, confirmed;
    };
    const QList<Try> tries{{QStringLiteral("   "), QString()},
                           {QStringLiteral("new-pw"), QStringLiteral("new-px")},
                           {initial, initial},
                           {QStringLiteral(" new-pw "), QStringLiteral("new-pw")}};
    bool stayedOpen = true;
    whenModal([&](QWidget *w) {
        for (const Try &t : tries) {
            stayedOpen = stayedOpen && w->isVisible();
            typeInto(w, "edtNew", t.typed);
            typeInto(w, "edtConfirm", t.confirmed);
            click(w, "Button1");
        }
    });
    typeInto(&frm, "edtPass", initial);
    click(&frm, "Button1");
    QVERIFY(stayedOpen);
    QCOMPARE(script.texts(),
             (QStringList{QStringLiteral("パスワードが未入力です。"),
                          QStringLiteral("確認のために入力したパスワードが一致しません。"),
                          QStringLiteral("初期パスワードは使えません。別のパスワードを入力してください。")}));
    QCOMPARE(frm.result(), int(QDialog::Accepted));
    QCOMPARE(session().LoginUserID, kFirstUser);
    QCOMPARE(session().LoginUserRank, 2);
    const StoredVersion now = currentVersion(fx.db.connection(), kFirstUser);
    QCOMPARE(now.RNO, 2);
    QCOMPARE(now.INSUSERID, kFirstUser);
    QVERIFY(fx.db.logsIn(kFirstUser, QStringLiteral("new-pw")));

    // The new password logs in without a question.
    script.clear();
    TFrmLogin again;
    again.PrepareLogin();
    typeInto(&again, "edtUser", kFirstUser);
    typeInto(&again, "edtPass", QStringLiteral("new-pw"));
    click(&again, "Button1");
    QCOMPARE(again.result(), int(QDialog::Accepted));
    QVERIFY(script.shown().isEmpty());
}

// Another PC changed the user between the login's check and the new password: refused, and
// the user logs in again.
void TstLogin::initialPasswordChangeStatesTheUserSeen()
{
    LoginFixture fx(m_session, *m_db);
    addFirstUser(fx.db.connection());
    Dialogs::Script script;
    TFrmLogin frm;
    frm.PrepareLogin();
    typeInto(&frm, "edtUser", kFirstUser);
    typeInto(&frm, "edtPass", InitialPassword::value());
    whenModal([&](QWidget *w) {
        DbQuery other(fx.db.connection());
        other.add(QStringLiteral(R"(UPDATE "OVO2"."M_SUSER" SET "ACTKBN" = 0 WHERE "USERID" = 'first' AND "RNO" = 1)"));
        other.execSQL();
        addUser(fx.db.connection(), kFirstUser, 2, 1, 0, QString(),
                QStringLiteral("他端末"), 2);
        typeInto(w, "edtNew", QStringLiteral("mine"));
        typeInto(w, "edtConfirm", QStringLiteral("mine"));
        click(w, "Button1");
    });
    click(&frm, "Button1");
    QCOMPARE(script.texts(),
             QStringList{
                 QStringLiteral("他の端末で変更されています。最新の情報を表示してから、もう一度操作してください。")});
    QCOMPARE(frm.result(), 0);
    QVERIFY(frm.findChild<QLineEdit *>("edtPass")->text().isEmpty());
    const StoredVersion now = currentVersion(fx.db.connection(), kFirstUser);
    QCOMPARE(now.RNO, 2);
    QVERIFY(fx.db.logsIn(kFirstUser, InitialPassword::value()));
}

void TstLogin::mainWindowShowsOnlyAfterLogin_data()
{
    QTest::addColumn<bool>("logIn");
    QTest::newRow("logged in") << true;
    QTest::newRow("login cancelled") << false;
}

// Nothing of the list is drawn behind the login window; a cancelled login never shows it.
void TstLogin::mainWindowShowsOnlyAfterLogin()
{
    QFETCH(bool, logIn);
    LoginFixture fx(m_session, *m_db);
    Dialogs::Script script;
    TFrmMain main;
    bool visibleDuringLogin = true;
    whenModal([&](QWidget *w) {
        visibleDuringLogin = main.isVisible();
        typeInto(w, "edtUser", QStringLiteral("admin2"));
        typeInto(w, "edtPass", QStringLiteral("pw2"));
        click(w, logIn ? "Button1" : "Button2");
    });
    main.Start();
    QVERIFY(!visibleDuringLogin);
    QCOMPARE(main.isVisible(), logIn);
    QCOMPARE(main.windowState().testFlag(Qt::WindowMaximized), logIn);
    QVERIFY(QGuiApplication::quitOnLastWindowClosed());
    QVERIFY(script.shown().isEmpty());
}

QTEST_MAIN(TstLogin)
#include "tst_login.moc"

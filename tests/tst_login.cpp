#include "app/FrmDBSettingU.h"
#include "app/FrmLoginU.h"
#include "app/FrmMainU.h"
#include "app/ProgramStart.h"
#include "data/CaseStore.h"
#include "data/InitialPassword.h"
#include "data/PatientStore.h"
#include "data/UserRoles.h"
#include "data/UserStore.h"
#include "platform/core/DbQuery.h"
#include "platform/core/IniFile.h"
#include "platform/core/SqlParams.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/SingleInstance.h"
#include "session/CommonU.h"
#include "session/Session.h"
#include "session/UntDM.h"
#include "tests/support/LogFile.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestSession.h"
#include "tests/support/WindowTest.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

void typeInto(QWidget *window, const char *edit, const QString &text)
{
    window->findChild<QLineEdit *>(edit)->setText(text);
}

void click(QWidget *window, const char *button)
{
    window->findChild<QPushButton *>(button)->click();
}

QString iniValue(const QString &key)
{
    return IniFile(SettingsFilePath()).readString(QStringLiteral("OVODB"), key, QStringLiteral("<missing>"));
}

// What the login says when the database cannot be reached, under the heading "OVO2".
QString connectionFailureText()
{
    return QStringLiteral("データベースに障害が発生しました。\r\n"
                          "データベースのサーバー名、サーバーの証明書の設定を"
                          "システム担当者に確認してください。\r\n詳しい内容は ")
        + Log::filePath() + QStringLiteral(" に記録しました。");
}

const QString kRefusal = QStringLiteral("ユーザーIDまたはパスワードが違います。");

// A data source of the test cluster's address whose server is not running.
QString downDataSource()
{
    const QString source = qEnvironmentVariable("KOVO_TEST_DOWN_DSN");
    if (source.isEmpty())
        qFatal("KOVO_TEST_DOWN_DSN is not set: run the tests through scripts/test.sh");
    return source;
}

// The test cluster's server log: what the server writes of every session.
class ServerLog {
public:
    ServerLog() : m_path(qEnvironmentVariable("KOVO_TEST_SERVER_LOG")), m_start(QFileInfo(m_path).size()) { }
    bool exists() const { return QFileInfo::exists(m_path); }
    QString sinceStart() const
    {
        QFile log(m_path);
        if (!log.open(QIODevice::ReadOnly) || !log.seek(m_start))
            return QString();
        return QString::fromUtf8(log.readAll());
    }

private:
    QString m_path;
    qint64 m_start;
};

// A user master row as a person at the server writes it.
void addUser(DbConnection &superuser, const QString &id, int rno, int act, int del, const QString &name, int rank)
{
    DbQuery q(superuser);
    q.add(QStringLiteral(R"(INSERT INTO "OVO2"."M_SUSER" ("USERID","RNO","ACTKBN","PASSW","USERNM","RANK","DELKBN"))"));
    q.add(QStringLiteral(" VALUES (:USERID, :RNO, :ACTKBN, '', :USERNM, :RANK, :DELKBN)"));
    q.setText(QStringLiteral("USERID"), id);
    q.setInteger(QStringLiteral("RNO"), rno);
    q.setInteger(QStringLiteral("ACTKBN"), act);
    q.setText(QStringLiteral("USERNM"), name);
    q.setInteger(QStringLiteral("RANK"), rank);
    q.setInteger(QStringLiteral("DELKBN"), del);
    q.execSQL();
}

const QString kLongId = QStringLiteral("abcdefghijklmnopqrstuvwx"); // 24 characters
const QString kLongPass = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWX");
const QString kFirstUser = QStringLiteral("first");

// The users of the login tests: two current users, one whose ID and password use the full 24
// characters, a deleted user and a superseded version, and a user who still has the initial
// password, as the setup tool leaves its administrator.
void addLoginUsers(DbConnection &superuser)
{
    addUser(superuser, QStringLiteral("admin2"), 1, 1, 0, QStringLiteral(" 管理者二 "), 2);
    addUser(superuser, QStringLiteral("Nurse"), 1, 1, 0, QStringLiteral("看護師"), 0);
    addUser(superuser, kLongId, 1, 1, 0, QStringLiteral("長い"), 1);
    addUser(superuser, QStringLiteral("gone"), 1, 1, 1, QStringLiteral("削除"), 0);
    addUser(superuser, QStringLiteral("old"), 1, 0, 0, QStringLiteral("旧"), 0);
    addUser(superuser, kFirstUser, 1, 1, 0, QStringLiteral("初めて"), 2);
}

// Their logins and passwords. A deleted user and a superseded version keep a login here, as a
// database put back from an older copy may leave them: the user master decides all the same.
void giveLogins(TestDatabase &db)
{
    db.ensureUser(QStringLiteral("admin2"), TUserRank::Administrator, QStringLiteral("pw2"));
    db.ensureUser(QStringLiteral("Nurse"), TUserRank::General, QStringLiteral("abc"));
    db.ensureUser(kLongId, TUserRank::Updater, kLongPass);
    db.ensureUser(QStringLiteral("gone"), TUserRank::General, QStringLiteral("gone-pw7"));
    db.ensureUser(QStringLiteral("old"), TUserRank::General, QStringLiteral("old-pw7"));
    db.ensureUser(kFirstUser, TUserRank::Administrator, InitialPassword::value());
}

QString sessionUser(DbConnection &c)
{
    return scalar(c, QStringLiteral("SELECT session_user AS \"V\""));
}

int currentRNO(DbConnection &c, const QString &id)
{
    DbQuery q(c);
    q.add(QStringLiteral(
        R"(SELECT "RNO" FROM "OVO2"."M_SUSER" WHERE "USERID" = :USERID AND "ACTKBN" = 1 AND "DELKBN" = 0)"));
    q.setText(QStringLiteral("USERID"), id);
    q.open();
    return q.isEmpty() ? 0 : q.field(QStringLiteral("RNO")).asInteger();
}

// Access rules of the test cluster for the test database alone, put before the cluster's own
// while the object lives: the superuser, then the users' group (README's form "by group"),
// and nobody else. The cluster's own rules are the recommended form: every role reaches the
// password check.
class GroupRule {
public:
    explicit GroupRule(const QString &database)
    {
        TestDatabase::openAsSuperuser(m_superuser, QString());
        m_file.setFileName(
            scalar(m_superuser, QStringLiteral("SELECT setting AS \"V\" FROM pg_settings WHERE name = 'hba_file'")));
        if (!m_file.open(QIODevice::ReadOnly))
            qFatal("cannot read the access rules");
        m_rules = m_file.readAll();
        m_file.close();
        const QString group = UserRoles::groupRole(database, TUserRank::General);
        write(QStringLiteral("host %1 postgres 127.0.0.1/32 scram-sha-256\n"
                             "host %1 +%2 127.0.0.1/32 scram-sha-256\n"
                             "host %1 all 127.0.0.1/32 reject\n")
                  .arg(database, group)
                  .toUtf8()
              + m_rules);
    }
    ~GroupRule() { write(m_rules); }

private:
    void write(const QByteArray &rules)
    {
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate) || m_file.write(rules) != rules.size())
            qFatal("cannot write the access rules");
        m_file.close();
        scalar(m_superuser, QStringLiteral("SELECT pg_reload_conf()::text AS \"V\""));
    }

    DbConnection m_superuser;
    QFile m_file;
    QByteArray m_rules;
};

} // namespace

class TstLogin : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void firstStartAsksForDataSourceAndStoresIt();
    void firstStartCancelledWritesNothing();
    void unreachableServerGivesTheConnectionMessage_data();
    void unreachableServerGivesTheConnectionMessage();
    void databaseWithoutTheSystemLogsNobodyIn();
    void secondInstanceRaisesFirstAndEnds();
    void loginTable_data();
    void loginTable();
    void groupRuleGivesTheOneLoginMessage_data();
    void groupRuleGivesTheOneLoginMessage();
    void emptyPasswordIsNotTakenFromThePc();
    void thirdFailureCloses();
    void preparedWithoutTheServer_data();
    void preparedWithoutTheServer();
    void loginStoresWhetherTheLastUserIsOffered_data();
    void loginStoresWhetherTheLastUserIsOffered();
    void reloginFromTheMainWindow();
    void enterMovesThroughFieldsAndLogsIn();
    void userIdRefusesKanaFromTheInputMethod();
    void initialPasswordMustBeReplacedFirst();
    void initialPasswordChangeStatesTheUserSeen();
    void serverNamesTheWriterWhateverThePcSends();
    void mainWindowShowsOnlyAfterLogin_data();
    void mainWindowShowsOnlyAfterLogin();

private:
    // The program's database with its base rows, the users' logins, the settings folder in
    // place and the program's connection as at program start: closed, nobody logged in.
    TestDatabase &startProgram();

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
    m_log.start();
    m_db = std::make_unique<TestDatabase>(TestDatabase::Content::Tables);
    DbConnection superuser;
    TestDatabase::openAsSuperuser(superuser, m_db->name());
    addLoginUsers(superuser);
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

TestDatabase &TstLogin::startProgram()
{
    m_session.start(*m_db);
    session().db().close();
    session().LoginUserID.clear();
    session().LoginUserRank = TUserRank::General;
    giveLogins(*m_db);
    return *m_db;
}

void TstLogin::firstStartAsksForDataSourceAndStoresIt()
{
    Dialogs::Script script;
    bool sawWindow = false;
    whenModal([&](QWidget *w) {
        sawWindow = qobject_cast<TFrmDBSetting *>(w) != nullptr;
        QCOMPARE(w->windowTitle(), QStringLiteral("データベース設定"));
        QCOMPARE(w->minimumSize(), w->maximumSize()); // a dialog border: not resizable
        QVERIFY(!w->findChild<QLineEdit *>("edtPass")); // each user logs in with their own
        typeInto(w, "edtSource", QStringLiteral("   "));
        click(w, "Button1");
        QVERIFY(w->isVisible());
        typeInto(w, "edtSource", QStringLiteral("KovoTest"));
        click(w, "Button1");
    });
    QVERIFY(PrepareDataSource());
    QVERIFY(sawWindow);

    QCOMPARE(script.texts(), QStringList{QStringLiteral("データソースが未設定です。")});
    QCOMPARE(script.shown().at(0).caption, AppTitle); // no heading of its own: the application title
    QCOMPARE(script.shown().at(0).icon, Dialogs::Icon::Warning);
    QCOMPARE(session().DBSource, QStringLiteral("KovoTest"));
    QVERIFY(session().SettingsDir.endsWith(QStringLiteral("/OVO2/")));
    QCOMPARE(iniValue(QStringLiteral("SOURCE")), QStringLiteral("KovoTest"));
    QCOMPARE(iniValue(QStringLiteral("PASS")), QStringLiteral("<missing>")); // no password kept
    const auto ownerGroupOther = QFile::Permissions(0x7077);
    QCOMPARE(QFileInfo(SettingsFilePath()).permissions() & ownerGroupOther, QFile::ReadOwner | QFile::WriteOwner);
    QCOMPARE(QFileInfo(session().SettingsDir).permissions() & ownerGroupOther,
             QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // The next start finds the source and asks nothing; a database password that an older
    // version kept there goes.
    WriteIniString(QStringLiteral("OVODB"), QStringLiteral("PASS"), QStringLiteral("old;secret}"));
    session().DBSource.clear();
    QVERIFY(PrepareDataSource());
    QCOMPARE(session().DBSource, QStringLiteral("KovoTest"));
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

void TstLogin::unreachableServerGivesTheConnectionMessage_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("database"); // empty: the test database
    QTest::addColumn<QString>("driverText");
    QTest::addColumn<bool>("asksAgain"); // the next start asks for the data source
    QTest::newRow("no such data source") << "NoSuchSource"
                                         << ""
                                         << "Data source name not found" << true;
    QTest::newRow("server down") << downDataSource() << ""
                                 << "Connection refused" << false;
    // The user is right, the PC's settings are wrong: the server's state says so, in whatever
    // language the server answers. (The users' logins of a database that is gone remain; a
    // database that never was has none, and the server answers it as a wrong password.)
    QTest::newRow("database gone") << TestDatabase::dataSource() << "gonedb"
                                   << "3D000: " << false;
}

// The person who sets a PC up finds the driver's own words in the log, once, and never the
// password; a data source that does not exist is asked for again at the next start.
void TstLogin::unreachableServerGivesTheConnectionMessage()
{
    QFETCH(QString, source);
    QFETCH(QString, database);
    QFETCH(QString, driverText);
    QFETCH(bool, asksAgain);
    startProgram();
    session().DBSource = source;
    struct LoginOfTheGoneDatabase {
        QString role;
        ~LoginOfTheGoneDatabase()
        {
            if (!role.isEmpty())
                TestDatabase::execOnServer(QStringLiteral("DROP ROLE \"%1\"").arg(role));
        }
    } gone;
    if (!database.isEmpty()) {
        session().DBName = database;
        gone.role = UserRoles::loginRole(database, QStringLiteral("Nurse"));
        TestDatabase::execOnServer(QStringLiteral("CREATE ROLE \"%1\" LOGIN PASSWORD 'se;cret}'").arg(gone.role));
    }
    SaveDBSettings();
    WriteIniString(QStringLiteral("OVODB"), QStringLiteral("USER"), QStringLiteral("kept"));
    m_log.mark();

    Dialogs::Script script;
    TFrmLogin frm;
    frm.PrepareLogin();
    frm.show();
    typeInto(&frm, "edtUser", QStringLiteral("Nurse"));
    typeInto(&frm, "edtPass", QStringLiteral("se;cret}"));
    click(&frm, "Button1");
    QCOMPARE(script.texts(), QStringList{connectionFailureText()});
    QCOMPARE(script.shown().at(0).caption, QStringLiteral("OVO2"));
    QCOMPARE(script.shown().at(0).icon, Dialogs::Icon::Warning);
    QVERIFY(frm.isVisible()); // another try once the server is back
    QVERIFY(!session().db().isOpen());
    QVERIFY(session().LoginUserID.isEmpty());

    const QStringList lines = m_log.sinceMark().split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(driverText), qPrintable(lines.first()));
    QVERIFY(lines.first().contains(QStringLiteral("\"%1\"").arg(source)));
    QVERIFY(lines.first().contains(QStringLiteral("データベースに接続できません。")));
    QVERIFY(!lines.first().contains(QStringLiteral("cret")));

    QCOMPARE(iniValue(QStringLiteral("SOURCE")), asksAgain ? QString() : source);
    QCOMPARE(iniValue(QStringLiteral("USER")), QStringLiteral("kept"));
    session().DBSource.clear();
    if (!asksAgain) {
        QVERIFY(PrepareDataSource());
        QCOMPARE(session().DBSource, source);
        return;
    }
    bool asked = false;
    whenModal([&](QWidget *w) {
        asked = qobject_cast<TFrmDBSetting *>(w) != nullptr;
        click(w, "Button2");
    });
    QVERIFY(!PrepareDataSource());
    QVERIFY(asked);
}

// A database without the system's tables: its administrator logs in to the server, the
// login reports the failure and nobody is logged in.
void TstLogin::databaseWithoutTheSystemLogsNobodyIn()
{
    startProgram();
    TestDatabase empty(TestDatabase::Content::Empty, TestDatabase::Login::User);
    session().DBName = empty.name();
    Dialogs::Script script;
    TFrmLogin frm;
    frm.PrepareLogin();
    typeInto(&frm, "edtUser", QStringLiteral("admin"));
    typeInto(&frm, "edtPass", TestDatabase::userPassword());
    click(&frm, "Button1");
    QCOMPARE(script.shown().size(), 1);
    QVERIFY2(script.shown().at(0).text.startsWith(QStringLiteral("データベースエラーが発生しました。\r\nエラー内容: ")),
             qPrintable(script.shown().at(0).text));
    QVERIFY(script.shown().at(0).text.contains(QStringLiteral("OVO2")));
    QCOMPARE(frm.result(), 0);
    QVERIFY(session().LoginUserID.isEmpty());
    QVERIFY(!session().db().isOpen());
}

void TstLogin::secondInstanceRaisesFirstAndEnds()
{
    session().SettingsDir = GetAppDataPath() + QStringLiteral("/OVO2/");
    session().DBSource = QStringLiteral("KovoTest");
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

void TstLogin::loginTable_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("pass");
    QTest::addColumn<bool>("deletedByAdmin"); // an administrator deleted the user first
    // Who refused the login: nobody (empty: logged in), the server (the log line gives its
    // state: it answers a wrong password, an ID that no login has and a deleted user alike, in
    // the state of a failed password) or the program's own checks (a line without a state).
    QTest::addColumn<QString>("refusedBy");
    const QString server = QStringLiteral("28P01: ");
    const QString noRow = QStringLiteral("program");
    const QString noName = QStringLiteral("program");
    QTest::newRow("wrong password") << "admin2"
                                    << "wr;ong}pw" << false << server;
    QTest::newRow("password in other case") << "admin2"
                                            << "PW2" << false << server;
    QTest::newRow("unknown ID") << "nobody"
                                << "some;pw}" << false << server;
    QTest::newRow("ID in other case") << "NURSE"
                                      << "abc" << false << server;
    QTest::newRow("deleted by an administrator") << "Nurse"
                                                 << "abc" << true << server;
    QTest::newRow("deleted row") << "gone"
                                 << "gone-pw7" << false << noRow;
    QTest::newRow("superseded version") << "old"
                                        << "old-pw7" << false << noRow;
    QTest::newRow("ID too long for a login") << QString(22, QChar(u'看')) << "abc" << false << noName;
    QTest::newRow("no ID") << "  "
                           << "abc" << false << noName;
    QTest::newRow("right password") << "admin2"
                                    << "pw2" << false << "";
    QTest::newRow("blanks around ID and password") << "  Nurse "
                                                   << " abc  " << false << "";
    QTest::newRow("24 characters") << kLongId << kLongPass << false << "";
}

// The server checks the ID and password; a refusal never says which was wrong, and the log
// holds one line with the reason and never the password.
void TstLogin::loginTable()
{
    QFETCH(QString, user);
    QFETCH(QString, pass);
    QFETCH(bool, deletedByAdmin);
    QFETCH(QString, refusedBy);
    TestDatabase &db = startProgram();
    if (deletedByAdmin) {
        QVERIFY(db.logsIn(user, pass));
        QCOMPARE(UserStore::Delete(db.connection(), user, 1), UserStore::TUserRefusal::None);
        QVERIFY(!db.logsIn(user, pass));
    }
    m_log.mark();

    Dialogs::Script script;
    TFrmLogin frm;
    frm.PrepareLogin();
    typeInto(&frm, "edtUser", user);
    typeInto(&frm, "edtPass", pass);
    QCOMPARE(frm.findChild<QLineEdit *>("edtUser")->text(), user); // nothing cut at 24
    click(&frm, "Button1");

    if (!refusedBy.isEmpty()) {
        QCOMPARE(script.texts(), QStringList{kRefusal});
        QCOMPARE(script.shown().at(0).caption, AppTitle);
        QCOMPARE(script.shown().at(0).icon, Dialogs::Icon::Warning);
        QCOMPARE(frm.focusWidget()->objectName(), QStringLiteral("edtUser"));
        QCOMPARE(frm.findChild<QLineEdit *>("edtPass")->text(), QString());
        QCOMPARE(frm.result(), 0);
        QVERIFY(session().LoginUserID.isEmpty());
        QVERIFY(!session().db().isOpen());
        const QStringList lines = m_log.sinceMark().split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1);
        if (refusedBy == QStringLiteral("program"))
            QVERIFY2(!lines.first().contains(QStringLiteral("28P01")), qPrintable(lines.first()));
        else
            QVERIFY2(lines.first().contains(refusedBy), qPrintable(lines.first()));
        QVERIFY(lines.first().contains(kRefusal));
        QVERIFY(lines.first().contains(QStringLiteral("\"%1\"").arg(user.trimmed())));
        QVERIFY2(!lines.first().contains(pass), qPrintable(lines.first()));
        return;
    }
    QVERIFY(script.shown().isEmpty());
    QCOMPARE(frm.result(), int(QDialog::Accepted));
    QCOMPARE(session().LoginUserID, user.trimmed());
    QCOMPARE(sessionUser(session().db()), db.loginRole(user.trimmed()));
    QCOMPARE(iniValue(QStringLiteral("USER")), user.trimmed());
    QVERIFY(m_log.sinceMark().isEmpty());
    if (user == QStringLiteral("admin2")) {
        QCOMPARE(session().LoginUserName, QStringLiteral("管理者二"));
        QCOMPARE(session().LoginUserRank, TUserRank::Administrator);
    }
}

void TstLogin::groupRuleGivesTheOneLoginMessage_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("pass");
    QTest::addColumn<QString>("logged"); // the state the server refused with; empty: logged in
    // The rule turns away a login that is no user of the database before any password check.
    QTest::newRow("unknown ID") << "nobody"
                                << "some;pw}"
                                << "28000: ";
    QTest::newRow("wrong password") << "Nurse"
                                    << "wr;ong}pw"
                                    << "28P01: ";
    QTest::newRow("right password") << "Nurse"
                                    << "abc"
                                    << "";
}

// A server whose access rules admit the users' group alone: an ID that is no user gets the
// same message as a wrong password, never the message for the PC's settings.
void TstLogin::groupRuleGivesTheOneLoginMessage()
{
    QFETCH(QString, user);
    QFETCH(QString, pass);
    QFETCH(QString, logged);
    TestDatabase &db = startProgram();
    GroupRule rule(db.name());
    m_log.mark();

    Dialogs::Script script;
    TFrmLogin frm;
    frm.PrepareLogin();
    typeInto(&frm, "edtUser", user);
    typeInto(&frm, "edtPass", pass);
    click(&frm, "Button1");
    if (logged.isEmpty()) {
        QVERIFY(script.shown().isEmpty());
        QCOMPARE(frm.result(), int(QDialog::Accepted));
        QCOMPARE(sessionUser(session().db()), db.loginRole(user));
        return;
    }
    QCOMPARE(script.texts(), QStringList{kRefusal});
    QCOMPARE(frm.result(), 0);
    const QString line = m_log.sinceMark();
    QVERIFY2(line.contains(logged) && line.contains(kRefusal), qPrintable(line));
}

// A password file on the PC that holds a password for every user of the server, as libpq
// allows: a login with an empty password box still logs nobody in.
void TstLogin::emptyPasswordIsNotTakenFromThePc()
{
    TestDatabase &db = startProgram();
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("pgpass.conf")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    file.write("*:*:*:*:abc\n");
    file.close();
    qputenv("PGPASSFILE", QFile::encodeName(file.fileName()));
    struct PasswordFileGone {
        ~PasswordFileGone() { qunsetenv("PGPASSFILE"); }
    } gone;
    QVERIFY(db.logsIn(QStringLiteral("Nurse"), QString())); // the file would supply it
    m_log.mark();

    Dialogs::Script script;
    TFrmLogin frm;
    frm.PrepareLogin();
    typeInto(&frm, "edtUser", QStringLiteral("Nurse"));
    typeInto(&frm, "edtPass", QStringLiteral("  "));
    click(&frm, "Button1");
    QCOMPARE(script.texts(), QStringList{kRefusal});
    QCOMPARE(frm.result(), 0);
    QVERIFY(session().LoginUserID.isEmpty());
    QVERIFY(!session().db().isOpen());
    // The server was not asked: the log's one line is the program's own.
    const QStringList lines = m_log.sinceMark().split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1);
    QVERIFY(lines.first().contains(kRefusal));
    QVERIFY(lines.first().contains(QStringLiteral("\"Nurse\"")));
    QVERIFY2(!lines.first().contains(QStringLiteral("password authentication failed")), qPrintable(lines.first()));
}

void TstLogin::thirdFailureCloses()
{
    startProgram();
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
    QCOMPARE(script.texts(), (QStringList{kRefusal, kRefusal, kRefusal}));
}

void TstLogin::preparedWithoutTheServer_data()
{
    QTest::addColumn<QString>("offerUser"); // OFFERUSER as the last login stored it; "-": none
    QTest::addColumn<bool>("iniExists");
    QTest::addColumn<QString>("expected");
    QTest::newRow("not stored yet") << "-" << true << "Nurse";
    QTest::newRow("offered") << "1" << true << "Nurse";
    QTest::newRow("not offered") << "0" << true << "";
    QTest::newRow("no settings file") << "-" << false << "";
}

// Nothing is read from the database before a user is authenticated: with the server down the
// window opens as usual and offers the last user as the last login stored it.
void TstLogin::preparedWithoutTheServer()
{
    QFETCH(QString, offerUser);
    QFETCH(bool, iniExists);
    QFETCH(QString, expected);
    startProgram();
    session().DBSource = downDataSource();
    if (iniExists)
        WriteIniString(QStringLiteral("OVODB"), QStringLiteral("USER"), QStringLiteral("Nurse"));
    if (offerUser != QStringLiteral("-"))
        WriteIniString(QStringLiteral("OVODB"), QStringLiteral("OFFERUSER"), offerUser);

    Dialogs::Script script;
    TFrmLogin frm;
    frm.PrepareLogin();
    frm.show();
    QVERIFY(QTest::qWaitForWindowActive(&frm));
    QTRY_VERIFY(frm.focusWidget());
    QVERIFY(script.shown().isEmpty());
    QVERIFY(!session().db().isOpen());
    QCOMPARE(frm.findChild<QLineEdit *>("edtUser")->text(), expected);
    QCOMPARE(frm.minimumSize(), frm.maximumSize()); // a single border: not resizable
    typeInto(&frm, "edtPass", QStringLiteral("ab"));
    QCOMPARE(frm.findChild<QLineEdit *>("edtPass")->displayText(), QStringLiteral("**"));
    QCOMPARE(frm.focusWidget()->objectName(),
             expected.isEmpty() ? QStringLiteral("edtUser") : QStringLiteral("edtPass"));
}

void TstLogin::loginStoresWhetherTheLastUserIsOffered_data()
{
    QTest::addColumn<int>("code40"); // NUM1 of the system setting; -1: no row
    QTest::addColumn<QString>("stored");
    QTest::newRow("no row") << -1 << "1";
    QTest::newRow("NUM1 0") << 0 << "1";
    QTest::newRow("NUM1 2") << 2 << "1";
    QTest::newRow("NUM1 1 hides it") << 1 << "0";
}

// A login reads the system setting and keeps it for the next login window.
void TstLogin::loginStoresWhetherTheLastUserIsOffered()
{
    QFETCH(int, code40);
    QFETCH(QString, stored);
    TestDatabase &db = startProgram();
    if (code40 >= 0) {
        DbQuery q(db.connection());
        q.add(QStringLiteral(R"(INSERT INTO "OVO2"."M_SYSTEM" ("CODE","NUM1") VALUES (40, :NUM1))"));
        q.setInteger(QStringLiteral("NUM1"), code40);
        q.execSQL();
    }
    // The opposite of what the login will find.
    WriteIniString(QStringLiteral("OVODB"), QStringLiteral("OFFERUSER"),
                   stored == QStringLiteral("1") ? QStringLiteral("0") : QStringLiteral("1"));

    TFrmLogin frm;
    frm.PrepareLogin();
    typeInto(&frm, "edtUser", QStringLiteral("Nurse"));
    typeInto(&frm, "edtPass", QStringLiteral("abc"));
    click(&frm, "Button1");
    QCOMPARE(frm.result(), int(QDialog::Accepted));
    QCOMPARE(iniValue(QStringLiteral("OFFERUSER")), stored);

    TFrmLogin next;
    next.PrepareLogin();
    QCOMPARE(next.findChild<QLineEdit *>("edtUser")->text(),
             stored == QStringLiteral("1") ? QStringLiteral("Nurse") : QString());
}

// "別ユーザーでログイン": a cancelled or failed login keeps the user and their connection; a
// login as another user puts the program's connection in that user's name.
void TstLogin::reloginFromTheMainWindow()
{
    TestDatabase &db = startProgram();
    Dialogs::Script script;
    TFrmMain main;
    whenModal([](QWidget *w) {
        typeInto(w, "edtUser", QStringLiteral("admin2"));
        typeInto(w, "edtPass", QStringLiteral("pw2"));
        click(w, "Button1");
    });
    main.InitMain();
    QCOMPARE(sessionUser(session().db()), db.loginRole(QStringLiteral("admin2")));
    const auto relogin = [&] { child<QAction>(&main, "miLogIn")->trigger(); };
    const auto keptAdmin2 = [&] {
        QCOMPARE(session().LoginUserID, QStringLiteral("admin2"));
        QCOMPARE(session().LoginUserName, QStringLiteral("管理者二"));
        QCOMPARE(session().LoginUserRank, TUserRank::Administrator);
        QCOMPARE(textOf(&main, "lblUserID"), QStringLiteral("admin2"));
        QCOMPARE(sessionUser(session().db()), db.loginRole(QStringLiteral("admin2")));
    };

    whenModal([](QWidget *w) {
        QCOMPARE(w->findChild<QLineEdit *>("edtUser")->text(), QStringLiteral("admin2"));
        typeInto(w, "edtUser", QStringLiteral("Nurse"));
        click(w, "Button2");
    });
    relogin();
    keptAdmin2();
    QVERIFY(script.shown().isEmpty());

    whenModal([](QWidget *w) {
        typeInto(w, "edtUser", QStringLiteral("Nurse"));
        for (int attempt = 0; attempt < TFrmLogin::MaxAttempts; ++attempt) {
            typeInto(w, "edtPass", QStringLiteral("wrong"));
            click(w, "Button1");
        }
    });
    relogin();
    QCOMPARE(script.texts(), (QStringList{kRefusal, kRefusal, kRefusal}));
    keptAdmin2();

    whenModal([](QWidget *w) {
        typeInto(w, "edtUser", QStringLiteral("Nurse"));
        typeInto(w, "edtPass", QStringLiteral("abc"));
        click(w, "Button1");
    });
    relogin();
    QCOMPARE(session().LoginUserID, QStringLiteral("Nurse"));
    QCOMPARE(session().LoginUserRank, TUserRank::General);
    QCOMPARE(textOf(&main, "lblUserID"), QStringLiteral("Nurse"));
    QCOMPARE(textOf(&main, "lblUserRank"), QStringLiteral("一般"));
    QCOMPARE(sessionUser(session().db()), db.loginRole(QStringLiteral("Nurse")));
    // Neither the trial logins nor the previous user's connection stay behind.
    DbConnection superuser;
    TestDatabase::openAsSuperuser(superuser, db.name());
    const auto sessionsOfTheTwo = [&] {
        DbQuery q(superuser);
        q.add(QStringLiteral(R"(SELECT count(*) AS "V" FROM pg_stat_activity WHERE usename IN (:ADMIN2, :NURSE))"));
        q.setText(QStringLiteral("ADMIN2"), db.loginRole(QStringLiteral("admin2")));
        q.setText(QStringLiteral("NURSE"), db.loginRole(QStringLiteral("Nurse")));
        q.open();
        return q.field(QStringLiteral("V")).asInteger();
    };
    QTRY_COMPARE(sessionsOfTheTwo(), 1); // a server process ends just after its client leaves
    QCOMPARE(script.shown().size(), 3);
}

void TstLogin::enterMovesThroughFieldsAndLogsIn()
{
    startProgram();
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
    startProgram();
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

// The well-known initial password opens nothing until the user has set one of their own
// under the user maintenance's rules, typed twice alike. The server receives only the new
// password's SCRAM verifier: no line of its log holds the password, even with every statement
// of the user's sessions logged.
void TstLogin::initialPasswordMustBeReplacedFirst()
{
    TestDatabase &db = startProgram();
    const QString initial = InitialPassword::value();
    QCOMPARE(initial, QStringLiteral("kovo"));
    const QString role = QuotedIdentifier(db.loginRole(kFirstUser));
    db.execAsSuperuser({QStringLiteral("ALTER ROLE %1 SET log_statement = 'all'").arg(role)});
    struct LogStatementsOff {
        TestDatabase &db;
        QString role;
        ~LogStatementsOff() { db.execAsSuperuser({QStringLiteral("ALTER ROLE %1 RESET log_statement").arg(role)}); }
    } logOff{db, role};
    const ServerLog serverLog;
    QVERIFY2(serverLog.exists(), "KOVO_TEST_SERVER_LOG names no file: run the tests through scripts/test.sh");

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
    QVERIFY(session().LoginUserID.isEmpty());
    QVERIFY(!session().db().isOpen());
    QCOMPARE(frm.findChild<QLineEdit *>("edtPass")->text(), QString());
    QCOMPARE(currentRNO(db.connection(), kFirstUser), 1);

    const QString chosen = QStringLiteral("Neu;pw}42");
    struct Try {
        QString typed, confirmed;
    };
    const QList<Try> tries{{QStringLiteral("   "), QString()},
                           {chosen, QStringLiteral("Neu;pw}43")},
                           {initial, initial},
                           {u' ' + chosen + u' ', chosen}};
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
    QCOMPARE(session().LoginUserRank, TUserRank::Administrator);
    QCOMPARE(sessionUser(session().db()), db.loginRole(kFirstUser));
    QCOMPARE(session().db().password(), chosen); // a reconnect logs in with the new one
    QCOMPARE(currentRNO(db.connection(), kFirstUser), 2);
    QCOMPARE(scalar(db.connection(),
                    QStringLiteral(
                        R"(SELECT "INSUSERID" AS "V" FROM "OVO2"."M_SUSER" WHERE "USERID" = 'first' AND "RNO" = 2)")),
             kFirstUser);

    DbConnection superuser;
    TestDatabase::openAsSuperuser(superuser, db.name());
    DbQuery q(superuser);
    q.add(QStringLiteral(R"(SELECT rolpassword AS "V" FROM pg_authid WHERE rolname = :ROLE)"));
    q.setText(QStringLiteral("ROLE"), db.loginRole(kFirstUser));
    q.open();
    const QString verifier = q.field(QStringLiteral("V")).asString();
    QVERIFY2(verifier.startsWith(QStringLiteral("SCRAM-SHA-256$4096:")), qPrintable(verifier.left(20)));
    QVERIFY(db.logsIn(kFirstUser, chosen));
    QVERIFY(!db.logsIn(kFirstUser, initial));
    // The statement that changed the password is in the log, with the verifier it sent.
    const QString logged = serverLog.sinceStart();
    QVERIFY2(logged.contains(verifier), "the server logged no statement of the user");
    QVERIFY(!logged.contains(chosen));
    QVERIFY(!logged.contains(QStringLiteral("Neu;pw")));

    // The new password logs in without a question.
    script.clear();
    TFrmLogin again;
    again.PrepareLogin();
    typeInto(&again, "edtUser", kFirstUser);
    typeInto(&again, "edtPass", chosen);
    click(&again, "Button1");
    QCOMPARE(again.result(), int(QDialog::Accepted));
    QVERIFY(script.shown().isEmpty());
}

// An administrator on another PC changed the user between the login and the new password:
// refused, nothing changed, and the user logs in again.
void TstLogin::initialPasswordChangeStatesTheUserSeen()
{
    TestDatabase &db = startProgram();
    db.openAsUser(session().db(), QStringLiteral("admin")); // someone is logged in already
    Dialogs::Script script;
    TFrmLogin frm;
    frm.PrepareLogin();
    typeInto(&frm, "edtUser", kFirstUser);
    typeInto(&frm, "edtPass", InitialPassword::value());
    whenModal([&](QWidget *w) {
        TUserVersion renamed{kFirstUser, QString(), QString(), QStringLiteral("他端末"), TUserRank::Administrator};
        QCOMPARE(UserStore::SaveVersion(db.connection(), renamed, 1), UserStore::TUserRefusal::None);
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
    QCOMPARE(sessionUser(session().db()), db.loginRole(QStringLiteral("admin")));
    QCOMPARE(currentRNO(db.connection(), kFirstUser), 2);
    QVERIFY(db.logsIn(kFirstUser, InitialPassword::value()));
    QVERIFY(!db.logsIn(kFirstUser, QStringLiteral("mine")));
}

// Each PC writes in the name of its logged-in user, whatever user ID the program sends: a
// second PC logged in as another user reads the first one's rows under the first one's ID.
void TstLogin::serverNamesTheWriterWhateverThePcSends()
{
    TestDatabase &db = startProgram();
    db.ensureUser(QStringLiteral("Nurse"), TUserRank::General);
    db.ensureUser(QStringLiteral("admin2"), TUserRank::Administrator);
    DbConnection nursePc, adminPc;
    db.openAsUser(nursePc, QStringLiteral("Nurse"));
    db.openAsUser(adminPc, QStringLiteral("admin2"));

    TKanjaVersion patient;
    patient.ID = 501;
    patient.NAME = QStringLiteral("患者一");
    patient.BIRTH = QDate(1940, 4, 1);
    PatientStore::SaveVersion(nursePc, patient, 0, QStringLiteral("admin2"));
    TCaseEntry entry;
    entry.ID = patient.ID;
    entry.DTE = entry.STRDATE = QDate(2026, 12, 1);
    const TCaseSave saved = CaseStore::Save(nursePc, entry, QStringLiteral("admin2"));
    QVERIFY(!saved.conflict);
    const int KNO = saved.KNO;
    patient.NAME = QStringLiteral("患者一改");
    PatientStore::SaveVersion(adminPc, patient, 1, QStringLiteral("Nurse"));

    const auto writers = [](DbConnection &c, const QString &sql) {
        DbQuery q(c);
        q.add(sql);
        q.open();
        QStringList rows;
        for (q.first(); !q.eof(); q.next())
            rows << q.field(QStringLiteral("V")).asString();
        return rows;
    };
    const QString patientRows = QStringLiteral(
        R"(SELECT "RNO" || ' ' || "INSUSERID" || ' ' || coalesce("UPDUSERID", '-') AS "V" FROM "OVO2"."M_KANJA")"
        R"( WHERE "ID" = 501 ORDER BY "RNO")");
    const QStringList expected{QStringLiteral("1 Nurse admin2"), QStringLiteral("2 admin2 -")};
    QCOMPARE(writers(adminPc, patientRows), expected);
    QCOMPARE(writers(nursePc, patientRows), expected);
    QCOMPARE(writers(adminPc,
                     QStringLiteral(R"(SELECT "INSID" AS "V" FROM "OVO2"."D_RESTRAINT" WHERE "KNO" = %1)").arg(KNO)),
             QStringList{QStringLiteral("Nurse")});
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
    startProgram();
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

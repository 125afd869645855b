#include "app/FrmMainU.h"
#include "app/ShellOpeners.h"
#include "components/controls/NumberEdit.h"
#include "components/controls/plDateEdit.h"
#include "data/UserRoles.h"
#include "data/UserStore.h"
#include "masters/FrmMntKanjaU.h"
#include "masters/FrmMntMynameU.h"
#include "platform/core/DbError.h"
#include "platform/core/DbQuery.h"
#include "platform/core/ReconnectBackoff.h"
#include "platform/core/ScramVerifier.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/ErrorGuard.h"
#include "platform/widgets/KovoApplication.h"
#include "reports/FrmOutKKMonthU.h"
#include "schema/DatabaseSetup.h"
#include "session/CommonU.h"
#include "session/Session.h"
#include "session/UntDM.h"
#include "setup/SetupSettings.h"
#include "tests/support/LogFile.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/WaitClock.h"
#include "tests/support/WindowTest.h"
#include "tests/support/WindowTestBase.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

// Failures that must lose nothing: a write the database refuses, a connection that the
// server ends, a server that stops and starts again. Each shows the standard message, keeps
// the stored rows as they were and leaves a line in the log.

namespace {

// A user who may delete, and one open case (KNO 1) of one patient.
void addUserAndCase(DbConnection &c)
{
    TUserVersion kanri;
    kanri.USERID = QStringLiteral("kanri");
    kanri.USERNM = QStringLiteral("管理 三郎");
    kanri.RANK = TUserRank::Administrator;
    kanri.verifier = ScramVerifier::make(QStringLiteral("pw"));
    QCOMPARE(UserStore::SaveVersion(c, kanri, 0), UserStore::TUserRefusal::None);
    exec(c,
         QStringLiteral(R"(INSERT INTO "OVO2"."M_KANJA" ("ID","RNO","ACTKBN","DELKBN","NAME","KANA"))"
                        " VALUES (100, 1, 1, 0, '山田 花子', 'やまだ はなこ')"));
    exec(
        c,
        QStringLiteral(
            R"(INSERT INTO "OVO2"."D_RESTRAINT" ("KNO","ID","DTE","STRDATE","ENDDATE","ENDDTM","PRNKBN","DELKBN","SNAME","INSID","INSDTM"))"
            " VALUES (1, 100, TO_TIMESTAMP('20240110','YYYYMMDD'), TO_TIMESTAMP('20240110','YYYYMMDD'),"
            " TO_TIMESTAMP('18991230','YYYYMMDD'), TO_TIMESTAMP('18991230','YYYYMMDD'), 0, 0,"
            " '説明者', 'setup', TO_TIMESTAMP('20240101','YYYYMMDD'))"));
}

QString caseDeleted(DbConnection &c)
{
    return scalar(c, QStringLiteral(R"(SELECT "DELKBN" AS V FROM "OVO2"."D_RESTRAINT" WHERE "KNO" = 1)"));
}

// Ends every session of the database except the caller's own, as a server restart or an
// administrator would, and waits until they are gone.
void killOtherSessions(DbConnection &killer, const QString &database)
{
    const QString others =
        QStringLiteral("FROM pg_stat_activity WHERE datname = '%1' AND pid <> pg_backend_pid()").arg(database);
    scalar(killer, QStringLiteral("SELECT count(pg_terminate_backend(pid)) AS V ") + others);
    while (scalar(killer, QStringLiteral("SELECT count(*) AS V ") + others) != QStringLiteral("0"))
        QThread::msleep(20);
}

// The main window of a logged-in administrator on the program's connection.
struct StartedMain {
    TFrmMain frm;
    StartedMain()
    {
        whenModal([](QWidget *w) {
            child<QLineEdit>(w, "edtUser")->setText(QStringLiteral("kanri"));
            child<QLineEdit>(w, "edtPass")->setText(QStringLiteral("pw"));
            child<QPushButton>(w, "Button1")->click();
        });
        frm.InitMain();
    }
    // 削除 clicked as a user does, so that what the window lets through reaches the
    // application; its question answered Yes.
    void deleteCase(Dialogs::Script &script)
    {
        script.answer(true);
        QTest::mouseClick(child<QPushButton>(&frm, "bbtnDelete"), Qt::LeftButton);
    }
};

// 登録 of the facility name clicked as a user does, its question answered Yes.
void saveFacilityName(TFrmMntMyname &w, Dialogs::Script &script)
{
    script.answer(true);
    QTest::mouseClick(child<QPushButton>(&w, "bbtnUpdate"), Qt::LeftButton);
}

const QString kDeleteQuestion = QStringLiteral("削除されたデータは元に戻せません。\r\n削除してよろしいですか？");
const QString kSaveQuestion = QStringLiteral("登録します。よろしいですか？");
const QString kLostHeading = QStringLiteral("データベースエラーが発生しました。\r\n"
                                            "データベースとの接続が切れたため、処理を中止しました。");
const QString kSwitchingHeading =
    QStringLiteral("データベースエラーが発生しました。\r\n"
                   "データベースサーバーが切り替え中のため、処理を中止しました。入力した内容は画面に残っています。\r\n"
                   "しばらく待ってから、もう一度操作してください。\r\n"
                   "エラー内容: ");

// A PostgreSQL cluster of this test's own behind the spare data source, so that stopping
// it disturbs no other test. Its database "postgres" holds the schema "OVO2".
class PrivateCluster {
public:
    PrivateCluster()
    {
        QFile::setPermissions(
            m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
        QDir(m_dir.path()).mkdir(QStringLiteral("sockets"));
        QFile pw(m_dir.filePath(QStringLiteral("pwfile")));
        if (!pw.open(QIODevice::WriteOnly))
            qFatal("cannot write the password file");
        pw.write(password().toUtf8() + '\n');
        pw.close();
        shell(QStringLiteral("if [ \"$(id -u)\" -eq 0 ]; then chown postgres \"$D\" \"$D/pwfile\" \"$D/sockets\"; fi; "
                             "pg_init \"$D/data\" \"$D/pwfile\" UTC"));
        start();
    }
    ~PrivateCluster() { stop(); }

    static QString password() { return QStringLiteral("spare;}pw"); }
    static QString dataSource() { return qEnvironmentVariable("KOVO_TEST_SPARE_DSN"); }
    // The server logs each connection it takes, with the time to the millisecond.
    void start()
    {
        shell(QStringLiteral("pg_start \"$D/data\" \"$KOVO_TEST_SPARE_PORT\" \"$D/sockets\" \"$D/log\" "
                             "\"-c fsync=off -c log_connections=on -c log_line_prefix='%m '\""));
    }
    void stop() { shell(QStringLiteral("pg_stop \"$D/data\"")); }
    // The times at which the server took a connection, in its log since position since.
    QList<QDateTime> connectionsSince(qint64 since) const
    {
        QFile log(m_dir.filePath(QStringLiteral("log")));
        if (!log.open(QIODevice::ReadOnly) || !log.seek(since))
            qFatal("cannot read the server's log");
        QList<QDateTime> times;
        for (const QByteArray &line : log.readAll().split('\n'))
            if (line.contains("connection authorized"))
                times << QDateTime::fromString(QString::fromLatin1(line.left(23)),
                                               QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        return times;
    }
    qint64 logSize() const { return QFileInfo(m_dir.filePath(QStringLiteral("log"))).size(); }

private:
    void shell(const QString &script)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("D"), m_dir.path());
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("bash"),
                {QStringLiteral("-c"), QStringLiteral("set -e; source \"$KOVO_PGCLUSTER\"; ") + script});
        if (!p.waitForFinished(-1) || p.exitCode() != 0)
            qFatal("cluster command failed: %s", p.readAllStandardError().constData());
    }

    QTemporaryDir m_dir;
};

// The session's connection on the private cluster, built by the setup tool, with the user and
// the case above.
bool openSetUpPrivateCluster(DbConnection &c)
{
    session().DBSource = PrivateCluster::dataSource();
    session().DBName.clear(); // the data source's own
    c.open(session().DBSource, PrivateCluster::password());
    if (DatabaseSetup(c, SetupSettings::initialPassword()).run())
        return false;
    addUserAndCase(c);
    return true;
}

} // namespace

class TstFailures : public WindowTestBase {
    Q_OBJECT
public:
    TstFailures() : WindowTestBase(TestDatabase::Content::Setup, FillWindowOpeners) { }

private slots:
    void initTestCase();
    void init();

    void connectionLossIsRecognised_data();
    void connectionLossIsRecognised();
    void failuresJudgedByTheirState_data();
    void failuresJudgedByTheirState();
    void writeRefusedByTheDatabase();
    void writeRefusedForTheUsersRights_data();
    void writeRefusedForTheUsersRights();
    void sessionKilledWhileIdle();
    void writeReachingAServerThatTakesNoWrites();
    void sessionKilledInsideATransaction_data();
    void sessionKilledInsideATransaction();
    void serverStoppedAndStartedAgain();
    void retriesWaitTheirTurn();
    void usersActionAfterASecondCutTriesAtOnce();
    void facilityNameSavedWhereItsShowingCreatedNoRow();
    void handlersKeepTheirFailures();
    void lastResortHandlerUsesTheHeading();

private:
    LogFile m_log;
};

// The program's database as the setup tool leaves it, with a user who may delete and one
// open case; the program's connection is opened on it before every test.
void TstFailures::initTestCase()
{
    WindowTestBase::initTestCase();
    m_log.start();
    addUserAndCase(fixture());
    database().keepRowsAsBase();
}

void TstFailures::init()
{
    WindowTestBase::init();
    QDir().mkpath(session().SettingsDir);
    m_log.mark();
}

void TstFailures::connectionLossIsRecognised_data()
{
    QTest::addColumn<QString>("sqlState");
    QTest::addColumn<QString>("driverText");
    QTest::addColumn<bool>("lost");
    QTest::addColumn<bool>("switching");
    // The state decides, whatever the words.
    QTest::newRow("connection exception") << "08S01"
                                          << "何かのエラー" << true << false;
    QTest::newRow("session ended by the server") << "57P01"
                                                 << "FATAL:  管理者コマンドにより接続を終了しています" << true << false;
    QTest::newRow("server starting") << "57P03"
                                     << "FATAL:  データベースシステムは起動処理中です" << true << true;
    QTest::newRow("read-only transaction")
        << "25006"
        << "ERROR:  リードオンリーのトランザクションでは UPDATE を実行できません" << false << true;
    QTest::newRow("a constraint whose words tell of a loss")
        << "23514"
        << "ERROR: new row violates check constraint \"connection lost\"" << false << false;
    // Without a state, or with one of ODBC's general ones, the words decide.
    QTest::newRow("psqlODBC after a loss") << "HY000"
                                           << "SQLPrepareW unable due to the connection lost" << true << false;
    QTest::newRow("server ended the session, in English")
        << ""
        << "FATAL: terminating connection due to administrator command;\nError while executing the query" << true
        << false;
    QTest::newRow("server ended the session, in Japanese")
        << ""
        << "FATAL:  管理者コマンドにより接続を終了しています" << true << false;
    QTest::newRow("libpq") << ""
                           << "server closed the connection unexpectedly" << true << false;
    QTest::newRow("a state in the words") << ""
                                          << "[08S01] communication error" << true << false;
    QTest::newRow("standby refusing a write, in Japanese")
        << ""
        << "ERROR:  リードオンリーのトランザクションでは UPDATE を実行できません" << false << true;
    QTest::newRow("constraint") << ""
                                << "ERROR: new row violates check constraint \"x\";" << false << false;
    QTest::newRow("a number with 08 inside") << ""
                                             << "ERROR: value 2008001 out of range" << false << false;
}

void TstFailures::connectionLossIsRecognised()
{
    QFETCH(QString, sqlState);
    QFETCH(QString, driverText);
    QFETCH(bool, lost);
    QFETCH(bool, switching);
    QCOMPARE(DbConnection::isConnectionLoss(sqlState, driverText), lost);
    QCOMPARE(DbConnection::isServerSwitching(sqlState, driverText), switching);
}

void TstFailures::failuresJudgedByTheirState_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("sqlState"); // as the connection reports it, measured
    QTest::addColumn<QString>("kind"); // "lost", "switching" or "" (neither)
    // psqlODBC reports a session the server ended in its own general state, S1000, with the
    // server's words: they decide, in English or Japanese.
    QTest::newRow("session ended by the server") << "killed"
                                                 << "S1000"
                                                 << "lost";
    QTest::newRow("a write on a read-only session") << "read-only"
                                                    << "25006"
                                                    << "switching";
    QTest::newRow("login with a wrong password") << "password"
                                                 << "28P01"
                                                 << "";
    QTest::newRow("login to a database that does not exist") << "database"
                                                             << "3D000"
                                                             << "";
    QTest::newRow("login to a server that is down") << "down"
                                                    << ""
                                                    << "";
}

// The states that the server's failures reach the program with, through psqlODBC (and libpq
// for a refused connection, which psqlODBC reports as 08001 with the server's words alone):
// the same whatever language the server answers in.
void TstFailures::failuresJudgedByTheirState()
{
    QFETCH(QString, failure);
    QFETCH(QString, sqlState);
    QFETCH(QString, kind);
    TestDatabase &testDb = database();
    DbConnection c;
    try {
        if (failure == QLatin1String("password"))
            c.open(TestDatabase::dataSource(), QStringLiteral("wrong"), QStringLiteral("postgres"), testDb.name());
        if (failure == QLatin1String("database"))
            c.open(TestDatabase::dataSource(), TestDatabase::superuserPassword(), QStringLiteral("postgres"),
                   QStringLiteral("nosuchdb"));
        if (failure == QLatin1String("down"))
            c.open(qEnvironmentVariable("KOVO_TEST_DOWN_DSN"), TestDatabase::superuserPassword(),
                   QStringLiteral("postgres"));
        TestDatabase::openAsSuperuser(c, testDb.name());
        c.beginTrans();
        exec(c, QStringLiteral("SELECT 1 AS V"));
        if (failure == QLatin1String("killed"))
            killOtherSessions(testDb.connection(), testDb.name());
        if (failure == QLatin1String("read-only"))
            exec(c, QStringLiteral("SET TRANSACTION READ ONLY"));
        exec(c, QStringLiteral(R"(UPDATE "OVO2"."D_RESTRAINT" SET "PRNKBN" = 1 WHERE "KNO" = 1)"));
        QFAIL("the failure did not happen");
    } catch (const DbError &e) {
        QCOMPARE(e.sqlState(), sqlState);
        QCOMPARE(dynamic_cast<const DbConnectionLost *>(&e) != nullptr, !kind.isEmpty());
        QCOMPARE(dynamic_cast<const DbServerSwitching *>(&e) != nullptr, kind == QLatin1String("switching"));
    }
    c.rollbackTrans();
}

void TstFailures::writeRefusedByTheDatabase()
{
    TestDatabase &testDb = database();
    exec(testDb.connection(),
         QStringLiteral(R"(ALTER TABLE "OVO2"."D_RESTRAINT" ADD CONSTRAINT "no_deletes" CHECK ("DELKBN" = 0))"));
    const QStringList before = TestDatabase::contentOfOVO2(testDb.connection());

    Dialogs::Script script;
    StartedMain m;
    script.clear();
    m.deleteCase(script);

    QCOMPARE(script.shown().size(), 2);
    QCOMPARE(script.shown()[0].text, kDeleteQuestion);
    const QString shown = script.shown()[1].text;
    QVERIFY2(shown.startsWith(QStringLiteral("データベースエラーが発生しました。\r\nエラー内容: ")), qPrintable(shown));
    QVERIFY2(shown.contains(QStringLiteral("no_deletes")), qPrintable(shown));
    QCOMPARE(script.shown()[1].caption, AppTitle);
    QCOMPARE(TestDatabase::contentOfOVO2(testDb.connection()), before);
    QVERIFY(!db().inTransaction());
    const QString logged = m_log.sinceMark();
    QVERIFY2(logged.contains(QStringLiteral("kovo.failure warning: TFrmMain")), qPrintable(logged));
    QVERIFY2(logged.contains(QStringLiteral("データベースエラーが発生しました。 / エラー内容: ")), qPrintable(logged));
    QVERIFY(logged.contains(QStringLiteral("no_deletes")));
    QVERIFY(!logged.contains(TestDatabase::password()));
    // The log names the routine whose statement failed; the user is not shown it.
    QVERIFY2(logged.contains(QStringLiteral("[in CaseStore::Delete]")), qPrintable(logged));
    QVERIFY(!shown.contains(QStringLiteral("CaseStore")));
}

void TstFailures::writeRefusedForTheUsersRights_data()
{
    QTest::addColumn<QStringList>("planted"); // run as "postgres" on the program's database
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("serverText"); // a part of what the log keeps

    const QString refused = QStringLiteral("この操作を行う権限がありません。");
    QTest::newRow("a grant the role lacks")
        << QStringList{QStringLiteral(R"(REVOKE UPDATE ON "OVO2"."D_RESTRAINT" FROM "%1", "%2")")
                           .arg(UserRoles::groupRole(database().name(), TUserRank::General),
                                UserRoles::groupRole(database().name(), TUserRank::Updater))}
        << refused << QStringLiteral("permission denied for table D_RESTRAINT");
    const QString rule = QStringLiteral(
        R"(CREATE FUNCTION "OVO2".refuse_delete() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN)"
        R"( IF NEW."DELKBN" = 1 THEN RAISE EXCEPTION '%1' USING ERRCODE = '42501'; END IF; RETURN NEW; END $$)");
    const QString trigger = QStringLiteral(R"(CREATE TRIGGER refuse_delete BEFORE UPDATE ON "OVO2"."D_RESTRAINT")"
                                           R"( FOR EACH ROW EXECUTE FUNCTION "OVO2".refuse_delete())");
    QTest::newRow("the owner's rule in the system's words")
        << QStringList{rule.arg(QStringLiteral("削除は「更新者」以上の権限が必要です。")), trigger}
        << refused + QStringLiteral("\r\n削除は「更新者」以上の権限が必要です。")
        << QStringLiteral("ERROR: 削除は「更新者」以上の権限が必要です。");
    QTest::newRow("the owner's rule in other words")
        << QStringList{rule.arg(QStringLiteral("rank 0 may not delete")), trigger} << refused
        << QStringLiteral("ERROR: rank 0 may not delete");
}

// The server refuses, for the user's rank, a write the program would let through: the user
// reads it as the program's own rank checks say it, the log keeps the server's text, and
// nothing is written.
void TstFailures::writeRefusedForTheUsersRights()
{
    QFETCH(QStringList, planted);
    QFETCH(QString, shown);
    QFETCH(QString, serverText);
    database().execAsSuperuser(planted);
    const QStringList before = TestDatabase::contentOfOVO2(fixture());

    Dialogs::Script script;
    StartedMain m;
    script.clear();
    m.deleteCase(script);

    QCOMPARE(script.texts(), (QStringList{kDeleteQuestion, shown}));
    QCOMPARE(script.shown()[1].caption, AppTitle);
    QCOMPARE(script.shown()[1].icon, Dialogs::Icon::Warning);
    QCOMPARE(TestDatabase::contentOfOVO2(fixture()), before);
    QCOMPARE(caseDeleted(fixture()), QStringLiteral("0"));
    QVERIFY(!db().inTransaction());
    const QString logged = m_log.sinceMark();
    QVERIFY2(logged.contains(QStringLiteral("kovo.failure warning: TFrmMain")), qPrintable(logged));
    QVERIFY2(logged.contains(QString(shown).replace(QStringLiteral("\r\n"), QStringLiteral(" / "))),
             qPrintable(logged));
    QVERIFY2(logged.contains(serverText), qPrintable(logged));
    QVERIFY2(logged.contains(QStringLiteral("in CaseStore::Delete]")), qPrintable(logged));
    // The list stays usable: the next statement runs.
    QVERIFY(ErrorGuard::run(nullptr, &db(), [&] { scalar(db(), QStringLiteral("SELECT 1 AS V")); }));
}

void TstFailures::sessionKilledWhileIdle()
{
    TestDatabase &testDb = database();
    Dialogs::Script script;
    StartedMain m;
    script.clear();

    // Before the next action: nothing is shown and nothing has changed.
    killOtherSessions(testDb.connection(), testDb.name());
    QCOMPARE(script.shown().size(), 0);
    QCOMPARE(caseDeleted(testDb.connection()), QStringLiteral("0"));

    // The next action opens the connection again without a word and does its work.
    m.deleteCase(script);
    QCOMPARE(script.texts(), QStringList{kDeleteQuestion});
    QCOMPARE(caseDeleted(testDb.connection()), QStringLiteral("1"));
    QVERIFY(!db().isLost());
    const QString logged = m_log.sinceMark();
    QVERIFY2(logged.contains(QStringLiteral("kovo.connection warning: connection lost: ")), qPrintable(logged));
    QVERIFY2(logged.contains(QStringLiteral("kovo.connection info: reconnected")), qPrintable(logged));
    QVERIFY(!logged.contains(QStringLiteral("kovo.failure")));
}

void TstFailures::writeReachingAServerThatTakesNoWrites()
{
    // During a failover the session can reach a server whose transactions are read-only for
    // a moment (the standby being promoted, the primary being demoted). Such a server is set
    // here by making this session's transactions read-only.
    TestDatabase &testDb = database();
    Dialogs::Script script;
    StartedMain m;
    exec(db(), QStringLiteral("SET default_transaction_read_only = on"));
    script.clear();
    m.deleteCase(script);

    QCOMPARE(script.shown().size(), 2);
    QCOMPARE(script.shown()[0].text, kDeleteQuestion);
    const QString shown = script.shown()[1].text;
    QVERIFY2(shown.startsWith(kSwitchingHeading), qPrintable(shown));
    QCOMPARE(caseDeleted(testDb.connection()), QStringLiteral("0"));
    QVERIFY(db().isLost());

    // The next action opens a new session, which takes writes again.
    script.clear();
    m.deleteCase(script);
    QCOMPARE(script.texts(), QStringList{kDeleteQuestion});
    QCOMPARE(caseDeleted(testDb.connection()), QStringLiteral("1"));
    const QString logged = m_log.sinceMark();
    QVERIFY2(logged.contains(QStringLiteral("kovo.connection warning: connection lost: ")), qPrintable(logged));
    QVERIFY2(logged.contains(QStringLiteral("read-only transaction"))
                 || logged.contains(QStringLiteral("リードオンリーのトランザクション")),
             qPrintable(logged));
    QVERIFY2(logged.contains(QStringLiteral("kovo.connection info: reconnected")), qPrintable(logged));
}

void TstFailures::sessionKilledInsideATransaction_data()
{
    QTest::addColumn<bool>("secondStatement");
    QTest::newRow("between two statements") << true;
    // The driver finds the connection gone while it frees the statement, a call whose result
    // nobody reads, and then reports the commit as done without sending it.
    QTest::newRow("after the last statement, before the commit") << false;
}

void TstFailures::sessionKilledInsideATransaction()
{
    QFETCH(bool, secondStatement);
    TestDatabase &testDb = database();
    DbConnection &c = db();
    const QStringList before = TestDatabase::contentOfOVO2(testDb.connection());
    QWidget window;
    window.setObjectName(QStringLiteral("window"));

    // A write loses its connection after its first statement: the server rolls it back,
    // nothing of it runs on a new connection, and the user is told.
    Dialogs::Script script;
    const bool done = ErrorGuard::run(&window, &c, [&] {
        c.beginTrans();
        {
            // As in a store, the statement is freed at the end of its routine, here after
            // the session was killed.
            DbQuery q(c);
            q.add(QStringLiteral(R"(UPDATE "OVO2"."D_RESTRAINT" SET "PRNKBN" = 1 WHERE "KNO" = 1)"));
            q.execSQL();
            killOtherSessions(testDb.connection(), testDb.name());
        }
        if (secondStatement)
            exec(c, QStringLiteral(R"(UPDATE "OVO2"."M_KANJA" SET "NAME" = '別名' WHERE "ID" = 100)"));
        c.commitTrans();
    });
    QVERIFY(!done);
    QCOMPARE(script.shown().size(), 1);
    const QString shown = script.shown()[0].text;
    QVERIFY2(shown.startsWith(kLostHeading), qPrintable(shown));
    QVERIFY2(shown.contains(QStringLiteral("もう一度操作してください。")), qPrintable(shown));
    QVERIFY2(shown.contains(QStringLiteral("\r\nエラー内容: ")), qPrintable(shown));
    QVERIFY(!c.inTransaction());
    QCOMPARE(TestDatabase::contentOfOVO2(testDb.connection()), before);
    QVERIFY2(
        m_log.sinceMark().contains(QStringLiteral("kovo.failure warning: QWidget: ") + kLostHeading.split(u'\r')[0]),
        qPrintable(m_log.sinceMark()));

    // The next action runs on a new connection.
    script.clear();
    QVERIFY(ErrorGuard::run(&window, &c, [&] {
        c.beginTrans();
        exec(c, QStringLiteral(R"(UPDATE "OVO2"."D_RESTRAINT" SET "PRNKBN" = 1 WHERE "KNO" = 1)"));
        c.commitTrans();
    }));
    QCOMPARE(script.shown().size(), 0);
    QCOMPARE(scalar(testDb.connection(), QStringLiteral(R"(SELECT "PRNKBN" AS V FROM "OVO2"."D_RESTRAINT")")),
             QStringLiteral("1"));
}

void TstFailures::serverStoppedAndStartedAgain()
{
    PrivateCluster cluster;
    DbConnection &c = db();
    QVERIFY(openSetUpPrivateCluster(c));
    const QStringList before = TestDatabase::contentOfOVO2(c);

    Dialogs::Script script;
    StartedMain m;
    script.clear();
    cluster.stop();

    // An action while the server is down: the message says what to do, once (the list is
    // not read again after the failed delete).
    m.deleteCase(script);
    QCOMPARE(script.shown().size(), 2);
    QCOMPARE(script.shown()[0].text, kDeleteQuestion);
    const QString shown = script.shown()[1].text;
    QVERIFY2(shown.startsWith(kLostHeading), qPrintable(shown));
    QVERIFY2(shown.contains(
                 QStringLiteral("ネットワークとデータベースサーバーの状態を確認してから、もう一度操作してください。")),
             qPrintable(shown));
    QVERIFY(!shown.contains(PrivateCluster::password()));
    QVERIFY(c.isLost());

    // The facility name typed meanwhile stays in its window when its save fails.
    {
        TFrmMntMyname w(&m.frm);
        // Its first showing reads the name, which fails as well; the window says so and opens.
        script.clear();
        w.show();
        QCOMPARE(script.shown().size(), 1);
        QVERIFY2(script.shown()[0].text.startsWith(kLostHeading), qPrintable(script.shown()[0].text));
        auto *name = child<QLineEdit>(&w, "edtMyName");
        name->setText(QStringLiteral("はまなす病院"));
        script.clear();
        saveFacilityName(w, script);
        QCOMPARE(script.shown().size(), 2);
        QCOMPARE(script.shown()[0].text, kSaveQuestion);
        QVERIFY2(script.shown()[1].text.startsWith(kLostHeading), qPrintable(script.shown()[1].text));
        QVERIFY(w.isVisible());
        QCOMPARE(name->text(), QStringLiteral("はまなす病院"));
    }
    const QString logged = m_log.sinceMark();
    QVERIFY2(logged.contains(QStringLiteral("kovo.connection warning: reconnect failed: ")), qPrintable(logged));
    QVERIFY2(logged.contains(QStringLiteral("kovo.failure warning: TFrmMain")), qPrintable(logged));
    QVERIFY2(logged.contains(QStringLiteral("kovo.failure warning: TFrmMntMyname")), qPrintable(logged));
    QVERIFY(!logged.contains(PrivateCluster::password()));

    // Started again: the next read reconnects quietly and finds the rows as they were, once
    // the wait after the failed attempts is over.
    cluster.start();
    WaitClock clock;
    clock.pass(ReconnectBackoff::kLongestStepMs);
    script.clear();
    QCOMPARE(TestDatabase::contentOfOVO2(c), before);
    m.deleteCase(script);
    QCOMPARE(script.texts(), QStringList{kDeleteQuestion});
    QCOMPARE(caseDeleted(c), QStringLiteral("1"));
}

// A server that answers but refuses every write, as one does in the moments of a failover. A
// timer that writes again and again reaches the server once per wait, and the waits grow,
// however often it asks; each press of a user's button tries once, at once. The waits pass on
// the test's clock; the server counts the connections it takes.
void TstFailures::retriesWaitTheirTurn()
{
    PrivateCluster cluster;
    DbConnection &c = db();
    QVERIFY(openSetUpPrivateCluster(c));
    exec(c, QStringLiteral("ALTER ROLE postgres SET default_transaction_read_only = on"));
    exec(c, QStringLiteral("SET default_transaction_read_only = on"));
    WaitClock clock;
    const qint64 logStart = cluster.logSize();

    // The timer writes every 50 ms for 10 s; an attempt is a new session of the connection.
    const qint64 tick = 50;
    QList<qint64> attempts;
    for (qint64 t = 0; t < 10000; t += tick, clock.pass(tick)) {
        const quint64 session = c.session();
        QVERIFY_THROWS_EXCEPTION(DbServerSwitching,
                                 exec(c, QStringLiteral(R"(UPDATE "OVO2"."M_SYSTEM" SET "DBL1" = 0 WHERE false)")));
        if (c.session() != session)
            attempts << t;
    }
    // The first attempt went with the first write after the loss, each later one after the
    // wait of its step, neither sooner nor much later; every attempt reached the server.
    QVERIFY2(attempts.size() >= 6, qPrintable(QString::number(attempts.size())));
    QCOMPARE(attempts.first(), tick);
    for (int i = 1; i < attempts.size(); ++i) {
        const qint64 waited = attempts[i] - attempts[i - 1];
        QVERIFY2(waited >= ReconnectBackoff::shortestWaitMs(i - 1) && waited <= ReconnectBackoff::stepMs(i - 1) + tick,
                 qPrintable(QStringLiteral("attempt %1 came %2 ms after the one before").arg(i + 1).arg(waited)));
    }
    QCOMPARE(cluster.connectionsSince(logStart).size(), attempts.size());

    // Opening the facility name window is a user's action as well: it tries the server once,
    // which refuses the name's row that the window creates; the window says so and opens.
    Dialogs::Script script;
    TFrmMntMyname w;
    const qint64 beforeShowing = cluster.logSize();
    w.show();
    QCOMPARE(cluster.connectionsSince(beforeShowing).size(), 1);
    QCOMPARE(script.shown().size(), 1);
    QVERIFY2(script.shown()[0].text.startsWith(kSwitchingHeading), qPrintable(script.shown()[0].text));

    // A user presses 登録 five times in the same moment: each press tries the server once.
    child<QLineEdit>(&w, "edtMyName")->setText(QStringLiteral("はまなす病院"));
    script.clear();
    const qint64 beforePresses = cluster.logSize();
    const int presses = 5;
    for (int i = 0; i < presses; ++i)
        saveFacilityName(w, script);
    QCOMPARE(cluster.connectionsSince(beforePresses).size(), presses);
    const QVector<Dialogs::Shown> &shown = script.shown();
    QCOMPARE(shown.size(), 2 * presses);
    for (int i = 0; i < shown.size(); i += 2) {
        QCOMPARE(shown[i].text, kSaveQuestion);
        QVERIFY2(shown[i + 1].text.startsWith(kSwitchingHeading), qPrintable(shown[i + 1].text));
    }
    QCOMPARE(child<QLineEdit>(&w, "edtMyName")->text(), QStringLiteral("はまなす病院"));
}

// The connection is cut twice within moments, as a blip of the network or a failover leaves it.
// After the second cut a timer's read is refused without a try, for the wait after the first
// cut is not over; the user's press of 登録 then reaches the server at once and saves. Within
// one action only the first attempt goes at once. The waits stand still on the test's clock.
void TstFailures::usersActionAfterASecondCutTriesAtOnce()
{
    TestDatabase &testDb = database();
    DbConnection &c = db();
    WaitClock clock;
    Dialogs::Script script;
    TFrmMntMyname w;
    w.show();
    auto *name = child<QLineEdit>(&w, "edtMyName");
    const auto timerRead = [&] { scalar(c, QStringLiteral("SELECT 1 AS V")); };

    // The first cut: the timer's next read opens the connection again.
    killOtherSessions(testDb.connection(), testDb.name());
    timerRead();
    QVERIFY(!c.isLost());

    // The second cut, within the wait: the timer's read fails as the loss did, untried.
    killOtherSessions(testDb.connection(), testDb.name());
    quint64 session = c.session();
    QVERIFY_THROWS_EXCEPTION(DbConnectionLost, timerRead());
    QVERIFY_THROWS_EXCEPTION(DbConnectionLost, timerRead());
    QCOMPARE(c.session(), session);
    QVERIFY(c.isLost());

    // The user's press goes at once and saves.
    name->setText(QStringLiteral("はまなす病院"));
    script.clear();
    saveFacilityName(w, script);
    QCOMPARE(script.texts(), QStringList{kSaveQuestion});
    QVERIFY(!c.isLost());
    QCOMPARE(scalar(testDb.connection(),
                    QStringLiteral(R"(SELECT TRIM("STR1") AS V FROM "OVO2"."M_SYSTEM" WHERE "CODE" = 20000)")),
             QStringLiteral("はまなす病院"));

    // One action, two cuts: the first attempt goes at once, the action's next one waits.
    QWidget window;
    session = c.session();
    QVERIFY(!ErrorGuard::run(&window, &c, [&] {
        killOtherSessions(testDb.connection(), testDb.name());
        timerRead();
        QCOMPARE(c.session(), session + 1);
        killOtherSessions(testDb.connection(), testDb.name());
        timerRead();
    }));
    QCOMPARE(c.session(), session + 1);
    QCOMPARE(script.shown().size(), 2);
    QVERIFY2(script.shown()[1].text.startsWith(kLostHeading), qPrintable(script.shown()[1].text));
}

// The facility name window creates the name's row when it first shows; where the server took
// no writes at that moment, the save creates it, once the server takes writes again.
void TstFailures::facilityNameSavedWhereItsShowingCreatedNoRow()
{
    const QString nameRow = QStringLiteral(R"(SELECT TRIM("STR1") AS V FROM "OVO2"."M_SYSTEM" WHERE "CODE" = 20000)");
    QCOMPARE(scalar(fixture(), nameRow), QString());
    exec(db(), QStringLiteral("SET default_transaction_read_only = on"));
    Dialogs::Script script;
    TFrmMntMyname w;
    w.show();
    QCOMPARE(script.shown().size(), 1);
    QVERIFY2(script.shown()[0].text.startsWith(kSwitchingHeading), qPrintable(script.shown()[0].text));
    QCOMPARE(scalar(fixture(), QStringLiteral(R"(SELECT count(*) AS V FROM "OVO2"."M_SYSTEM" WHERE "CODE" = 20000)")),
             QStringLiteral("0"));

    // The press of 登録 opens a new session, which takes writes.
    child<QLineEdit>(&w, "edtMyName")->setText(QStringLiteral("はまなす病院"));
    script.clear();
    saveFacilityName(w, script);
    QCOMPARE(script.texts(), QStringList{kSaveQuestion});
    QCOMPARE(scalar(fixture(), nameRow), QStringLiteral("はまなす病院"));
    QVERIFY(!w.isVisible());
}

// The handlers that read a date entry or the database, with a bad value typed and with the
// server stopped: each shows at most its one message, after its question where it asks one,
// nothing leaves the handler, and the window stays with what was typed.
void TstFailures::handlersKeepTheirFailures()
{
    PrivateCluster cluster;
    DbConnection &c = db();
    QVERIFY(openSetUpPrivateCluster(c));
    session().LoginUserID = QStringLiteral("kanri");

    TFrmOutKKMonth calendar;
    calendar.show();
    TFrmMntKanja patients;
    patients.show();
    QVERIFY(QTest::qWaitForWindowActive(&patients));
    auto *month = child<TplDateEdit>(&calendar, "pdeMonth");
    auto *birth = child<TplDateEdit>(&patients, "pdeBirth");
    auto *name = child<QLineEdit>(&patients, "edtName");
    auto *number = child<TNumberEdit>(&patients, "nedtID");
    number->setFocus();
    number->setText(QStringLiteral("100")); // patient 100 is shown
    name->setFocus();

    const QString badDate = QStringLiteral("日付に変換できない値です.　　　");
    const QString printQuestion = QStringLiteral("実行しますか？");
    const QString updateQuestion = QStringLiteral("更新します。\r\nよろしいですか？");
    const auto badMonth = [&] {
        month->setDate(QDate(2026, 3, 1));
        month->monthEdit()->setText(QStringLiteral("13"));
    };
    const auto badBirth = [&] {
        birth->setDate(QDate(1960, 1, 1));
        birth->monthEdit()->setText(QStringLiteral("2"));
        birth->dayEdit()->setText(QStringLiteral("30"));
    };
    const auto goodBirth = [&] {
        birth->setDate(QDate(1960, 1, 1));
        name->setText(QStringLiteral("山田 花江"));
    };
    const auto click = [](QWidget *window, const char *button) {
        return [=] { child<QPushButton>(window, button)->click(); };
    };
    const auto leaveBirth = [&] {
        birth->yearEdit()->setFocus();
        name->setFocus();
    };
    const auto monthKept = [&] { return month->monthEdit()->text() == QStringLiteral("13"); };
    const auto birthKept = [&] {
        return birth->dayEdit()->text() == QStringLiteral("30") && birth->isAncestorOf(QApplication::focusWidget());
    };

    struct Row {
        const char *name;
        bool serverStopped;
        std::function<void()> type; // what the user typed
        std::function<void()> act; // the handler's trigger
        QString question; // what the handler asks first, answered Yes; empty: nothing
        QString failure; // the one message (its beginning); empty: none
        std::function<bool()> kept; // the window afterwards
    };
    const QVector<Row> rows{
        {"前月 with a bad month", false, badMonth, click(&calendar, "btnBef"), {}, badDate, monthKept},
        {"翌月 with a bad month", false, badMonth, click(&calendar, "btnAft"), {}, badDate, monthKept},
        {"印刷 with a bad month", false, badMonth, click(&calendar, "bbtnPrint"), {}, badDate, monthKept},
        {"leaving a bad birth date", false, badBirth, leaveBirth, {}, badDate, birthKept},
        {"saving a bad birth date", false, badBirth, click(&patients, "bbtnInsert"), {}, badDate, birthKept},
        {"前月 with the server stopped",
         true,
         [&] { month->setDate(QDate(2026, 3, 1)); },
         click(&calendar, "btnBef"),
         {},
         {},
         [&] { return month->date() == QDate(2026, 2, 1); }},
        {"印刷 with the server stopped", true, [&] { month->setDate(QDate(2026, 3, 1)); },
         click(&calendar, "bbtnPrint"), printQuestion, kLostHeading,
         [&] { return calendar.isVisible() && month->date() == QDate(2026, 3, 1); }},
        {"leaving the birth date with the server stopped",
         true,
         goodBirth,
         leaveBirth,
         {},
         {},
         [&] { return !child<QLabel>(&patients, "lblAGE")->text().isEmpty(); }},
        {"saving with the server stopped", true, goodBirth, click(&patients, "bbtnInsert"), updateQuestion,
         kLostHeading, [&] { return patients.isVisible() && name->text() == QStringLiteral("山田 花江"); }},
    };
    bool stopped = false;
    for (const Row &row : rows) {
        if (row.serverStopped && !stopped) {
            cluster.stop();
            stopped = true;
        }
        row.type();
        Dialogs::Script script;
        if (!row.question.isEmpty())
            script.answer(true);
        bool thrown = false;
        try {
            row.act();
        } catch (...) {
            thrown = true;
        }
        QVERIFY2(!thrown, row.name);
        QStringList shown = script.texts();
        if (!row.question.isEmpty())
            QVERIFY2(!shown.isEmpty() && shown.takeFirst() == row.question, row.name);
        QVERIFY2(shown.size() == (row.failure.isEmpty() ? 0 : 1),
                 qPrintable(QString::fromUtf8(row.name) + QStringLiteral(": ") + shown.join(u'|')));
        if (!row.failure.isEmpty())
            QVERIFY2(shown.first().startsWith(row.failure),
                     qPrintable(QString::fromUtf8(row.name) + QStringLiteral(": ") + shown.first()));
        QVERIFY2(row.kept(), row.name);
        QVERIFY2(!c.inTransaction(), row.name);
    }
}

void TstFailures::lastResortHandlerUsesTheHeading()
{
    // A read that no window guards reaches the application object, which shows the driver's
    // text only under the standard heading, logs it, and keeps the window open.
    QPushButton button;
    button.setObjectName(QStringLiteral("bbtnRead"));
    QObject::connect(&button, &QPushButton::clicked, [this] {
        DbQuery q(db());
        q.add(QStringLiteral(R"(SELECT * FROM "OVO2"."NO_SUCH_TABLE")"));
        q.open();
    });
    button.show();
    Dialogs::Script script;
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(script.shown().size(), 1);
    QVERIFY2(script.shown()[0].text.startsWith(QStringLiteral("データベースエラーが発生しました。\r\nエラー内容: ")),
             qPrintable(script.shown()[0].text));
    QVERIFY(script.shown()[0].text.contains(QStringLiteral("NO_SUCH_TABLE")));
    QVERIFY(button.isVisible());
    const QString logged = m_log.sinceMark();
    QVERIFY2(logged.contains(QStringLiteral("kovo.failure warning: ")), qPrintable(logged));
    QVERIFY(logged.contains(QStringLiteral("データベースエラーが発生しました。 / エラー内容: ")));
    QVERIFY(logged.contains(QStringLiteral("NO_SUCH_TABLE")));
}

int main(int argc, char **argv)
{
    // The application object catches what an action lets through, as the program's does.
    KovoApplication app(argc, argv);
    TstFailures test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_failures.moc"

#include "masters/FrmBackUpU.h"
#include "masters/FrmRestoreU.h"
#include "masters/PgClient.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/ErrorGuard.h"
#include "schema/DatabaseSetup.h"
#include "session/CommonU.h"
#include "session/Session.h"
#include "session/UntDM.h"
#include "setup/FrmFstMainU.h"
#include "setup/SetupSettings.h"
#include "tests/WardLoad.h"
#include "tests/support/LogFile.h"

#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

// A facility's primary server and its synchronous standby, with a monitor that promotes the
// standby when the primary dies. scripts/test.sh starts them (KOVO_TEST_PAIR_DIR): the
// primary node1 on 127.0.0.1 and the standby node2 on 127.0.0.2, both at KOVO_TEST_PAIR_PORT,
// each with a certificate for its own address from the CA in KOVO_TEST_PAIR_DIR/ca.crt; the
// monitor listens at KOVO_TEST_MONITOR_PORT. The data sources are registered by
// kovo-register-source, as on a ward PC. The two nodes share a certificate for both addresses,
// as two machines keep theirs at one path. The test functions run in order: the switchover
// makes node2 the primary, whose crash then makes node1 the primary again.

using namespace wardload;

class TstFailover : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void sourceReachesOnlyTheTrustedPrimary_data();
    void sourceReachesOnlyTheTrustedPrimary();
    void backupReachesOnlyTheTrustedPrimary_data();
    void backupReachesOnlyTheTrustedPrimary();
    void setupAndRestoreWorkOnThePrimary();
    void lossIsToldByItsCause_data();
    void lossIsToldByItsCause();
    void writesGoOnThroughASwitchover();
    void writesGoOnAfterThePrimaryDies();
    void cleanupTestCase();

private:
    int registerSource(const QString &name, const QString &hosts, const QString &ca, QString *errors = nullptr);
    // The program's session on the pair, as a login through dataSource leaves it.
    void startSession(const QString &dataSource);
    // Runs a function of the cluster script on the formation.
    void cluster(const QString &command);
    // The monitor's history of the formation, oldest first.
    QString formationEvents();
    // The rows of a query on the monitor's database, one a line, or the error.
    QString onMonitor(const QString &sql);
    // pcs PCs write while command makes the server at newPrimary the primary in place of
    // oldNode; an empty newPrimary: whichever server the pair has as its primary afterwards.
    void writeThrough(const QString &command, const QString &oldNode, const QString &newPrimary, int pcs);
    // The address of the server that takes writes now.
    QString primaryAddress();
    QString settledPair(qint64 waitMs);
    QString pairStates();
    // The machine's load averages over 1, 5 and 15 minutes.
    static QString machineLoad();

    QTemporaryDir m_dir;
    LogFile m_log;
    QString m_pair;
    std::unique_ptr<TdmMAIN> m_dm;
};

namespace {

template <class T> T *named(QWidget *window, const char *name)
{
    T *found = window->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no %s", name);
    return found;
}

// The backup window's program and folder; it reaches the servers of the program's data
// source as the program's connection logged in.
void fillBackup(QWidget *w, const QString &folder)
{
    named<QLineEdit>(w, "edtExePath")->setText(QStringLiteral("/usr/lib/postgresql/15/bin/pg_dump"));
    named<QLineEdit>(w, "edtOutPath")->setText(folder);
}

const QString kBackupQuestion = QStringLiteral("実行してよろしいですか？");
const QString kRestoreQuestion = QStringLiteral("全てのデータが置き換えられます。実行してよろしいですか？");

// Runs the backup or restore window's 実　行, its question answered Yes; every text shown.
QStringList run(QWidget *w)
{
    Dialogs::Script script;
    script.answer(true);
    named<QPushButton>(w, "bbtnBackUp")->click();
    return script.texts();
}

} // namespace

void TstFailover::initTestCase()
{
    m_pair = qEnvironmentVariable("KOVO_TEST_PAIR_DIR");
    if (m_pair.isEmpty())
        QSKIP("the primary and standby run for the whole suite or with KOVO_FAILOVER=on");
    QVERIFY(m_dir.isValid());
    m_log.start();
    qputenv("ODBCINI", m_dir.filePath(QStringLiteral("odbc.ini")).toLocal8Bit());
    const QString ca = m_pair + QStringLiteral("/ca.crt");
    const QString port = qEnvironmentVariable("KOVO_TEST_PAIR_PORT");
    QCOMPARE(registerSource(QStringLiteral("Pair"), QStringLiteral("127.0.0.2,127.0.0.1"), ca), 0);
    QCOMPARE(registerSource(QStringLiteral("Node1"), QStringLiteral("127.0.0.1"), ca), 0);
    QCOMPARE(registerSource(QStringLiteral("Node2"), QStringLiteral("127.0.0.2"), ca), 0);
    QCOMPARE(registerSource(QStringLiteral("PairOtherCa"), QStringLiteral("127.0.0.1,127.0.0.2"),
                            qEnvironmentVariable("KOVO_TEST_OTHER_CA")),
             0);
    // The script refuses a server that its certificate does not name, each server of a list
    // on its own; a data source written by hand meets the driver's own check.
    QString errors;
    QCOMPARE(registerSource(QStringLiteral("PairUnderOtherName"), QStringLiteral("127.0.0.2,localhost"), ca, &errors),
             2);
    QVERIFY2(
        errors.contains(
            QStringLiteral("the server's certificate at localhost:%1 names IP Address:127.0.0.1, IP Address:127.0.0.2, "
                           "not \"localhost\"")
                .arg(port)),
        qPrintable(errors));
    QFile sources(m_dir.filePath(QStringLiteral("odbc.ini")));
    QVERIFY(sources.open(QIODevice::Append));
    sources.write(QStringLiteral("[PairUnderOtherName]\nDriver=PostgreSQL Unicode\nServername=localhost,127.0.0.2\n"
                                 "Port=%1\nDatabase=postgres\nUsername=postgres\nSSLmode=verify-full\n"
                                 "Pqopt=sslrootcert=%2 target_session_attrs=read-write\nCommLog=0\nDebug=0\n")
                      .arg(port, ca)
                      .toUtf8());
    sources.close();

    // The schema, as the setup tool makes it, on the pair.
    DbConnection setup;
    setup.open(QStringLiteral("Pair"), TestDatabase::superuserPassword(), QStringLiteral("postgres"));
    exec(setup, QStringLiteral(R"(DROP SCHEMA IF EXISTS "OVO2" CASCADE)"));
    DatabaseSetup tables(setup, SetupSettings::initialPassword());
    tables.buildStructure();
}

int TstFailover::registerSource(const QString &name, const QString &hosts, const QString &ca, QString *errors)
{
    QProcess script;
    script.start(QStringLiteral(KOVO_REGISTER_SCRIPT),
                 {QStringLiteral("--name"), name, QStringLiteral("--host"), hosts, QStringLiteral("--port"),
                  qEnvironmentVariable("KOVO_TEST_PAIR_PORT"), QStringLiteral("--ca"), ca});
    if (!script.waitForFinished(60000) || script.exitStatus() != QProcess::NormalExit)
        return -1;
    const QString stderrText = QString::fromUtf8(script.readAllStandardError());
    if (errors)
        *errors = stderrText;
    else if (script.exitCode() != 0)
        qWarning("%s", qPrintable(stderrText));
    return script.exitCode();
}

void TstFailover::cleanupTestCase()
{
    session().dmMAIN = nullptr;
    m_dm.reset();
}

void TstFailover::startSession(const QString &dataSource)
{
    cleanupTestCase();
    session().reset();
    session().SettingsDir = GetAppDataPath() + QStringLiteral("/OVO2/");
    session().DBSource = dataSource;
    m_dm = std::make_unique<TdmMAIN>();
    session().dmMAIN = m_dm.get();
    m_dm->ADOCPOST.open(dataSource, TestDatabase::superuserPassword(), QStringLiteral("postgres"));
    QVERIFY(QDir().mkpath(session().SettingsDir));
}

void TstFailover::cluster(const QString &command)
{
    QProcess script;
    script.start(QStringLiteral("bash"),
                 {QStringLiteral("-c"), QStringLiteral("set -e; source \"$KOVO_PGCLUSTER\"; ") + command});
    QVERIFY(script.waitForFinished(180000));
    QVERIFY2(script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0,
             script.readAllStandardError().constData());
}

QString TstFailover::formationEvents()
{
    QProcess script;
    script.start(QStringLiteral("bash"),
                 {QStringLiteral("-c"),
                  QStringLiteral("source \"$KOVO_PGCLUSTER\"; pg_formation_events "
                                 "\"$KOVO_TEST_PAIR_DIR\" \"$KOVO_TEST_MONITOR_PORT\"")});
    script.waitForFinished(60000);
    return QString::fromUtf8(script.readAllStandardOutput() + script.readAllStandardError());
}

QString TstFailover::onMonitor(const QString &sql)
{
    QProcess script;
    script.start(QStringLiteral("bash"),
                 {QStringLiteral("-c"),
                  QStringLiteral(
                      "source \"$KOVO_PGCLUSTER\"; pg_formation_sql \"$KOVO_TEST_PAIR_DIR\" \"$PG_FORMATION_MONITOR\" "
                      "\"$KOVO_TEST_MONITOR_PORT\" pg_auto_failover \"$1\""),
                  QStringLiteral("bash"), sql});
    script.waitForFinished(60000);
    return QString::fromUtf8(script.readAllStandardOutput() + script.readAllStandardError()).trimmed();
}

void TstFailover::sourceReachesOnlyTheTrustedPrimary_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("refusal"); // empty: connected to the primary over TLS
    QTest::newRow("standby named first") << QStringLiteral("Pair") << QString();
    QTest::newRow("primary under a name its certificate lacks")
        << QStringLiteral("PairUnderOtherName") << QStringLiteral("does not match host name");
    QTest::newRow("certificates of another CA")
        << QStringLiteral("PairOtherCa") << QStringLiteral("certificate verify failed");
}

// The driver tries the servers in turn and keeps the one that takes writes, each checked
// against its own name: a server that cannot show it is the one named is never used, even
// when it is the primary.
void TstFailover::sourceReachesOnlyTheTrustedPrimary()
{
    QFETCH(QString, source);
    QFETCH(QString, refusal);
    DbConnection connection;
    try {
        connection.open(source, TestDatabase::superuserPassword(), QStringLiteral("postgres"));
    } catch (const DbError &e) {
        QVERIFY2(!refusal.isEmpty(), qPrintable(e.text()));
        QVERIFY2(e.text().contains(refusal), qPrintable(e.text()));
        return;
    }
    QVERIFY2(refusal.isEmpty(), "connected to a server that could not be trusted");
    QCOMPARE(scalar(connection,
                    QStringLiteral("SELECT host(inet_server_addr()) || ' ' || ssl AS V"
                                   " FROM pg_stat_ssl WHERE pid = pg_backend_pid()")),
             QStringLiteral("127.0.0.1 true"));
}

void TstFailover::backupReachesOnlyTheTrustedPrimary_data()
{
    QTest::addColumn<QString>("source"); // the program's data source
    QTest::addColumn<QString>("refusal"); // empty: backed up
    QTest::newRow("both servers, the standby first") << QStringLiteral("Pair") << QString();
    QTest::newRow("the standby alone") << QStringLiteral("Node2") << QStringLiteral("read-only");
    QTest::newRow("the primary under a name its certificate lacks")
        << QStringLiteral("PairUnderOtherName") << QStringLiteral("does not match host name");
    QTest::newRow("the data source trusts another CA")
        << QStringLiteral("PairOtherCa") << QStringLiteral("certificate verify failed");
}

// pg_dump reaches the servers of the program's data source, checks each one's certificate as
// the data source does (its SSLmode and CA) and reads from the one that accepts writes.
void TstFailover::backupReachesOnlyTheTrustedPrimary()
{
    QFETCH(QString, source);
    QFETCH(QString, refusal);
    startSession(QStringLiteral("Pair"));
    // The client programs make the checks of the data source that the session names.
    session().DBSource = source;
    static int runs = 0;
    QDir folder(m_dir.filePath(QStringLiteral("backup%1").arg(++runs)));
    QVERIFY(folder.mkpath(QStringLiteral(".")));

    TFrmBackUp w;
    w.show();
    fillBackup(&w, folder.path());
    const QStringList texts = run(&w);
    QCOMPARE(texts.size(), 2);
    QCOMPARE(texts[0], kBackupQuestion);
    const QString shown = texts[1];
    if (refusal.isEmpty()) {
        QCOMPARE(shown, QStringLiteral("バックアップ終了しました。"));
        QCOMPARE(folder.entryList(QDir::Files).size(), 1);
        return;
    }
    QVERIFY2(shown.startsWith(QStringLiteral("バックアップに失敗しました。\r\nエラー内容: ")), qPrintable(shown));
    QVERIFY2(shown.contains(refusal), qPrintable(shown));
    if (refusal != QStringLiteral("read-only"))
        QVERIFY2(shown.contains(QStringLiteral(
                     "サーバーの証明書を確認できなかったため、接続しませんでした。"
                     "サーバー名が証明書の名前と合っているか、データソースの証明書を確認してください。")),
                 qPrintable(shown));
    QCOMPARE(folder.entryList(QDir::Files), QStringList());
}

// The setup tool's run and a restore, through a data source that names the standby first,
// reach the primary and do their work there. The setup tool runs as the README has it on its
// PC: through its window, with the password of "postgres" for both servers in the libpq
// password file. The first administrator then logs in as themself with the initial password.
void TstFailover::setupAndRestoreWorkOnThePrimary()
{
    {
        QFile passwords(m_dir.filePath(QStringLiteral("pgpass")));
        QVERIFY(passwords.open(QIODevice::WriteOnly));
        QVERIFY(passwords.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        QString escaped = TestDatabase::superuserPassword();
        escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u':', QStringLiteral("\\:"));
        const QString port = qEnvironmentVariable("KOVO_TEST_PAIR_PORT");
        for (const QString &server : {QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.2")})
            passwords.write(QStringLiteral("%1:%2:*:postgres:%3\n").arg(server, port, escaped).toUtf8());
        passwords.close();
        qputenv("PGPASSFILE", passwords.fileName().toLocal8Bit());
        DbConnection tool;
        TFrmFstMain w(tool);
        w.show();
        named<QLineEdit>(&w, "edtOdbc")->setText(QStringLiteral("Pair"));
        QCOMPARE(named<QLineEdit>(&w, "edtRole")->text(), QStringLiteral("kovo"));
        Dialogs::Script script;
        script.answer(true);
        named<QPushButton>(&w, "bbtnUpdate")->click();
        qunsetenv("PGPASSFILE");
        QCOMPARE(
            script.texts(),
            (QStringList{
                QStringLiteral("実行します。よろしいですか？"), QStringLiteral("正常に終了しました。"),
                QStringLiteral("管理者「admin」は初期パスワードでログインし、新しいパスワードを設定してください。")}));
        QCOMPARE(scalar(tool, QStringLiteral("SELECT host(inet_server_addr()) AS V")), QStringLiteral("127.0.0.1"));
        QCOMPARE(scalar(tool, QStringLiteral(R"(SELECT count(*) AS V FROM "OVO2"."M_ITEM")")), QStringLiteral("45"));
        // The first administrator's own login, with the initial password the tool gave it: it
        // reads its own row, to change that password first.
        DbConnection ward;
        ward.open(QStringLiteral("Pair"), SetupSettings::initialPassword(), QStringLiteral("postgres.admin"));
        QCOMPARE(ward.user(), QStringLiteral("postgres.admin"));
        QCOMPARE(
            scalar(ward, QStringLiteral(R"(SELECT "USERID" || ' ' || "INITIAL" AS V FROM "OVO2"."user_own_row"())")),
            QStringLiteral("admin 1"));
    }

    startSession(QStringLiteral("Pair"));
    DbConnection &program = m_dm->ADOCPOST;
    exec(program,
         QStringLiteral(R"(INSERT INTO "OVO2"."M_SYSTEM" ("CODE", "DBL1", "STR1") VALUES (20000, 0.1, '病院'))"));
    const QStringList before = TestDatabase::contentOfOVO2(program);
    QDir folder(m_dir.filePath(QStringLiteral("restore")));
    QVERIFY(folder.mkpath(QStringLiteral(".")));
    {
        TFrmBackUp w;
        w.show();
        fillBackup(&w, folder.path());
        QCOMPARE(run(&w), (QStringList{kBackupQuestion, QStringLiteral("バックアップ終了しました。")}));
    }
    const QStringList files = folder.entryList(QDir::Files);
    QCOMPARE(files.size(), 1);

    exec(program, QStringLiteral(R"(DELETE FROM "OVO2"."M_ITEM")"));
    TFrmRestore w;
    w.show();
    named<QLineEdit>(&w, "edtExePath")->setText(QStringLiteral("/usr/lib/postgresql/15/bin/pg_restore"));
    named<QLineEdit>(&w, "edtBackFile")->setText(folder.filePath(files[0]));
    QCOMPARE(run(&w), (QStringList{kRestoreQuestion, QStringLiteral("リストアー終了しました。")}));
    QCOMPARE(TestDatabase::contentOfOVO2(program), before);
    cleanupTestCase();
}

// Each node's reported and goal state, "node1:primary/primary node2:secondary/secondary".
QString TstFailover::pairStates()
{
    return onMonitor(QStringLiteral("SELECT string_agg(nodename || ':' || reportedstate || '/' || goalstate, ' '"
                                    " ORDER BY nodeid) FROM pgautofailover.node"));
}

QString TstFailover::primaryAddress()
{
    DbConnection c;
    c.open(QStringLiteral("Pair"), TestDatabase::superuserPassword(), QStringLiteral("postgres"));
    return scalar(c, QStringLiteral("SELECT host(inet_server_addr()) AS V"));
}

QString TstFailover::machineLoad()
{
    QFile averages(QStringLiteral("/proc/loadavg"));
    if (!averages.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    return QString::fromLatin1(averages.readAll()).section(u' ', 0, 2);
}

void TstFailover::lossIsToldByItsCause_data()
{
    QTest::addColumn<bool>("bothServers"); // the data source names both; else the primary alone
    QTest::addColumn<QString>("heading");
    QTest::newRow("both servers named, the other answers")
        << true
        << QStringLiteral(
               "データベースエラーが発生しました。\r\n"
               "データベースサーバーが切り替え中のため、処理を中止しました。入力した内容は画面に残っています。\r\n"
               "しばらく待ってから、もう一度操作してください。\r\n"
               "エラー内容: ");
    QTest::newRow("a single server")
        << false
        << QStringLiteral("データベースエラーが発生しました。\r\n"
                          "データベースとの接続が切れたため、処理を中止しました。入力した内容は画面に残っています。\r\n"
                          "ネットワークとデータベースサーバーの状態を確認してから、もう一度操作してください。"
                          "それでも直らないときは、プログラムを終了して起動し直してください。\r\n"
                          "エラー内容: ");
}

// A PC's session on the primary ends in the middle of a save. Where its data source names both
// servers and the other one answers, the user is told that the servers are switching; with a
// single server, that the connection is lost and what to check.
void TstFailover::lossIsToldByItsCause()
{
    QFETCH(bool, bothServers);
    QFETCH(QString, heading);
    const QString primary = primaryAddress();
    const QString source = bothServers           ? QStringLiteral("Pair")
        : primary == QStringLiteral("127.0.0.1") ? QStringLiteral("Node1")
                                                 : QStringLiteral("Node2");
    DbConnection pc;
    pc.open(source, TestDatabase::superuserPassword(), QStringLiteral("postgres"));
    DbConnection administrator;
    administrator.open(source, TestDatabase::superuserPassword(), QStringLiteral("postgres"));
    QWidget window;
    Dialogs::Script script;
    const bool saved = ErrorGuard::run(&window, &pc, [&] {
        pc.beginTrans();
        const QString pid = scalar(pc, QStringLiteral("SELECT pg_backend_pid() AS V"));
        DbQuery end(administrator);
        end.add(QStringLiteral("SELECT pg_terminate_backend(:PID, 10000) AS V"));
        end.setInteger(QStringLiteral("PID"), pid.toInt());
        end.open();
        exec(pc, QStringLiteral(R"(UPDATE "OVO2"."M_ITEM" SET "NAME" = "NAME" WHERE false)"));
        pc.commitTrans();
    });
    QVERIFY(!saved);
    QCOMPARE(script.shown().size(), 1);
    QVERIFY2(script.shown()[0].text.startsWith(heading), qPrintable(script.shown()[0].text));
}

// pcs PCs write through the program's own routines while command makes newPrimary the
// primary. Each PC's next write after the switch goes to the new primary through a
// reconnect; in between, a user is told that the server is switching. No acknowledged write
// is lost (the standby confirmed each one before the primary did), and the data keeps its
// rules. Within a minute the pair is whole again, the old primary back by itself.
void TstFailover::writeThrough(const QString &command, const QString &oldNode, const QString &newPrimary, int pcs)
{
    {
        // The PCs start on empty tables, so that every row afterwards is theirs.
        DbConnection c;
        c.open(QStringLiteral("Pair"), TestDatabase::superuserPassword(), QStringLiteral("postgres"));
        exec(c,
             QStringLiteral(R"(TRUNCATE "OVO2"."M_KANJA", "OVO2"."D_RESTRAINT", "OVO2"."D_RESTRAINTJOGAI",)"
                            R"( "OVO2"."D_RESTRAINTREC", "OVO2"."D_SURVEY")"));
        // Nothing acknowledged can be lost only while the standby confirms every commit: after
        // a switchover the new primary runs alone until its standby has caught up.
        QTRY_COMPARE_WITH_TIMEOUT(
            scalar(c,
                   QStringLiteral("SELECT COUNT(*) AS V FROM pg_stat_replication"
                                  " WHERE sync_state IN ('sync', 'quorum') AND state = 'streaming'"
                                  " AND current_setting('synchronous_standby_names') <> ''")),
            QStringLiteral("1"), 120000);
    }

    Acknowledged ack;
    ack.lossesExpected = true;
    std::atomic_bool stop = false;
    const Pc::Login login{QStringLiteral("Pair"), TestDatabase::superuserPassword(), QStringLiteral("postgres"),
                          QString()};
    std::vector<std::unique_ptr<Pc>> threads;
    for (int n = 1; n <= pcs; ++n)
        threads.push_back(std::make_unique<Pc>(n, login, ack, stop));
    for (auto &t : threads)
        t->start();
    auto writes = [&ack] {
        QMutexLocker lock(&ack.mutex);
        return ack.writes;
    };
    QTRY_VERIFY_WITH_TIMEOUT(writes() >= 10 * pcs, 60000);

    // Once the PCs have stopped, what the formation did and what they met is printed for a
    // reader of a failed run: before the checks, so that the end of a long log still shows the
    // one that failed.
    auto stopPcs = [&] {
        stop = true;
        for (auto &t : threads)
            t->wait();
        qInfo("the monitor's history:\n%s\nthe PCs' log:\n%s", qPrintable(formationEvents()),
              qPrintable(m_log.sinceMark()));
    };

    // The switch finds the primary waiting for its standby. pg_auto_failover lets a primary
    // go on alone when the monitor loses sight of its only standby (under load it can, for a
    // moment): the primary then confirms commits that only it holds, and a failover before
    // it waits for the standby again can lose them. It reports "primary" again only once the
    // standby has caught up, so that everything confirmed before is on the standby too.
    const QString waiting = oldNode == QStringLiteral("node1")
        ? QStringLiteral("node1:primary/primary node2:secondary/secondary")
        : QStringLiteral("node1:secondary/secondary node2:primary/primary");
    if (!QTest::qWaitFor([&] { return pairStates() == waiting; }, 120000)) {
        stopPcs();
        QFAIL(qPrintable(QStringLiteral("the pair never returned to '%1': %2").arg(waiting, pairStates())));
    }

    m_log.mark();
    // When the switch began, as the monitor's history has it (UTC), and how busy the machine
    // was then: a reader compares the time every PC needed with both.
    const QString switchAt = QDateTime::currentDateTimeUtc().toString(QStringLiteral("hh:mm:ss.zzz"));
    const QString load = machineLoad();
    {
        QMutexLocker lock(&ack.mutex);
        ack.newPrimary = newPrimary;
        ack.sinceSwitch.start();
    }
    cluster(command);
    if (QTest::currentTestFailed()) {
        stopPcs();
        return;
    }
    QString primary; // the server on which every PC wrote again
    {
        QMutexLocker lock(&ack.mutex);
        ack.downAt = ack.sinceSwitch.elapsed();
    }
    auto everyPcWrote = [&] {
        QMutexLocker lock(&ack.mutex);
        for (auto it = ack.firstWrites.cbegin(); it != ack.firstWrites.cend(); ++it)
            if (it.value().size() == pcs && (newPrimary.isEmpty() || it.key() == newPrimary))
                primary = it.key();
        return !primary.isEmpty();
    };
    const bool allWrote = QTest::qWaitFor(everyPcWrote, 120000);
    stopPcs();
    QVERIFY2(allWrote, "not every PC could write again on the new primary");
    const auto times = ack.firstWrites.value(primary).values();
    const qint64 lastPc = *std::max_element(times.begin(), times.end());
    qInfo("%d PCs: first write on the primary %s %.1f s after the switch began (%s UTC), every PC's within %.1f s; "
          "%d writes, %d lost connections; the machine's load %s (1, 5 and 15 minutes) on %d cores",
          pcs, qPrintable(primary), *std::min_element(times.begin(), times.end()) / 1000.0, qPrintable(switchAt),
          lastPc / 1000.0, ack.writes, ack.losses, qPrintable(load), QThread::idealThreadCount());
    // How soon every PC wrote again is reported above, not judged: on a loaded machine it takes
    // longer, and a time limit would fail a test whose behaviour is sound.

    QVERIFY2(ack.failures.isEmpty(), qPrintable(ack.failures.mid(0, 10).join(u'\n')));
    QVERIFY(ack.switchingText.startsWith(QStringLiteral(
        "データベースエラーが発生しました。\r\n"
        "データベースサーバーが切り替え中のため、処理を中止しました。入力した内容は画面に残っています。\r\n"
        "しばらく待ってから、もう一度操作してください。\r\n"
        "エラー内容: ")));

    const QString log = m_log.sinceMark();
    QVERIFY2(log.count(QStringLiteral("connection lost:")) >= pcs, qPrintable(log.left(4000)));
    // One reconnect per PC at least: a PC that reached the promoted server while its
    // transactions were still read-only reconnects once more.
    QVERIFY2(log.count(QStringLiteral("reconnected")) >= pcs, qPrintable(log.left(4000)));

    // The monitor did not let the old primary go on alone between the check above and the
    // switch: the last state it set for it was still the one in which it waits for its standby.
    QCOMPARE(
        onMonitor(QStringLiteral("SELECT count(*) FROM pgautofailover.event"
                                 " WHERE nodename = '%1' AND goalstate = 'wait_primary' AND eventid >"
                                 " (SELECT max(eventid) FROM pgautofailover.event"
                                 "   WHERE nodename = '%1' AND reportedstate = 'primary' AND goalstate = 'primary')")
                      .arg(oldNode)),
        QStringLiteral("0"));

    // The pair settles within a minute of the switch, by itself: the old primary serves again
    // as the new one's standby, or, where its service started it again before the monitor
    // failed it over, as the primary still; the monitor may also fail it over after it came
    // back in place, and the wards then switch twice. Whichever node the pair settles on as its
    // primary is the one a PC reaches, and it holds every confirmed write.
    const QString settledPrimary = settledPair(qMax<qint64>(0, 60000 - ack.sinceSwitch.elapsed()));
    qInfo("the pair whole again %.1f s after the switch began, its primary %s", ack.sinceSwitch.elapsed() / 1000.0,
          qPrintable(settledPrimary));
    QVERIFY2(!settledPrimary.isEmpty(), qPrintable(pairStates() + u'\n' + formationEvents()));
    if (settledPrimary != primary)
        qInfo("the PCs wrote again on %s; the monitor then failed it over to %s", qPrintable(primary),
              qPrintable(settledPrimary));

    DbConnection checker;
    checker.open(QStringLiteral("Pair"), TestDatabase::superuserPassword(), QStringLiteral("postgres"));
    QCOMPARE(scalar(checker, QStringLiteral("SELECT host(inet_server_addr()) AS V")), settledPrimary);
    checkRules(checker);
    if (QTest::currentTestFailed())
        return;
    checkAcknowledged(checker, ack);
}

// The primary of a whole pair (one node primary, the other its standby, as the monitor has
// them), once a PC's connection to the pair reaches it while the monitor's view stays the same;
// empty when the pair is not whole within waitMs.
QString TstFailover::settledPair(qint64 waitMs)
{
    const QString onNode1 = QStringLiteral("node1:primary/primary node2:secondary/secondary");
    const QString onNode2 = QStringLiteral("node1:secondary/secondary node2:primary/primary");
    QString settled;
    const bool found = QTest::qWaitFor(
        [&] {
            const QString before = pairStates();
            if (before != onNode1 && before != onNode2)
                return false;
            QString reached;
            try {
                reached = primaryAddress();
            } catch (const DbError &) {
                return false;
            }
            if (pairStates() != before)
                return false;
            const QString expected = before == onNode1 ? QStringLiteral("127.0.0.1") : QStringLiteral("127.0.0.2");
            if (reached == expected)
                settled = reached;
            return !settled.isEmpty();
        },
        int(waitMs));
    return found ? settled : QString();
}

// The primary steps down as an administrator has it do before servicing its machine: the
// standby becomes the primary, the old primary its standby. pg_auto_failover's old primary
// sometimes takes minutes to rejoin as the standby on a loaded machine, so this runs only
// where asked for (KOVO_TEST_SWITCHOVER=1).
void TstFailover::writesGoOnThroughASwitchover()
{
    if (qEnvironmentVariableIntValue("KOVO_TEST_SWITCHOVER") != 1)
        QSKIP("a planned switchover runs with KOVO_TEST_SWITCHOVER=1");
    writeThrough(QStringLiteral("pg_formation_switchover \"$KOVO_TEST_PAIR_DIR\" \"$KOVO_TEST_MONITOR_PORT\" node2"),
                 QStringLiteral("node1"), QStringLiteral("127.0.0.2"), 4);
}

// The primary's PostgreSQL crashes under a ward of sixteen PCs, while its machine and service
// go on: whichever node is the primary now. Its service tells the monitor, which promotes the
// standby, and starts it again as the new primary's standby; or, where the service has started
// it again before the monitor heard of the crash, it goes on as the primary. Either way every PC
// writes again (how soon is reported) and nothing confirmed is lost.
void TstFailover::writesGoOnAfterThePrimaryDies()
{
    const QString node =
        primaryAddress() == QStringLiteral("127.0.0.1") ? QStringLiteral("node1") : QStringLiteral("node2");
    writeThrough(QStringLiteral("pg_formation_crash \"$KOVO_TEST_PAIR_DIR\" %1 \"$KOVO_TEST_PAIR_PORT\"").arg(node),
                 node, QString(), 16);
}

QTEST_MAIN(TstFailover)
#include "tst_failover.moc"

#include "DatabaseSetup.h"
#include "CommonU.h"
#include "LogFile.h"
#include "PgClient.h"
#include "SetupSettings.h"
#include "WardLoad.h"

#include <QProcess>
#include <QTemporaryDir>

// A facility's primary server and its synchronous standby, with a monitor that promotes the
// standby when the primary dies. scripts/test.sh starts them (KOVO_TEST_PAIR_DIR): the
// primary node1 on 127.0.0.1 and the standby node2 on 127.0.0.2, both at KOVO_TEST_PAIR_PORT,
// each with a certificate for its own address from the CA in KOVO_TEST_PAIR_DIR/ca.crt. The
// data sources are registered by kovo-register-source, as on a ward PC.

using namespace wardload;

class TstFailover : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void sourceReachesOnlyTheTrustedPrimary_data();
    void sourceReachesOnlyTheTrustedPrimary();
    void backupReadsFromThePrimary();
    void writesGoOnAfterThePrimaryDies();

private:
    int registerSource(const QString &name, const QString &hosts, const QString &ca, QString *errors = nullptr);

    QTemporaryDir m_dir;
    LogFile m_log;
    QString m_pair;
};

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
    QCOMPARE(registerSource(QStringLiteral("PairOtherCa"), QStringLiteral("127.0.0.1,127.0.0.2"),
                            qEnvironmentVariable("KOVO_TEST_OTHER_CA")),
             0);
    // The script refuses a server that its certificate does not name, each server of a list
    // on its own; a data source written by hand meets the driver's own check.
    QString errors;
    QCOMPARE(registerSource(QStringLiteral("PairUnderOtherName"), QStringLiteral("127.0.0.2,localhost"), ca, &errors), 2);
    QVERIFY2(errors.contains(QStringLiteral("the server's certificate at localhost:%1 names IP Address:127.0.0.1, not \"localhost\"")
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
    tables.createSchema();
    tables.createMissingTables();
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
    QCOMPARE(scalar(connection, QStringLiteral("SELECT host(inet_server_addr()) || ' ' || ssl AS V"
                                               " FROM pg_stat_ssl WHERE pid = pg_backend_pid()")),
             QStringLiteral("127.0.0.1 true"));
}

// The backup names both servers, as a ward's settings would; pg_dump takes the one that
// accepts writes, and refuses the standby alone.
void TstFailover::backupReadsFromThePrimary()
{
    QVERIFY(QDir().mkpath(GetAppDataPath() + QStringLiteral("/postgresql")));
    const QString pgDump = QStringLiteral("/usr/lib/postgresql/15/bin/pg_dump");
    auto backup = [&](const QString &servers) {
        const TPgConnection pair{servers, qEnvironmentVariable("KOVO_TEST_PAIR_PORT"), QStringLiteral("postgres"),
                                 QStringLiteral("postgres"), TestDatabase::superuserPassword()};
        AddPgPassEntry(PgPassFilePath(), pair);
        return PgClientFailure(RunPgClient(pgDump, PgDumpArguments(pair, m_dir.filePath(QStringLiteral("pair.backup")), false)));
    };
    QCOMPARE(backup(QStringLiteral("127.0.0.2,127.0.0.1")), QString());
    QVERIFY(QFileInfo(m_dir.filePath(QStringLiteral("pair.backup"))).size() > 0);
    const QString standbyAlone = backup(QStringLiteral("127.0.0.2"));
    QVERIFY2(standbyAlone.contains(QStringLiteral("read-only")), qPrintable(standbyAlone));
}

// Four PCs write through the program's own routines while the primary dies. Each PC's next
// write after the failover goes to the promoted standby through one reconnect; in between,
// a user is told that the server is switching. No acknowledged write is lost (the standby
// confirmed each one before the primary did), and the data keeps its rules.
void TstFailover::writesGoOnAfterThePrimaryDies()
{
    const int pcs = 4;

    Acknowledged ack;
    ack.lossesExpected = true;
    std::atomic_bool stop = false;
    const Pc::Login login{QStringLiteral("Pair"), TestDatabase::superuserPassword(), QStringLiteral("postgres"), QString()};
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

    m_log.mark();
    {
        QMutexLocker lock(&ack.mutex);
        ack.newPrimary = QStringLiteral("127.0.0.2");
        ack.sinceSwitch.start();
    }
    QProcess kill;
    kill.start(QStringLiteral("bash"),
               {QStringLiteral("-c"), QStringLiteral("set -e; source \"$KOVO_PGCLUSTER\"; pg_formation_kill "
                                                     "\"$KOVO_TEST_PAIR_DIR\" node1 \"$KOVO_TEST_PAIR_PORT\"")});
    QVERIFY(kill.waitForFinished(60000));
    QVERIFY2(kill.exitCode() == 0, kill.readAllStandardError().constData());

    auto pcsWrittenSinceKill = [&ack] {
        QMutexLocker lock(&ack.mutex);
        return ack.firstWriteOnNewPrimary.size();
    };
    const bool allWrote = QTest::qWaitFor([&] { return pcsWrittenSinceKill() == pcs; }, 120000);
    stop = true;
    for (auto &t : threads)
        t->wait();
    QVERIFY2(allWrote, "not every PC could write again after the primary died");
    const auto times = ack.firstWriteOnNewPrimary.values();
    qInfo("failover: first write %.1f s after the kill, every PC's within %.1f s; %d writes, %d lost connections",
          *std::min_element(times.begin(), times.end()) / 1000.0,
          *std::max_element(times.begin(), times.end()) / 1000.0, ack.writes, ack.losses);

    QVERIFY2(ack.failures.isEmpty(), qPrintable(ack.failures.mid(0, 10).join(u'\n')));
    QVERIFY(ack.switchingText.startsWith(
        QStringLiteral("データベースエラーが発生しました。\r\n"
                       "データベースサーバーが切り替え中のため、処理を中止しました。入力した内容は画面に残っています。\r\n"
                       "しばらく待ってから、もう一度操作してください。\r\n"
                       "エラー内容: ")));

    const QString log = m_log.sinceMark();
    QVERIFY2(log.count(QStringLiteral("connection lost:")) >= pcs, qPrintable(log.left(4000)));
    // One reconnect per PC at least: a PC that reached the promoted server while its
    // transactions were still read-only reconnects once more.
    QVERIFY2(log.count(QStringLiteral("reconnected")) >= pcs, qPrintable(log.left(4000)));

    DbConnection checker;
    checker.open(QStringLiteral("Pair"), TestDatabase::superuserPassword(), QStringLiteral("postgres"));
    checkRules(checker);
    if (QTest::currentTestFailed())
        return;
    checkAcknowledged(checker, ack);
}

QTEST_GUILESS_MAIN(TstFailover)
#include "tst_failover.moc"

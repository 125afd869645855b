#include "platform/core/DbConnection.h"
#include "platform/core/DbError.h"
#include "platform/core/DbQuery.h"
#include "tests/support/TestDatabase.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// A ward PC reaches the facility's server through a data source registered by
// kovo-register-source. scripts/test.sh starts a second cluster for that server: TLS only
// (hostssl rules), with a certificate of its own (KOVO_TEST_TLS_CA); KOVO_TEST_OTHER_CA did
// not sign it. The first cluster (KOVO_TEST_PORT) offers no TLS.
class TstTls : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void registeredSourceConnects_data();
    void registeredSourceConnects();
    void serverRefusesPlainLogin();
    void driverLogsStayOffWhateverTheSourceSays();
    void scriptRefusesUnsafeValues_data();
    void scriptRefusesUnsafeValues();
    void scriptRefusesWithoutOpenssl();

private:
    int registerSource(const QStringList &args, QString *errors = nullptr, const QString &path = QString());
    void writeSourceByHand(const QString &name, const QString &settings);
    QString readDataSources() const;

    QTemporaryDir m_dir;
    QString m_odbcIni;
    QString m_pathWithoutOpenssl; // the commands that the script needs before its check, no openssl
};

void TstTls::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY2(!qEnvironmentVariableIsEmpty("KOVO_TEST_TLS_PORT"), "run through scripts/test.sh");
    // This test's data sources go to a file of its own; the driver stays the suite's one.
    m_odbcIni = m_dir.filePath(QStringLiteral("odbc.ini"));
    qputenv("ODBCINI", m_odbcIni.toLocal8Bit());
    m_pathWithoutOpenssl = m_dir.filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(m_pathWithoutOpenssl));
    for (const QString &command : {QStringLiteral("bash"), QStringLiteral("realpath")})
        QVERIFY(QFile::link(QStandardPaths::findExecutable(command), m_pathWithoutOpenssl + u'/' + command));
}

int TstTls::registerSource(const QStringList &args, QString *errors, const QString &path)
{
    QProcess script;
    if (!path.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PATH"), path);
        script.setProcessEnvironment(environment);
    }
    script.start(QStringLiteral(KOVO_REGISTER_SCRIPT), args);
    if (!script.waitForFinished(60000))
        return -1;
    if (errors)
        *errors = QString::fromUtf8(script.readAllStandardError());
    return script.exitStatus() == QProcess::NormalExit ? script.exitCode() : -1;
}

QString TstTls::readDataSources() const
{
    QFile file(m_odbcIni);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A data source of the TLS server that the script would not write.
void TstTls::writeSourceByHand(const QString &name, const QString &settings)
{
    QFile file(m_odbcIni);
    QVERIFY(file.open(QIODevice::Append));
    file.write(QStringLiteral("[%1]\nDriver=PostgreSQL Unicode\nServername=127.0.0.1\nPort=%2\n"
                              "Database=postgres\nUsername=%4\n%3")
                   .arg(name, qEnvironmentVariable("KOVO_TEST_TLS_PORT"), settings, TestDatabase::outsiderRole())
                   .toUtf8());
}

void TstTls::registeredSourceConnects_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QStringList>("tlsArgs");
    QTest::addColumn<QString>("refusal"); // empty: the connection stands, over TLS

    const QString tlsPort = qEnvironmentVariable("KOVO_TEST_TLS_PORT");
    const QString plainPort = qEnvironmentVariable("KOVO_TEST_PORT");
    const QString serverCa = qEnvironmentVariable("KOVO_TEST_TLS_CA");
    const QString otherCa = qEnvironmentVariable("KOVO_TEST_OTHER_CA");
    const QString address = QStringLiteral("127.0.0.1");
    QTest::newRow("require") << QStringLiteral("WardRequire") << address << tlsPort
                             << QStringList{"--sslmode", "require"} << QString();
    QTest::newRow("verify-full with the server's CA, by address")
        << QStringLiteral("WardVerified") << address << tlsPort << QStringList{"--ca", serverCa} << QString();
    QTest::newRow("verify-full with the server's CA, by name")
        << QStringLiteral("WardByName") << QStringLiteral("localhost") << tlsPort << QStringList{"--ca", serverCa}
        << QString();
    QTest::newRow("verify-full with another CA")
        << QStringLiteral("WardOtherCa") << address << tlsPort << QStringList{"--ca", otherCa}
        << QStringLiteral("certificate verify failed");
    QTest::newRow("require from a server without TLS")
        << QStringLiteral("WardPlainServer") << address << plainPort << QStringList{"--sslmode", "require"}
        << QStringLiteral("server does not support SSL");
}

void TstTls::registeredSourceConnects()
{
    QFETCH(QString, name);
    QFETCH(QString, host);
    QFETCH(QString, port);
    QFETCH(QStringList, tlsArgs);
    QFETCH(QString, refusal);

    QCOMPARE(registerSource(QStringList{"--name", name, "--host", host, "--port", port} + tlsArgs), 0);
    const QString entries = readDataSources();
    QVERIFY(entries.contains(QStringLiteral("CommLog=0\n")));
    QVERIFY(entries.contains(QStringLiteral("Debug=0\n")));
    // Each user logs in with their own ID: the data source names no database user.
    QCOMPARE(DbConnection::dataSourceSetting(name, "Username"), QString());
    QCOMPARE(DbConnection::dataSourceSetting(name, "UID"), QString());

    DbConnection connection;
    try {
        connection.open(name, TestDatabase::password(), TestDatabase::outsiderRole());
    } catch (const DbError &e) {
        QVERIFY2(!refusal.isEmpty(), qPrintable(e.text()));
        QVERIFY2(e.text().contains(refusal), qPrintable(e.text()));
        QVERIFY(!e.text().contains(TestDatabase::password()));
        return;
    }
    QVERIFY2(refusal.isEmpty(), "connected although the server could not be trusted");
    DbQuery q(connection);
    q.add("SELECT CASE WHEN ssl THEN 1 ELSE 0 END AS TLS FROM pg_stat_ssl WHERE pid = pg_backend_pid()");
    q.open();
    QCOMPARE(q.field("TLS").asInteger(), 1);
}

// The server's hostssl rules refuse a client that does not ask for TLS.
void TstTls::serverRefusesPlainLogin()
{
    writeSourceByHand(QStringLiteral("PlainWard"), QStringLiteral("SSLmode=disable\nCommLog=0\nDebug=0\n"));

    DbConnection connection;
    try {
        connection.open(QStringLiteral("PlainWard"), TestDatabase::password());
        QFAIL("a plain connection was accepted");
    } catch (const DbError &e) {
        QVERIFY2(e.text().contains(QStringLiteral("no encryption")), qPrintable(e.text()));
    }
}

// A data source written by hand may turn the driver's logs on: they would land in /tmp,
// readable by everyone, with the connection string and its password.
void TstTls::driverLogsStayOffWhateverTheSourceSays()
{
    writeSourceByHand(QStringLiteral("LoggingWard"), QStringLiteral("SSLmode=require\nCommLog=1\nDebug=1\n"));

    {
        DbConnection connection;
        connection.open(QStringLiteral("LoggingWard"), TestDatabase::password());
        DbQuery q(connection);
        q.add("SELECT 1 AS ONE");
        q.open();
        QCOMPARE(q.field("ONE").asInteger(), 1);
    }
    const QString pid = QString::number(QCoreApplication::applicationPid());
    const QDir logFolder(QStringLiteral("/tmp"));
    for (const QString &name : logFolder.entryList({QStringLiteral("*") + pid + QStringLiteral(".log")})) {
        QFile log(logFolder.filePath(name));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const bool holdsPassword = log.readAll().contains(TestDatabase::password().toUtf8());
        log.remove();
        QVERIFY2(!holdsPassword, qPrintable(name));
    }
}

void TstTls::scriptRefusesUnsafeValues_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("no TLS") << QStringList{"--host", "db", "--sslmode", "disable"}
                            << QStringLiteral("--sslmode must be require, verify-ca or verify-full");
    QTest::newRow("prefer") << QStringList{"--host", "db", "--sslmode", "prefer"}
                            << QStringLiteral("--sslmode must be require, verify-ca or verify-full");
    QTest::newRow("verify without CA") << QStringList{"--host", "db", "--sslmode", "verify-full"}
                                       << QStringLiteral("--sslmode verify-full needs --ca");
    QTest::newRow("a second line") << QStringList{"--host", "db\nDebug=1"}
                                   << QStringLiteral("host 'db\nDebug=1' is not allowed");
    QTest::newRow("a libpq option") << QStringList{"--host", "db", "--database", "x sslmode=disable"}
                                    << QStringLiteral("database 'x sslmode=disable' is not allowed");
    QTest::newRow("a database user") << QStringList{"--host", "db", "--user", "kovo"}
                                     << QStringLiteral("--user is no longer taken: the data source names no "
                                                       "database user, as each user logs in with their own user "
                                                       "ID and password");
    QTest::newRow("missing CA") << QStringList{"--host", "db", "--ca", "/nonexistent/ca.crt"}
                                << QStringLiteral("no CA certificate at /nonexistent/ca.crt");
    QTest::newRow("no value") << QStringList{"--host"} << QStringLiteral("--host needs a value");
    // The server's certificate names IP 127.0.0.1 and DNS localhost; "127.1" reaches the same
    // server, but verify-full would refuse every login with it.
    const QString tlsPort = qEnvironmentVariable("KOVO_TEST_TLS_PORT");
    QTest::newRow("a host the certificate does not name")
        << QStringList{"--host", "127.1", "--port", tlsPort, "--ca", qEnvironmentVariable("KOVO_TEST_TLS_CA")}
        << QStringLiteral(
               "the server's certificate at 127.1:%1 names IP Address:127.0.0.1, DNS:localhost, not \"127.1\"")
               .arg(tlsPort);
    // A certificate that could not be read is no certificate checked: the server may not be the
    // one named, and the script refuses it as it refuses a wrong name.
    const QString serverCa = qEnvironmentVariable("KOVO_TEST_TLS_CA");
    QTest::newRow("a server that does not answer")
        << QStringList{"--host", "127.0.0.3", "--port", tlsPort, "--ca", serverCa}
        << QStringLiteral("127.0.0.3:%1 sent no certificate").arg(tlsPort);
    QTest::newRow("a server without TLS")
        << QStringList{"--host", "127.0.0.1", "--port", qEnvironmentVariable("KOVO_TEST_PORT"), "--ca", serverCa}
        << QStringLiteral("127.0.0.1:%1 sent no certificate").arg(qEnvironmentVariable("KOVO_TEST_PORT"));
    QTest::newRow("an empty server in a list")
        << QStringList{"--host", "db1,"} << QStringLiteral("host 'db1,' is not allowed");
    QTest::newRow("more ports than servers") << QStringList{"--host", "db1,db2", "--port", "5432,5433,5434"}
                                             << QStringLiteral("give one port for all servers or one per server");
    QTest::newRow("ports the driver would cut")
        << QStringList{"--host", "db1,db2", "--port", "15432,15433"}
        << QStringLiteral("the ODBC driver keeps at most 9 characters of ports");
}

// Values reach an INI file and a libpq option string: none may add a line or an option. A
// host that the server's certificate does not name is refused before anything is written.
void TstTls::scriptRefusesUnsafeValues()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    const QString before = readDataSources();
    QString errors;
    QCOMPARE(registerSource(QStringList{"--name", "Refused"} + args, &errors), 2);
    QVERIFY2(errors.contains(message), qPrintable(errors));
    QCOMPARE(readDataSources(), before);
}

// Without openssl the script cannot read the server's certificate: it refuses rather than
// register a server it has not checked, and says what is missing.
void TstTls::scriptRefusesWithoutOpenssl()
{
    const QString before = readDataSources();
    QString errors;
    QCOMPARE(
        registerSource({"--name", "Unchecked", "--host", "127.0.0.1", "--port",
                        qEnvironmentVariable("KOVO_TEST_TLS_PORT"), "--ca", qEnvironmentVariable("KOVO_TEST_TLS_CA")},
                       &errors, m_pathWithoutOpenssl),
        2);
    QVERIFY2(errors.contains(QStringLiteral("openssl is not installed, so the server's certificate cannot be checked: "
                                            "install the package openssl")),
             qPrintable(errors));
    QCOMPARE(readDataSources(), before);
}

QTEST_GUILESS_MAIN(TstTls)
#include "tst_tls.moc"

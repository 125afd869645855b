#include "TestDatabase.h"

#include "DatabaseSetup.h"
#include "DbError.h"
#include "DbQuery.h"
#include "SetupSettings.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QFile>

QString TestDatabase::dataSource()
{
    const QString dsn = qEnvironmentVariable("KOVO_TEST_DSN");
    if (dsn.isEmpty())
        qFatal("KOVO_TEST_DSN is not set: run the tests through scripts/test.sh");
    return dsn;
}

QString TestDatabase::password()
{
    return qEnvironmentVariable("KOVO_TEST_PASSWORD");
}

void TestDatabase::execOnServer(const QString &sql)
{
    DbConnection admin;
    admin.open(dataSource(), password());
    DbQuery q(admin);
    q.add(sql);
    q.execSQL();
}

QString TestDatabase::writePasswordFile(const QString &folder)
{
    QString escaped = password();
    escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u':', QStringLiteral("\\:"));
    const QString path = folder + QStringLiteral("/pgpass.conf");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    file.write(QStringLiteral("127.0.0.1:%1:*:postgres:%2\n")
                   .arg(qEnvironmentVariable("KOVO_TEST_PORT"), escaped).toUtf8());
    file.close();
    qputenv("PGPASSFILE", QFile::encodeName(path));
    return path;
}

QStringList TestDatabase::contentOfOVO2(DbConnection &connection)
{
    QStringList lines;
    for (const QString &table : DatabaseSetup::tableNames()) {
        DbQuery q(connection);
        q.add(QStringLiteral("SELECT count(*) AS \"N\", md5(coalesce(string_agg(t::text, '|' ORDER BY t::text), ''))"
                             " AS \"D\" FROM \"OVO2\".\"%1\" t").arg(table));
        q.open();
        lines << QStringLiteral("%1 %2 %3").arg(table, q.field(QStringLiteral("N")).asString(),
                                                q.field(QStringLiteral("D")).asString());
    }
    return lines;
}

TestDatabase::TestDatabase(Content content)
{
    static QAtomicInt counter;
    m_name = QStringLiteral("kovo_t%1_%2")
                 .arg(QCoreApplication::applicationPid())
                 .arg(counter.fetchAndAddRelaxed(1));
    execOnServer(QStringLiteral("CREATE DATABASE %1").arg(m_name));
    try {
        m_connection.open(dataSource(), password(), QStringLiteral("postgres"), m_name);
        build(content);
    } catch (...) {
        drop();
        throw;
    }
}

TestDatabase::~TestDatabase()
{
    drop();
}

void TestDatabase::build(Content content)
{
    if (content == Content::Empty)
        return;
    DatabaseSetup setup(m_connection, SetupSettings::initialPassword());
    if (content == Content::Tables) {
        setup.createSchema();
        setup.createMissingTables();
        return;
    }
    if (const auto failure = setup.run())
        throw DbError(*failure);
}

void TestDatabase::drop()
{
    m_connection.close();
    try {
        execOnServer(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
    } catch (const DbError &e) {
        qWarning("could not drop %s: %s", qPrintable(m_name), qPrintable(e.text()));
    }
}

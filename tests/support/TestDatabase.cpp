#include "TestDatabase.h"

#include "DbError.h"
#include "DbQuery.h"

#include <QAtomicInt>
#include <QCoreApplication>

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

TestDatabase::TestDatabase()
{
    static QAtomicInt counter;
    m_name = QStringLiteral("kovo_t%1_%2")
                 .arg(QCoreApplication::applicationPid())
                 .arg(counter.fetchAndAddRelaxed(1));
    execOnServer(QStringLiteral("CREATE DATABASE %1").arg(m_name));
    m_connection.open(dataSource(), password(), QStringLiteral("postgres"), m_name);
}

TestDatabase::~TestDatabase()
{
    m_connection.close();
    try {
        execOnServer(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
    } catch (const DbError &e) {
        qWarning("could not drop %s: %s", qPrintable(m_name), qPrintable(e.text()));
    }
}

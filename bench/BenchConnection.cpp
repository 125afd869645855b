/*
 * Reads the benchmark's connection settings from the environment, where each empty benchmark
 * variable falls back to its test-cluster counterpart, and logs in as postgres with them.
 * recreateDatabase works through a connection with no database name. countStatements installs
 * pg_stat_statements and then probes it once through a StatementCounter.
 */
#include "bench/BenchConnection.h"

#include "platform/core/DbError.h"
#include "platform/core/DbQuery.h"

namespace {

QString setting(const char *bench, const char *test)
{
    // An unset variable and one set to an empty string both fall back to the test variable.
    const QString value = qEnvironmentVariable(bench);
    return value.isEmpty() ? qEnvironmentVariable(test) : value;
}

} // namespace

namespace BenchConnection {

QString databaseName()
{
    const QString name = qEnvironmentVariable("KOVO_BENCH_DATABASE");
    return name.isEmpty() ? QStringLiteral("kovo_bench") : name;
}

QString dataSource()
{
    return setting("KOVO_BENCH_DSN", "KOVO_TEST_DSN");
}

QString password()
{
    return setting("KOVO_BENCH_PASSWORD", "KOVO_TEST_PASSWORD");
}

void open(DbConnection &db, const QString &database)
{
    db.open(dataSource(), password(), QStringLiteral("postgres"), database);
}

void recreateDatabase()
{
    const QString name = databaseName();
    // The name goes into DROP and CREATE unquoted, so only letters, digits and underscores pass;
    // "kovo-bench" throws before any connection opens.
    for (QChar c : name)
        if (!(c.isLetterOrNumber() || c == u'_'))
            throw DbError(QStringLiteral("invalid database name: %1").arg(name));
    DbConnection admin;
    open(admin, QString());
    for (const QString &sql :
         {QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)"), QStringLiteral("CREATE DATABASE %1")}) {
        DbQuery q(admin);
        q.add(sql.arg(name));
        q.execSQL();
    }
}

bool countStatements(DbConnection &db)
{
    try {
        DbQuery create(db);
        create.add(QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_stat_statements"));
        create.execSQL();
        // statementsRun gives -1 rather than throwing when the view cannot be read, so the probe
        // turns that case into false.
        return StatementCounter(db).statementsRun() >= 0;
    } catch (const DbError &) {
        return false;
    }
}

StatementCounter::StatementCounter(DbConnection &db) : m_query(db)
{
    m_query.add(QStringLiteral("SELECT COALESCE(SUM(calls), 0) AS N FROM pg_stat_statements"));
}

qint64 StatementCounter::statementsRun()
{
    try {
        m_query.open();
        return m_query.field(QStringLiteral("N")).asInt64();
    } catch (const DbError &) {
        return -1;
    }
}

} // namespace BenchConnection

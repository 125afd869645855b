#pragma once

#include "platform/core/DbConnection.h"
#include "platform/core/DbQuery.h"

#include <QString>

// The benchmark's connection: the data source, password and database come from
// KOVO_BENCH_DSN, KOVO_BENCH_PASSWORD and KOVO_BENCH_DATABASE (or the test cluster's
// KOVO_TEST_DSN and KOVO_TEST_PASSWORD), never from the command line.
namespace BenchConnection {

QString databaseName();
// The data source and the password that open() logs in with.
QString dataSource();
QString password();
void open(DbConnection &db, const QString &database);
// Creates the benchmark database afresh (dropping the old one).
void recreateDatabase();
// Sets up the count of statements: false where the server cannot count them.
bool countStatements(DbConnection &db);
// Statements the server has run so far, asked through counter, which stays prepared so
// that asking adds one statement and nothing else.
class StatementCounter {
public:
    explicit StatementCounter(DbConnection &db);
    qint64 statementsRun();

private:
    DbQuery m_query;
};

} // namespace BenchConnection

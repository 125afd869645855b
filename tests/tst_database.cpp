#include "platform/core/DbError.h"
#include "platform/core/DbQuery.h"
#include "platform/core/OdbcBlockReader.h"
#include "platform/core/ReconnectBackoff.h"
#include "platform/core/TransactionScope.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/WaitClock.h"

#include <QtTest>

namespace {

int rowCount(DbConnection &c)
{
    DbQuery q(c);
    q.add("SELECT COUNT(*) AS N FROM t");
    q.open();
    return q.field("N").asInteger();
}

void insertRow(DbConnection &c, int k)
{
    DbQuery q(c);
    q.add("INSERT INTO t VALUES (:K)");
    q.setInteger("K", k);
    q.execSQL();
}

// A database of its own whose schema public takes the tests' scratch tables, which a user may
// not create there otherwise; its connection logs in as the user "admin".
struct ScratchDatabase : TestDatabase {
    ScratchDatabase() : TestDatabase(Content::Empty, Login::User)
    {
        execAsSuperuser(
            {QStringLiteral("GRANT CREATE ON SCHEMA public TO \"%1\"").arg(loginRole(QStringLiteral("admin")))});
    }
};

} // namespace

// The query layer against the real server through the ODBC data source.
class TstDatabase : public QObject {
    Q_OBJECT
private slots:
    void japaneseTextAndNullsRoundTrip();
    void quotedLiteralsAreNotParameters();
    void failedStatementRollsBackTransaction();
    void errorCarriesServerText();
    void errorCarriesItsSqlState_data();
    void errorCarriesItsSqlState();
    void passwordWithSemicolonAndBraceConnects();
    void unreachableDataSourceFails();
    void takeOverKeepsTheSession();
    void dataSourceSuppliesPasswordFromFile();
    void dataSourceNamesTheUser_data();
    void dataSourceNamesTheUser();
    void datesKeepTheirDayInClientZone();
    void dstGapDateTimeRoundTrips();
    void rowsAffected();
    void transactionScopeCommitsOrRollsBack();
    void statementPreparedOnceAndExecutedAgain();
    void batchedReadGivesTheSameRows_data();
    void batchedReadGivesTheSameRows();
    void batchedReadFailureLeavesConnectionUsable();
    void batchedReadFindsTheConnectionLost();
    void blockReaderReadsOnlyTheColumnsItBound();
};

void TstDatabase::japaneseTextAndNullsRoundTrip()
{
    ScratchDatabase db;
    DbQuery q(db.connection());
    q.add("CREATE TABLE t (s character varying(20), n integer, b bigint, e character varying(5))");
    q.execSQL();

    q.clear();
    q.add("INSERT INTO t (s, n, b, e) VALUES (:S, :N, :B, :E)");
    q.setText("S", QStringLiteral("髙橋①～ー"));
    q.setNull("N", DbQuery::Type::Integer);
    q.setInt64("B", 9007199254740993LL);
    q.setText("E", QString()); // a null string is stored as "", not NULL
    QCOMPARE(q.execSQL(), 1);
    q.clear();
    q.add("INSERT INTO t (s, n, b, e) VALUES (:S, :N, NULL, NULL)");
    q.setNull("S", DbQuery::Type::Text);
    q.setInteger("N", -7);
    q.execSQL();

    q.clear();
    q.add("SELECT S, N, B, E, E IS NULL AS ENULL FROM t ORDER BY N NULLS FIRST");
    q.open();
    QCOMPARE(q.recordCount(), 2);
    QCOMPARE(q.field("s").asString(), QStringLiteral("髙橋①～ー"));
    QVERIFY(q.field("N").isNull());
    QCOMPARE(q.field("b").asInt64(), 9007199254740993LL);
    QCOMPARE(q.field("e").asString(), QString());
    QVERIFY(!q.field("e").isNull());
    q.next();
    QVERIFY(q.field("S").isNull());
    QCOMPARE(q.field("N").asInteger(), -7);
    q.next();
    QVERIFY(q.eof());
}

void TstDatabase::quotedLiteralsAreNotParameters()
{
    ScratchDatabase db;
    DbQuery q(db.connection());
    q.add("SELECT ':NAME' AS A, '10:30' AS B, :X || '-' || :X AS C, CAST(:N AS integer) + 1 AS D,");
    q.add("  'it''s :X' AS E, 5::text AS F -- :Y in a comment");
    q.setText("x", QStringLiteral("v"));
    q.setInteger("N", 41);
    q.open();
    QCOMPARE(q.field("A").asString(), QStringLiteral(":NAME"));
    QCOMPARE(q.field("B").asString(), QStringLiteral("10:30"));
    QCOMPARE(q.field("C").asString(), QStringLiteral("v-v"));
    QCOMPARE(q.field("D").asInteger(), 42);
    QCOMPARE(q.field("E").asString(), QStringLiteral("it's :X"));
    QCOMPARE(q.field("F").asString(), QStringLiteral("5"));
}

void TstDatabase::failedStatementRollsBackTransaction()
{
    ScratchDatabase db;
    DbConnection &c = db.connection();
    DbQuery q(c);
    q.add("CREATE TABLE t (k integer PRIMARY KEY)");
    q.execSQL();

    c.beginTrans();
    QVERIFY(c.inTransaction());
    q.clear();
    q.add("INSERT INTO t VALUES (1)");
    q.execSQL();
    QVERIFY_THROWS_EXCEPTION(DbError, q.execSQL()); // duplicate key
    QVERIFY(!c.inTransaction());

    q.clear();
    q.add("SELECT COUNT(*) AS N FROM t");
    q.open();
    QCOMPARE(q.field("N").asInteger(), 0);

    c.beginTrans();
    q.clear();
    q.add("INSERT INTO t VALUES (2)");
    q.execSQL();
    c.commitTrans();
    q.clear();
    q.add("SELECT COUNT(*) AS N FROM t");
    q.open();
    QCOMPARE(q.field("N").asInteger(), 1);
}

void TstDatabase::errorCarriesServerText()
{
    ScratchDatabase db;
    DbQuery q(db.connection());
    q.add("CREATE TABLE t (s character varying(3))");
    q.execSQL();
    q.clear();
    q.add("INSERT INTO t VALUES (:S)");
    q.setText("S", QStringLiteral("abcd"));
    try {
        q.execSQL();
        QFAIL("no error");
    } catch (const DbError &e) {
        QVERIFY2(e.text().contains("value too long for type character varying"), qPrintable(e.text()));
    }
}

void TstDatabase::errorCarriesItsSqlState_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("fetchBatch"); // -1: executed, 0: read at once, else read in batches
    QTest::addColumn<QString>("sqlState");
    QTest::addColumn<QString>("text"); // a part of the driver's text

    QTest::newRow("a value too long") << "INSERT INTO t VALUES ('abcd')" << -1 << "22001"
                                      << "value too long for type character varying(3)";
    QTest::newRow("a table the user may not write") << "INSERT INTO r VALUES (1)" << -1 << "42501"
                                                    << "permission denied for table r";
    QTest::newRow("the owner's rule, executed") << "UPDATE t SET s = 'x'" << -1 << "42501"
                                                << "この操作には「更新者」以上の権限が必要です。";
    QTest::newRow("the owner's rule, read") << "SELECT refuse() AS V" << 0 << "42501"
                                            << "この操作には「更新者」以上の権限が必要です。";
    QTest::newRow("the owner's rule, read in batches") << "SELECT refuse() AS V FROM r" << 5 << "42501"
                                                       << "この操作には「更新者」以上の権限が必要です。";
    QTest::newRow("a right refused in batches") << "SELECT k FROM secret" << 5 << "42501"
                                                << "permission denied for table secret";
}

// The server's SQLSTATE reaches the error whichever way the statement ran, so that a refused
// right is told apart from any other failure.
void TstDatabase::errorCarriesItsSqlState()
{
    QFETCH(QString, sql);
    QFETCH(int, fetchBatch);
    QFETCH(QString, sqlState);
    QFETCH(QString, text);
    ScratchDatabase db;
    const QString role = QStringLiteral("\"%1\"").arg(db.loginRole(QStringLiteral("admin")));
    db.execAsSuperuser({
        QStringLiteral("CREATE TABLE r (k integer)"),
        QStringLiteral("INSERT INTO r VALUES (1)"),
        QStringLiteral("GRANT SELECT ON r TO %1").arg(role),
        QStringLiteral("CREATE TABLE secret (k integer)"),
        QStringLiteral("CREATE FUNCTION refuse() RETURNS integer LANGUAGE plpgsql AS $$ BEGIN"
                       " RAISE EXCEPTION 'この操作には「更新者」以上の権限が必要です。' USING ERRCODE = '42501';"
                       " END $$"),
        QStringLiteral("CREATE FUNCTION refuse_row() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
                       " PERFORM refuse(); RETURN NEW; END $$"),
    });
    DbConnection &c = db.connection();
    exec(c, QStringLiteral("CREATE TABLE t (s character varying(3))"));
    exec(c, QStringLiteral("INSERT INTO t VALUES ('a')"));
    exec(c, QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON t FOR EACH ROW EXECUTE FUNCTION refuse_row()"));

    DbQuery q(c);
    q.add(sql);
    try {
        if (fetchBatch < 0) {
            q.execSQL();
        } else {
            q.setFetchBatch(fetchBatch);
            q.open();
        }
        QFAIL("the statement did not fail");
    } catch (const DbError &e) {
        QCOMPARE(e.sqlState(), sqlState);
        QCOMPARE(e.refusedRight(), sqlState == QLatin1String("42501"));
        QVERIFY2(e.text().contains(text), qPrintable(e.text()));
    }
    QVERIFY(!c.inTransaction());
    QCOMPARE(scalar(c, QStringLiteral("SELECT s AS V FROM t")), QStringLiteral("a"));
}

void TstDatabase::passwordWithSemicolonAndBraceConnects()
{
    QVERIFY(TestDatabase::password().contains(u';'));
    QVERIFY(TestDatabase::password().contains(u'}'));
    DbConnection c;
    c.open(TestDatabase::dataSource(), TestDatabase::password());
    QVERIFY(c.isOpen());
    DbConnection wrong;
    QVERIFY_THROWS_EXCEPTION(DbError, wrong.open(TestDatabase::dataSource(), QStringLiteral("nope")));
    QVERIFY(!wrong.isOpen());
}

// A connection tried on its own, taken over by another: the same session on the server, in the
// other's name, with nothing prepared on either before.
void TstDatabase::takeOverKeepsTheSession()
{
    DbConnection program;
    program.open(TestDatabase::dataSource(), TestDatabase::password());
    DbQuery before(program);
    before.add(QStringLiteral("SELECT pg_backend_pid() AS V"));
    before.open();
    const QString oldSession = before.field(QStringLiteral("V")).asString();

    DbConnection trial;
    TestDatabase::openAsSuperuser(trial, QString());
    const QString trialSession = scalar(trial, QStringLiteral("SELECT pg_backend_pid() AS V"));
    program.takeOver(trial);
    QVERIFY(!trial.isOpen());
    QVERIFY(program.isOpen());
    QCOMPARE(program.user(), QStringLiteral("postgres"));
    QCOMPARE(program.password(), TestDatabase::superuserPassword());
    before.open(); // prepared on the old session: prepared again on the new one
    QCOMPARE(before.field(QStringLiteral("V")).asString(), trialSession);
    QVERIFY(trialSession != oldSession);
    QCOMPARE(scalar(program, QStringLiteral("SELECT session_user::text AS V")), QStringLiteral("postgres"));
}

void TstDatabase::dataSourceSuppliesPasswordFromFile()
{
    QTemporaryDir folder;
    qputenv("PGPASSFILE", QFile::encodeName(folder.filePath("none")));
    DbConnection without;
    QVERIFY_THROWS_EXCEPTION(DbError, without.open(TestDatabase::dataSource(), QString()));

    TestDatabase::writePasswordFile(folder.path());
    DbConnection c;
    c.open(TestDatabase::dataSource(), QString());
    QVERIFY(c.isOpen());
    qunsetenv("PGPASSFILE");
}

void TstDatabase::dataSourceNamesTheUser_data()
{
    QTest::addColumn<QString>("entry"); // the user's line of the data source
    QTest::addColumn<QString>("user"); // who the connection logs in as
    const QString role = TestDatabase::outsiderRole();
    QTest::newRow("Username") << QStringLiteral("Username=") + role << role;
    QTest::newRow("UID") << QStringLiteral("UID=") + role << role;
    // Data sources registered before the application had a user of its own.
    QTest::newRow("postgres") << QStringLiteral("Username=postgres") << QStringLiteral("postgres");
    QTest::newRow("none") << QString() << QStringLiteral("postgres");
}

// A connection without a user of its own logs in as the one its data source names.
void TstDatabase::dataSourceNamesTheUser()
{
    QFETCH(QString, entry);
    QFETCH(QString, user);
    // A name of its own per row: the ODBC settings library keeps what it read for a while.
    const QString source = QStringLiteral("KovoWard%1").arg(QTest::currentDataTag()).remove(u' ');
    QTemporaryDir folder;
    QFile ini(folder.filePath("odbc.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[%3]\nDriver=PostgreSQL Unicode\nServername=127.0.0.1\nPort=%1\n"
                             "Database=postgres\n%2\n")
                  .arg(qEnvironmentVariable("KOVO_TEST_PORT"), entry, source)
                  .toUtf8());
    ini.close();
    const QByteArray shared = qgetenv("ODBCINI");
    qputenv("ODBCINI", QFile::encodeName(ini.fileName()));
    QCOMPARE(DbConnection::dataSourceUser(source), user);

    DbConnection c;
    c.open(source, user == QStringLiteral("postgres") ? TestDatabase::superuserPassword() : TestDatabase::password());
    qputenv("ODBCINI", shared);
    QCOMPARE(c.user(), user);
    QCOMPARE(scalar(c, "SELECT current_user AS V"), user);
}

void TstDatabase::unreachableDataSourceFails()
{
    DbConnection c;
    QVERIFY_THROWS_EXCEPTION(DbError, c.open(QStringLiteral("NoSuchSource"), QStringLiteral("x")));
}

void TstDatabase::datesKeepTheirDayInClientZone()
{
    ScratchDatabase db;
    DbQuery q(db.connection());
    q.add("SHOW TimeZone");
    q.open();
    QCOMPARE(q.field("TimeZone").asString(), QStringLiteral("Asia/Tokyo"));

    q.clear();
    q.add("CREATE TABLE t (d timestamp with time zone)");
    q.execSQL();
    q.clear();
    q.add("INSERT INTO t VALUES (TO_TIMESTAMP(:D, 'YYYYMMDD'))");
    q.setText("D", QStringLiteral("20240305"));
    q.execSQL();
    q.clear();
    q.add("SELECT d, TO_CHAR(d, 'YYYYMMDD') AS TXT FROM t");
    q.open();
    QCOMPARE(q.field("d").asDate(), QDate(2024, 3, 5));
    QCOMPARE(q.field("d").asDateTime().time(), QTime(0, 0));
    QCOMPARE(q.field("TXT").asString(), QStringLiteral("20240305"));
}

// Tokyo kept daylight saving time from 1948 to 1951. A wall-clock time in a skipped hour
// does not exist, so the server moves it to the first minute after the gap; the day stays.
// Times in the repeated autumn hour and ordinary times come back exactly.
void TstDatabase::dstGapDateTimeRoundTrips()
{
    ScratchDatabase db;
    DbQuery q(db.connection());
    q.add("CREATE TABLE t (k integer, d timestamp with time zone)");
    q.execSQL();
    const QList<QPair<QDateTime, QDateTime>> cases = {
        {QDateTime(QDate(1949, 4, 3), QTime(0, 0)), QDateTime(QDate(1949, 4, 3), QTime(1, 0))},
        {QDateTime(QDate(1949, 9, 11), QTime(0, 30)), QDateTime(QDate(1949, 9, 11), QTime(0, 30))},
        {QDateTime(QDate(2024, 3, 5), QTime(10, 30)), QDateTime(QDate(2024, 3, 5), QTime(10, 30))},
    };
    for (int i = 0; i < cases.size(); ++i) {
        q.clear();
        q.add("INSERT INTO t VALUES (:K, :D)");
        q.setInteger("K", i);
        q.setDateTime("D", cases[i].first);
        q.execSQL();
    }
    q.clear();
    q.add("INSERT INTO t VALUES (9, TO_TIMESTAMP(:B, 'YYYY-MM-DD'))");
    q.setText("B", QStringLiteral("1949-04-03"));
    q.execSQL();

    q.clear();
    q.add("SELECT k, d FROM t ORDER BY k");
    q.open();
    for (const auto &c : cases) {
        const QDateTime expected(c.second.date(), c.second.time(), Qt::UTC);
        QCOMPARE(q.field("d").asDateTime(), expected);
        q.next();
    }
    QCOMPARE(q.field("d").asDate(), QDate(1949, 4, 3));
}

void TstDatabase::rowsAffected()
{
    ScratchDatabase db;
    DbQuery q(db.connection());
    q.add("CREATE TABLE t (k integer)");
    q.execSQL();
    q.clear();
    q.add("INSERT INTO t SELECT g FROM generate_series(1, 5) g");
    QCOMPARE(q.execSQL(), 5);
    q.clear();
    q.add("UPDATE t SET k = k + 1 WHERE k > :K");
    q.setInteger("K", 2);
    QCOMPARE(q.execSQL(), 3);
}

void TstDatabase::transactionScopeCommitsOrRollsBack()
{
    ScratchDatabase db;
    DbConnection &c = db.connection();
    DbQuery q(c);
    q.add("CREATE TABLE t (k integer PRIMARY KEY)");
    q.execSQL();

    { // committed: kept
        TransactionScope scope(c);
        QVERIFY(c.inTransaction());
        insertRow(c, 1);
        scope.commit();
    }
    QVERIFY(!c.inTransaction());
    QCOMPARE(rowCount(c), 1);

    { // left without commit: rolled back
        TransactionScope scope(c);
        insertRow(c, 2);
    }
    QVERIFY(!c.inTransaction());
    QCOMPARE(rowCount(c), 1);

    try { // left by an exception: rolled back
        TransactionScope scope(c);
        insertRow(c, 3);
        throw std::runtime_error("stop");
    } catch (const std::runtime_error &) { }
    QCOMPARE(rowCount(c), 1);

    // Inside an open transaction the scope joins it: its commit leaves the outer one open,
    // and the outer rollback takes the inner write back too.
    c.beginTrans();
    {
        TransactionScope inner(c);
        insertRow(c, 4);
        inner.commit();
    }
    QVERIFY(c.inTransaction());
    c.rollbackTrans();
    QCOMPARE(rowCount(c), 1);

    { // a failed statement has rolled back already; the scope's end is quiet
        TransactionScope scope(c);
        QVERIFY_THROWS_EXCEPTION(DbError, insertRow(c, 1));
        QVERIFY(!c.inTransaction());
    }
    QCOMPARE(rowCount(c), 1);
}

void TstDatabase::statementPreparedOnceAndExecutedAgain()
{
    ScratchDatabase db;
    DbConnection &c = db.connection();
    DbQuery q(c);
    q.add("CREATE TABLE t (k integer PRIMARY KEY)");
    q.execSQL();
    q.clear();
    q.add("INSERT INTO t VALUES (:K)");
    c.beginTrans();
    for (int k = 1; k <= 5; ++k) {
        q.setInteger("K", k);
        q.execSQL();
    }
    QVERIFY_THROWS_EXCEPTION(DbError, q.execSQL()); // 5 again: the whole transaction goes
    QVERIFY(!c.inTransaction());
    q.setInteger("K", 1);
    q.execSQL();

    DbQuery count(c);
    count.add("SELECT COUNT(*) AS N FROM t WHERE k >= :K");
    DbQuery plans(c);
    plans.add("SELECT COUNT(*) AS N FROM pg_prepared_statements WHERE statement LIKE 'SELECT COUNT(*) AS N FROM t %'");
    for (int k = 0; k <= 2; ++k) {
        count.setInteger("K", k);
        count.open();
        QCOMPARE(count.field("N").asInteger(), k <= 1 ? 1 : 0);
        plans.open();
        QCOMPARE(plans.field("N").asInteger(), 1); // one statement on the server, executed again
    }

    // After the connection opened again, the statement is prepared on the new session.
    TestDatabase::openAsSuperuser(c, db.name());
    count.setInteger("K", 1);
    count.open();
    QCOMPARE(count.field("N").asInteger(), 1);
}

QTEST_GUILESS_MAIN(TstDatabase)
#include "tst_database.moc"

namespace {

// Every value of a query's rows, with its type, as text.
QStringList allValues(const RecordSet &rows)
{
    QStringList values;
    for (int r = 0; r < rows.rowCount(); ++r)
        for (int c = 0; c < rows.fieldCount(); ++c) {
            const QVariant v = rows.value(r, c);
            values << QStringLiteral("%1 %2 %3 %4")
                          .arg(rows.fieldNames().at(c))
                          .arg(v.typeName() ? v.typeName() : "-")
                          .arg(v.isNull() ? QStringLiteral("NULL") : DbField(v).asString())
                          .arg(v.typeId() == QMetaType::QDateTime ? int(v.toDateTime().timeSpec()) : -1);
        }
    return values;
}

} // namespace

void TstDatabase::batchedReadGivesTheSameRows_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("batch");
    QTest::addColumn<bool>("inTransaction");
    QTest::newRow("several batches and a part") << 11 << 4 << false;
    QTest::newRow("whole batches") << 12 << 4 << false;
    QTest::newRow("no rows") << 0 << 4 << false;
    QTest::newRow("batches of several blocks") << 1500 << 600 << false;
    QTest::newRow("inside the caller's transaction") << 11 << 4 << true;
}

void TstDatabase::batchedReadGivesTheSameRows()
{
    QFETCH(int, rows);
    QFETCH(int, batch);
    QFETCH(bool, inTransaction);
    ScratchDatabase db;
    DbConnection &c = db.connection();
    DbQuery q(c);
    q.add("CREATE TABLE t (k integer, b bigint, s character varying(40), d timestamp with time zone,");
    q.add("  day date, f double precision, ok boolean, n numeric(12,2), tm time, note text)");
    q.execSQL();
    // Every column has NULLs, a text is empty once, one time stamp lies in the hour the
    // clocks skipped in Tokyo and one is infinity. Some notes are far longer than a text column's usual room, and
    // hold characters outside the basic plane.
    q.clear();
    q.add("INSERT INTO t SELECT i, CASE WHEN i % 3 = 0 THEN NULL ELSE i * 10000000000 END,");
    q.add("  CASE WHEN i % 4 = 0 THEN NULL WHEN i = 5 THEN '' ELSE '患者' || (i % 3) || 'ｶﾅ' END,");
    q.add(
        "  CASE WHEN i % 5 = 0 THEN NULL WHEN i = 2 THEN TIMESTAMP '1949-04-03 00:30' WHEN i = 3 THEN TIMESTAMP 'infinity' ELSE TIMESTAMP '2024-03-01 09:15' + i * INTERVAL '1 day' END,");
    q.add("  CASE WHEN i % 6 = 0 THEN NULL ELSE DATE '2024-01-01' + i END,");
    q.add(
        "  CASE WHEN i % 7 = 0 THEN NULL ELSE i / 4.0 END::double precision, CASE WHEN i % 2 = 0 THEN NULL ELSE i % 3 = 0 END,");
    q.add(
        "  CASE WHEN i % 4 = 1 THEN NULL ELSE i * 1.25 - 3 END, CASE WHEN i % 3 = 1 THEN NULL ELSE TIME '08:30' + i * INTERVAL '1 minute' END,");
    q.add(
        "  CASE i % 4 WHEN 0 THEN NULL WHEN 1 THEN repeat('夜間の記録𠮷' || i, 60 * (i % 10)) WHEN 2 THEN '短い' || i ELSE '' END");
    q.add("  FROM generate_series(1, :N) i");
    q.setInteger("N", rows);
    q.execSQL();

    const QString select =
        QStringLiteral("SELECT K, B, S, D, DAY, F, OK, N, TM, NOTE FROM t WHERE k > :FROM ORDER BY k DESC");
    DbQuery plain(c);
    plain.add(select);
    plain.setInteger("FROM", 0);
    plain.open();
    QCOMPARE(plain.recordCount(), rows);

    if (inTransaction)
        c.beginTrans();
    DbQuery batched(c);
    batched.add(select);
    batched.setInteger("FROM", 0);
    batched.setFetchBatch(batch);
    batched.open();
    QCOMPARE(batched.records().fieldNames(), plain.records().fieldNames());
    QCOMPARE(allValues(batched.records()), allValues(plain.records()));
    if (rows > 0)
        QCOMPARE(batched.field("K").asInteger(), rows);
    batched.open(); // the cursor of the first read is gone
    QCOMPARE(batched.recordCount(), rows);

    // The caller's transaction stays open; one begun for the read alone is ended.
    QCOMPARE(c.inTransaction(), inTransaction);
    if (inTransaction) {
        insertRow(c, -1);
        c.rollbackTrans();
    }
    DbQuery open(c);
    open.add("SELECT COUNT(*) AS N FROM pg_cursors WHERE name = 'kovo_rows'");
    open.open();
    QCOMPARE(open.field("N").asInteger(), 0);
    QCOMPARE(rowCount(c), rows);
}

void TstDatabase::batchedReadFailureLeavesConnectionUsable()
{
    ScratchDatabase db;
    DbConnection &c = db.connection();
    DbQuery q(c);
    q.add("CREATE TABLE t (k integer)");
    q.execSQL();
    q.clear();
    q.add("INSERT INTO t SELECT i FROM generate_series(1, 10) i");
    q.execSQL();
    // The division fails on the eighth row, in the second batch.
    DbQuery failing(c);
    failing.add("SELECT 10 / (8 - k) AS X FROM t ORDER BY k");
    failing.setFetchBatch(5);
    try {
        failing.open();
        QFAIL("the read did not fail");
    } catch (const DbError &e) {
        QVERIFY2(e.text().contains(QStringLiteral("division by zero")), qPrintable(e.text()));
    }
    QVERIFY(!c.inTransaction());
    QCOMPARE(rowCount(c), 10);
    failing.clear();
    failing.add("SELECT k FROM t ORDER BY k");
    failing.open();
    QCOMPARE(failing.recordCount(), 10);
}

// The arrays bound for the first statement's columns serve a later statement of the same
// columns; one of other columns fails, whatever differs, instead of filling them.
void TstDatabase::blockReaderReadsOnlyTheColumnsItBound()
{
    ScratchDatabase db;
    const QString first = QStringLiteral("SELECT 1 AS k, 'a' AS s");
    const QStringList others{
        QStringLiteral("SELECT 'x' AS k, 'b' AS s"), // a text where a number was
        QStringLiteral("SELECT 2 AS k"), // a column fewer
        QStringLiteral("SELECT 2 AS k, 'b' AS s, 3 AS n"), // a column more
        QStringLiteral("SELECT 2 AS n, 'b' AS s"), // another name
    };
    for (const QString &other : others) {
        OdbcBlockReader reader(db.connection().database());
        std::unique_ptr<RecordSet::Builder> rows;
        QCOMPARE(reader.read(first, rows), 1);
        QCOMPARE(reader.read(QStringLiteral("SELECT 2 AS k, 'b' AS s"), rows), 1);
        QCOMPARE(reader.read(other, rows), -1);
        QVERIFY2(reader.errorText().contains(QStringLiteral("other columns")), qPrintable(reader.errorText()));
        QCOMPARE(rows->rowCount(), 2);
    }
}

void TstDatabase::batchedReadFindsTheConnectionLost()
{
    ScratchDatabase db;
    DbConnection &c = db.connection();
    WaitClock clock;
    // The server ends the session on the eighth row, in the second batch; the read runs once
    // more on a new connection, which ends the same way.
    DbQuery lost(c);
    lost.add("SELECT k, CASE WHEN k = 8 THEN pg_terminate_backend(pg_backend_pid()) END AS X");
    lost.add("  FROM generate_series(1, 10) k");
    lost.setFetchBatch(5);
    try {
        lost.open();
        QFAIL("the read did not fail");
    } catch (const DbConnectionLost &e) {
        QVERIFY2(e.text().contains(QStringLiteral("terminating connection")), qPrintable(e.text()));
    }
    QVERIFY(c.isLost());
    QVERIFY(!c.inTransaction());
    // The next read, outside a user's action, waits its turn: until the wait between attempts
    // is over it fails as the last attempt did, without trying; then it opens the connection.
    lost.clear();
    lost.add("SELECT k FROM generate_series(1, 10) k");
    lost.setFetchBatch(5);
    const quint64 session = c.session();
    QVERIFY_THROWS_EXCEPTION(DbConnectionLost, lost.open());
    QCOMPARE(c.session(), session);
    clock.pass(ReconnectBackoff::kLongestStepMs);
    lost.open();
    QCOMPARE(lost.recordCount(), 10);
    QVERIFY(!c.isLost());
}

#include "platform/core/DbQuery.h"

#include "platform/core/DbConnection.h"
#include "platform/core/DbError.h"
#include "platform/core/OdbcBlockReader.h"
#include "platform/core/OdbcHandle.h"
#include "platform/core/SqlParams.h"
#include "platform/core/TransactionScope.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

DbQuery::DbQuery(DbConnection &connection, const char *file, const char *function)
    : m_connection(connection), m_file(file), m_function(function)
{ }

DbQuery::~DbQuery() = default;

void DbQuery::clear()
{
    m_lines.clear();
    m_params.clear();
    close();
}

void DbQuery::add(const QString &line)
{
    m_lines << line;
}

void DbQuery::setText(const QString &name, const QString &value)
{
    m_params.insert(name.toUpper(), value.isNull() ? QStringLiteral("") : value);
}

void DbQuery::setInteger(const QString &name, int value)
{
    m_params.insert(name.toUpper(), value);
}

void DbQuery::setInt64(const QString &name, qint64 value)
{
    m_params.insert(name.toUpper(), value);
}

void DbQuery::setDate(const QString &name, const QDate &value)
{
    m_params.insert(name.toUpper(), value);
}

void DbQuery::setDateTime(const QString &name, const QDateTime &value)
{
    // The driver sends the date and time fields; a UTC spec keeps them exactly as given
    // even where the local zone skips that hour.
    m_params.insert(name.toUpper(), QDateTime(value.date(), value.time(), Qt::UTC));
}

void DbQuery::setNull(const QString &name, Type type)
{
    QMetaType meta;
    switch (type) {
    case Type::Text:
        meta = QMetaType(QMetaType::QString);
        break;
    case Type::Integer:
        meta = QMetaType(QMetaType::Int);
        break;
    case Type::Int64:
        meta = QMetaType(QMetaType::LongLong);
        break;
    case Type::Date:
        meta = QMetaType(QMetaType::QDate);
        break;
    case Type::DateTime:
        meta = QMetaType(QMetaType::QDateTime);
        break;
    }
    m_params.insert(name.toUpper(), QVariant(meta));
}

QStringList DbQuery::paramNames() const
{
    QStringList names = m_params.keys();
    names.sort();
    return names;
}

void DbQuery::open()
{
    run(true);
}

int DbQuery::execSQL()
{
    return run(false).toInt();
}

void DbQuery::close()
{
    m_rows = RecordSet();
    m_current = 0;
}

DbField DbQuery::field(const QString &name) const
{
    return m_rows.field(m_current, name);
}

namespace {

// QODBC hands time stamps over as local date-times; keep their fields as wall-clock values.
QVariant wallClock(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDateTime && !v.isNull()) {
        const QDateTime dt = v.toDateTime();
        return QDateTime(dt.date(), dt.time(), Qt::UTC);
    }
    return v;
}

} // namespace

// Preparing anew for each execution would make the driver deallocate the statement every
// time: one more statement on the server per execution.
QSqlQuery &DbQuery::prepared(const QString &sql)
{
    if (m_prepared && m_preparedSql == sql && m_preparedSession == m_connection.session())
        return *m_prepared;
    m_prepared.reset();
    auto q = std::make_unique<QSqlQuery>(m_connection.database());
    q->setForwardOnly(true);
    if (!q->prepare(sql))
        failed(*q);
    m_prepared = std::move(q);
    m_preparedSql = sql;
    m_preparedSession = m_connection.session();
    return *m_prepared;
}

void DbQuery::fail(const QString &text, const QString &sqlState) const
{
    throw DbError(text, sqlState, m_file, m_function);
}

QVariant DbQuery::run(bool fetchRows)
{
    close();
    m_connection.reconnectIfLost();
    const bool mayRepeat = m_connection.mayRepeatAfterLoss(fetchRows);
    if (!mayRepeat && !m_connection.inTransaction())
        m_connection.ensureAlive();
    try {
        return runOnce(fetchRows);
    } catch (const DbConnectionLost &) {
        // A connection that the server or the network ended while it was idle: the
        // statement has done nothing, so it runs once more on a new connection.
        if (!mayRepeat)
            throw;
        m_connection.reconnectIfLost();
        return runOnce(fetchRows);
    }
}

void DbQuery::failed(const QSqlQuery &q)
{
    const QSqlError e = q.lastError();
    const QString db = e.databaseText();
    failed(db.isEmpty() ? e.text() : db, OdbcStatementState(q));
}

void DbQuery::failed(const QString &text, const QString &sqlState)
{
    m_prepared.reset(); // a statement that failed is prepared again next time
    if (m_connection.statementFailed(text, sqlState))
        m_connection.throwLost(m_file, m_function);
    fail(text, sqlState);
}

void DbQuery::bindParams(QSqlQuery &q, const QStringList &names)
{
    for (int i = 0; i < names.size(); ++i) {
        const auto it = m_params.constFind(names.at(i));
        if (it == m_params.constEnd()) {
            m_connection.statementFailed(QString(), QString());
            fail(QStringLiteral("parameter %1 has no value").arg(names.at(i)));
        }
        q.bindValue(i, it.value());
    }
}

QVariant DbQuery::runOnce(bool fetchRows)
{
    const PositionalSql ps = toPositionalSql(sql());
    if (fetchRows && m_fetchBatch > 0)
        return runInBatches(ps.sql, ps.names);
    QSqlQuery &q = prepared(ps.sql);
    bindParams(q, ps.names);
    if (!q.exec())
        failed(q);
    if (!fetchRows) {
        const int affected = q.numRowsAffected();
        q.finish();
        m_connection.statementDone();
        return affected;
    }
    m_rows = readRows(q, q.numRowsAffected());
    q.finish();
    m_connection.statementDone();
    return m_rows.rowCount();
}

// The rows come through a cursor, a batch at a time: the driver holds one batch instead of
// the whole result, and each batch is read through a block cursor and converted as it
// arrives. A cursor lives in a
// transaction; where none is open, one is begun for the read and ended after it.
QVariant DbQuery::runInBatches(const QString &sql, const QStringList &names)
{
    const bool ownTransaction = !m_connection.inTransaction();
    TransactionScope transaction(m_connection);
    QSqlQuery &declare = prepared(QStringLiteral("DECLARE kovo_rows NO SCROLL CURSOR FOR ") + sql);
    bindParams(declare, names);
    if (!declare.exec())
        failed(declare);
    declare.finish();
    m_connection.statementDone();

    OdbcBlockReader reader(m_connection.database());
    const QString fetchSql = QStringLiteral("FETCH FORWARD %1 FROM kovo_rows").arg(m_fetchBatch);
    std::unique_ptr<RecordSet::Builder> rows;
    int fetched = 0;
    do {
        fetched = reader.read(fetchSql, rows);
        if (fetched < 0)
            failed(reader.errorText(), reader.sqlState());
        m_connection.statementDone();
    } while (fetched == m_fetchBatch);
    if (!ownTransaction) {
        QSqlQuery close(m_connection.database());
        if (!close.exec(QStringLiteral("CLOSE kovo_rows")))
            failed(close);
        m_connection.statementDone();
    }
    transaction.commit(); // the cursor ends with the transaction that was begun for it
    m_rows = rows->finish();
    return m_rows.rowCount();
}

// Every row of the statement's result, converted as it is read.
RecordSet DbQuery::readRows(QSqlQuery &q, int expectedRows)
{
    QStringList names;
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i)
        names << rec.fieldName(i);
    RecordSet::Builder rows(names);
    // The driver knows how many rows the statement gave once it has run: room for all of
    // them at once spares the copies of arrays that keep growing.
    if (expectedRows > 0)
        rows.reserve(expectedRows);
    readInto(q, rows);
    return rows.finish();
}

void DbQuery::readInto(QSqlQuery &q, RecordSet::Builder &rows)
{
    const int fields = q.record().count();
    while (q.next()) {
        for (int i = 0; i < fields; ++i)
            rows.add(wallClock(q.value(i)));
    }
    if (q.lastError().isValid())
        failed(q);
}

#include "DbQuery.h"

#include "DbConnection.h"
#include "DbError.h"
#include "SqlParams.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

DbQuery::DbQuery(DbConnection &connection) : m_connection(connection) {}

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
    case Type::Text: meta = QMetaType(QMetaType::QString); break;
    case Type::Integer: meta = QMetaType(QMetaType::Int); break;
    case Type::Int64: meta = QMetaType(QMetaType::LongLong); break;
    case Type::Date: meta = QMetaType(QMetaType::QDate); break;
    case Type::DateTime: meta = QMetaType(QMetaType::QDateTime); break;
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

// A long list repeats the same short texts row after row (names, dates, codes): equal
// texts keep one shared copy instead of one each. Long texts are seldom equal and stay
// as they are.
class SharedTexts {
public:
    QVariant shared(const QVariant &v)
    {
        if (v.typeId() != QMetaType::QString)
            return v;
        const QString text = v.toString();
        if (text.size() > 32)
            return v;
        const auto found = m_texts.constFind(text);
        if (found != m_texts.constEnd())
            return *found;
        m_texts.insert(text, v);
        return v;
    }

private:
    QHash<QString, QVariant> m_texts;
};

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
    if (!q->prepare(sql)) {
        const QSqlError e = q->lastError();
        const QString text = e.databaseText().isEmpty() ? e.text() : e.databaseText();
        if (m_connection.statementFailed(text))
            throw DbConnectionLost(text);
        throw DbError(text);
    }
    m_prepared = std::move(q);
    m_preparedSql = sql;
    m_preparedSession = m_connection.session();
    return *m_prepared;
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

QVariant DbQuery::runOnce(bool fetchRows)
{
    const PositionalSql ps = toPositionalSql(sql());
    QSqlQuery &q = prepared(ps.sql);
    auto fail = [&](const QSqlError &e) {
        m_prepared.reset(); // a statement that failed is prepared again next time
        const QString db = e.databaseText();
        const QString text = db.isEmpty() ? e.text() : db;
        if (m_connection.statementFailed(text))
            throw DbConnectionLost(text);
        throw DbError(text);
    };
    for (int i = 0; i < ps.names.size(); ++i) {
        const auto it = m_params.constFind(ps.names.at(i));
        if (it == m_params.constEnd()) {
            m_connection.statementFailed(QString());
            throw DbError(QStringLiteral("parameter %1 has no value").arg(ps.names.at(i)));
        }
        q.bindValue(i, it.value());
    }
    if (!q.exec())
        fail(q.lastError());
    if (!fetchRows) {
        const int affected = q.numRowsAffected();
        q.finish();
        m_connection.statementDone();
        return affected;
    }

    QStringList names;
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i)
        names << rec.fieldName(i);
    QVector<QVariant> cells;
    // The driver knows how many rows the statement gave once it has run: room for all of
    // them at once spares the copies and page faults of an array that keeps growing.
    const int expected = q.numRowsAffected();
    if (expected > 0)
        cells.reserve(qsizetype(expected) * rec.count());
    SharedTexts texts;
    while (q.next()) {
        for (int i = 0; i < rec.count(); ++i)
            cells.append(texts.shared(wallClock(q.value(i))));
    }
    if (q.lastError().isValid())
        fail(q.lastError());
    q.finish();
    m_connection.statementDone();
    cells.squeeze(); // what the growth reserved beyond the rows is given back
    m_rows = RecordSet::fromCells(names, std::move(cells));
    return m_rows.rowCount();
}

#include "data/RestoreLoad.h"

#include "data/StagingTable.h"
#include "platform/core/DbConnection.h"
#include "platform/core/DbError.h"
#include "platform/core/DbQuery.h"
#include "platform/core/SqlParams.h"

#include <algorithm>

TRestoreLoad::TRestoreLoad(DbConnection &connection, QString schema)
    : m_connection(connection), m_schema(std::move(schema))
{ }

TRestoreLoad::~TRestoreLoad() = default;

// The types without their lengths: a cast to character varying(n) would cut a longer text,
// while the table refuses it.
TColumnList TRestoreLoad::tableColumns(const QString &table)
{
    DbQuery q(m_connection);
    q.add(QStringLiteral("SELECT a.attname AS \"NAME\", pg_catalog.format_type(a.atttypid, NULL) AS \"TYPE\""));
    q.add(QStringLiteral("  FROM pg_catalog.pg_attribute a"));
    q.add(QStringLiteral("  JOIN pg_catalog.pg_class c ON c.oid = a.attrelid"));
    q.add(QStringLiteral("  JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace"));
    q.add(QStringLiteral(" WHERE n.nspname = :SCHEMA AND c.relname = :TABLE AND a.attnum > 0 AND NOT a.attisdropped"));
    q.add(QStringLiteral(" ORDER BY a.attnum"));
    q.setText(QStringLiteral("SCHEMA"), m_schema);
    q.setText(QStringLiteral("TABLE"), table);
    q.open();
    TColumnList columns;
    for (q.first(); !q.eof(); q.next())
        columns.append({q.field(QStringLiteral("NAME")).asString(), q.field(QStringLiteral("TYPE")).asString()});
    return columns;
}

TRestoreLoadRefusal TRestoreLoad::beginTable(const QString &table, const QStringList &columns)
{
    using Kind = TRestoreLoadRefusal::Kind;
    const TColumnList known = tableColumns(table);
    if (known.isEmpty())
        return {Kind::UnknownTable, table, QString(), 0, 0};
    TColumnList loaded;
    for (const QString &column : columns) {
        const auto named = [&](const QPair<QString, QString> &c) { return c.first == column; };
        if (std::any_of(loaded.cbegin(), loaded.cend(), named))
            return {Kind::DuplicateColumn, table, column, 0, 0};
        const auto it = std::find_if(known.cbegin(), known.cend(), named);
        if (it == known.cend())
            return {Kind::UnknownColumn, table, column, 0, 0};
        loaded << *it;
    }
    m_table = std::make_unique<TStagingTable>(m_connection, QuotedIdentifier(m_schema) + u'.' + QuotedIdentifier(table),
                                              loaded, TStagingTable::IntoExisting{});
    m_tableName = table;
    m_tableRows = 0;
    return {};
}

TRestoreLoadRefusal TRestoreLoad::addRow(const QVariantList &values)
{
    ++m_tableRows;
    // The row joins those waiting, and the batch goes when it is full.
    const TRestoreLoadRefusal refusal =
        sendRows(m_tableRows - m_table->waitingRows(), m_tableRows, [&] { m_table->add(values); });
    if (!refusal)
        ++m_rows;
    return refusal;
}

TRestoreLoadRefusal TRestoreLoad::endTable()
{
    const TRestoreLoadRefusal refusal =
        sendRows(m_tableRows - m_table->waitingRows() + 1, m_tableRows, [&] { m_table->flush(); });
    m_table.reset();
    return refusal;
}

TRestoreLoadRefusal TRestoreLoad::sendRows(qint64 first, qint64 last, const std::function<void()> &send)
{
    try {
        send();
    } catch (const DbConnectionLost &) {
        throw;
    } catch (const DbError &) {
        return {TRestoreLoadRefusal::Kind::ValueNotTaken, m_tableName, QString(), first, last};
    }
    return {};
}

#include "StagingTable.h"

#include "DbError.h"

TStagingTable::TStagingTable(DbConnection &connection, const QString &name,
                             const QList<QPair<QString, QString>> &columns, int batchRows)
    : m_connection(connection), m_name(name), m_batchRows(std::max(1, batchRows)), m_fullBatch(connection)
{
    QStringList definitions;
    for (const auto &[column, type] : columns) {
        m_columns << column;
        definitions << QStringLiteral("\"%1\" %2").arg(column, type);
    }
    DbQuery create(connection);
    create.add(QStringLiteral("CREATE TEMPORARY TABLE %1 (%2) ON COMMIT DROP").arg(name, definitions.join(u',')));
    create.execSQL();
    m_fullBatch.add(insertSql(m_batchRows));
    m_waiting.reserve(m_batchRows * m_columns.size());
}

QString TStagingTable::insertSql(int rows) const
{
    QStringList columns, tuples;
    for (const QString &column : m_columns)
        columns << u'"' + column + u'"';
    for (int r = 0; r < rows; ++r) {
        QStringList values;
        for (int c = 0; c < m_columns.size(); ++c)
            values << QStringLiteral(":V%1").arg(r * m_columns.size() + c);
        tuples << u'(' + values.join(u',') + u')';
    }
    return QStringLiteral("INSERT INTO %1 (%2) VALUES %3").arg(m_name, columns.join(u','), tuples.join(u','));
}

void TStagingTable::add(const QVariantList &values)
{
    if (values.size() != m_columns.size())
        throw DbError(QStringLiteral("%1: %2 values for %3 columns").arg(m_name).arg(values.size()).arg(m_columns.size()));
    m_waiting += values;
    if (m_waiting.size() == m_batchRows * m_columns.size())
        send(m_fullBatch, m_batchRows);
}

void TStagingTable::flush()
{
    const int rows = int(m_waiting.size() / m_columns.size());
    if (rows == 0)
        return;
    DbQuery rest(m_connection);
    rest.add(insertSql(rows));
    send(rest, rows);
}

void TStagingTable::send(DbQuery &insert, int rows)
{
    for (int i = 0; i < rows * m_columns.size(); ++i) {
        const QString name = QStringLiteral("V%1").arg(i);
        const QVariant &value = m_waiting.at(i);
        switch (value.typeId()) {
        case QMetaType::Int: insert.setInteger(name, value.toInt()); break;
        case QMetaType::LongLong: insert.setInt64(name, value.toLongLong()); break;
        default: insert.setText(name, value.toString()); break;
        }
    }
    insert.execSQL();
    m_waiting.clear();
}

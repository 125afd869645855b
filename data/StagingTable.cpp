#include "data/StagingTable.h"

#include "platform/core/DbError.h"

namespace {

// One element of an array literal: a number as it is, a text in double quotes with its
// double quotes and backslashes escaped, so that commas, braces and blanks stay text.
void appendElement(QString &array, const QVariant &value, bool first)
{
    if (!first)
        array += u',';
    if (!value.isValid()) {
        array += QStringLiteral("NULL");
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        array += QString::number(value.toLongLong());
        return;
    default:
        break;
    }
    const QString text = value.toString();
    array += u'"';
    for (const QChar c : text) {
        if (c == u'"' || c == u'\\')
            array += u'\\';
        array += c;
    }
    array += u'"';
}

QString columnParameter(int column)
{
    return QStringLiteral("C%1").arg(column);
}

} // namespace

TStagingTable::TStagingTable(DbConnection &connection, const QString &name,
                             const QList<QPair<QString, QString>> &columns, int batchRows)
    : m_name(name), m_batchRows(std::max(1, batchRows)), m_arrays(columns.size()), m_insert(connection)
{
    QStringList definitions;
    for (const auto &[column, type] : columns)
        definitions << QStringLiteral("\"%1\" %2").arg(column, type);
    DbQuery create(connection);
    create.add(QStringLiteral("CREATE TEMPORARY TABLE %1 (%2) ON COMMIT DROP").arg(name, definitions.join(u',')));
    create.execSQL();
    prepareInsert(columns);
}

TStagingTable::TStagingTable(DbConnection &connection, const QString &table,
                             const QList<QPair<QString, QString>> &columns, IntoExisting, int batchRows)
    : m_name(table), m_batchRows(std::max(1, batchRows)), m_arrays(columns.size()), m_insert(connection)
{
    prepareInsert(columns);
}

void TStagingTable::prepareInsert(const QList<QPair<QString, QString>> &columns)
{
    QStringList names, arrays;
    for (int c = 0; c < columns.size(); ++c) {
        const auto &[column, type] = columns.at(c);
        names << u'"' + column + u'"';
        arrays << QStringLiteral("CAST(:%1 AS %2[])").arg(columnParameter(c), type);
    }
    m_insert.add(
        QStringLiteral("INSERT INTO %1 (%2) SELECT * FROM UNNEST(%3)").arg(m_name, names.join(u','), arrays.join(u',')));
}

void TStagingTable::add(const QVariantList &values)
{
    if (values.size() != m_arrays.size())
        throw DbError(
            QStringLiteral("%1: %2 values for %3 columns").arg(m_name).arg(values.size()).arg(m_arrays.size()));
    for (int c = 0; c < m_arrays.size(); ++c)
        appendElement(m_arrays[c], values.at(c), m_waitingRows == 0);
    if (++m_waitingRows == m_batchRows)
        flush();
}

void TStagingTable::flush()
{
    if (m_waitingRows == 0)
        return;
    for (int c = 0; c < m_arrays.size(); ++c) {
        m_insert.setText(columnParameter(c), u'{' + m_arrays.at(c) + u'}');
        m_arrays[c].resize(0); // keeps its room for the next batch
    }
    m_waitingRows = 0;
    m_insert.execSQL();
}

/*
 * DbField reads one fetched QVariant as a string, number, date or time stamp, giving an empty or
 * zero value for NULL. RecordSet lays the fetched values out row after row in one vector, derives
 * the row count from the cell count, and builds a lower-case name index once the names are set.
 * field() checks row and column bounds and throws, while value() indexes the vector directly.
 */
#include "RecordSet.h"

#include <stdexcept>

QString DbField::asString() const
{
    if (m_value.isNull())
        return QString();
    if (m_value.typeId() == QMetaType::QDateTime)
        return m_value.toDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    if (m_value.typeId() == QMetaType::QDate)
        return m_value.toDate().toString(QStringLiteral("yyyy/MM/dd"));
    return m_value.toString();
}

int DbField::asInteger() const
{
    if (m_value.isNull())
        return 0;
    // A double is truncated toward zero: 2.9 gives 2 and -2.9 gives -2.
    if (m_value.typeId() == QMetaType::Double)
        return int(m_value.toDouble());
    return m_value.toInt();
}

qint64 DbField::asInt64() const
{
    if (m_value.isNull())
        return 0;
    if (m_value.typeId() == QMetaType::Double)
        return qint64(m_value.toDouble());
    return m_value.toLongLong();
}

double DbField::asFloat() const
{
    return m_value.isNull() ? 0.0 : m_value.toDouble();
}

QDate DbField::asDate() const
{
    if (m_value.isNull())
        return QDate();
    if (m_value.typeId() == QMetaType::QDateTime)
        return m_value.toDateTime().date();
    return m_value.toDate();
}

QDateTime DbField::asDateTime() const
{
    if (m_value.isNull())
        return QDateTime();
    // A bare date becomes midnight with time spec UTC, so its fields are not shifted by a zone.
    if (m_value.typeId() == QMetaType::QDate)
        return QDateTime(m_value.toDate(), QTime(0, 0), Qt::UTC);
    return m_value.toDateTime();
}

RecordSet::RecordSet(QStringList fieldNames, const QVector<QVector<QVariant>> &rows)
    : m_fieldNames(std::move(fieldNames)), m_rowCount(int(rows.size()))
{
    m_cells.reserve(rows.size() * m_fieldNames.size());
    // row.value() gives a null QVariant for a row shorter than the field list, and cells past the
    // field count are dropped.
    for (const QVector<QVariant> &row : rows)
        for (int column = 0; column < m_fieldNames.size(); ++column)
            m_cells.append(row.value(column));
    indexFields();
}

RecordSet RecordSet::fromCells(QStringList fieldNames, QVector<QVariant> cells)
{
    RecordSet records;
    records.m_fieldNames = std::move(fieldNames);
    records.m_cells = std::move(cells);
    // Integer division drops a partial last row: 7 cells under 3 fields give 2 rows.
    records.m_rowCount = records.m_fieldNames.isEmpty() ? 0 : int(records.m_cells.size() / records.m_fieldNames.size());
    records.indexFields();
    return records;
}

void RecordSet::indexFields()
{
    // With two fields of one name the later insert replaces the earlier, so the last column of
    // that name is the one found.
    for (int i = 0; i < m_fieldNames.size(); ++i)
        m_index.insert(m_fieldNames[i].toLower(), i);
}

int RecordSet::fieldIndex(const QString &name) const
{
    return m_index.value(name.toLower(), -1);
}

DbField RecordSet::field(int row, const QString &name) const
{
    const int column = fieldIndex(name);
    if (column < 0)
        throw std::out_of_range("no field " + name.toStdString());
    return field(row, column);
}

DbField RecordSet::field(int row, int column) const
{
    if (row < 0 || row >= m_rowCount || column < 0 || column >= m_fieldNames.size())
        throw std::out_of_range("no row " + std::to_string(row) + " column " + std::to_string(column));
    return DbField(value(row, column));
}

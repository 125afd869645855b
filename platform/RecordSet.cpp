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
    if (m_value.typeId() == QMetaType::QDate)
        return QDateTime(m_value.toDate(), QTime(0, 0), Qt::UTC);
    return m_value.toDateTime();
}

RecordSet::RecordSet(QStringList fieldNames, QVector<QVector<QVariant>> rows)
    : m_fieldNames(std::move(fieldNames)), m_rows(std::move(rows))
{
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
    return DbField(m_rows.at(row).at(column));
}

DbField RecordSet::field(int row, int column) const
{
    return DbField(m_rows.at(row).at(column));
}

#include "platform/core/RecordSetModel.h"

#include <algorithm>
#include <numeric>

RecordSetModel::RecordSetModel(QObject *parent) : QAbstractTableModel(parent)
{ }

void RecordSetModel::setRecordSet(RecordSet records)
{
    beginResetModel();
    m_records = std::move(records);
    rebuildOrder();
    endResetModel();
    m_current = m_order.isEmpty() ? -1 : 0;
    emit currentRowChanged(m_current);
}

void RecordSetModel::setColumns(QVector<Column> columns)
{
    beginResetModel();
    m_columns = std::move(columns);
    endResetModel();
}

QString RecordSetModel::columnField(int column) const
{
    if (m_columns.isEmpty())
        return m_records.fieldNames().value(column);
    return m_columns.value(column).field;
}

void RecordSetModel::sortByField(const QString &field, Qt::SortOrder order)
{
    const int keep = m_current >= 0 ? m_order.at(m_current) : -1;
    beginResetModel();
    m_sortField = field;
    m_sortOrder = order;
    rebuildOrder();
    endResetModel();
    m_current = keep >= 0 ? int(m_order.indexOf(keep)) : -1;
    emit currentRowChanged(m_current);
}

void RecordSetModel::clearSort()
{
    sortByField(QString(), Qt::AscendingOrder);
}

void RecordSetModel::setFilter(RowFilter filter)
{
    beginResetModel();
    m_filter = std::move(filter);
    rebuildOrder();
    endResetModel();
    m_current = m_order.isEmpty() ? -1 : 0;
    emit currentRowChanged(m_current);
}

void RecordSetModel::rebuildOrder()
{
    m_order.clear();
    m_order.reserve(m_records.rowCount());
    for (int r = 0; r < m_records.rowCount(); ++r)
        if (!m_filter || m_filter(m_records, r))
            m_order.push_back(r);
    const int column = m_sortField.isEmpty() ? -1 : m_records.fieldIndex(m_sortField);
    if (column < 0)
        return;
    const QVector<double> keys = m_records.orderKeys(column);
    if (m_sortOrder == Qt::DescendingOrder)
        std::stable_sort(m_order.begin(), m_order.end(), [&](int x, int y) { return keys[x] > keys[y]; });
    else
        std::stable_sort(m_order.begin(), m_order.end(), [&](int x, int y) { return keys[x] < keys[y]; });
}

DbField RecordSetModel::field(int row, const QString &name) const
{
    return m_records.field(m_order.at(row), name);
}

void RecordSetModel::setCurrentRow(int row)
{
    if (row < -1 || row >= m_order.size())
        row = m_order.isEmpty() ? -1 : int(m_order.size()) - 1;
    if (row == m_current)
        return;
    m_current = row;
    emit currentRowChanged(m_current);
}

DbField RecordSetModel::currentField(const QString &name) const
{
    if (m_current < 0)
        return DbField();
    return field(m_current, name);
}

bool RecordSetModel::locate(const QString &fieldName, const QVariant &value)
{
    const int column = m_records.fieldIndex(fieldName);
    if (column < 0)
        return false;
    for (int i = 0; i < m_order.size(); ++i) {
        if (compareFieldValues(m_records.value(m_order[i], column), value) == 0) {
            setCurrentRow(i);
            return true;
        }
    }
    return false;
}

int RecordSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_order.size());
}

int RecordSetModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return m_columns.isEmpty() ? m_records.fieldCount() : int(m_columns.size());
}

QVariant RecordSetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return QVariant();
    const int column = m_records.fieldIndex(columnField(index.column()));
    if (column < 0)
        return QVariant();
    const QVariant value = m_records.value(m_order.at(index.row()), column);
    if (!m_columns.isEmpty() && m_columns.at(index.column()).text)
        return m_columns.at(index.column()).text(DbField(value));
    // A date-time at midnight is a plain date and shows as one.
    if (value.typeId() == QMetaType::QDateTime && value.toDateTime().time() == QTime(0, 0))
        return value.toDateTime().date().toString(QStringLiteral("yyyy/MM/dd"));
    return DbField(value).asString();
}

QVariant RecordSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    if (m_columns.isEmpty())
        return m_records.fieldNames().value(section);
    return m_columns.value(section).title;
}

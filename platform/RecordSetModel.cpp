/*
 * Presents a RecordSet as a Qt table model whose view rows go through m_order, the record row
 * numbers that pass the filter, in sort order: view row i shows record m_order[i]. Every change of
 * records, filter or sort rebuilds m_order between beginResetModel and endResetModel. Columns are
 * either all record fields or a chosen list giving field, title and an optional text function.
 * m_current holds the current view row, -1 for none, and changes to it are signalled through
 * currentRowChanged.
 */
#include "RecordSetModel.h"

#include <algorithm>
#include <numeric>

namespace {

bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// Three-way comparison of two values of one column; NULL sorts first.
int compareValues(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return int(!a.isNull()) - int(!b.isNull());
    if (isNumber(a) && isNumber(b)) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Only a's type is checked; b is converted to a date-time whatever it holds.
    if (a.typeId() == QMetaType::QDateTime || a.typeId() == QMetaType::QDate) {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Texts compare case-sensitively by UTF-16 code unit.
    return QString::compare(a.toString(), b.toString());
}

} // namespace

RecordSetModel::RecordSetModel(QObject *parent) : QAbstractTableModel(parent) {}

void RecordSetModel::setRecordSet(RecordSet records)
{
    beginResetModel();
    m_records = std::move(records);
    rebuildOrder();
    endResetModel();
    // Set after endResetModel so listeners of currentRowChanged see the new order; a new record
    // set always starts on the first row.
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
    // The current row is kept by its record number, since sorting moves view rows: if view row 0
    // showed record 5 and record 5 sorts to view row 3, m_current becomes 3.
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
    // Refiltering starts again on the first row, even when the previous current record still
    // passes.
    m_current = m_order.isEmpty() ? -1 : 0;
    emit currentRowChanged(m_current);
}

namespace {

// One column's values in a form that compares without going through QVariant.
struct SortKeys {
    QVector<bool> isNull;
    QVector<double> numbers; // numbers, or milliseconds of dates and time stamps
    QVector<QString> texts;
    bool numeric = false;

    SortKeys(const RecordSet &records, int column)
    {
        const int n = records.rowCount();
        isNull.resize(n);
        for (int r = 0; r < n; ++r) {
            const QVariant &v = records.value(r, column);
            if (!v.isNull()) {
                // The column's kind is judged from its first non-null value only.
                numeric = isNumber(v) || v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate;
                break;
            }
        }
        if (numeric)
            numbers.resize(n);
        else
            texts.resize(n);
        for (int r = 0; r < n; ++r) {
            const QVariant &v = records.value(r, column);
            isNull[r] = v.isNull();
            if (isNull[r])
                continue;
            // Dates and time stamps are held as milliseconds since the epoch in a double, so they
            // compare as numbers.
            if (!numeric)
                texts[r] = v.toString();
            else if (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate)
                numbers[r] = double(v.toDateTime().toMSecsSinceEpoch());
            else
                numbers[r] = v.toDouble();
        }
    }

    int compare(int a, int b) const
    {
        // NULL sorts first ascending; the descending comparator reverses this and puts NULLs last.
        if (isNull[a] || isNull[b])
            return int(!isNull[a]) - int(!isNull[b]);
        if (numeric)
            return numbers[a] < numbers[b] ? -1 : (numbers[a] > numbers[b] ? 1 : 0);
        return QString::compare(texts[a], texts[b]);
    }
};

} // namespace

void RecordSetModel::rebuildOrder()
{
    m_order.clear();
    m_order.reserve(m_records.rowCount());
    for (int r = 0; r < m_records.rowCount(); ++r)
        if (!m_filter || m_filter(m_records, r))
            m_order.push_back(r);
    // An empty or unknown sort field leaves rows in record order.
    const int column = m_sortField.isEmpty() ? -1 : m_records.fieldIndex(m_sortField);
    if (column < 0)
        return;
    const SortKeys keys(m_records, column);
    const bool descending = m_sortOrder == Qt::DescendingOrder;
    // m_order is built in record order, so the stable sort keeps rows with equal keys in record
    // order.
    std::stable_sort(m_order.begin(), m_order.end(), [&](int x, int y) {
        const int c = keys.compare(x, y);
        return descending ? c > 0 : c < 0;
    });
}

DbField RecordSetModel::field(int row, const QString &name) const
{
    return m_records.field(m_order.at(row), name);
}

void RecordSetModel::setCurrentRow(int row)
{
    // A row below -1 or past the end goes to the last row, or -1 when empty: with 5 rows, 9 gives
    // 4.
    if (row < -1 || row >= m_order.size())
        row = m_order.isEmpty() ? -1 : int(m_order.size()) - 1;
    // No signal when the row does not change.
    if (row == m_current)
        return;
    m_current = row;
    emit currentRowChanged(m_current);
}

DbField RecordSetModel::currentField(const QString &name) const
{
    // With no current row the result is a null DbField.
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
        // compareValues matches numbers by value, so an int 5 finds a stored 5.0; only rows
        // passing the filter are searched, in view order, and the first match becomes current.
        if (compareValues(m_records.value(m_order[i], column), value) == 0) {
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
    // Columns are resolved by field name on each call; a column naming no field shows nothing.
    const int column = m_records.fieldIndex(columnField(index.column()));
    if (column < 0)
        return QVariant();
    const QVariant &value = m_records.value(m_order.at(index.row()), column);
    // A column's text function takes over the formatting of its value, NULL included.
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

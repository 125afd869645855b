#pragma once

#include "platform/core/RecordSet.h"

#include <QAbstractTableModel>
#include <functional>

// Table model over fetched rows for the grids: stable in-memory sort by a field (NULL
// first, texts in Japanese collation order), a typed row filter and a current row.
// Sorting and filtering never run the query again.
class RecordSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString field;
        QString title;
        // The shown text of a value, where it differs from the plain one (a code shown as
        // its name, a date in another form).
        std::function<QString(const DbField &)> text = nullptr;
    };
    using RowFilter = std::function<bool(const RecordSet &, int row)>;

    explicit RecordSetModel(QObject *parent = nullptr);

    // New rows; the sort field, order and filter stay and are applied to them.
    // The current row moves to the first row (or -1 when there is none).
    void setRecordSet(RecordSet records);
    const RecordSet &recordSet() const { return m_records; }

    void setColumns(QVector<Column> columns); // empty: one column per field
    QVector<Column> columns() const { return m_columns; }
    QString columnField(int column) const;

    void sortByField(const QString &field, Qt::SortOrder order);
    void clearSort();
    QString sortField() const { return m_sortField; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    void setFilter(RowFilter filter); // an empty filter shows every row

    int sourceRow(int row) const { return m_order.at(row); }
    DbField field(int row, const QString &name) const;

    int currentRow() const { return m_current; }
    void setCurrentRow(int row); // -1 for none
    bool isEmpty() const { return m_order.isEmpty(); }
    DbField currentField(const QString &name) const;
    // Makes the first shown row whose field equals value the current row.
    bool locate(const QString &field, const QVariant &value);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // The current row changed (also after new rows, a sort or a filter); -1 when empty.
    void currentRowChanged(int row);

private:
    void rebuildOrder();

    RecordSet m_records;
    QVector<Column> m_columns;
    QVector<int> m_order; // shown row -> record row
    QString m_sortField;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    RowFilter m_filter;
    int m_current = -1;
};

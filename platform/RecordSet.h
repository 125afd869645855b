#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

// One value of a fetched row. Time stamps are kept as the wall-clock date and time the
// server sent, never shifted through a local-zone conversion.
class DbField {
public:
    DbField() = default;
    explicit DbField(QVariant value) : m_value(std::move(value)) {}

    bool isNull() const { return m_value.isNull(); }
    QVariant value() const { return m_value; }
    QString asString() const;     // NULL gives ""
    int asInteger() const;        // NULL gives 0
    qint64 asInt64() const;
    double asFloat() const;
    QDate asDate() const;         // date part of a date or time stamp
    QDateTime asDateTime() const; // wall-clock value (time spec UTC carries the fields as sent)

private:
    QVariant m_value;
};

// Rows fetched by a query, held in memory. Field names are matched case-insensitively.
// The values lie row after row in one array, so that a long list costs little more than
// its values.
class RecordSet {
public:
    RecordSet() = default;
    RecordSet(QStringList fieldNames, const QVector<QVector<QVariant>> &rows);
    // cells holds value (row, column) at row * fieldNames.size() + column.
    static RecordSet fromCells(QStringList fieldNames, QVector<QVariant> cells);

    int rowCount() const { return m_rowCount; }
    int fieldCount() const { return int(m_fieldNames.size()); }
    QStringList fieldNames() const { return m_fieldNames; }
    int fieldIndex(const QString &name) const; // -1 when there is no such field
    bool hasField(const QString &name) const { return fieldIndex(name) >= 0; }

    DbField field(int row, const QString &name) const; // throws std::out_of_range for an unknown name
    DbField field(int row, int column) const;
    const QVariant &value(int row, int column) const { return m_cells.at(qsizetype(row) * m_fieldNames.size() + column); }

private:
    void indexFields();

    QStringList m_fieldNames;
    QHash<QString, int> m_index; // lower-case name -> column
    QVector<QVariant> m_cells;
    int m_rowCount = 0;
};

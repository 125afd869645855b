#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <memory>

// One value of a fetched row. Time stamps are kept as the wall-clock date and time the
// server sent, never shifted through a local-zone conversion.
class DbField {
public:
    DbField() = default;
    explicit DbField(QVariant value) : m_value(std::move(value)) { }

    bool isNull() const { return m_value.isNull(); }
    QVariant value() const { return m_value; }
    QString asString() const; // NULL gives ""
    int asInteger() const; // NULL gives 0
    qint64 asInt64() const;
    double asFloat() const;
    QDate asDate() const; // date part of a date or time stamp
    QDateTime asDateTime() const; // wall-clock value (time spec UTC carries the fields as sent)

private:
    QVariant m_value;
};

// Three-way comparison of two values of one column; NULL sorts first.
int compareFieldValues(const QVariant &a, const QVariant &b);

// Rows fetched by a query, held in memory. Field names are matched case-insensitively.
// Each column keeps its values in a form of its own type (numbers and time stamps as
// plain numbers, texts as indexes into the column's distinct short texts), so that a long
// list costs little more than its values. A copy shares the rows.
class RecordSet {
public:
    RecordSet();
    RecordSet(QStringList fieldNames, const QVector<QVector<QVariant>> &rows);
    // A moved-from record set stays whole: moving copies, which shares the rows.
    RecordSet(const RecordSet &) = default;
    RecordSet &operator=(const RecordSet &) = default;

    int rowCount() const;
    int fieldCount() const { return int(m_fieldNames.size()); }
    QStringList fieldNames() const { return m_fieldNames; }
    int fieldIndex(const QString &name) const; // -1 when there is no such field
    bool hasField(const QString &name) const { return fieldIndex(name) >= 0; }

    DbField field(int row, const QString &name) const; // throws std::out_of_range for an unknown name
    DbField field(int row, int column) const;
    QVariant value(int row, int column) const;

    // One number per row that orders the column: NULL lowest, equal values equal, texts in
    // Japanese collation order. Worked out on the first call for a column and kept.
    QVector<double> orderKeys(int column) const;

    class Builder;

private:
    struct Column;
    struct Columns;
    class DistinctTexts;
    void indexFields();

    QStringList m_fieldNames;
    QHash<QString, int> m_index; // lower-case name -> column
    std::shared_ptr<Columns> m_columns;
};

// Fills a record set value by value, row after row, converting each value into its
// column's compact form as it arrives.
class RecordSet::Builder {
public:
    explicit Builder(QStringList fieldNames);
    ~Builder();
    Builder(const Builder &) = delete;
    Builder &operator=(const Builder &) = delete;

    void reserve(qsizetype rows);
    int rowCount() const { return m_records.rowCount(); }
    // The next value of the row being filled; a row is complete once every column has one.
    void add(const QVariant &value);
    // The same for a text that is not NULL, looked up among the column's texts before a
    // string is made of it.
    void addText(QStringView text);
    RecordSet finish();

private:
    struct Dedup;
    RecordSet m_records;
    std::unique_ptr<Dedup> m_dedup;
    int m_column = 0;
};

#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class DbConnection;
class TStagingTable;

// Rows of a backup that the load will not take: what is wrong and where, never a value of
// the file. The restore's window says it to the user.
struct [[nodiscard]] TRestoreLoadRefusal {
    enum class Kind {
        None,
        UnknownTable, // the restore's schema has no such table
        DuplicateColumn, // the file names column twice
        UnknownColumn, // the table has no such column
        ValueNotTaken, // the server refused a value of the rows firstRow to lastRow
    };
    Kind kind = Kind::None;
    QString table;
    QString column;
    qint64 firstRow = 0; // counted within the table's data, from 1
    qint64 lastRow = 0;
    explicit operator bool() const { return kind != Kind::None; }
};

// Columns as name and SQL type, e.g. {"JOGAI", "integer"}.
using TColumnList = QList<QPair<QString, QString>>;

// Loads the rows of a backup, table by table, into the tables of the restore's schema. The
// rows arrive as values only and are sent as bound parameters; a column the table does not
// know is refused (the tables also know the columns of their older forms, for the migration
// to take up).
class TRestoreLoad {
public:
    TRestoreLoad(DbConnection &connection, QString schema);
    ~TRestoreLoad();
    TRestoreLoad(const TRestoreLoad &) = delete;
    TRestoreLoad &operator=(const TRestoreLoad &) = delete;

    // Each returns a refusal, and the load stops there; DbError for a failure of the server.
    TRestoreLoadRefusal beginTable(const QString &table, const QStringList &columns);
    // The values in the order of beginTable's columns: a QString, or an empty QVariant for
    // NULL. Rows go to the server a batch at a time; a batch the server refuses is returned
    // as ValueNotTaken with the rows of the batch, never a value (the driver's text quotes
    // them). A lost connection stays DbConnectionLost.
    TRestoreLoadRefusal addRow(const QVariantList &values);
    TRestoreLoadRefusal endTable();

    qint64 rows() const { return m_rows; }

private:
    TColumnList tableColumns(const QString &table);
    // Runs send, which sends the rows first to last of the current table.
    TRestoreLoadRefusal sendRows(qint64 first, qint64 last, const std::function<void()> &send);

    DbConnection &m_connection;
    QString m_schema;
    std::unique_ptr<TStagingTable> m_table;
    QString m_tableName;
    qint64 m_tableRows = 0; // of the current table
    qint64 m_rows = 0;
};

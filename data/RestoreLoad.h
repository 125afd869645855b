#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <stdexcept>

class DbConnection;
class TStagingTable;

// A backup file that the restore will not take; text() says why, for the user, and
// logDetail() what the log adds (a client program's own words), never a value of the file.
class RestoreRefused : public std::runtime_error {
public:
    explicit RestoreRefused(const QString &text, const QString &logDetail = QString())
        : std::runtime_error(text.toStdString()), m_text(text), m_logDetail(logDetail)
    { }
    QString text() const { return m_text; }
    QString logDetail() const { return m_logDetail; }

private:
    QString m_text;
    QString m_logDetail;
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

    // Throws RestoreRefused or DbError.
    void beginTable(const QString &table, const QStringList &columns);
    // The values in the order of beginTable's columns: a QString, or an empty QVariant for
    // NULL. Rows go to the server a batch at a time; a batch the server refuses is reported
    // as RestoreRefused naming the table and the rows of the batch, never a value (the
    // driver's text quotes them). A lost connection stays DbConnectionLost.
    void addRow(const QVariantList &values);
    void endTable(); // throws RestoreRefused or DbError

    qint64 rows() const { return m_rows; }

private:
    TColumnList tableColumns(const QString &table);
    // Runs send, which sends the rows first to last of the current table.
    void sendRows(qint64 first, qint64 last, const std::function<void()> &send);

    DbConnection &m_connection;
    QString m_schema;
    std::unique_ptr<TStagingTable> m_table;
    QString m_tableName;
    qint64 m_tableRows = 0; // of the current table
    qint64 m_rows = 0;
};

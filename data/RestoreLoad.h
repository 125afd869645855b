#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <stdexcept>

class DbConnection;
class TStagingTable;

// A backup file that the restore will not take; text() says why, for the user.
class RestoreRefused : public std::runtime_error {
public:
    explicit RestoreRefused(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) { }
    QString text() const { return m_text; }

private:
    QString m_text;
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
    // NULL. Throws DbError.
    void addRow(const QVariantList &values);
    void endTable(); // throws DbError

    qint64 rows() const { return m_rows; }

private:
    TColumnList tableColumns(const QString &table);

    DbConnection &m_connection;
    QString m_schema;
    std::unique_ptr<TStagingTable> m_table;
    qint64 m_rows = 0;
};

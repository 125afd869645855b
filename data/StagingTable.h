#pragma once

#include "platform/core/DbQuery.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVector>

class DbConnection;

// Rows gathered in a temporary table of the open transaction and sent a few hundred at a
// time; the table is dropped when the transaction ends. A batch is one INSERT whose columns
// come as one array parameter each, so that one prepared statement with a parameter per
// column carries any number of rows. Statements that read the table follow flush().
class TStagingTable {
public:
    // columns: name and SQL type of each column, e.g. {"ID", "bigint"}.
    TStagingTable(DbConnection &connection, const QString &name, const QList<QPair<QString, QString>> &columns,
                  int batchRows = 500); // throws DbError
    // Sends the rows into an existing table instead (name as written in SQL, e.g.
    // "schema"."table"); nothing is created or dropped.
    struct IntoExisting { };
    TStagingTable(DbConnection &connection, const QString &table, const QList<QPair<QString, QString>> &columns,
                  IntoExisting, int batchRows = 500);
    TStagingTable(const TStagingTable &) = delete;
    TStagingTable &operator=(const TStagingTable &) = delete;

    // One row, its values in column order: int, qint64 or QString (a null string is stored
    // as ""), or an empty QVariant for NULL. Throws DbError.
    void add(const QVariantList &values);
    // Sends the rows that are still waiting.
    void flush(); // throws DbError
    // The rows added since the last batch was sent.
    int waitingRows() const { return m_waitingRows; }

private:
    void prepareInsert(const QList<QPair<QString, QString>> &columns);

    QString m_name;
    int m_batchRows;
    int m_waitingRows = 0;
    QVector<QString> m_arrays; // per column: the waiting rows' elements of its array literal
    DbQuery m_insert; // prepared once, executed for every batch
};

#pragma once

#include "DbQuery.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <memory>

class DbConnection;

// Rows gathered in a temporary table of the open transaction and sent a few hundred at a
// time, each batch one INSERT of many rows with bound values; the table is dropped when the
// transaction ends. Statements that read it follow flush().
class TStagingTable {
public:
    // columns: name and SQL type of each column, e.g. {"ID", "bigint"}.
    TStagingTable(DbConnection &connection, const QString &name, const QList<QPair<QString, QString>> &columns,
                  int batchRows = 500); // throws DbError
    TStagingTable(const TStagingTable &) = delete;
    TStagingTable &operator=(const TStagingTable &) = delete;

    // One row, its values in column order: int, qint64 or QString.
    void add(const QVariantList &values); // throws DbError
    // Sends the rows that are still waiting.
    void flush(); // throws DbError

private:
    QString insertSql(int rows) const;
    void send(DbQuery &insert, int rows);

    DbConnection &m_connection;
    QString m_name;
    QStringList m_columns;
    int m_batchRows;
    QVariantList m_waiting;
    DbQuery m_fullBatch; // prepared once, executed for every full batch
};

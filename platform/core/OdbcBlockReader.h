#pragma once

#include "platform/core/RecordSet.h"

#include <QSqlDatabase>
#include <QString>

#include <memory>
#include <vector>

// Reads the rows of statements through an ODBC block cursor on the program's connection:
// every column bound to an array, a block of rows per call of the driver, in place of a
// call per value. The values come out as the connection's own queries give them: the same
// types, NULLs of the column's type, time stamps as the wall-clock fields the server sent.
// A text longer than its column's bound room is read whole on its own.
class OdbcBlockReader {
public:
    explicit OdbcBlockReader(const QSqlDatabase &database);
    ~OdbcBlockReader();
    OdbcBlockReader(const OdbcBlockReader &) = delete;
    OdbcBlockReader &operator=(const OdbcBlockReader &) = delete;

    // Runs sql, which takes no parameters, and appends each of its rows to rows, made on the
    // first call from the names of the result's columns; every later statement must give the
    // same columns (by name and type), or it fails. Returns the rows read, or -1 with the driver's text in errorText() and
    // the failure's SQLSTATE in sqlState().
    int read(const QString &sql, std::unique_ptr<RecordSet::Builder> &rows);
    QString errorText() const { return m_error; }
    QString sqlState() const { return m_sqlState; }

private:
    struct Column;
    bool describeColumns(QStringList &names, std::vector<Column> &columns);
    bool bindColumns(std::unique_ptr<RecordSet::Builder> &rows);
    bool sameColumns();
    bool addBlock(int rowsInBlock, RecordSet::Builder &rows);
    bool readWhole(int column, int row, QByteArray &bytes);
    int failed();

    void *m_connection = nullptr; // QODBC's connection handle
    void *m_statement = nullptr;
    std::vector<Column> m_columns; // bound once the first result is known
    QStringList m_names; // of those columns
    unsigned long m_rowsInBlock = 0; // set by the driver at each fetch
    std::vector<unsigned short> m_rowStates; // of each row of the block, set by the driver
    QString m_error;
    QString m_sqlState;
};

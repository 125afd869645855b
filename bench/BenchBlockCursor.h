#pragma once

#include <QSqlDatabase>
#include <QString>

#include <vector>

// The fastest form of reading a result through ODBC, for the baselines: every column bound
// once to an array in the C type the program reads it in (texts as UTF-16, time stamps as
// their fields), a block of rows per call of the driver, and nothing converted further or
// kept. Runs on the connection's own handle; a failure throws DbError.
class BenchBlockCursor {
public:
    explicit BenchBlockCursor(const QSqlDatabase &database);
    ~BenchBlockCursor();
    BenchBlockCursor(const BenchBlockCursor &) = delete;
    BenchBlockCursor &operator=(const BenchBlockCursor &) = delete;

    // Runs sql, which takes no parameters, reads every row of its result and adds the values
    // of the integer column sumColumn to sum; gives the rows read. Every statement run must
    // give the same columns (the arrays are bound at the first).
    qint64 read(const QString &sql, const QString &sumColumn, qint64 &sum);

private:
    struct Column;
    void bindColumns(const QString &sumColumn);
    [[noreturn]] void fail(const QString &what);

    void *m_statement = nullptr;
    std::vector<Column> m_columns;
    int m_sumColumn = -1;
    unsigned long m_rowsInBlock = 0; // set by the driver at each fetch
    std::vector<unsigned short> m_rowStates;
};

#pragma once

#include <QString>

struct pg_conn;

// A libpq connection of the benchmark's server, database and user, in this PC's time zone,
// opened once and kept: COPY of a statement timed on it costs the server's work and the
// transfer of the rows, never a start of a client or its login.
class BenchCopyConnection {
public:
    BenchCopyConnection();
    ~BenchCopyConnection();
    BenchCopyConnection(const BenchCopyConnection &) = delete;
    BenchCopyConnection &operator=(const BenchCopyConnection &) = delete;

    // The rows of COPY (sql) TO STDOUT in its text form as they arrive, each counted and
    // the number it starts with summed. Throws DbError where the server refuses.
    struct Totals {
        qint64 rows = 0;
        qint64 sumOfFirstColumn = 0;
    };
    Totals copyOut(const QString &sql);

private:
    pg_conn *m_connection = nullptr;
};

#pragma once

class DbConnection;

// One write's transaction. It begins one when none is open, so that a write called from
// inside a larger one joins it; commit() ends only a transaction that this scope began,
// and the destructor rolls back whatever this scope began and did not commit, on every
// way out (exceptions included).
class TransactionScope {
public:
    explicit TransactionScope(DbConnection &connection); // throws DbError
    ~TransactionScope();
    TransactionScope(const TransactionScope &) = delete;
    TransactionScope &operator=(const TransactionScope &) = delete;

    void commit(); // throws DbError; a failed commit has rolled back

private:
    DbConnection &m_connection;
    bool m_began = false;
    bool m_done = false;
};

#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class DbConnection;

// What the setup's steps share: the tool's connection, a statement or a transaction on it,
// work done as one of the system's roles, the progress shown and the database's name.
class SetupWork {
public:
    explicit SetupWork(DbConnection &connection) : m_connection(connection) { }

    // Called with the progress text before each piece of work.
    std::function<void(const QString &)> onProgress;

    // The ten tables in the order they are created.
    static const QStringList &tableNames();
    // One of the texts carried by the program: "rc" + table + "_CR" (definition script),
    // "rcM_JSANTEIRD_CSV" or "rcM_ITEM_CSV" (master rows), "rc..._FN" (routines).
    static QString resourceText(const QString &name);

    DbConnection &connection() { return m_connection; }
    void progress(const QString &text);
    void exec(const QString &sql); // throws DbError
    // Runs work in a transaction, committed when work returns.
    void inTransaction(const std::function<void()> &work);
    // Runs work as role, and returns to the tool's own login afterwards, also when work throws.
    void asRole(const QString &role, const std::function<void()> &work);
    bool tableMissing(const QString &table); // in "OVO2"
    QString databaseName();

private:
    DbConnection &m_connection;
    QString m_database;
};

#pragma once

#include <QSqlDatabase>
#include <QString>

// The one database connection of a program, reached through an ODBC data source.
// Transactions are tracked here because the ODBC driver cannot tell whether one is open.
class DbConnection {
public:
    DbConnection();
    ~DbConnection();
    DbConnection(const DbConnection &) = delete;
    DbConnection &operator=(const DbConnection &) = delete;

    // Connects to the data source; database may name another database of the same
    // server than the data source's own. An empty password lets the data source supply
    // it (its own entry or the libpq password file). Throws DbError.
    void open(const QString &dataSource, const QString &password,
              const QString &user = QStringLiteral("postgres"),
              const QString &database = QString());
    void close();
    bool isOpen() const;

    bool inTransaction() const { return m_inTransaction; }
    void beginTrans();   // throws DbError
    void commitTrans();  // throws DbError
    void rollbackTrans(); // never throws; does nothing when no transaction is open

    // Called by a query whose statement failed: the server refuses every further
    // statement of that transaction, so it is rolled back at once.
    void statementFailed();

    QSqlDatabase database() const;
    // Changes whenever the connection opens or closes: statements prepared before are gone.
    quint64 session() const { return m_session; }

    // ODBC connection string with the driver's logs off; the password is brace-quoted with
    // "}" doubled and left out when empty.
    static QString connectionString(const QString &dataSource, const QString &user,
                                    const QString &password, const QString &database);

private:
    void pinSessionTimeZone();

    QString m_name;
    bool m_inTransaction = false;
    quint64 m_session = 0;
};

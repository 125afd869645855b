#pragma once

#include "platform/core/ReconnectBackoff.h"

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
    // server than the data source's own. An empty user logs in as the data source's own
    // user (dataSourceUser). An empty password lets the data source supply it (its own
    // entry or the libpq password file). Throws DbError, with the server's SQLSTATE where the
    // server refused the connection (ServerRefusal).
    void open(const QString &dataSource, const QString &password, const QString &user = QString(),
              const QString &database = QString());
    void close();
    bool isOpen() const;
    // This connection closes and becomes other's open one, with its user and password; other
    // is left closed. A login that was tried on a connection of its own thus goes on without
    // logging in a second time.
    void takeOver(DbConnection &other);
    // The database user of the last open().
    QString user() const { return m_user; }
    // The password of the last open(), for the server's client programs that run in the same
    // user's name; never logged or shown.
    QString password() const { return m_password; }
    // The user changed their password on the server: a reconnect logs in with the new one.
    void passwordChanged(const QString &password) { m_password = password; }

    // The user that a data source names (its Username or UID entry, in the user's or the
    // system's ODBC settings); "postgres" when it names none, as data sources registered
    // before the application had a database user of its own.
    static QString dataSourceUser(const QString &dataSource);
    // The value of key in a data source's entry (the user's or the system's ODBC settings),
    // blanks at both ends removed; empty when it has none.
    static QString dataSourceSetting(const QString &dataSource, const char *key);

    bool inTransaction() const { return m_inTransaction; }
    void beginTrans(); // throws DbError (DbConnectionLost when the connection is gone)
    void commitTrans(); // throws DbError
    void rollbackTrans(); // never throws; does nothing when no transaction is open

    // Called by a query whose statement failed with the driver's text and SQLSTATE (empty
    // where the driver gave none). The server refuses every further statement of that
    // transaction, so it is rolled back at once. Returns true when the failure tells of a lost
    // connection, or of a server that no longer (or not yet) takes writes: the connection is
    // then closed and marked lost, so that the next action opens it anew on whichever server
    // is the primary then.
    bool statementFailed(const QString &driverText, const QString &sqlState);
    // Throws the loss of a connection marked lost, with the driver's text: DbServerSwitching
    // when the servers are switching (a server refused writes, or the data source names
    // several servers and another one than the lost one answers), else DbConnectionLost.
    [[noreturn]] void throwLost(const char *file = __builtin_FILE(), const char *function = __builtin_FUNCTION()) const;
    // Called by a query whose statement succeeded.
    void statementDone();

    // A lost connection is opened again, once per call, with the values of the last open();
    // a transaction in which nothing had been done yet is begun again. A transaction that
    // had done something is gone with the connection: until it is rolled back, every call
    // throws DbConnectionLost, so that nothing of it runs outside it. Throws
    // DbConnectionLost when the connection cannot be opened, DbServerSwitching when what
    // answers is not yet ready for writes; a later call tries again. The first attempt after
    // a loss is made at once, each later one only once its wait is over
    // (ReconnectBackoff): until then a call throws as the last attempt did, without trying.
    // The first attempt of a user's own action (UserAction) is made at once all the same.
    void reconnectIfLost();

    // While one lives, the connection serves an action that a user started (a button, a key):
    // that action may make one attempt to open the lost connection at once, whatever the
    // waits between attempts say, so that a user who tries again after a short break reaches
    // a server that is back. Further attempts of the same action, and everything outside a
    // user's action (a timer), wait their turn. An action inside another is part of it.
    class UserAction {
    public:
        explicit UserAction(DbConnection *connection);
        ~UserAction();
        UserAction(const UserAction &) = delete;
        UserAction &operator=(const UserAction &) = delete;

    private:
        DbConnection *m_connection;
    };
    bool isLost() const { return m_lost; }
    // Whether a statement that fails because the connection is lost may simply run again
    // on a new connection: it only reads outside a transaction, or nothing of its
    // transaction has been done yet. Asked before the statement runs.
    bool mayRepeatAfterLoss(bool readOnly) const;

    // Asks the server whether the connection still works, opening it again when it does
    // not: a write outside a transaction cannot run twice, so it is not sent on a
    // connection that the server ended while it was idle. Throws DbConnectionLost.
    void ensureAlive();

    // Whether a failure tells that the connection to the server is gone: its SQLSTATE
    // (08xxx, 57P01-57P03), or its text where the state is none or one of ODBC's general ones.
    static bool isConnectionLoss(const QString &sqlState, const QString &driverText);
    // Whether a failure tells that a server answered that does not take writes: a standby
    // before its promotion, a server starting up or recovering, or a primary being demoted or
    // promoted, whose transactions are read-only for those moments (25006, 57P03; the text
    // where the state tells nothing).
    static bool isServerSwitching(const QString &sqlState, const QString &driverText);

    QSqlDatabase database() const;
    // Changes whenever the connection opens or closes: statements prepared before are gone.
    quint64 session() const { return m_session; }

    // Whether a data source, user or database name can go into a connection string: it holds
    // none of ODBC's special characters, which could add attributes of their own.
    static bool isPlainName(const QString &name);
    // ODBC connection string with the driver's logs off; the password is brace-quoted with
    // "}" doubled and left out when empty.
    static QString connectionString(const QString &dataSource, const QString &user, const QString &password,
                                    const QString &database);

private:
    // Connects as open() does, without starting the waits between attempts anew.
    void openConnection(const QString &dataSource, const QString &password, const QString &user,
                        const QString &database);
    void startSession();
    // Marks the connection lost with the driver's text and tells a failover from a loss.
    void markLost(const QString &driverText, const QString &sqlState);
    // Whether the data source names several servers and one other than the lost one answers.
    bool anotherServerAnswers() const;
    // Whether the ODBC driver itself has found the connection gone.
    bool driverFoundConnectionDead() const;

    QString m_name;
    bool m_inTransaction = false;
    quint64 m_session = 0;
    int m_statementsInTransaction = 0;
    bool m_lost = false;
    QString m_lostText; // the driver's text of the loss
    QString m_lostState; // and its SQLSTATE, empty where the driver gave none
    bool m_lostBySwitch = false; // the servers are switching: see throwLost()
    ReconnectBackoff m_backoff;
    int m_userActions = 0; // the user's actions under way, the outer one and those inside it
    bool m_userAttemptLeft = false; // the user's action may still try at once
    QString m_serverAddress; // the address the server serves the session on, as it reports it
    // The values of the last open(), for a reconnect; never logged or shown.
    QString m_dataSource, m_password, m_user, m_database;
};

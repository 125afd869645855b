#include "platform/core/DbConnection.h"

#include "platform/core/DbError.h"
#include "platform/core/DbQuery.h"
#include "platform/core/Log.h"
#include "platform/core/OdbcHandle.h"
#include "platform/core/ServerProbe.h"

#include <odbcinst.h>
#include <sql.h>
#include <sqlext.h>

#include <QAtomicInt>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>
#include <algorithm>

namespace {

QString braceQuoted(const QString &value)
{
    QString v = value;
    v.replace(u'}', QStringLiteral("}}"));
    return u'{' + v + u'}';
}

QString errorText(const QSqlError &e)
{
    const QString db = e.databaseText();
    return db.isEmpty() ? e.text() : db;
}

} // namespace

DbConnection::DbConnection()
{
    static QAtomicInt counter;
    m_name = QStringLiteral("kovo-db-%1").arg(counter.fetchAndAddRelaxed(1));
}

DbConnection::~DbConnection()
{
    close();
    QSqlDatabase::removeDatabase(m_name);
}

bool DbConnection::isPlainName(const QString &name)
{
    static const QString special = QStringLiteral("[]{}(),;?*=!@\\");
    return std::none_of(name.begin(), name.end(), [](QChar c) { return special.contains(c); });
}

QString DbConnection::connectionString(const QString &dataSource, const QString &user, const QString &password,
                                       const QString &database)
{
    // Data source and user names cannot hold ODBC's special characters; a password can,
    // inside braces.
    for (const QString &name : {dataSource, user, database})
        if (!isPlainName(name))
            throw DbError(QStringLiteral("invalid character in data source or user name: %1").arg(name));
    // The driver's logs stay off whatever the data source says: they are written to /tmp,
    // readable by everyone, and hold the connection string with its password.
    QString s = QStringLiteral("DSN=%1;UID=%2;CommLog=0;Debug=0").arg(dataSource, user);
    // Without a password of its own the data source supplies one (its own entry or the
    // libpq password file); an empty PWD would override it.
    if (!password.isEmpty())
        s += QStringLiteral(";PWD=%1").arg(braceQuoted(password));
    if (!database.isEmpty())
        s += QStringLiteral(";DATABASE=%1").arg(database);
    // A failed statement rolls the whole transaction back (as the connection does itself)
    // instead of the driver wrapping every statement of a transaction in savepoints.
    s += QStringLiteral(";Protocol=7.4-1");
    return s;
}

QString DbConnection::dataSourceSetting(const QString &dataSource, const char *key)
{
    char value[1024] = {};
    SQLGetPrivateProfileString(dataSource.toUtf8().constData(), key, "", value, sizeof value, "odbc.ini");
    return QString::fromUtf8(value).trimmed();
}

QString DbConnection::dataSourceUser(const QString &dataSource)
{
    for (const char *key : {"Username", "UID"}) {
        const QString user = dataSourceSetting(dataSource, key);
        if (!user.isEmpty())
            return user;
    }
    return QStringLiteral("postgres");
}

void DbConnection::open(const QString &dataSource, const QString &password, const QString &user,
                        const QString &database)
{
    m_backoff.settled();
    openConnection(dataSource, password, user, database);
}

void DbConnection::openConnection(const QString &dataSource, const QString &password, const QString &requestedUser,
                                  const QString &database)
{
    close();
    const QString user = requestedUser.isEmpty() ? dataSourceUser(dataSource) : requestedUser;
    QSqlDatabase db = QSqlDatabase::contains(m_name) ? QSqlDatabase::database(m_name, false)
                                                     : QSqlDatabase::addDatabase("QODBC", m_name);
    if (!db.isValid())
        throw DbError(QStringLiteral("ODBC driver not available"));
    // QODBC puts "DSN=" before a database name that names no driver or server itself.
    db.setDatabaseName(connectionString(dataSource, user, password, database).mid(4));
    // The driver's wait for each server of the data source in turn (libpq's connect_timeout).
    // It stays long: a server that has just taken over, with every PC of the wards coming back
    // at once, can need seconds to accept each one, and a shorter wait gives up on attempts
    // that would have succeeded, which only come back as more attempts.
    db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=15"));
    if (!db.open()) {
        const QString text = errorText(db.lastError());
        db.setDatabaseName(QString()); // the connection string holds the password
        throw DbError(text);
    }
    db.setDatabaseName(QString());
    try {
        startSession();
    } catch (...) {
        close();
        throw;
    }
    m_dataSource = dataSource;
    m_password = password;
    m_user = user;
    m_database = database;
}

// The server reads and writes time stamps in the client's own zone, whatever zone the server
// itself runs in; and it names the address it serves the session on, so that a loss can tell
// the server that was lost from the others of the data source.
void DbConnection::startSession()
{
    const QByteArray zone = QTimeZone::systemTimeZoneId();
    const bool pinZone = !zone.isEmpty() && QTimeZone(zone).isValid();
    DbQuery q(*this);
    q.add(QStringLiteral("SELECT host(inet_server_addr()) AS SERVER"));
    if (pinZone) {
        q.add(QStringLiteral(", set_config('TimeZone', :TZ, false)"));
        q.setText(QStringLiteral("TZ"), QString::fromLatin1(zone));
    }
    q.open();
    m_serverAddress = q.field(QStringLiteral("SERVER")).asString();
}

void DbConnection::close()
{
    ++m_session;
    m_inTransaction = false;
    m_statementsInTransaction = 0;
    m_lost = false;
    if (QSqlDatabase::contains(m_name)) {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
}

bool DbConnection::isOpen() const
{
    return QSqlDatabase::contains(m_name) && QSqlDatabase::database(m_name, false).isOpen();
}

QSqlDatabase DbConnection::database() const
{
    return QSqlDatabase::database(m_name, false);
}

void DbConnection::beginTrans()
{
    if (m_inTransaction)
        throw DbError(QStringLiteral("a transaction is already open"));
    reconnectIfLost();
    QSqlDatabase db = database();
    if (!db.transaction()) {
        const QString text = errorText(db.lastError());
        if (!statementFailed(text))
            throw DbError(text);
        // Nothing was begun on the lost connection; a new one may begin it.
        reconnectIfLost();
        if (!database().transaction())
            throw DbError(errorText(database().lastError()));
    }
    m_inTransaction = true;
    m_statementsInTransaction = 0;
}

void DbConnection::commitTrans()
{
    if (!m_inTransaction)
        throw DbError(QStringLiteral("no transaction is open"));
    if (m_lost) {
        rollbackTrans();
        throwLost();
    }
    QSqlDatabase db = database();
    // psqlODBC reports a commit as done without sending it when it has already found the
    // connection gone, in a call whose result nobody reads (freeing a statement): the
    // server has then rolled the transaction back with the connection.
    const bool committed = db.commit();
    if (!committed || driverFoundConnectionDead()) {
        const QString text = committed ? QStringLiteral("connection lost before the commit reached the server")
                                       : errorText(db.lastError());
        const bool lost = statementFailed(text);
        rollbackTrans();
        if (lost)
            throwLost();
        throw DbError(text);
    }
    m_inTransaction = false;
}

bool DbConnection::driverFoundConnectionDead() const
{
    const SQLHANDLE connection = OdbcConnectionHandle(database());
    if (!connection)
        return false;
    SQLUINTEGER dead = SQL_CD_FALSE;
    return SQL_SUCCEEDED(SQLGetConnectAttr(connection, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr))
        && dead == SQL_CD_TRUE;
}

void DbConnection::rollbackTrans()
{
    if (!m_inTransaction)
        return;
    m_inTransaction = false;
    if (m_lost)
        return; // the server has rolled it back with the connection
    QSqlDatabase db = database();
    db.rollback();
}

bool DbConnection::statementFailed(const QString &driverText)
{
    bool lost = isConnectionLoss(driverText) || isServerSwitching(driverText);
    if (!lost) {
        // Some driver texts (a failed internal savepoint) do not tell that the connection
        // is gone; the simplest statement does.
        QSqlQuery probe(database());
        lost = !probe.exec(QStringLiteral("SELECT 1")) && isConnectionLoss(errorText(probe.lastError()));
    }
    if (!lost) {
        rollbackTrans();
        return false;
    }
    if (!m_lost)
        qCWarning(lcConnection).noquote() << "connection lost:" << driverText;
    QSqlDatabase db = database();
    db.close();
    markLost(driverText);
    return true;
}

void DbConnection::markLost(const QString &driverText)
{
    m_lost = true;
    m_lostText = driverText;
    m_lostBySwitch = isServerSwitching(driverText) || anotherServerAnswers();
    m_backoff.lost();
}

bool DbConnection::anotherServerAnswers() const
{
    const QList<ServerProbe::Server> servers =
        ServerProbe::named(dataSourceSetting(m_dataSource, "Servername"), dataSourceSetting(m_dataSource, "Port"));
    // A server that has just taken over answers at once; one that is not there is not waited
    // for long, as the user waits for the message meanwhile.
    return servers.size() > 1 && ServerProbe::anotherAnswers(servers, m_serverAddress, 1000);
}

void DbConnection::statementDone()
{
    if (m_inTransaction)
        ++m_statementsInTransaction;
}

bool DbConnection::mayRepeatAfterLoss(bool readOnly) const
{
    return m_inTransaction ? m_statementsInTransaction == 0 : readOnly;
}

void DbConnection::reconnectIfLost()
{
    if (!m_lost)
        return;
    const bool resumeTransaction = m_inTransaction;
    if (resumeTransaction && m_statementsInTransaction > 0)
        throwLost();
    // However often timers or the repeats of an action ask, the servers get one attempt per
    // wait; a user's own action gets one at once.
    if (!m_userAttemptLeft && !m_backoff.mayAttempt())
        throwLost();
    m_userAttemptLeft = false;
    m_backoff.attempted();
    try {
        openConnection(m_dataSource, m_password, m_user, m_database);
    } catch (const DbError &e) {
        m_inTransaction = resumeTransaction;
        qCWarning(lcConnection).noquote() << "reconnect failed:" << e.text();
        markLost(e.text());
        throwLost();
    }
    qCInfo(lcConnection) << "reconnected";
    if (resumeTransaction) {
        QSqlDatabase db = database();
        if (!db.transaction())
            throw DbError(errorText(db.lastError()));
        m_inTransaction = true;
    }
}

DbConnection::UserAction::UserAction(DbConnection *connection) : m_connection(connection)
{
    if (m_connection && m_connection->m_userActions++ == 0)
        m_connection->m_userAttemptLeft = true;
}

DbConnection::UserAction::~UserAction()
{
    if (m_connection && --m_connection->m_userActions == 0)
        m_connection->m_userAttemptLeft = false;
}

void DbConnection::ensureAlive()
{
    DbQuery probe(*this);
    probe.add(QStringLiteral("SELECT 1"));
    probe.open();
}

bool DbConnection::isConnectionLoss(const QString &driverText)
{
    // Texts of libpq, psqlODBC and the server (admin_shutdown, crash_shutdown,
    // cannot_connect_now) and ODBC's connection-exception states 08xxx.
    static const QStringList signs{
        QStringLiteral("connection lost"),
        QStringLiteral("lost connection"),
        QStringLiteral("connection dead"),
        QStringLiteral("terminating connection"),
        QStringLiteral("server closed the connection"),
        QStringLiteral("no connection to the server"),
        QStringLiteral("could not send data to server"),
        QStringLiteral("could not receive data from server"),
        QStringLiteral("connection has been closed"),
        QStringLiteral("connection to server"),
        QStringLiteral("the database system is shutting down"),
        QStringLiteral("the database system is starting up"),
        QStringLiteral("the database system is in recovery mode"),
        QStringLiteral("communication link failure"),
        QStringLiteral("connection not open"),
        QStringLiteral("connection is closed"),
    };
    for (const QString &sign : signs) {
        if (driverText.contains(sign, Qt::CaseInsensitive))
            return true;
    }
    static const QRegularExpression connectionState(
        QStringLiteral("(^|[^0-9A-Z])(08[0-9A-Z]{3}|57P0[123])([^0-9A-Z]|$)"));
    return connectionState.match(driverText).hasMatch();
}

void DbConnection::throwLost(const char *file, const char *function) const
{
    if (m_lostBySwitch)
        throw DbServerSwitching(m_lostText, file, function);
    throw DbConnectionLost(m_lostText, file, function);
}

bool DbConnection::isServerSwitching(const QString &driverText)
{
    // libpq's texts for a server that refuses a read-write session (a data source that names
    // a primary and its standby asks for one), the server's own while it starts, and its
    // refusal of a write while it is a standby: the application never opens a read-only
    // transaction itself, so such a refusal means the session reached a server that is not
    // (or no longer) the primary.
    static const QStringList signs{
        QStringLiteral("session is read-only"),
        QStringLiteral("server is in hot standby mode"),
        QStringLiteral("the database system is starting up"),
        QStringLiteral("the database system is in recovery mode"),
        QStringLiteral("the database system is not yet accepting connections"),
        QStringLiteral("in a read-only transaction"),
    };
    for (const QString &sign : signs) {
        if (driverText.contains(sign, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

#include "platform/core/DbConnection.h"

#include "platform/core/DbError.h"
#include "platform/core/DbQuery.h"
#include "platform/core/Log.h"
#include "platform/core/OdbcHandle.h"
#include "platform/core/ServerProbe.h"
#include "platform/core/ServerRefusal.h"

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
    try {
        openConnection(dataSource, password, user, database);
    } catch (const DbError &e) {
        // psqlODBC reports every failed connection as 08001 with the server's words alone: the
        // server's own state comes from libpq, asked only when the server answered at all. A
        // reconnect does not ask: a loss needs no state to be told, and a second attempt would
        // only hold back the PCs' return to a server that has just taken over.
        if (!e.sqlState().isEmpty() || !ServerRefusal::holdsServerAnswer(e.text()))
            throw;
        const QString login = user.isEmpty() ? dataSourceUser(dataSource) : user;
        throw DbError(e.text(), ServerRefusal::stateOf(dataSource, login, password, database), __builtin_FILE(),
                      __builtin_FUNCTION());
    }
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

void DbConnection::takeOver(DbConnection &other)
{
    close();
    std::swap(m_name, other.m_name);
    m_dataSource = other.m_dataSource;
    m_password = other.m_password;
    m_user = other.m_user;
    m_database = other.m_database;
    m_serverAddress = other.m_serverAddress;
    m_backoff.settled();
    // Statements prepared on either connection before are gone for both.
    m_session = other.m_session = std::max(m_session, other.m_session) + 1;
    other.close();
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
        if (!statementFailed(text, QString()))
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
        const bool lost = statementFailed(text, QString());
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

bool DbConnection::statementFailed(const QString &driverText, const QString &sqlState)
{
    bool lost = isConnectionLoss(sqlState, driverText) || isServerSwitching(sqlState, driverText);
    if (!lost) {
        // Some failures (a failed internal savepoint) do not tell that the connection is
        // gone; the simplest statement does.
        QSqlQuery probe(database());
        lost = !probe.exec(QStringLiteral("SELECT 1"))
            && isConnectionLoss(OdbcStatementState(probe), errorText(probe.lastError()));
    }
    if (!lost) {
        rollbackTrans();
        return false;
    }
    if (!m_lost)
        qCWarning(lcConnection).noquote() << "connection lost:" << driverText;
    QSqlDatabase db = database();
    db.close();
    markLost(driverText, sqlState);
    return true;
}

void DbConnection::markLost(const QString &driverText, const QString &sqlState)
{
    m_lost = true;
    m_lostText = driverText;
    m_lostState = sqlState;
    m_lostBySwitch = isServerSwitching(sqlState, driverText) || anotherServerAnswers();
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
        markLost(e.text(), e.sqlState());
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

namespace {

// Whether a state is one of ODBC's own general ones (HY000, S1000...), which say nothing of
// what the server answered: the failure is then judged by its text.
bool saysNothing(const QString &sqlState)
{
    return sqlState.isEmpty() || sqlState.startsWith(QLatin1String("HY")) || sqlState.startsWith(QLatin1String("S1"));
}

bool holdsAny(const QString &driverText, const QStringList &signs)
{
    return std::any_of(signs.begin(), signs.end(),
                       [&](const QString &sign) { return driverText.contains(sign, Qt::CaseInsensitive); });
}

} // namespace

bool DbConnection::isConnectionLoss(const QString &sqlState, const QString &driverText)
{
    // connection_exception (08xxx), admin_shutdown, crash_shutdown, cannot_connect_now.
    static const QRegularExpression lossState(QStringLiteral("^(08[0-9A-Z]{3}|57P0[123])$"));
    if (!saysNothing(sqlState))
        return lossState.match(sqlState).hasMatch();
    // Texts of psqlODBC and libpq, and the server's own in English and Japanese.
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
        QStringLiteral("接続を終了しています"),
        QStringLiteral("コネクションを終了します"),
        QStringLiteral("データベースシステムはシャットダウンしています"),
        QStringLiteral("データベースシステムは起動処理中です"),
        QStringLiteral("データベースシステムはリカバリモードです"),
        QStringLiteral("サーバーへの接続がありません"),
        QStringLiteral("サーバーからデータを受信できませんでした"),
        QStringLiteral("サーバーへデータを送信できませんでした"),
    };
    if (holdsAny(driverText, signs))
        return true;
    static const QRegularExpression stateInText(QStringLiteral("(^|[^0-9A-Z])(08[0-9A-Z]{3}|57P0[123])([^0-9A-Z]|$)"));
    return stateInText.match(driverText).hasMatch();
}

void DbConnection::throwLost(const char *file, const char *function) const
{
    if (m_lostBySwitch)
        throw DbServerSwitching(m_lostText, m_lostState, file, function);
    throw DbConnectionLost(m_lostText, m_lostState, file, function);
}

bool DbConnection::isServerSwitching(const QString &sqlState, const QString &driverText)
{
    // read_only_sql_transaction (a write refused on a standby, or on a primary being demoted)
    // and cannot_connect_now (a server starting up or recovering). The application never
    // opens a read-only transaction itself, so such a refusal means the session reached a
    // server that is not (or no longer, or not yet) the primary.
    if (sqlState == QLatin1String("25006") || sqlState == QLatin1String("57P03"))
        return true;
    if (!saysNothing(sqlState))
        return false;
    // libpq's texts for a server that refuses a read-write session (a data source that names
    // a primary and its standby asks for one), and the server's own in English and Japanese.
    static const QStringList signs{
        QStringLiteral("session is read-only"),
        QStringLiteral("server is in hot standby mode"),
        QStringLiteral("the database system is starting up"),
        QStringLiteral("the database system is in recovery mode"),
        QStringLiteral("the database system is not yet accepting connections"),
        QStringLiteral("in a read-only transaction"),
        QStringLiteral("during recovery"),
        QStringLiteral("データベースシステムは起動処理中です"),
        QStringLiteral("データベースシステムはリカバリモードです"),
        QStringLiteral("データベースシステムはまだ接続を受け付けていません"),
        QStringLiteral("リードオンリーのトランザクションでは"),
        QStringLiteral("リカバリ中は"),
    };
    return holdsAny(driverText, signs);
}

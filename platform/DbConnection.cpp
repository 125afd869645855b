#include "DbConnection.h"

#include "DbError.h"
#include "DbQuery.h"

#include <QAtomicInt>
#include <QSqlError>
#include <QTimeZone>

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

QString DbConnection::connectionString(const QString &dataSource, const QString &user,
                                       const QString &password, const QString &database)
{
    // Data source and user names cannot hold ODBC's special characters (a name that did
    // could add attributes of its own); a password can, inside braces.
    static const QString special = QStringLiteral("[]{}(),;?*=!@\\");
    for (const QString &name : {dataSource, user, database})
        for (QChar c : name)
            if (special.contains(c))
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

void DbConnection::open(const QString &dataSource, const QString &password,
                        const QString &user, const QString &database)
{
    close();
    QSqlDatabase db = QSqlDatabase::contains(m_name) ? QSqlDatabase::database(m_name, false)
                                                     : QSqlDatabase::addDatabase("QODBC", m_name);
    if (!db.isValid())
        throw DbError(QStringLiteral("ODBC driver not available"));
    // QODBC puts "DSN=" before a database name that names no driver or server itself.
    db.setDatabaseName(connectionString(dataSource, user, password, database).mid(4));
    db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=15"));
    if (!db.open()) {
        const QString text = errorText(db.lastError());
        db.setDatabaseName(QString()); // the connection string holds the password
        throw DbError(text);
    }
    db.setDatabaseName(QString());
    try {
        pinSessionTimeZone();
    } catch (...) {
        close();
        throw;
    }
}

// The server reads and writes time stamps in the client's own zone, whatever zone
// the server itself runs in.
void DbConnection::pinSessionTimeZone()
{
    const QByteArray zone = QTimeZone::systemTimeZoneId();
    if (zone.isEmpty() || !QTimeZone(zone).isValid())
        return;
    DbQuery q(*this);
    q.add(QStringLiteral("SELECT set_config('TimeZone', :TZ, false)"));
    q.setText(QStringLiteral("TZ"), QString::fromLatin1(zone));
    q.open();
}

void DbConnection::close()
{
    ++m_session;
    m_inTransaction = false;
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
    QSqlDatabase db = database();
    if (!db.transaction())
        throw DbError(errorText(db.lastError()));
    m_inTransaction = true;
}

void DbConnection::commitTrans()
{
    if (!m_inTransaction)
        throw DbError(QStringLiteral("no transaction is open"));
    QSqlDatabase db = database();
    if (!db.commit()) {
        const QString text = errorText(db.lastError());
        rollbackTrans();
        throw DbError(text);
    }
    m_inTransaction = false;
}

void DbConnection::rollbackTrans()
{
    if (!m_inTransaction)
        return;
    m_inTransaction = false;
    QSqlDatabase db = database();
    db.rollback();
}

void DbConnection::statementFailed()
{
    rollbackTrans();
}

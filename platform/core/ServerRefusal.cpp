#include "platform/core/ServerRefusal.h"

#include "platform/core/DbConnection.h"

#include <libpq-fe.h>
#include <poll.h>

#include <QRegularExpression>
#include <memory>

namespace {

// A value of a libpq connection string: quoted, with quotes and backslashes escaped.
QString quotedValue(const QString &value)
{
    QString v = value;
    v.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
    return u'\'' + v + u'\'';
}

// The connection string psqlODBC gives libpq for the data source: its own libpq options
// first, so that the ones named here win.
QString connectionInfo(const QString &dataSource, const QString &user, const QString &password, const QString &database)
{
    auto setting = [&](const char *key) { return DbConnection::dataSourceSetting(dataSource, key); };
    QString sslMode = setting("SSLmode");
    if (sslMode.isEmpty())
        sslMode = QStringLiteral("disable"); // psqlODBC's own default
    QString info = setting("Pqopt");
    const QList<std::pair<const char *, QString>> values{
        {"host", setting("Servername")},
        {"port", setting("Port")},
        {"dbname", database.isEmpty() ? setting("Database") : database},
        {"user", user},
        {"password", password},
        {"sslmode", sslMode},
    };
    for (const auto &[key, value] : values) {
        if (!value.isEmpty())
            info += QStringLiteral(" %1=%2").arg(QLatin1String(key), quotedValue(value));
    }
    return info;
}

// Waits for the socket as PQconnectPoll asks; false when nothing came in time.
bool waitFor(PGconn *connection, PostgresPollingStatusType status)
{
    pollfd socket{PQsocket(connection), short(status == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
    return socket.fd >= 0 && poll(&socket, 1, 10000) > 0;
}

} // namespace

namespace ServerRefusal {

bool holdsServerAnswer(const QString &driverText)
{
    static const QRegularExpression serverMessage(QStringLiteral("\\S:  \\S"));
    return serverMessage.match(driverText).hasMatch();
}

QString stateOf(const QString &dataSource, const QString &user, const QString &password, const QString &database)
{
    const std::unique_ptr<PGconn, decltype(&PQfinish)> connection(
        PQconnectStart(connectionInfo(dataSource, user, password, database).toUtf8().constData()), &PQfinish);
    if (!connection)
        return QString();
    // With every field, the server's message as libpq writes it holds its SQLSTATE.
    PQsetErrorVerbosity(connection.get(), PQERRORS_VERBOSE);
    PostgresPollingStatusType status = PGRES_POLLING_WRITING;
    while (status != PGRES_POLLING_OK && status != PGRES_POLLING_FAILED) {
        if (!waitFor(connection.get(), status))
            return QString();
        status = PQconnectPoll(connection.get());
    }
    if (status == PGRES_POLLING_OK)
        return QString();
    static const QRegularExpression stateAfterSeverity(QStringLiteral(":  ([0-9A-Z]{5}): "));
    return stateAfterSeverity.match(QString::fromUtf8(PQerrorMessage(connection.get()))).captured(1);
}

} // namespace ServerRefusal

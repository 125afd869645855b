/*
 * Opens a raw libpq connection with the server, port and SSL mode of the program's data source and
 * the benchmark's database, and sets its session time zone to this machine's. copyOut streams COPY
 * TO STDOUT text through that connection and keeps only a row count and a sum of leading numbers,
 * so two queries' results can be compared without holding them in memory.
 */
#include "bench/BenchCopy.h"

#include "bench/BenchConnection.h"
#include "platform/core/DbConnection.h"
#include "platform/core/DbError.h"

#include <QTimeZone>

#include <libpq-fe.h>

namespace {

// The first column of a row in COPY's text form, as a number (0 where it holds none).
qint64 leadingNumber(const char *row, int length)
{
    qint64 n = 0;
    // Digits are read only up to the first non-digit, normally the tab ending the column: "123\tx"
    // gives 123, while a leading minus sign or "\N" gives 0.
    for (int i = 0; i < length && row[i] >= '0' && row[i] <= '9'; ++i)
        n = n * 10 + (row[i] - '0');
    return n;
}

} // namespace

BenchCopyConnection::BenchCopyConnection()
{
    // As the program's connection: the data source's server and encryption, the benchmark's
    // user and database.
    const QString dataSource = BenchConnection::dataSource();
    const QString sslMode = DbConnection::dataSourceSetting(dataSource, "SSLmode");
    const QByteArray host = DbConnection::dataSourceSetting(dataSource, "Servername").toUtf8(),
                     port = DbConnection::dataSourceSetting(dataSource, "Port").toUtf8(),
                     database = BenchConnection::databaseName().toUtf8(),
                     password = BenchConnection::password().toUtf8(),
                     ssl = sslMode.isEmpty() ? QByteArray("disable") : sslMode.toUtf8();
    const char *keys[] = {"host", "port", "user", "password", "dbname", "sslmode", nullptr};
    const char *values[] = {host.constData(),     port.constData(), "postgres", password.constData(),
                            database.constData(), ssl.constData(),  nullptr};
    m_connection = PQconnectdbParams(keys, values, 0);
    if (PQstatus(m_connection) != CONNECTION_OK) {
        const QString text = QString::fromUtf8(PQerrorMessage(m_connection)).trimmed();
        PQfinish(m_connection);
        throw DbError(QStringLiteral("libpq: ") + text);
    }
    const QByteArray zone = QTimeZone::systemTimeZoneId();
    const char *params[] = {zone.constData()};
    // With false as the last argument set_config holds for the whole session rather than one
    // transaction, so every later COPY prints timestamps in this zone.
    PGresult *set =
        PQexecParams(m_connection, "SELECT set_config('TimeZone', $1, false)", 1, nullptr, params, nullptr, nullptr, 0);
    const bool zoneSet = PQresultStatus(set) == PGRES_TUPLES_OK;
    PQclear(set);
    if (!zoneSet) {
        const QString text = QString::fromUtf8(PQerrorMessage(m_connection)).trimmed();
        PQfinish(m_connection);
        throw DbError(QStringLiteral("libpq: ") + text);
    }
}

BenchCopyConnection::~BenchCopyConnection()
{
    PQfinish(m_connection);
}

BenchCopyConnection::Totals BenchCopyConnection::copyOut(const QString &sql)
{
    const auto failed = [this] {
        return DbError(QStringLiteral("COPY: ") + QString::fromUtf8(PQerrorMessage(m_connection)).trimmed());
    };
    PGresult *started = PQexec(m_connection, (QStringLiteral("COPY (%1) TO STDOUT").arg(sql)).toUtf8().constData());
    const bool copying = PQresultStatus(started) == PGRES_COPY_OUT;
    PQclear(started);
    if (!copying)
        throw failed();
    Totals totals;
    char *row = nullptr;
    int length = 0;
    // Each call gives one whole row.
    while ((length = PQgetCopyData(m_connection, &row, 0)) > 0) {
        ++totals.rows;
        totals.sumOfFirstColumn += leadingNumber(row, length);
        PQfreemem(row);
    }
    bool ok = length == -1;
    // Results must be drained until null before the connection takes another command. A -2 from
    // the loop or any result other than COMMAND_OK throws.
    while (PGresult *end = PQgetResult(m_connection)) {
        ok = ok && PQresultStatus(end) == PGRES_COMMAND_OK;
        PQclear(end);
    }
    if (!ok)
        throw failed();
    return totals;
}

/*
 * Asks the server, with one query, for the connection's current database name.
 */
#include "data/ConnectedDatabase.h"

#include "platform/core/DbQuery.h"

QString ConnectedDatabaseName(DbConnection &connection)
{
    DbQuery q(connection);
    q.add(QStringLiteral("SELECT current_database() AS \"NAME\""));
    q.open();
    return q.field(QStringLiteral("NAME")).asString();
}

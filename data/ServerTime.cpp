#include "ServerTime.h"

#include "Clock.h"
#include "DbQuery.h"

QDateTime GetServerDateTime(DbConnection &connection)
{
    DbQuery q(connection);
    q.add(QStringLiteral("SELECT NOW() AS SVRDTM"));
    q.open();
    if (!q.isEmpty())
        return q.field(QStringLiteral("SVRDTM")).asDateTime();
    return asWallClock(Clock::current().now());
}

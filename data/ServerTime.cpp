#include "data/ServerTime.h"

#include "platform/core/Clock.h"
#include "platform/core/DbQuery.h"

QDateTime GetServerDateTime(DbConnection &connection)
{
    DbQuery q(connection);
    q.add(QStringLiteral("SELECT NOW() AS SVRDTM"));
    q.open();
    if (!q.isEmpty())
        return q.field(QStringLiteral("SVRDTM")).asDateTime();
    return asWallClock(Clock::current().now());
}

#include "WriteLocks.h"

#include "DbQuery.h"

void LockForTransaction(DbConnection &connection, WriteLock lock, qint64 key)
{
    DbQuery q(connection);
    q.add(QStringLiteral("SELECT pg_advisory_xact_lock(:KIND, CAST(MOD(:KEY, 2147483647) AS integer))"));
    q.setInteger(QStringLiteral("KIND"), static_cast<int>(lock));
    q.setInt64(QStringLiteral("KEY"), key);
    q.open();
}

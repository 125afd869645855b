#include "data/WriteLocks.h"

#include "platform/core/DbQuery.h"

namespace {

void lock(DbConnection &connection, const QString &function, WriteLock lock, qint64 key)
{
    DbQuery q(connection);
    q.add(QStringLiteral("SELECT %1(:KIND, CAST(MOD(:KEY, 2147483647) AS integer))").arg(function));
    q.setInteger(QStringLiteral("KIND"), static_cast<int>(lock));
    q.setInt64(QStringLiteral("KEY"), key);
    q.open();
}

} // namespace

void LockForTransaction(DbConnection &connection, WriteLock kind, qint64 key)
{
    lock(connection, QStringLiteral("pg_advisory_xact_lock"), kind, key);
}

void LockSharedForTransaction(DbConnection &connection, WriteLock kind, qint64 key)
{
    lock(connection, QStringLiteral("pg_advisory_xact_lock_shared"), kind, key);
}

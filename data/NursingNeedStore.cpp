#include "NursingNeedStore.h"

#include "DbQuery.h"

namespace NursingNeedStore {

bool WardMasterExists(DbConnection &connection)
{
    DbQuery q(connection);
    q.add(QStringLiteral("SELECT * FROM information_schema.tables"));
    q.add(QStringLiteral(" WHERE table_schema = 'OVO2'"));
    q.add(QStringLiteral("   AND table_name = 'M_BYOTO'"));
    q.open();
    return !q.isEmpty();
}

std::optional<QString> WardName(DbConnection &connection, int BYOCD)
{
    DbQuery q(connection);
    q.add(QStringLiteral("SELECT * FROM \"OVO2\".\"M_BYOTO\" WHERE \"BYOCD\" = :BYOCD"));
    q.setInteger(QStringLiteral("BYOCD"), BYOCD);
    q.open();
    if (q.isEmpty())
        return std::nullopt;
    return q.field(QStringLiteral("BYONM")).asString();
}

bool HasAdmission(DbConnection &connection, int ID)
{
    DbQuery q(connection);
    q.add(QStringLiteral(R"(SELECT * FROM "OVO2"."D_NTDATA" WHERE "ID" = :ID AND "NKBN" = 1)"));
    q.setInteger(QStringLiteral("ID"), ID);
    q.open();
    return !q.isEmpty();
}

} // namespace NursingNeedStore

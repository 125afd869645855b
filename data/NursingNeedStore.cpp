/*
 * Reads the ward master and admissions of the nursing-need system, which may be missing from the
 * schema. The existence checks look the tables up in information_schema, while the other reads
 * query the tables directly.
 */
#include "data/NursingNeedStore.h"

#include "platform/core/DbQuery.h"

namespace {

bool TableExists(DbConnection &connection, const QString &table)
{
    DbQuery q(connection);
    q.add(QStringLiteral("SELECT * FROM information_schema.tables"));
    // The schema name is matched exactly as written, which is how a quoted "OVO2" is stored.
    q.add(QStringLiteral(" WHERE table_schema = 'OVO2'"));
    q.add(QStringLiteral("   AND table_name = :TABLE"));
    q.setText(QStringLiteral("TABLE"), table);
    q.open();
    return !q.isEmpty();
}

} // namespace

namespace NursingNeedStore {

bool WardMasterExists(DbConnection &connection)
{
    return TableExists(connection, QStringLiteral("M_BYOTO"));
}

bool AdmissionsTableExists(DbConnection &connection)
{
    return TableExists(connection, QStringLiteral("D_NTDATA"));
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
    // The patient number is bound as an integer here, but as a 64-bit number in AdmittedOn.
    q.setInteger(QStringLiteral("ID"), ID);
    q.open();
    return !q.isEmpty();
}

bool AdmittedOn(DbConnection &connection, qint64 ID, const QDate &day)
{
    DbQuery q(connection);
    q.add(QStringLiteral(R"(SELECT * FROM "OVO2"."D_NTDATA")"));
    q.add(QStringLiteral(R"( WHERE "ID" = :ID AND "NKBN" = 1)"));
    // The day and both ends are compared as "yyyymmdd" texts. A NULL discharge becomes 9999-12-31,
    // so an admission still open covers its admission day and every day after it.
    q.add(QStringLiteral(
        R"(   AND :DTE BETWEEN TO_CHAR("NYUDTM",'YYYYMMDD') AND TO_CHAR(COALESCE("TAIDTM",TO_DATE('99991231','YYYYMMDD')),'YYYYMMDD'))"));
    q.setInt64(QStringLiteral("ID"), ID);
    q.setText(QStringLiteral("DTE"), day.toString(QStringLiteral("yyyyMMdd")));
    q.open();
    return !q.isEmpty();
}

} // namespace NursingNeedStore

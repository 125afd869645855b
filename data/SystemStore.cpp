#include "data/SystemStore.h"

#include "platform/core/DbError.h"
#include "platform/core/DbQuery.h"

namespace SystemStore {

std::optional<QString> FacilityName(DbConnection &connection)
{
    DbQuery q(connection);
    q.add(QStringLiteral(R"(SELECT * FROM "OVO2"."M_SYSTEM")"));
    q.add(QStringLiteral(R"( WHERE "CODE" = 20000)"));
    q.open();
    if (q.isEmpty())
        return std::nullopt;
    return q.field(QStringLiteral("STR1")).asString();
}

void EnsureFacilityNameRow(DbConnection &connection)
{
    DbQuery q(connection);
    q.add(QStringLiteral(R"(INSERT INTO "OVO2"."M_SYSTEM")"));
    q.add(QStringLiteral(R"(("CODE","STR1") VALUES (20000,NULL))"));
    q.add(QStringLiteral(R"(ON CONFLICT ("CODE") DO NOTHING)"));
    q.execSQL();
}

void SaveFacilityName(DbConnection &connection, const QString &seen, const QString &name)
{
    EnsureFacilityNameRow(connection);
    DbQuery q(connection);
    q.add(QStringLiteral(R"(UPDATE "OVO2"."M_SYSTEM" SET "STR1" = :STR1 WHERE "CODE" = 20000)"));
    q.add(QStringLiteral(R"(   AND COALESCE("STR1",'') = :SEEN)"));
    q.setText(QStringLiteral("STR1"), name);
    q.setText(QStringLiteral("SEEN"), seen);
    if (q.execSQL() != 1)
        throw WriteRefused(TWriteRefusal::ChangedElsewhere);
}

bool OffersLastUser(DbConnection &connection)
{
    DbQuery q(connection);
    q.add(QStringLiteral(R"(SELECT * FROM "OVO2"."M_SYSTEM" WHERE "CODE" = 40)"));
    q.open();
    return q.isEmpty() || q.field(QStringLiteral("NUM1")).asInteger() != 1;
}

int ReadCustomerType(DbConnection &connection)
{
    DbQuery q(connection);
    q.add(QStringLiteral(R"(SELECT * FROM "OVO2"."M_SYSTEM" WHERE "CODE" = 5000)"));
    q.open();
    return q.isEmpty() ? 0 : q.field(QStringLiteral("NUM1")).asInteger();
}

QString ReadEfileAddend(DbConnection &connection)
{
    DbQuery q(connection);
    q.add(QStringLiteral(R"(SELECT * FROM "OVO2"."M_SYSTEM" WHERE "CODE" = 1)"));
    q.open();
    return q.isEmpty() ? QString() : q.field(QStringLiteral("STR2")).asString();
}

void SaveEfileAddend(DbConnection &connection, const QString &seen, const QString &addend)
{
    DbQuery q(connection);
    q.add(QStringLiteral(R"(INSERT INTO "OVO2"."M_SYSTEM")"));
    q.add(QStringLiteral(R"(("CODE","NUM1","NUM2","STR1","STR2") VALUES)"));
    q.add(QStringLiteral("(1, 0, 0, NULL, :STR2 )"));
    q.add(QStringLiteral(R"(ON CONFLICT ("CODE") DO UPDATE SET "STR2" = EXCLUDED."STR2")"));
    q.add(QStringLiteral(R"( WHERE COALESCE("M_SYSTEM"."STR2",'') = :SEEN)"));
    q.setText(QStringLiteral("STR2"), addend);
    q.setText(QStringLiteral("SEEN"), seen);
    if (q.execSQL() != 1)
        throw WriteRefused(TWriteRefusal::ChangedElsewhere);
}

} // namespace SystemStore

#include "data/UserStore.h"

#include "data/CurrentVersion.h"
#include "data/WriteLocks.h"
#include "data/WriteRefusals.h"
#include "platform/core/DbQuery.h"
#include "platform/core/PasswordHash.h"
#include "platform/core/RecordSet.h"
#include "platform/core/TextTrim.h"
#include "platform/core/TransactionScope.h"

namespace UserStore {

std::optional<TUserCurrent> ReadCurrent(DbConnection &connection, const QString &USERID)
{
    DbQuery q(connection);
    q.add(QStringLiteral(R"(SELECT * FROM "OVO2"."M_SUSER")"));
    q.add(QStringLiteral(R"( WHERE "USERID" = :USERID)"));
    q.add(QStringLiteral("   AND ") + CurrentVersionSql());
    q.setText(QStringLiteral("USERID"), USERID);
    q.open();
    if (q.isEmpty())
        return std::nullopt;
    TUserCurrent current;
    current.USERID = q.field(QStringLiteral("USERID")).asString();
    current.RNO = q.field(QStringLiteral("RNO")).asInteger();
    current.PASSW = q.field(QStringLiteral("PASSW")).asString();
    current.USERKANA = q.field(QStringLiteral("USERKANA")).asString();
    current.USERNM = q.field(QStringLiteral("USERNM")).asString();
    current.RANK = q.field(QStringLiteral("RANK")).asInteger();
    return current;
}

RecordSet CurrentUsers(DbConnection &connection)
{
    DbQuery q(connection);
    q.add(QStringLiteral("SELECT U.*"));
    q.add(QStringLiteral(R"(,CAST((CASE WHEN U."RANK" = 0 THEN '一般')"));
    q.add(QStringLiteral(R"(  WHEN "RANK" = 1 THEN '更新')"));
    q.add(QStringLiteral(R"(  WHEN "RANK" = 2 THEN '管理')"));
    q.add(QStringLiteral(R"( ELSE '' END) AS character varying(2)) AS RANKNM)"));
    q.add(QStringLiteral(R"(  FROM "OVO2"."M_SUSER" U)"));
    q.add(QStringLiteral(" WHERE ") + CurrentVersionSql(QStringLiteral("U")));
    q.open();
    return q.records();
}

RecordSet History(DbConnection &connection)
{
    DbQuery q(connection);
    q.add(QStringLiteral("SELECT U.*"));
    q.add(QStringLiteral(R"(,CAST((CASE WHEN U."RANK" = 0 THEN '一般')"));
    q.add(QStringLiteral(R"(  WHEN U."RANK" = 1 THEN '更新')"));
    q.add(QStringLiteral(R"(  WHEN U."RANK" = 2 THEN '管理' ELSE '' END) AS character varying(2)) AS RANKNM)"));
    q.add(QStringLiteral(R"(,CAST((CASE WHEN U."DELKBN" = 0)"));
    q.add(QStringLiteral(R"(  THEN '' ELSE '○' END) AS character varying(1)) AS DELNM)"));
    q.add(QStringLiteral(R"(  FROM "OVO2"."M_SUSER" U)"));
    q.add(QStringLiteral(R"( ORDER BY U."USERID", U."RNO")"));
    q.open();
    return q.records();
}

bool OtherAdministratorExists(DbConnection &connection, const QString &userID)
{
    DbQuery q(connection);
    q.add(QStringLiteral(R"(SELECT * FROM "OVO2"."M_SUSER" WHERE "RANK" = 2 AND "USERID" <> :USERID)"));
    q.add(QStringLiteral("   AND ") + CurrentVersionSql());
    q.setText(QStringLiteral("USERID"), userID);
    q.open();
    return !q.isEmpty();
}

TUserRefusal SaveVersion(DbConnection &connection, const TUserVersion &version, int seenRNO, const QString &INSUSERID)
{
    TransactionScope transaction(connection);
    LockForTransaction(connection, WriteLock::UserVersions, 0);
    // The current row when there is one, else the newest (deleted) row of the ID: a
    // deleted user keeps ACTKBN 1, so an ID registered again has two such rows.
    DbQuery q(connection);
    q.add(QStringLiteral(R"(SELECT * FROM "OVO2"."M_SUSER" WHERE "USERID" = :USERID AND "ACTKBN" = 1)"));
    q.add(QStringLiteral(R"( ORDER BY "DELKBN", "RNO" DESC)"));
    q.setText(QStringLiteral("USERID"), version.USERID);
    q.open();
    const int rno = q.isEmpty() ? 0 : q.field(QStringLiteral("RNO")).asInteger();
    const bool live = rno >= 1 && q.field(QStringLiteral("DELKBN")).asInteger() == 0;
    if ((live ? rno : 0) != seenRNO)
        RefuseWrite(TWriteRefusal::ChangedElsewhere);
    if (version.RANK < 2 && !OtherAdministratorExists(connection, version.USERID))
        return TUserRefusal::LastAdministrator;
    if (live) {
        q.clear();
        q.add(
            QStringLiteral(R"(UPDATE "OVO2"."M_SUSER" SET "ACTKBN" = 0, "UPDDTM" = NOW(), "UPDUSERID" = :UPDUSERID)"));
        q.add(QStringLiteral(R"( WHERE "USERID" = :USERID AND "RNO" = :RNO)"));
        q.setText(QStringLiteral("UPDUSERID"), INSUSERID);
        q.setText(QStringLiteral("USERID"), version.USERID);
        q.setInteger(QStringLiteral("RNO"), rno);
        q.execSQL();
    }
    q.clear();
    q.add(QStringLiteral(R"(INSERT INTO "OVO2"."M_SUSER")"));
    q.add(QStringLiteral(R"(( "USERID", "RNO", "ACTKBN", "PASSW", "USERKANA", "USERNM")"));
    q.add(QStringLiteral(R"(, "RANK", "DELKBN", "INSDTM", "INSUSERID") VALUES)"));
    q.add(QStringLiteral(R"((:USERID,:RNO, 1,:PASSW,:USERKANA,:USERNM,:RANK, 0, NOW(),:INSUSERID))"));
    q.setText(QStringLiteral("USERID"), version.USERID);
    q.setInteger(QStringLiteral("RNO"), rno + 1);
    q.setText(QStringLiteral("PASSW"), version.PASSW);
    q.setText(QStringLiteral("USERKANA"), version.USERKANA);
    q.setText(QStringLiteral("USERNM"), version.USERNM);
    q.setInteger(QStringLiteral("RANK"), version.RANK);
    q.setText(QStringLiteral("INSUSERID"), INSUSERID);
    q.execSQL();
    // Older versions may still hold a clear-text password (a restore of an old backup
    // brings them back); none is kept.
    HashClearTextPasswords(connection, version.USERID);
    transaction.commit();
    return TUserRefusal::None;
}

// Passwords of older databases are clear text; each row gets the hash of its password
// with blanks at both ends removed, the form in which a login compares it. Each update
// states the clear text it replaces, so a row changed meanwhile is left to that change.
void HashClearTextPasswords(DbConnection &connection, const QString &userID)
{
    DbQuery q(connection);
    q.add(QStringLiteral("SELECT \"USERID\", \"RNO\", \"PASSW\" FROM \"OVO2\".\"M_SUSER\""));
    if (!userID.isEmpty()) {
        q.add(QStringLiteral(" WHERE \"USERID\" = :USERID"));
        q.setText(QStringLiteral("USERID"), userID);
    }
    q.open();
    const RecordSet users = q.records();
    for (int row = 0; row < users.rowCount(); ++row) {
        const QString stored = users.field(row, QStringLiteral("PASSW")).asString();
        if (PasswordHash::isHash(stored))
            continue;
        q.clear();
        q.add(QStringLiteral("UPDATE \"OVO2\".\"M_SUSER\" SET \"PASSW\" = :PASSW"));
        q.add(QStringLiteral(" WHERE \"USERID\" = :USERID AND \"RNO\" = :RNO AND \"PASSW\" = :OLDPASSW"));
        q.setText(QStringLiteral("PASSW"), PasswordHash::hash(trimBlanks(stored)));
        q.setText(QStringLiteral("USERID"), users.field(row, QStringLiteral("USERID")).asString());
        q.setInteger(QStringLiteral("RNO"), users.field(row, QStringLiteral("RNO")).asInteger());
        q.setText(QStringLiteral("OLDPASSW"), stored);
        q.execSQL();
    }
}

TUserRefusal Delete(DbConnection &connection, const QString &USERID, int RNO, const QString &UPDUSERID)
{
    TransactionScope transaction(connection);
    LockForTransaction(connection, WriteLock::UserVersions, 0);
    if (!OtherAdministratorExists(connection, USERID)) {
        DbQuery rank(connection);
        rank.add(QStringLiteral(
            R"(SELECT * FROM "OVO2"."M_SUSER" WHERE "USERID" = :USERID AND "RNO" = :RNO AND "RANK" = 2)"));
        rank.setText(QStringLiteral("USERID"), USERID);
        rank.setInteger(QStringLiteral("RNO"), RNO);
        rank.open();
        if (!rank.isEmpty())
            return TUserRefusal::LastAdministrator;
    }
    DbQuery q(connection);
    q.add(QStringLiteral(R"(UPDATE "OVO2"."M_SUSER" SET "DELKBN" = 1)"));
    q.add(QStringLiteral(R"( , "UPDDTM" = NOW(), "UPDUSERID" = :UPDUSERID)"));
    q.add(QStringLiteral(R"( WHERE "USERID" = :USERID AND "RNO" = :RNO)"));
    q.add(QStringLiteral("   AND ") + CurrentVersionSql());
    q.setText(QStringLiteral("USERID"), USERID);
    q.setInteger(QStringLiteral("RNO"), RNO);
    q.setText(QStringLiteral("UPDUSERID"), UPDUSERID);
    if (q.execSQL() != 1)
        RefuseWrite(TWriteRefusal::ChangedElsewhere);
    transaction.commit();
    return TUserRefusal::None;
}

} // namespace UserStore

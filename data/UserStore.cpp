#include "data/UserStore.h"

#include "data/CurrentVersion.h"
#include "platform/core/DbError.h"
#include "platform/core/DbQuery.h"
#include "platform/core/RecordSet.h"
#include "platform/core/TransactionScope.h"

#include <stdexcept>

namespace UserStore {

namespace {

// Every column of the user master but the password, which only administrators read.
const char *const kUserColumns = R"(U."USERID", U."RNO", U."ACTKBN", U."USERNM", U."USERKANA", U."RANK", U."DELKBN",)"
                                 R"( U."INSDTM", U."INSUSERID", U."UPDDTM", U."UPDUSERID")";

// The user's current version as the open query's row has it.
TUserCurrent currentUser(const DbQuery &q)
{
    TUserCurrent current;
    current.USERID = q.field(QStringLiteral("USERID")).asString();
    current.RNO = q.field(QStringLiteral("RNO")).asInteger();
    current.USERKANA = q.field(QStringLiteral("USERKANA")).asString();
    current.USERNM = q.field(QStringLiteral("USERNM")).asString();
    current.RANK = static_cast<TUserRank>(q.field(QStringLiteral("RANK")).asInteger());
    return current;
}

// The result of a user routine by its name: "done", "changed" (the user changed since it was
// read) or "last_administrator" (it would leave no administrator).
TUserRefusal routineResult(const QString &result)
{
    if (result == QLatin1String("changed"))
        throw WriteRefused(TWriteRefusal::ChangedElsewhere);
    if (result == QLatin1String("last_administrator"))
        return TUserRefusal::LastAdministrator;
    if (result != QLatin1String("done"))
        throw std::runtime_error("a user routine gave an unknown result: " + result.toStdString());
    return TUserRefusal::None;
}

// Runs a user routine in a transaction of its own: a statement that writes is never sent twice
// on a connection lost in between, as a read may be.
QString runRoutine(DbConnection &connection, DbQuery &q)
{
    TransactionScope transaction(connection);
    q.open();
    const QString result = q.field(QStringLiteral("V")).asString();
    transaction.commit();
    return result;
}

void bindVerifier(DbQuery &q, const QString &verifier)
{
    if (verifier.isEmpty())
        q.setNull(QStringLiteral("VERIFIER"), DbQuery::Type::Text);
    else
        q.setText(QStringLiteral("VERIFIER"), verifier);
}

} // namespace

std::optional<TUserCurrent> ReadCurrent(DbConnection &connection, const QString &USERID)
{
    DbQuery q(connection);
    q.add(QStringLiteral("SELECT ") + QString::fromUtf8(kUserColumns));
    q.add(QStringLiteral(R"(  FROM "OVO2"."M_SUSER" U)"));
    q.add(QStringLiteral(R"( WHERE U."USERID" = :USERID)"));
    q.add(QStringLiteral("   AND ") + CurrentVersionSql(QStringLiteral("U")));
    q.setText(QStringLiteral("USERID"), USERID);
    q.open();
    if (q.isEmpty())
        return std::nullopt;
    return currentUser(q);
}

std::optional<TUserCurrent> ReadOwn(DbConnection &connection)
{
    DbQuery q(connection);
    q.add(QStringLiteral(R"(SELECT * FROM "OVO2"."user_own_row"())"));
    q.open();
    if (q.isEmpty())
        return std::nullopt;
    TUserCurrent current = currentUser(q);
    current.initialPassword = q.field(QStringLiteral("INITIAL")).asInteger() == 1;
    return current;
}

RecordSet CurrentUsers(DbConnection &connection)
{
    DbQuery q(connection);
    q.add(QStringLiteral("SELECT ") + QString::fromUtf8(kUserColumns));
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
    q.add(QStringLiteral("SELECT ") + QString::fromUtf8(kUserColumns));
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
    q.add(QStringLiteral(R"(SELECT 1 AS "V" FROM "OVO2"."M_SUSER" WHERE "RANK" = 2 AND "USERID" <> :USERID)"));
    q.add(QStringLiteral("   AND ") + CurrentVersionSql());
    q.setText(QStringLiteral("USERID"), userID);
    q.open();
    return !q.isEmpty();
}

TUserRefusal SaveVersion(DbConnection &connection, const TUserVersion &version, int seenRNO)
{
    DbQuery q(connection);
    q.add(QStringLiteral(R"(SELECT "OVO2"."user_save"(:USERID, :SEEN, :USERNM, :USERKANA, :RANK, :VERIFIER) AS "V")"));
    q.setText(QStringLiteral("USERID"), version.USERID);
    q.setInteger(QStringLiteral("SEEN"), seenRNO);
    q.setText(QStringLiteral("USERNM"), version.USERNM);
    q.setText(QStringLiteral("USERKANA"), version.USERKANA);
    q.setInteger(QStringLiteral("RANK"), static_cast<int>(version.RANK));
    bindVerifier(q, version.verifier);
    return routineResult(runRoutine(connection, q));
}

TUserRefusal Delete(DbConnection &connection, const QString &USERID, int RNO)
{
    DbQuery q(connection);
    q.add(QStringLiteral(R"(SELECT "OVO2"."user_delete"(:USERID, :RNO) AS "V")"));
    q.setText(QStringLiteral("USERID"), USERID);
    q.setInteger(QStringLiteral("RNO"), RNO);
    return routineResult(runRoutine(connection, q));
}

void ChangeOwnPassword(DbConnection &connection, int seenRNO, const QString &verifier)
{
    DbQuery q(connection);
    q.add(QStringLiteral(R"(SELECT "OVO2"."user_own_password"(:SEEN, :VERIFIER) AS "V")"));
    q.setInteger(QStringLiteral("SEEN"), seenRNO);
    bindVerifier(q, verifier);
    // A user's own password change leaves every rank as it was: only "changed" can refuse it.
    static_cast<void>(routineResult(runRoutine(connection, q)));
}

QStringList MatchRolesToUsers(DbConnection &connection)
{
    DbQuery q(connection);
    q.add(QStringLiteral(R"(SELECT "V" FROM "OVO2"."users_after_restore"() AS "V")"));
    q.open();
    QStringList users;
    for (q.first(); !q.eof(); q.next())
        users << q.field(QStringLiteral("V")).asString();
    return users;
}

} // namespace UserStore

/*
 * Lists, stores and prunes a case's exclusion days in D_RESTRAINTJOGAI, each measured against the
 * case's period in D_RESTRAINT. The period's first and last day are built in SQL as "yyyymmdd"
 * texts, so they compare with the bound day text in string order. Save inserts or updates in one
 * statement gated by that period. When it affects no row, Save reads the case again to tell why.
 * DeleteOutOfPeriod uses the same bounds to remove the days that a changed period no longer
 * covers.
 */
#include "data/ExclusionDayStore.h"

#include "data/DbDate.h"
#include "platform/core/DbError.h"
#include "platform/core/DbQuery.h"

namespace {

// The case's first and last day by the case-period rule, as "yyyymmdd" texts: the end is
// the day of the actual end, else the planned end, else 2100/12/31.
const QString kFirstDay = QStringLiteral(R"(TO_CHAR(D."STRDATE",'YYYYMMDD'))");
// An end column holding the zero date counts as unset, so each is taken only when its text differs
// from '18991230'. For example, ENDDTM unset and ENDDATE set gives ENDDATE's day; both unset gives
// '21001231'.
QString lastDaySql()
{
    return QStringLiteral(R"((CASE WHEN TO_CHAR(D."ENDDTM",'YYYYMMDD') <> %1 THEN TO_CHAR(D."ENDDTM",'YYYYMMDD'))"
                          R"( WHEN TO_CHAR(D."ENDDATE",'YYYYMMDD') <> %1 THEN TO_CHAR(D."ENDDATE",'YYYYMMDD'))"
                          R"( ELSE '21001231' END))")
        .arg(DbDate::zeroSql());
}

} // namespace

namespace ExclusionDayStore {

RecordSet ReadList(DbConnection &connection, int KNO)
{
    DbQuery q(connection);
    q.add(QStringLiteral(R"(SELECT J.*)"));
    // ON CONFLICT ("KNO","DTE") implies one row per case and day, so within the KNO filter PKEY is
    // unique per row.
    q.add(QStringLiteral(R"(,CAST(TO_CHAR(J."DTE",'YYYYMMDD') AS character varying(8)) AS PKEY)"));
    q.add(QStringLiteral(R"(,CAST((CASE WHEN J."JRIYU" = 1 THEN '当日拘束なし')"));
    q.add(QStringLiteral(R"(  WHEN J."JRIYU" = 2 THEN 'アイウ該当')"));
    // Any reason other than 1 or 2 gets an empty name rather than NULL.
    q.add(QStringLiteral(R"( ELSE '' END) AS character varying(12)) AS RIYUNM)"));
    q.add(QStringLiteral(R"(  FROM "OVO2"."D_RESTRAINTJOGAI" J)"));
    q.add(QStringLiteral(R"( WHERE J."KNO" = :KNO)"));
    q.add(QStringLiteral(R"( ORDER BY J."DTE")"));
    q.setInteger(QStringLiteral("KNO"), KNO);
    q.open();
    return q.records();
}

TDayRefusal Save(DbConnection &connection, int KNO, const QDate &day, int JRIYU, const QString &INSID)
{
    // FOR SHARE waits for a change of the case in progress (an end, a new period, a
    // delete) and then checks the day against the committed case; while the day is being
    // stored the case cannot change, so the clean-up of a later end sees the day and a
    // deleted case takes no day.
    DbQuery q(connection);
    q.add(QStringLiteral(R"(INSERT INTO "OVO2"."D_RESTRAINTJOGAI")"));
    q.add(QStringLiteral(R"(("KNO","DTE","JRIYU","INSID","INSDTM"))"));
    // The SELECT yields a row only when the case exists, is not deleted and the day lies within
    // its period. Otherwise nothing is inserted and the affected count is 0.
    q.add(QStringLiteral(R"(SELECT D."KNO",TO_TIMESTAMP(:DTE,'YYYYMMDD'),:JRIYU,:INSID,CURRENT_TIMESTAMP(0))"));
    q.add(QStringLiteral(R"(  FROM "OVO2"."D_RESTRAINT" D)"));
    q.add(QStringLiteral(R"( WHERE D."KNO" = :KNO AND D."DELKBN" = 0)"));
    q.add(QStringLiteral("   AND :DTE BETWEEN ") + kFirstDay + QStringLiteral(" AND ") + lastDaySql());
    q.add(QStringLiteral("   FOR SHARE OF D"));
    // A day the case already has takes the new reason, inserter and time instead of failing on the
    // unique key.
    q.add(QStringLiteral(R"(ON CONFLICT ("KNO","DTE") DO UPDATE SET)"));
    q.add(QStringLiteral(R"( "JRIYU" = EXCLUDED."JRIYU")"));
    q.add(QStringLiteral(R"(,"INSID" = EXCLUDED."INSID","INSDTM" = CURRENT_TIMESTAMP(0))"));
    q.setInteger(QStringLiteral("KNO"), KNO);
    q.setText(QStringLiteral("DTE"), DbDate::dayText(day));
    q.setInteger(QStringLiteral("JRIYU"), JRIYU);
    q.setText(QStringLiteral("INSID"), INSID);
    // One affected row means stored or updated. Zero means the gated SELECT found no eligible
    // case, and the lines below work out which condition failed.
    if (q.execSQL() == 1)
        return TDayRefusal::None;

    q.clear();
    q.add(QStringLiteral("SELECT ") + kFirstDay + QStringLiteral(R"( AS FIRSTDAY, D."DELKBN")"));
    q.add(QStringLiteral(R"(  FROM "OVO2"."D_RESTRAINT" D WHERE D."KNO" = :KNO)"));
    q.setInteger(QStringLiteral("KNO"), KNO);
    q.open();
    // A case that is missing is refused the same way as a deleted one.
    if (q.isEmpty() || q.field(QStringLiteral("DELKBN")).asInteger() == 1)
        throw WriteRefused(TWriteRefusal::Deleted);
    // Day texts in "yyyymmdd" compare in calendar order. A day of a live case that is not before
    // the start was rejected by the period filter, so it must lie after the end.
    return DbDate::dayText(day) < q.field(QStringLiteral("FIRSTDAY")).asString() ? TDayRefusal::BeforeStart
                                                                                 : TDayRefusal::AfterEnd;
}

void Delete(DbConnection &connection, int KNO, const QDate &day)
{
    DbQuery q(connection);
    q.add(QStringLiteral(R"(DELETE FROM "OVO2"."D_RESTRAINTJOGAI")"));
    q.add(QStringLiteral(R"( WHERE "KNO" = :KNO)"));
    q.add(QStringLiteral(R"(   AND "DTE" = TO_TIMESTAMP(:DTE,'YYYYMMDD'))"));
    q.setInteger(QStringLiteral("KNO"), KNO);
    q.setText(QStringLiteral("DTE"), DbDate::dayText(day));
    // The affected count is ignored, so deleting a day that is already gone raises nothing.
    q.execSQL();
}

void DeleteOutOfPeriod(DbConnection &connection, int KNO)
{
    DbQuery q(connection);
    q.add(QStringLiteral("SELECT ") + kFirstDay + QStringLiteral(" AS STRDTE, ") + lastDaySql()
          + QStringLiteral(" AS ENDDTE"));
    q.add(QStringLiteral(R"(  FROM "OVO2"."D_RESTRAINT" D WHERE D."KNO" = :KNO AND D."DELKBN" = 0)"));
    q.setInteger(QStringLiteral("KNO"), KNO);
    q.open();
    // A deleted or missing case keeps its days untouched.
    if (q.isEmpty())
        return;
    const QString STRDTE = q.field(QStringLiteral("STRDTE")).asString();
    const QString ENDDTE = q.field(QStringLiteral("ENDDTE")).asString();
    q.clear();
    q.add(QStringLiteral(R"(DELETE FROM "OVO2"."D_RESTRAINTJOGAI")"));
    q.add(QStringLiteral(R"( WHERE "KNO" = :KNO)"));
    // The comparisons are strict, so days on the start or end day stay.
    q.add(QStringLiteral(R"(   AND (("DTE" < TO_TIMESTAMP(:STRDTE,'YYYYMMDD')))"));
    q.add(QStringLiteral(R"(    OR  ("DTE" > TO_TIMESTAMP(:ENDDTE,'YYYYMMDD'))))"));
    q.setInteger(QStringLiteral("KNO"), KNO);
    q.setText(QStringLiteral("STRDTE"), STRDTE);
    q.setText(QStringLiteral("ENDDTE"), ENDDTE);
    q.execSQL();
}

} // namespace ExclusionDayStore

/*
 * Looks up per-day marks of restraint cases: a case's exclusion reason for a day in
 * D_RESTRAINTJOGAI, and whether the patient has a D_SANTEI row with JKBN 1 that day.
 * TDayMarkQueries builds its two queries once in the constructor and reruns them on each call with
 * new parameters. ReadRecordList lists a case's records with the same marks as display columns,
 * through the joins AddDayMarkJoins adds. JogaiFlags turns a reason into three 0/1 flags.
 */
#include "data/DayMarkStore.h"

#include "data/DbDate.h"

TDayMarkQueries::TDayMarkQueries(DbConnection &connection) : ADOQJR(connection), ADOQJOGAI(connection)
{
    ADOQJR.add(QStringLiteral(R"(SELECT * FROM "OVO2"."D_SANTEI")"));
    ADOQJR.add(QStringLiteral(R"( WHERE "ID" = :ID AND "DTE" = TO_TIMESTAMP(:DTE,'YYYYMMDD'))"));
    // IsSanteiDay is therefore true only for a row with JKBN 1, not for any fee row of the day.
    ADOQJR.add(QStringLiteral(R"(   AND "JKBN" = 1)"));
    ADOQJOGAI.add(QStringLiteral(R"(SELECT * FROM "OVO2"."D_RESTRAINTJOGAI")"));
    ADOQJOGAI.add(QStringLiteral(R"( WHERE "KNO" = :KNO AND "DTE" = TO_TIMESTAMP(:DTE,'YYYYMMDD'))"));
}

int TDayMarkQueries::GetJogaiRiyu(int KNO, const QDate &day)
{
    // Closing first lets open() run the query again with the new values. Closing afterwards leaves
    // no cursor open between calls.
    ADOQJOGAI.close();
    ADOQJOGAI.setInteger(QStringLiteral("KNO"), KNO);
    ADOQJOGAI.setText(QStringLiteral("DTE"), DbDate::dayText(day));
    ADOQJOGAI.open();
    // jrNone is returned when the case has no exclusion row for the day.
    const int riyu = ADOQJOGAI.isEmpty() ? jrNone : ADOQJOGAI.field(QStringLiteral("JRIYU")).asInteger();
    ADOQJOGAI.close();
    return riyu;
}

bool TDayMarkQueries::IsSanteiDay(qint64 ID, const QDate &day)
{
    ADOQJR.close();
    ADOQJR.setInt64(QStringLiteral("ID"), ID);
    ADOQJR.setText(QStringLiteral("DTE"), DbDate::dayText(day));
    ADOQJR.open();
    const bool found = !ADOQJR.isEmpty();
    ADOQJR.close();
    return found;
}

RecordSet ReadRecordList(DbConnection &connection, TRecordTable table, int KNO, bool withDeleted)
{
    DbQuery query(connection);
    query.add(QStringLiteral("SELECT"));
    query.add(QStringLiteral("  D.*"));
    query.add(QStringLiteral(R"(, CAST(TO_CHAR(D."DTM",'YYYY-MM-DD HH24:MI') AS character varying(16))  AS DTMC)"));
    // JOGAIMK marks any stored reason. NODAYMK marks reason 1, JRIYU1MK reason 2, and JRIYU2MK a
    // fee row with JKBN 1.
    query.add(QStringLiteral(R"(, CAST((CASE WHEN COALESCE(J."JRIYU",-1) <> -1 THEN '除外')"));
    query.add(QStringLiteral("  ELSE '' END) AS character varying(2)) AS JOGAIMK"));
    query.add(QStringLiteral(R"(, CAST((CASE WHEN J."JRIYU" = 1 THEN '〇')"));
    query.add(QStringLiteral("  ELSE '' END) AS character varying(2)) AS NODAYMK"));
    query.add(QStringLiteral(R"(, CAST((CASE WHEN J."JRIYU" = 2 THEN '〇')"));
    query.add(QStringLiteral("  ELSE '' END) AS character varying(2)) AS JRIYU1MK"));
    query.add(QStringLiteral(R"(, CAST((CASE WHEN S."JKBN" = 1 THEN '〇')"));
    query.add(QStringLiteral("  ELSE '' END) AS character varying(2)) AS JRIYU2MK"));
    query.add(QStringLiteral(R"(  FROM "OVO2".")") + RecordTableName(table) + QStringLiteral(R"(" D)"));
    // Must come after FROM and before WHERE, and supplies the aliases J and S used in the select
    // list.
    AddDayMarkJoins(query);
    query.add(QStringLiteral(R"( WHERE D."KNO" = :KNO)"));
    if (!withDeleted)
        query.add(QStringLiteral(R"(   AND D."DELKBN" = 0)"));
    query.add(QStringLiteral(R"( ORDER BY D."RNO" DESC)"));
    query.setInteger(QStringLiteral("KNO"), KNO);
    query.open();
    return query.records();
}

void AddDayMarkJoins(DbQuery &query)
{
    // The case row is joined only to reach its patient ID for the fee join. For a deleted case,
    // B.ID is NULL and no fee row matches.
    query.add(QStringLiteral(R"(  LEFT JOIN "OVO2"."D_RESTRAINT" B ON D."KNO" = B."KNO" AND B."DELKBN" = 0)"));
    query.add(QStringLiteral(
        R"(  LEFT JOIN "OVO2"."D_RESTRAINTJOGAI" J ON D."KNO" = J."KNO" AND date_trunc('day',D."DTM") = J."DTE")"));
    query.add(QStringLiteral(R"(  LEFT JOIN "OVO2"."D_SANTEI" S ON B."ID" = S."ID")"));
    // A fee row matches by a day range on DTM, [day, day + 1), while an exclusion row must equal
    // the truncated day.
    query.add(QStringLiteral(
        R"(  AND S."DTE" >= date_trunc('day',D."DTM") AND S."DTE" < date_trunc('day',D."DTM") + INTERVAL '1 day')"));
}

TJogaiFlags JogaiFlags(int JRIYU)
{
    TJogaiFlags flags;
    // For example, jrAiu gives JOGAI 1, NODAY 0 and JRIYU1 1. Any value other than jrNoRestraint
    // and jrAiu, including jrNone, gives all three flags as 0.
    flags.JOGAI = JRIYU == jrNoRestraint || JRIYU == jrAiu ? 1 : 0;
    flags.NODAY = JRIYU == jrNoRestraint ? 1 : 0;
    flags.JRIYU1 = JRIYU == jrAiu ? 1 : 0;
    return flags;
}

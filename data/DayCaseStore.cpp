/*
 * Lists the live restraint cases in force on one day with a single query. Each case is joined to
 * its patient's current name, a count of that day's records from the table the filter picks, the
 * day's exclusion reason and the patient's fee row for the day. The rows are then copied into
 * TDayCase values in case number order.
 */
#include "data/DayCaseStore.h"

#include "data/CurrentVersion.h"
#include "data/DbDate.h"
#include "data/RestraintDayCount.h"
#include "platform/core/DbQuery.h"

namespace DayCaseStore {

QVector<TDayCase> ReadCases(DbConnection &db, const TDayCaseFilter &filter)
{
    // The record table is spliced in by name, since a table cannot be a bound parameter.
    const QString records = QStringLiteral(R"("OVO2".")") + RecordTableName(filter.records) + u'"';
    DbQuery q(db);
    // COALESCE turns a missing fee row into SANTEI -1.
    q.add(QStringLiteral(
        R"(SELECT D."KNO",D."ID",D."STRDATE",D."ENDDATE",D."ENDDTM",Z."NAME",Z."KANA",R.RECSU,COALESCE(S."JKBN",-1) AS SANTEI,J."JRIYU")"));
    q.add(QStringLiteral(R"(  FROM "OVO2"."D_RESTRAINT" D)"));
    q.add(QStringLiteral(R"(LEFT JOIN "OVO2"."M_KANJA" Z ON D."ID" = Z."ID" AND )")
          + CurrentVersionSql(QStringLiteral("Z")));
    q.add(
        QStringLiteral(R"(LEFT JOIN (SELECT "KNO",COUNT(*) AS RECSU FROM )") + records
        + QStringLiteral(
            R"( WHERE "DELKBN" = 0 AND date_trunc('day',"DTM") = TO_TIMESTAMP(:DTE1,'YYYYMMDD') GROUP BY "KNO") R ON D."KNO" = R."KNO")"));
    q.add(QStringLiteral(
        R"(LEFT JOIN "OVO2"."D_RESTRAINTJOGAI" J ON D."KNO" = J."KNO" AND J."DTE" = TO_TIMESTAMP(:DTE2,'YYYYMMDD'))"));
    q.add(QStringLiteral(
        R"(LEFT JOIN "OVO2"."D_SANTEI" S ON D."ID" = S."ID" AND S."DTE" = TO_TIMESTAMP(:DTE3,'YYYYMMDD'))"));
    q.add(QStringLiteral(R"(WHERE D."DELKBN" = 0)"));
    // The upper end of this BETWEEN is the expression CaseEndSql supplies for alias D.
    q.add(QStringLiteral(R"( AND TO_TIMESTAMP(:DTE4,'YYYYMMDD') BETWEEN D."STRDATE")"));
    q.add(QStringLiteral(" AND (") + CaseEndSql(QStringLiteral("D")) + u')');
    if (filter.withRecords == TDayRecordFilter::WithRecords)
        q.add(QStringLiteral(" AND R.RECSU > 0"));
    else if (filter.withRecords == TDayRecordFilter::WithoutRecords)
        q.add(QStringLiteral(" AND ((R.RECSU IS NULL) OR (R.RECSU = 0))"));
    if (filter.withoutExclusionDay)
        q.add(QStringLiteral(R"( AND J."KNO" IS NULL)"));
    q.add(QStringLiteral(R"(ORDER BY D."KNO")"));
    const QString day = DbDate::dayText(filter.day);
    // All four names carry the same day text.
    for (const char *name : {"DTE1", "DTE2", "DTE3", "DTE4"})
        q.setText(QLatin1String(name), day);
    q.open();

    QVector<TDayCase> rows;
    rows.reserve(q.recordCount());
    for (q.first(); !q.eof(); q.next()) {
        TDayCase c;
        c.KNO = q.field(QStringLiteral("KNO")).asInteger();
        c.ID = q.field(QStringLiteral("ID")).asInt64();
        c.KNJNM = q.field(QStringLiteral("NAME")).asString();
        c.KNJKANA = q.field(QStringLiteral("KANA")).asString();
        c.STRDATE = q.field(QStringLiteral("STRDATE")).asDate();
        c.ENDDATE = DbDate::optionalDay(q.field(QStringLiteral("ENDDATE")));
        c.ENDDTM = DbDate::optionalDateTime(q.field(QStringLiteral("ENDDTM")));
        c.RECSU = q.field(QStringLiteral("RECSU")).asInteger();
        c.JOGAI = q.field(QStringLiteral("JRIYU")).asInteger();
        c.SANTEI = q.field(QStringLiteral("SANTEI")).asInteger();
        rows << c;
    }
    return rows;
}

} // namespace DayCaseStore

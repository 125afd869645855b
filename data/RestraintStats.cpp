#include "data/RestraintStats.h"

#include "data/CurrentVersion.h"
#include "data/DbDate.h"
#include "platform/core/DbQuery.h"

namespace {

TStatsCase readCase(const DbQuery &q)
{
    TStatsCase c;
    c.KNO = q.field(QStringLiteral("KNO")).asInteger();
    c.ID = q.field(QStringLiteral("ID")).asInt64();
    c.NAME = q.field(QStringLiteral("NAME")).asString();
    c.STRDATE = q.field(QStringLiteral("STRDATE")).asDate();
    c.ENDDATE = DbDate::optionalDay(q.field(QStringLiteral("ENDDATE")));
    c.ENDDTM = DbDate::optionalDateTime(q.field(QStringLiteral("ENDDTM")));
    return c;
}

void bindDayPeriod(DbQuery &q, const QDate &from, const QDate &to)
{
    q.setText(QStringLiteral("DTEFR"), DbDate::dayText(from));
    q.setText(QStringLiteral("DTETO"), DbDate::dayText(to));
}

// The day of a stored time stamp when it is that day's midnight: the look-ups of a single day
// compare with the day's midnight.
bool midnightDay(const DbField &field, QDate &day)
{
    const QDateTime stamp = field.asDateTime();
    day = stamp.date();
    return stamp.time() == QTime(0, 0);
}

} // namespace

QVector<TStatsCase> ReadOverlappingCases(DbConnection &db, const QDate &from, const QDate &to)
{
    DbQuery q(db);
    AddOverlappingCasesSql(q);
    bindDayPeriod(q, from, to);
    q.open();
    QVector<TStatsCase> cases;
    cases.reserve(q.recordCount());
    for (q.first(); !q.eof(); q.next())
        cases << readCase(q);
    return cases;
}

QVector<TTallyCase> ReadPeriodTally(DbConnection &db, const QDate &from, const QDate &to)
{
    DbQuery q(db);
    q.add(QStringLiteral("SELECT D.\"KNO\",D.\"ID\",D.\"STRDATE\",D.\"ENDDATE\",D.\"ENDDTM\",Z.\"NAME\","));
    q.add(QStringLiteral("       JC.\"NODAY\",JC.\"JRIYU1\",JC.\"KDAY6\",SC.\"JSANTEI\""));
    q.add(QStringLiteral("  FROM \"OVO2\".\"D_RESTRAINT\" D"));
    q.add(QStringLiteral(" LEFT JOIN \"OVO2\".\"M_KANJA\" Z ON D.\"ID\" = Z.\"ID\" AND ")
          + CurrentVersionSql(QStringLiteral("Z")));
    q.add(QStringLiteral(" CROSS JOIN LATERAL (SELECT ") + CountingRangeSql() + QStringLiteral(") R"));
    q.add(QStringLiteral(" CROSS JOIN LATERAL (SELECT COUNT(*) FILTER (WHERE J.\"JRIYU\" = 1) AS \"NODAY\","));
    q.add(QStringLiteral("   COUNT(*) FILTER (WHERE J.\"JRIYU\" = 2) AS \"JRIYU1\","));
    q.add(
        QStringLiteral("   COUNT(*) FILTER (WHERE J.\"JRIYU\" > 0 AND EXISTS (SELECT 1 FROM \"OVO2\".\"D_SANTEI\" S"));
    q.add(QStringLiteral("     WHERE S.\"ID\" = D.\"ID\" AND S.\"DTE\" = J.\"DTE\" AND S.\"JKBN\" = 1)) AS \"KDAY6\""));
    q.add(QStringLiteral("   FROM \"OVO2\".\"D_RESTRAINTJOGAI\" J"));
    q.add(QStringLiteral("  WHERE J.\"KNO\" = D.\"KNO\" AND J.\"DTE\" BETWEEN R.\"FIRST\" AND R.\"LAST\") JC"));
    q.add(QStringLiteral(" CROSS JOIN LATERAL (SELECT COUNT(*) AS \"JSANTEI\" FROM \"OVO2\".\"D_SANTEI\" S"));
    q.add(QStringLiteral(
        "  WHERE S.\"ID\" = D.\"ID\" AND S.\"JKBN\" = 1 AND S.\"DTE\" BETWEEN R.\"FIRST\" AND R.\"LAST\") SC"));
    AddOverlapConditionSql(q);
    q.add(QStringLiteral("ORDER BY D.\"ID\",D.\"STRDATE\",D.\"KNO\""));
    bindDayPeriod(q, from, to);
    q.open();

    QVector<TTallyCase> cases;
    cases.reserve(q.recordCount());
    for (q.first(); !q.eof(); q.next()) {
        TTallyCase c;
        static_cast<TStatsCase &>(c) = readCase(q);
        c.counts.KDAY = CountingRange(c.STRDATE, c.ENDDATE, c.ENDDTM, from, to).days();
        c.counts.NODAY = q.field(QStringLiteral("NODAY")).asInteger();
        c.counts.JRIYU1 = q.field(QStringLiteral("JRIYU1")).asInteger();
        c.counts.JSANTEI = q.field(QStringLiteral("JSANTEI")).asInteger();
        c.counts.KDAY6 = q.field(QStringLiteral("KDAY6")).asInteger();
        cases << c;
    }
    return cases;
}

TDayMarks ReadDayMarks(DbConnection &db, const QDate &from, const QDate &to)
{
    DbQuery q(db);
    q.add(QStringLiteral("SELECT 1 AS \"KIND\",CAST(D.\"KNO\" AS bigint) AS \"KEY\",J.\"DTE\",J.\"JRIYU\" AS \"VAL\""));
    q.add(QStringLiteral("  FROM \"OVO2\".\"D_RESTRAINT\" D"));
    q.add(QStringLiteral("  JOIN \"OVO2\".\"D_RESTRAINTJOGAI\" J ON J.\"KNO\" = D.\"KNO\""));
    q.add(
        QStringLiteral("   AND J.\"DTE\" BETWEEN TO_TIMESTAMP(:DTEFR,'YYYYMMDD') AND TO_TIMESTAMP(:DTETO,'YYYYMMDD')"));
    AddOverlapConditionSql(q);
    q.add(QStringLiteral("UNION ALL"));
    q.add(QStringLiteral("SELECT 2,S.\"ID\",S.\"DTE\",S.\"JKBN\" FROM \"OVO2\".\"D_SANTEI\" S"));
    q.add(
        QStringLiteral(" WHERE S.\"DTE\" BETWEEN TO_TIMESTAMP(:DTEFR,'YYYYMMDD') AND TO_TIMESTAMP(:DTETO,'YYYYMMDD')"));
    q.add(QStringLiteral("   AND S.\"ID\" IN (SELECT D.\"ID\" FROM \"OVO2\".\"D_RESTRAINT\" D"));
    AddOverlapConditionSql(q);
    q.add(QStringLiteral(")"));
    bindDayPeriod(q, from, to);
    q.open();

    TDayMarks marks;
    for (q.first(); !q.eof(); q.next()) {
        QDate day;
        if (!midnightDay(q.field(QStringLiteral("DTE")), day))
            continue;
        const qint64 key = q.field(QStringLiteral("KEY")).asInt64();
        const int value = q.field(QStringLiteral("VAL")).asInteger();
        if (q.field(QStringLiteral("KIND")).asInteger() == 1)
            marks.exclusionReason.insert({int(key), day}, value);
        else
            marks.feeKind.insert({key, day}, value);
    }
    return marks;
}

QVector<TFeeDayRestraint> ReadFeeDayRestraints(DbConnection &db, const QDate &from, const QDate &to,
                                               const QString &ward)
{
    DbQuery q(db);
    q.add(QStringLiteral("SELECT D.*,Z.\"NAME\",COUNT(R.\"KNO\") AS \"CASES\","));
    q.add(QStringLiteral(" MIN(CASE WHEN J.\"JRIYU\" IN (1,2) THEN J.\"JRIYU\" ELSE 0 END) AS \"CJRIYU\""));
    q.add(QStringLiteral(" FROM \"OVO2\".\"D_SANTEI\" D"));
    q.add(QStringLiteral(" LEFT JOIN \"OVO2\".\"M_KANJA\" Z ON D.\"ID\" = Z.\"ID\" AND ")
          + CurrentVersionSql(QStringLiteral("Z")));
    // The patient's not deleted cases in force on the day: from the start up to the actual end
    // (with its hour when a planned end was given too), the planned end, or 2100-01-01. Joined
    // and grouped rather than counted per fee day, so that the server can hash the month's days
    // against the cases instead of looking up each day's cases on its own.
    q.add(QStringLiteral(" LEFT JOIN \"OVO2\".\"D_RESTRAINT\" R ON R.\"ID\" = D.\"ID\" AND R.\"DELKBN\" = 0"));
    q.add(QStringLiteral("   AND CAST(D.\"DTE\" AS date) BETWEEN R.\"STRDATE\" AND ")
          + CaseEndSql(QStringLiteral("R")));
    q.add(QStringLiteral(
        " LEFT JOIN \"OVO2\".\"D_RESTRAINTJOGAI\" J ON R.\"KNO\" = J.\"KNO\" AND J.\"DTE\" = CAST(D.\"DTE\" AS date)"));
    q.add(
        QStringLiteral(" WHERE D.\"DTE\" BETWEEN TO_TIMESTAMP(:DTEFR,'YYYYMMDD') AND TO_TIMESTAMP(:DTETO,'YYYYMMDD')"));
    if (!ward.isEmpty()) {
        q.add(QStringLiteral(" AND TRIM(D.\"BYOCD\") = :BYOCD"));
        q.setText(QStringLiteral("BYOCD"), ward);
    }
    // A fee day is one row of D_SANTEI (its key is the patient and the day).
    q.add(QStringLiteral(" GROUP BY D.\"ID\", D.\"DTE\", Z.\"NAME\""));
    q.add(QStringLiteral(" ORDER BY D.\"DTE\", D.\"ID\""));
    bindDayPeriod(q, from, to);
    q.open();

    QVector<TFeeDayRestraint> days;
    days.reserve(q.recordCount());
    for (q.first(); !q.eof(); q.next()) {
        TFeeDayRestraint d;
        d.DTE = q.field(QStringLiteral("DTE")).asDate();
        d.ID = q.field(QStringLiteral("ID")).asInt64();
        d.NAME = q.field(QStringLiteral("NAME")).asString();
        d.BYOCD = q.field(QStringLiteral("BYOCD")).asString();
        d.JKBN = q.field(QStringLiteral("JKBN")).asInteger();
        d.covered = q.field(QStringLiteral("CASES")).asInteger() > 0;
        d.JRIYU = d.covered ? q.field(QStringLiteral("CJRIYU")).asInteger() : 0;
        days << d;
    }
    return days;
}

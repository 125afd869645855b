#include "bench/BenchCases.h"

#include "data/DbDate.h"
#include "data/RestraintStats.h"
#include "platform/core/DbQuery.h"

#include <QLocale>

namespace {

QString count(qint64 n, const QString &what)
{
    return QLocale(QLocale::English).toString(n) + u' ' + what;
}

QDate monthEnd(const QDate &month)
{
    return month.addMonths(1).addDays(-1);
}

QStringList fetchLines(DbQuery &q, const QDate &from, const QDate &to)
{
    q.setText(QStringLiteral("DTEFR"), DbDate::dayText(from));
    q.setText(QStringLiteral("DTETO"), DbDate::dayText(to));
    q.open();
    QStringList lines;
    lines.reserve(q.recordCount());
    const QStringList names = q.records().fieldNames();
    for (q.first(); !q.eof(); q.next()) {
        QStringList fields;
        for (const QString &name : names) {
            const DbField f = q.field(name);
            fields << (f.isNull() ? QString() : f.asString());
        }
        lines << fields.join(u' ');
    }
    return lines;
}

QStringList restraintCsvProject(DbConnection &db, const QDate &from, const QDate &to)
{
    QStringList lines;
    for (const TFeeDayRestraint &d : ReadFeeDayRestraints(db, from, to, QString()))
        lines << QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                     .arg(DbDate::dayText(d.DTE))
                     .arg(d.ID)
                     .arg(d.NAME, d.BYOCD)
                     .arg(d.JKBN)
                     .arg(d.covered ? 1 : 0)
                     .arg(d.JRIYU);
    return lines;
}

QStringList restraintCsvBaseline(DbConnection &db, const QDate &from, const QDate &to)
{
    DbQuery q(db);
    q.add(QStringLiteral(
        "SELECT TO_CHAR(S.\"DTE\",'YYYYMMDD') AS A, S.\"ID\", Z.\"NAME\", S.\"BYOCD\", COALESCE(S.\"JKBN\", 0) AS K,"));
    q.add(QStringLiteral("       CASE WHEN COUNT(R.\"KNO\") > 0 THEN 1 ELSE 0 END AS C,"));
    q.add(QStringLiteral("       COALESCE(MIN(CASE WHEN J.\"JRIYU\" IN (1,2) THEN J.\"JRIYU\" ELSE 0 END), 0) AS J"));
    q.add(QStringLiteral("  FROM \"OVO2\".\"D_SANTEI\" S"));
    q.add(QStringLiteral(
        "  LEFT JOIN \"OVO2\".\"M_KANJA\" Z ON Z.\"ID\" = S.\"ID\" AND Z.\"ACTKBN\" = 1 AND Z.\"DELKBN\" = 0"));
    q.add(QStringLiteral("  LEFT JOIN \"OVO2\".\"D_RESTRAINT\" R ON R.\"ID\" = S.\"ID\" AND R.\"DELKBN\" = 0"));
    q.add(QStringLiteral("   AND CAST(S.\"DTE\" AS date) >= R.\"STRDATE\""));
    q.add(QStringLiteral("   AND CAST(S.\"DTE\" AS date) <= CASE WHEN R.\"ENDDATE\" = TIMESTAMPTZ '1899-12-30' THEN"));
    q.add(QStringLiteral(
        "         (CASE WHEN R.\"ENDDTM\" = TIMESTAMPTZ '1899-12-30' THEN TIMESTAMPTZ '2100-01-01' ELSE DATE_TRUNC('day', R.\"ENDDTM\") END)"));
    q.add(QStringLiteral(
        "       ELSE (CASE WHEN R.\"ENDDTM\" = TIMESTAMPTZ '1899-12-30' THEN R.\"ENDDATE\" ELSE R.\"ENDDTM\" END) END"));
    q.add(QStringLiteral(
        "  LEFT JOIN \"OVO2\".\"D_RESTRAINTJOGAI\" J ON J.\"KNO\" = R.\"KNO\" AND J.\"DTE\" = CAST(S.\"DTE\" AS date)"));
    q.add(
        QStringLiteral(" WHERE S.\"DTE\" BETWEEN TO_TIMESTAMP(:DTEFR,'YYYYMMDD') AND TO_TIMESTAMP(:DTETO,'YYYYMMDD')"));
    q.add(QStringLiteral(" GROUP BY S.\"DTE\", S.\"ID\", Z.\"NAME\", S.\"BYOCD\", S.\"JKBN\""));
    q.add(QStringLiteral(" ORDER BY S.\"DTE\", S.\"ID\""));
    return fetchLines(q, from, to);
}

QStringList tallyProject(DbConnection &db, const QDate &from, const QDate &to)
{
    QStringList lines;
    for (const TTallyCase &c : ReadPeriodTally(db, from, to))
        lines << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8")
                     .arg(c.KNO)
                     .arg(c.ID)
                     .arg(c.NAME)
                     .arg(c.counts.KDAY)
                     .arg(c.counts.NODAY)
                     .arg(c.counts.JRIYU1)
                     .arg(c.counts.JSANTEI)
                     .arg(c.counts.KDAY6);
    return lines;
}

QStringList tallyBaseline(DbConnection &db, const QDate &from, const QDate &to)
{
    DbQuery q(db);
    q.add(QStringLiteral("WITH C AS (SELECT D.\"KNO\", D.\"ID\", D.\"STRDATE\", Z.\"NAME\", ") + CountingRangeSql());
    q.add(QStringLiteral("  FROM \"OVO2\".\"D_RESTRAINT\" D"));
    q.add(QStringLiteral(
        "  LEFT JOIN \"OVO2\".\"M_KANJA\" Z ON D.\"ID\" = Z.\"ID\" AND Z.\"ACTKBN\" = 1 AND Z.\"DELKBN\" = 0"));
    AddOverlapConditionSql(q);
    q.add(QStringLiteral(")"));
    q.add(QStringLiteral("SELECT C.\"KNO\", C.\"ID\", C.\"NAME\", GREATEST(0, C.\"LAST\" - C.\"FIRST\" + 1) AS KDAY,"));
    q.add(QStringLiteral("       COALESCE(E.NODAY, 0) AS NODAY, COALESCE(E.JRIYU1, 0) AS JRIYU1,"));
    q.add(QStringLiteral("       COALESCE(T.JSANTEI, 0) AS JSANTEI, COALESCE(E.KDAY6, 0) AS KDAY6"));
    q.add(QStringLiteral("  FROM C"));
    q.add(QStringLiteral("  LEFT JOIN (SELECT C.\"KNO\", COUNT(*) FILTER (WHERE J.\"JRIYU\" = 1) AS NODAY,"));
    q.add(QStringLiteral("                    COUNT(*) FILTER (WHERE J.\"JRIYU\" = 2) AS JRIYU1,"));
    q.add(QStringLiteral("                    COUNT(S.\"ID\") FILTER (WHERE J.\"JRIYU\" > 0) AS KDAY6"));
    q.add(QStringLiteral(
        "               FROM C JOIN \"OVO2\".\"D_RESTRAINTJOGAI\" J ON J.\"KNO\" = C.\"KNO\" AND J.\"DTE\" BETWEEN C.\"FIRST\" AND C.\"LAST\""));
    q.add(QStringLiteral(
        "               LEFT JOIN \"OVO2\".\"D_SANTEI\" S ON S.\"ID\" = C.\"ID\" AND S.\"DTE\" = J.\"DTE\" AND S.\"JKBN\" = 1"));
    q.add(QStringLiteral("              GROUP BY C.\"KNO\") E ON E.\"KNO\" = C.\"KNO\""));
    q.add(QStringLiteral("  LEFT JOIN (SELECT C.\"KNO\", COUNT(*) AS JSANTEI"));
    q.add(QStringLiteral(
        "               FROM C JOIN \"OVO2\".\"D_SANTEI\" S ON S.\"ID\" = C.\"ID\" AND S.\"JKBN\" = 1 AND S.\"DTE\" BETWEEN C.\"FIRST\" AND C.\"LAST\""));
    q.add(QStringLiteral("              GROUP BY C.\"KNO\") T ON T.\"KNO\" = C.\"KNO\""));
    q.add(QStringLiteral(" ORDER BY C.\"ID\", C.\"STRDATE\""));
    return fetchLines(q, from, to);
}

QStringList calendarProject(DbConnection &db, const QDate &month)
{
    const QDate last = monthEnd(month);
    const TDayMarks marks = ReadDayMarks(db, month, last);
    QStringList lines;
    for (const TStatsCase &c : ReadOverlappingCases(db, month, last)) {
        const TCountRange range = CountingRange(c.STRDATE, c.ENDDATE, c.ENDDTM, month, last);
        for (QDate day = range.first; day <= range.last; day = day.addDays(1))
            lines << QStringLiteral("%1 %2 %3 %4")
                         .arg(c.KNO)
                         .arg(DbDate::dayText(day))
                         .arg(marks.reason(c.KNO, day))
                         .arg(marks.fee(c.ID, day));
    }
    return lines;
}

QStringList calendarBaseline(DbConnection &db, const QDate &month)
{
    DbQuery q(db);
    q.add(QStringLiteral("WITH C AS (SELECT D.\"KNO\", D.\"ID\", D.\"STRDATE\", ") + CountingRangeSql());
    q.add(QStringLiteral("  FROM \"OVO2\".\"D_RESTRAINT\" D"));
    AddOverlapConditionSql(q);
    q.add(QStringLiteral(")"));
    q.add(QStringLiteral("SELECT C.\"KNO\", TO_CHAR(G.DAY, 'YYYYMMDD') AS DAY, COALESCE(J.\"JRIYU\", 0) AS JRIYU,"));
    q.add(QStringLiteral("       COALESCE(S.\"JKBN\", 0) AS JKBN"));
    q.add(QStringLiteral(
        "  FROM C CROSS JOIN LATERAL generate_series(C.\"FIRST\", C.\"LAST\", INTERVAL '1 day') G(DAY)"));
    q.add(QStringLiteral(
        "  LEFT JOIN \"OVO2\".\"D_RESTRAINTJOGAI\" J ON J.\"KNO\" = C.\"KNO\" AND J.\"DTE\" = CAST(G.DAY AS date)"));
    q.add(QStringLiteral(
        "  LEFT JOIN \"OVO2\".\"D_SANTEI\" S ON S.\"ID\" = C.\"ID\" AND S.\"DTE\" = CAST(G.DAY AS date)"));
    q.add(QStringLiteral(" ORDER BY C.\"ID\", C.\"STRDATE\", G.DAY"));
    return fetchLines(q, month, monthEnd(month));
}

qint64 scalar(DbConnection &db, const QString &sql, const QDate &from, const QDate &to)
{
    DbQuery q(db);
    q.add(sql);
    q.setText(QStringLiteral("DTEFR"), DbDate::dayText(from));
    q.setText(QStringLiteral("DTETO"), DbDate::dayText(to));
    q.open();
    return q.field(QStringLiteral("N")).asInt64();
}

qint64 overlappingCases(DbConnection &db, const QDate &from, const QDate &to)
{
    DbQuery q(db);
    q.add(QStringLiteral("SELECT COUNT(*) AS N FROM \"OVO2\".\"D_RESTRAINT\" D"));
    AddOverlapConditionSql(q);
    q.setText(QStringLiteral("DTEFR"), DbDate::dayText(from));
    q.setText(QStringLiteral("DTETO"), DbDate::dayText(to));
    q.open();
    return q.field(QStringLiteral("N")).asInt64();
}

} // namespace

QList<BenchCase> benchCases(const BenchPeriod &p)
{
    const QDate month = p.month;
    return {
        {QStringLiteral("restraint CSV, one month"),
         [=](DbConnection &db) {
             return count(scalar(db,
                                 QStringLiteral("SELECT COUNT(*) AS N FROM \"OVO2\".\"D_SANTEI\" WHERE \"DTE\" BETWEEN"
                                                " TO_TIMESTAMP(:DTEFR,'YYYYMMDD') AND TO_TIMESTAMP(:DTETO,'YYYYMMDD')"),
                                 month, monthEnd(month)),
                          QStringLiteral("fee days"));
         },
         [=](DbConnection &db) { return restraintCsvProject(db, month, monthEnd(month)); },
         [=](DbConnection &db) { return restraintCsvBaseline(db, month, monthEnd(month)); },
         QStringLiteral("one joined statement")},
        {QStringLiteral("period tally, one year"),
         [=](DbConnection &db) { return count(overlappingCases(db, p.yearFrom, p.yearTo), QStringLiteral("cases")); },
         [=](DbConnection &db) { return tallyProject(db, p.yearFrom, p.yearTo); },
         [=](DbConnection &db) { return tallyBaseline(db, p.yearFrom, p.yearTo); },
         QStringLiteral("one statement, grouped counts")},
        {QStringLiteral("monthly calendar"),
         [=](DbConnection &db) { return count(overlappingCases(db, month, monthEnd(month)), QStringLiteral("cases")); },
         [=](DbConnection &db) { return calendarProject(db, month); },
         [=](DbConnection &db) { return calendarBaseline(db, month); }, QStringLiteral("one month-wide statement")},
    };
}

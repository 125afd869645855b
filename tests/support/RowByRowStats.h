/*
 * Computes the restraint tallies, a case's day marks and the fee days' restraint state with
 * separate parameterised queries run per case or per fee day. periodTally reuses three queries for
 * every case that overlaps the period and rebinds them to each case's counting range. dayMarks
 * looks up one case on one day. feeDayRestraints walks the period's fee rows and runs one coverage
 * query for each. All of them read only through the DbConnection they are given.
 */
#pragma once

// The restraint statistics read the slow way, one look-up per case and per day, with the
// statements the reports first used. The set-based readers must give the same results.

#include "data/DbDate.h"
#include "data/RestraintStats.h"
#include "platform/core/DbQuery.h"

namespace RowByRowStats {

inline QVector<TTallyCase> periodTally(DbConnection &db, const QDate &from, const QDate &to)
{
    // Counts the case's exclusion days in the range by reason: reason 1 goes into NODAY and reason
    // 2 into JRIYU1.
    DbQuery j(db);
    j.add(QStringLiteral("SELECT SUM(CASE \"JRIYU\" WHEN 1 THEN 1 ELSE 0 END) AS NODAY"));
    j.add(QStringLiteral(", SUM(CASE \"JRIYU\" WHEN 2 THEN 1 ELSE 0 END) AS JRIYU1"));
    j.add(QStringLiteral("FROM \"OVO2\".\"D_RESTRAINTJOGAI\""));
    j.add(QStringLiteral("WHERE \"KNO\" = :KNO"));
    j.add(
        QStringLiteral("  AND \"DTE\" BETWEEN TO_TIMESTAMP(:STRDTE,'YYYYMMDD') AND TO_TIMESTAMP(:ENDDTE,'YYYYMMDD')"));
    // Counts the patient's fee rows with JKBN 1 in the range; the filter is by patient ID alone,
    // not by case.
    DbQuery s(db);
    s.add(QStringLiteral("SELECT COUNT(*) AS JSANTEI"));
    s.add(QStringLiteral("FROM \"OVO2\".\"D_SANTEI\""));
    s.add(QStringLiteral("WHERE \"ID\" = :ID AND \"JKBN\" = 1"));
    s.add(
        QStringLiteral("  AND \"DTE\" BETWEEN TO_TIMESTAMP(:STRDTE,'YYYYMMDD') AND TO_TIMESTAMP(:ENDDTE,'YYYYMMDD')"));
    // Counts exclusion days with a reason above 0 that fall on a JKBN 1 fee day of the case's
    // patient; the join to D_RESTRAINT is on KNO alone, so each undeleted restraint row with that
    // KNO adds the day once.
    DbQuery k6(db);
    k6.add(QStringLiteral("SELECT COUNT(D.\"KNO\") AS KDAY6"));
    k6.add(QStringLiteral("FROM \"OVO2\".\"D_RESTRAINTJOGAI\" J"));
    k6.add(QStringLiteral("LEFT JOIN \"OVO2\".\"D_RESTRAINT\" D ON J.\"KNO\" = D.\"KNO\""));
    k6.add(QStringLiteral("WHERE J.\"KNO\" = :KNO"));
    k6.add(QStringLiteral("AND D.\"DELKBN\" = 0"));
    k6.add(QStringLiteral("AND J.\"JRIYU\" > 0"));
    k6.add(QStringLiteral("AND EXISTS"));
    k6.add(QStringLiteral(
        " (SELECT * FROM \"OVO2\".\"D_SANTEI\" S WHERE D.\"ID\" = S.\"ID\" AND S.\"DTE\" = J.\"DTE\" AND S.\"JKBN\" = 1)"));
    k6.add(QStringLiteral(
        "  AND J.\"DTE\" BETWEEN TO_TIMESTAMP(:STRDTE,'YYYYMMDD') AND TO_TIMESTAMP(:ENDDTE,'YYYYMMDD')"));

    QVector<TTallyCase> out;
    // Only cases that overlap the period come in; each one is copied into the tally's case part
    // and then counted.
    for (const TStatsCase &c : ReadOverlappingCases(db, from, to)) {
        TTallyCase t;
        static_cast<TStatsCase &>(t) = c;
        // The range limits the case's days to the period, and KDAY takes the range's day count.
        const TCountRange range = CountingRange(c.STRDATE, c.ENDDATE, c.ENDDTM, from, to);
        t.counts.KDAY = range.days();
        // The same bindings go to all three queries, so each case's keys and range replace the
        // previous case's before any query is opened.
        for (DbQuery *q : {&j, &s, &k6}) {
            q->setInteger(QStringLiteral("KNO"), c.KNO);
            q->setInt64(QStringLiteral("ID"), c.ID);
            q->setText(QStringLiteral("STRDTE"), DbDate::dayText(range.first));
            q->setText(QStringLiteral("ENDDTE"), DbDate::dayText(range.last));
        }
        // Each aggregate query has no GROUP BY and so returns a single row, whose fields are read
        // without stepping.
        j.open();
        t.counts.NODAY = j.field(QStringLiteral("NODAY")).asInteger();
        t.counts.JRIYU1 = j.field(QStringLiteral("JRIYU1")).asInteger();
        s.open();
        t.counts.JSANTEI = s.field(QStringLiteral("JSANTEI")).asInteger();
        k6.open();
        t.counts.KDAY6 = k6.field(QStringLiteral("KDAY6")).asInteger();
        out << t;
    }
    return out;
}

// The exclusion reason and fee kind of a case's day, as the calendar looked each day up.
inline QPair<int, int> dayMarks(DbConnection &db, int kno, const QDate &day)
{
    // The LEFT JOINs from the undeleted restraint row keep the case's row even when there is no
    // exclusion or fee row, so only a missing or deleted case gives the empty result and {0, 0};
    // the day is bound twice, once for each join.
    DbQuery q(db);
    q.add(QStringLiteral("SELECT D.\"KNO\",J.\"JRIYU\",S.\"JKBN\""));
    q.add(QStringLiteral("  FROM \"OVO2\".\"D_RESTRAINT\" D"));
    q.add(QStringLiteral(
        " LEFT JOIN \"OVO2\".\"D_RESTRAINTJOGAI\" J ON D.\"KNO\" = J.\"KNO\" AND J.\"DTE\" = TO_TIMESTAMP(:DTE1,'YYYYMMDD')"));
    q.add(QStringLiteral(
        " LEFT JOIN \"OVO2\".\"D_SANTEI\" S ON D.\"ID\" = S.\"ID\" AND S.\"DTE\" = TO_TIMESTAMP(:DTE2,'YYYYMMDD')"));
    q.add(QStringLiteral("WHERE D.\"KNO\" = :KNO"));
    q.add(QStringLiteral("  AND D.\"DELKBN\" = 0"));
    q.setInteger(QStringLiteral("KNO"), kno);
    q.setText(QStringLiteral("DTE1"), DbDate::dayText(day));
    q.setText(QStringLiteral("DTE2"), DbDate::dayText(day));
    q.open();
    if (q.isEmpty())
        return {0, 0};
    // Only the first returned row is read when several match.
    return {q.field(QStringLiteral("JRIYU")).asInteger(), q.field(QStringLiteral("JKBN")).asInteger()};
}

// The fee days of a period with the restraint state of each, one look-up per fee day. Where
// two cases cover a day, the first row the server returns decides.
inline QVector<TFeeDayRestraint> feeDayRestraints(DbConnection &db, const QDate &from, const QDate &to)
{
    // Every fee row in the period, in day then patient order, with the patient's name when an
    // active, undeleted patient row exists, and an empty name otherwise.
    DbQuery q(db);
    q.add(QStringLiteral("SELECT D.*,Z.\"NAME\""));
    q.add(QStringLiteral(" FROM \"OVO2\".\"D_SANTEI\" D"));
    q.add(QStringLiteral(
        " LEFT JOIN \"OVO2\".\"M_KANJA\" Z ON D.\"ID\" = Z.\"ID\" AND Z.\"ACTKBN\" = 1 AND Z.\"DELKBN\" = 0"));
    q.add(
        QStringLiteral(" WHERE D.\"DTE\" BETWEEN TO_TIMESTAMP(:DTEFR,'YYYYMMDD') AND TO_TIMESTAMP(:DTETO,'YYYYMMDD')"));
    q.add(QStringLiteral(" ORDER BY D.\"DTE\", D.\"ID\""));
    q.setText(QStringLiteral("DTEFR"), DbDate::dayText(from));
    q.setText(QStringLiteral("DTETO"), DbDate::dayText(to));
    q.open();
    // Finds the undeleted restraints of the patient whose span holds the day, each with that
    // case's exclusion reason for the day.
    DbQuery c(db);
    c.add(QStringLiteral("SELECT D.\"ID\",J.\"JRIYU\""));
    c.add(QStringLiteral("FROM \"OVO2\".\"D_RESTRAINT\" D"));
    c.add(QStringLiteral(
        "LEFT JOIN \"OVO2\".\"D_RESTRAINTJOGAI\" J ON D.\"KNO\" = J.\"KNO\" AND J.\"DTE\" = TO_TIMESTAMP(:DTE1,'YYYYMMDD')"));
    c.add(QStringLiteral("WHERE D.\"ID\" = :ID"));
    c.add(QStringLiteral("  AND D.\"DELKBN\" = 0"));
    // The span runs from STRDATE to the end the CASE picks: if ENDDATE is 18991230, the end is
    // ENDDTM's day, or 21000101 when ENDDTM is also 18991230; otherwise it is ENDDTM with its
    // time, or ENDDATE when ENDDTM is 18991230. For example, ENDDATE 18991230 with ENDDTM
    // 2026-03-05 09:00 gives an end of 2026-03-05 00:00, so the 5th is covered.
    c.add(QStringLiteral("AND TO_TIMESTAMP(:DTE2,'YYYYMMDD') BETWEEN D.\"STRDATE\""));
    c.add(QStringLiteral(
        "AND CASE WHEN D.\"ENDDATE\" = TO_TIMESTAMP('18991230','YYYYMMDD') THEN (CASE WHEN D.\"ENDDTM\" = TO_TIMESTAMP('18991230','YYYYMMDD') THEN TO_TIMESTAMP('21000101','YYYYMMDD')"));
    c.add(QStringLiteral(
        "  ELSE TO_TIMESTAMP(TO_CHAR(D.\"ENDDTM\",'YYYYMMDD'),'YYYYMMDD') END) ELSE (CASE WHEN D.\"ENDDTM\" = TO_TIMESTAMP('18991230','YYYYMMDD') THEN D.\"ENDDATE\" ELSE D.\"ENDDTM\" END) END"));

    QVector<TFeeDayRestraint> out;
    for (q.first(); !q.eof(); q.next()) {
        TFeeDayRestraint d;
        d.DTE = q.field(QStringLiteral("DTE")).asDate();
        d.ID = q.field(QStringLiteral("ID")).asInt64();
        d.NAME = q.field(QStringLiteral("NAME")).asString();
        d.BYOCD = q.field(QStringLiteral("BYOCD")).asString();
        d.JKBN = q.field(QStringLiteral("JKBN")).asInteger();
        // The coverage query is rebound for each fee row, with the day bound twice: once for the
        // join and once for the span test.
        c.setInt64(QStringLiteral("ID"), d.ID);
        c.setText(QStringLiteral("DTE1"), DbDate::dayText(d.DTE));
        c.setText(QStringLiteral("DTE2"), DbDate::dayText(d.DTE));
        c.open();
        // covered is true if any case spans the day. Only the first returned row's reason is kept,
        // and a missing reason or one other than 1 or 2 becomes 0.
        d.covered = !c.isEmpty();
        const int reason = d.covered ? c.field(QStringLiteral("JRIYU")).asInteger() : 0;
        d.JRIYU = reason == 1 || reason == 2 ? reason : 0;
        out << d;
    }
    return out;
}

} // namespace RowByRowStats

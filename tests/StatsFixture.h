#pragma once

// Rows of the restraint statistics' tables for the tests of the tally and the calendar.

#include "DbConnection.h"
#include "DbQuery.h"

#include <QString>

namespace StatsFixture {

struct Case {
    int kno;
    qint64 id;
    QString start;      // "yyyymmdd"
    QString plannedEnd; // "yyyymmdd"; empty: none
    QString ended;      // "yyyymmddhhnn"; empty: not ended
    int delkbn = 0;
};

inline void addCase(DbConnection &db, const Case &c)
{
    DbQuery q(db);
    q.add(QStringLiteral("INSERT INTO \"OVO2\".\"D_RESTRAINT\" (\"KNO\", \"ID\", \"DTE\", \"STRDATE\", \"STRTIME\","));
    q.add(QStringLiteral("  \"ENDDATE\", \"ENDTIME\", \"ENDDTM\", \"PRNKBN\", \"DELKBN\", \"INSID\", \"INSDTM\")"));
    q.add(QStringLiteral("VALUES (:KNO, :ID, TO_TIMESTAMP(:STR,'YYYYMMDD'), TO_TIMESTAMP(:STR,'YYYYMMDD'), -1,"));
    q.add(QStringLiteral("  TO_TIMESTAMP(:ENDDATE,'YYYYMMDD'), -1, TO_TIMESTAMP(:ENDDTM,'YYYYMMDDHH24MI'), 0, :DEL,"));
    q.add(QStringLiteral("  'test', CURRENT_TIMESTAMP(0))"));
    q.setInteger(QStringLiteral("KNO"), c.kno);
    q.setInt64(QStringLiteral("ID"), c.id);
    q.setText(QStringLiteral("STR"), c.start);
    q.setText(QStringLiteral("ENDDATE"), c.plannedEnd.isEmpty() ? QStringLiteral("18991230") : c.plannedEnd);
    q.setText(QStringLiteral("ENDDTM"), c.ended.isEmpty() ? QStringLiteral("189912300000") : c.ended);
    q.setInteger(QStringLiteral("DEL"), c.delkbn);
    q.execSQL();
}

// One version of a patient; the current one has actkbn 1.
inline void addPatient(DbConnection &db, qint64 id, int rno, const QString &name, int actkbn = 1, int delkbn = 0)
{
    DbQuery q(db);
    q.add(QStringLiteral("INSERT INTO \"OVO2\".\"M_KANJA\" (\"ID\", \"RNO\", \"ACTKBN\", \"NAME\", \"DELKBN\")"));
    q.add(QStringLiteral("VALUES (:ID, :RNO, :ACT, :NAME, :DEL)"));
    q.setInt64(QStringLiteral("ID"), id);
    q.setInteger(QStringLiteral("RNO"), rno);
    q.setInteger(QStringLiteral("ACT"), actkbn);
    q.setText(QStringLiteral("NAME"), name);
    q.setInteger(QStringLiteral("DEL"), delkbn);
    q.execSQL();
}

// An exclusion day of a case: reason 1 no restraint, 2 ア/イ/ウ.
inline void addExclusionDay(DbConnection &db, int kno, const QString &day, int reason)
{
    DbQuery q(db);
    q.add(QStringLiteral("INSERT INTO \"OVO2\".\"D_RESTRAINTJOGAI\" (\"KNO\", \"DTE\", \"JRIYU\", \"INSID\", \"INSDTM\")"));
    q.add(QStringLiteral("VALUES (:KNO, TO_TIMESTAMP(:DTE,'YYYYMMDD'), :JRIYU, 'test', CURRENT_TIMESTAMP(0))"));
    q.setInteger(QStringLiteral("KNO"), kno);
    q.setText(QStringLiteral("DTE"), day);
    q.setInteger(QStringLiteral("JRIYU"), reason);
    q.execSQL();
}

// A fee day of a patient; jkbn 1 marks an excluded fee day.
inline void addFeeDay(DbConnection &db, qint64 id, const QString &day, int jkbn = 1)
{
    DbQuery q(db);
    q.add(QStringLiteral("INSERT INTO \"OVO2\".\"D_SANTEI\" (\"ID\", \"DTE\", \"JKBN\", \"BYOCD\")"));
    q.add(QStringLiteral("VALUES (:ID, TO_TIMESTAMP(:DTE,'YYYYMMDD'), :JKBN, '01')"));
    q.setInt64(QStringLiteral("ID"), id);
    q.setText(QStringLiteral("DTE"), day);
    q.setInteger(QStringLiteral("JKBN"), jkbn);
    q.execSQL();
}

// A name of 66 bytes in CP932.
inline const QString LongName = QString(33, QChar(0x9577));

// March 2026: two cases of one patient, two of another, a long name; a deleted case and
// one after the period stay out.
inline void addMarchCases(DbConnection &c)
{
    addPatient(c, 1001, 1, QStringLiteral("山田 花子"));
    addPatient(c, 1002, 1, QStringLiteral("鈴木 一郎"));
    addPatient(c, 1003, 1, LongName);

    // Open from the 10th: 22 days; no restraint on the 12th and 13th, ア/イ/ウ on the 14th;
    // exclusion days before its start and after the period do not count.
    addCase(c, {1, 1001, "20260310", "", ""});
    addExclusionDay(c, 1, "20260312", 1);
    addExclusionDay(c, 1, "20260313", 1);
    addExclusionDay(c, 1, "20260314", 2);
    addExclusionDay(c, 1, "20260308", 1);
    addExclusionDay(c, 1, "20260402", 1);
    // Excluded fee days of the patient: the 12th (also an exclusion day of case 1), 20th and
    // 21st count for case 1, the 5th for case 2; a fee day that is not excluded never counts.
    addFeeDay(c, 1001, "20260305");
    addFeeDay(c, 1001, "20260312");
    addFeeDay(c, 1001, "20260320");
    addFeeDay(c, 1001, "20260321");
    addFeeDay(c, 1001, "20260322", 0);
    addFeeDay(c, 1001, "20260401");
    // Ended on the 5th at 09:00: 5 days; ア/イ/ウ on the 5th, an excluded fee day as well.
    addCase(c, {2, 1001, "20260201", "", "202603050900"});
    addExclusionDay(c, 2, "20260305", 2);
    // Planned to end on the 20th, ended on the 25th: the actual end counts, 16 days.
    addCase(c, {3, 1002, "20260310", "20260320", "202603250800"});
    // Ended on the 12th at 18:30, no restraint that day; the other patient's fee day on
    // the 12th is not this case's.
    addCase(c, {7, 1002, "20260101", "", "202603121830"});
    addExclusionDay(c, 7, "20260312", 1);
    // Planned to the period's last day.
    addCase(c, {4, 1003, "20260301", "20260331", ""});
    addCase(c, {5, 1002, "20260305", "", "", 1});
    addCase(c, {6, 1002, "20260401", "", ""});
}

} // namespace StatsFixture

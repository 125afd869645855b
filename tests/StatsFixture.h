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

} // namespace StatsFixture

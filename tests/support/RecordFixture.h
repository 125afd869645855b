#pragma once

#include "DbQuery.h"
#include "TestDatabase.h"

#include <QString>

// Rows for the tests of the dated-record windows: patients, cases, exclusion days, fee
// days and records, written straight into the tables. Dates are "yyyymmdd" texts and
// date-times "yyyymmddhhmm"; "18991230" is the zero date.
namespace RecordFixture {

inline const QString kZero = QStringLiteral("18991230");

inline void addPatient(DbConnection &c, qint64 id, int rno, int act, int del, const QString &name)
{
    DbQuery q(c);
    q.add(QStringLiteral(R"(INSERT INTO "OVO2"."M_KANJA" ("ID","RNO","ACTKBN","DELKBN","NAME","KANA"))"));
    q.add(QStringLiteral(" VALUES (:ID, :RNO, :ACT, :DEL, :NAME, 'かな')"));
    q.setInt64(QStringLiteral("ID"), id);
    q.setInteger(QStringLiteral("RNO"), rno);
    q.setInteger(QStringLiteral("ACT"), act);
    q.setInteger(QStringLiteral("DEL"), del);
    q.setText(QStringLiteral("NAME"), name);
    q.execSQL();
}

struct Case {
    int kno;
    qint64 id;
    QString strdate;
    int strtime;     // -1: no hour
    QString enddate; // kZero: no planned end
    int endtime;
    QString enddtm;  // "yyyymmddhhmm", or kZero when not ended
    int delkbn = 0;
};

inline void addCase(DbConnection &c, const Case &k)
{
    DbQuery q(c);
    q.add(QStringLiteral(R"(INSERT INTO "OVO2"."D_RESTRAINT" ("KNO","ID","DTE","STRDATE","STRTIME","ENDDATE","ENDTIME","ENDDTM","PRNKBN","DELKBN","INSID","INSDTM"))"));
    q.add(QStringLiteral(" VALUES (:KNO, :ID, TO_TIMESTAMP(:STRDATE,'YYYYMMDD'), TO_TIMESTAMP(:STRDATE,'YYYYMMDD'), :STRTIME,"));
    q.add(QStringLiteral("  TO_TIMESTAMP(:ENDDATE,'YYYYMMDD'), :ENDTIME, TO_TIMESTAMP(:ENDDTM,'YYYYMMDDHH24MI'), 0, :DELKBN,"));
    q.add(QStringLiteral("  'setup', TO_TIMESTAMP('20240101','YYYYMMDD'))"));
    q.setInteger(QStringLiteral("KNO"), k.kno);
    q.setInt64(QStringLiteral("ID"), k.id);
    q.setText(QStringLiteral("STRDATE"), k.strdate);
    q.setInteger(QStringLiteral("STRTIME"), k.strtime);
    q.setText(QStringLiteral("ENDDATE"), k.enddate);
    q.setInteger(QStringLiteral("ENDTIME"), k.endtime);
    q.setText(QStringLiteral("ENDDTM"), k.enddtm);
    q.setInteger(QStringLiteral("DELKBN"), k.delkbn);
    q.execSQL();
}

inline void addJogai(DbConnection &c, int kno, const QString &day, int jriyu)
{
    DbQuery q(c);
    q.add(QStringLiteral(R"(INSERT INTO "OVO2"."D_RESTRAINTJOGAI" ("KNO","DTE","JRIYU","INSID","INSDTM"))"));
    q.add(QStringLiteral(" VALUES (:KNO, TO_TIMESTAMP(:DTE,'YYYYMMDD'), :JRIYU, 'setup', CURRENT_TIMESTAMP(0))"));
    q.setInteger(QStringLiteral("KNO"), kno);
    q.setText(QStringLiteral("DTE"), day);
    q.setInteger(QStringLiteral("JRIYU"), jriyu);
    q.execSQL();
}

inline void addSantei(DbConnection &c, qint64 id, const QString &day, int jkbn)
{
    DbQuery q(c);
    q.add(QStringLiteral(R"(INSERT INTO "OVO2"."D_SANTEI" ("ID","DTE","JKBN","BYOCD"))"));
    q.add(QStringLiteral(" VALUES (:ID, TO_TIMESTAMP(:DTE,'YYYYMMDD'), :JKBN, '01')"));
    q.setInt64(QStringLiteral("ID"), id);
    q.setText(QStringLiteral("DTE"), day);
    q.setInteger(QStringLiteral("JKBN"), jkbn);
    q.execSQL();
}

// A review record (table "D_RESTRAINTREC") or a progress record ("D_SURVEY").
inline void addRecord(DbConnection &c, const QString &table, int kno, int rno, const QString &dtm,
                      int delkbn, const QString &text = QString())
{
    const bool review = table == QStringLiteral("D_RESTRAINTREC");
    DbQuery q(c);
    q.add(QStringLiteral(R"(INSERT INTO "OVO2".")") + table + QStringLiteral(R"(" ("KNO","RNO","DTM","DELKBN",")")
          + (review ? QStringLiteral("KENTO") : QStringLiteral("RECTEXT"))
          + QStringLiteral(R"(","RECTANTO","INSID","INSDTM"))"));
    q.add(QStringLiteral(" VALUES (:KNO, :RNO, TO_TIMESTAMP(:DTM,'YYYYMMDDHH24MI'), :DELKBN, :TEXT, '記録者', 'setup',"));
    q.add(QStringLiteral("  TO_TIMESTAMP('20240101','YYYYMMDD'))"));
    q.setInteger(QStringLiteral("KNO"), kno);
    q.setInteger(QStringLiteral("RNO"), rno);
    q.setText(QStringLiteral("DTM"), dtm);
    q.setInteger(QStringLiteral("DELKBN"), delkbn);
    q.setText(QStringLiteral("TEXT"), text);
    q.execSQL();
}

} // namespace RecordFixture

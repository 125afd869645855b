#pragma once

#include "platform/core/DbQuery.h"
#include "tests/support/TestDatabase.h"

#include <QString>

#include <optional>

// Rows for the tests of the windows, stores and reports: patients, cases, exclusion days, fee
// days and records, written straight into the tables. Dates are "yyyymmdd" texts and
// date-times "yyyymmddhhmm"; "18991230" is the zero date the tables hold for none.
namespace RecordFixture {

inline const QString kZero = QStringLiteral("18991230");

// A version of a patient (table "M_KANJA"). Every column has a default, so that a row names
// only what its test is about: by default the current, undeleted first version of patient 100.
// A column left at none is NULL.
struct Patient {
    qint64 id = 100;
    int rno = 1;
    int act = 1;
    int del = 0;
    QString name = QStringLiteral("山田 花子");
    std::optional<QString> kana = QStringLiteral("かな");
    std::optional<int> sex = {}; // 0 male, 1 female
    QString birth = {}; // "yyyymmdd"; empty: none
    std::optional<QString> post = {};
    std::optional<QString> adr1 = {};
    std::optional<QString> adr2 = {};
    std::optional<QString> tel = {};
    std::optional<QString> keitai = {};
    std::optional<QString> fax = {};
    std::optional<QString> mail = {};
    std::optional<QString> biko = {};
    std::optional<QString> insUser = {};
};

// A restraint case (table "D_RESTRAINT"), every column with a default: by default case 1 of
// patient 100, open from 2024-01-10 without hours. Dates are "yyyymmdd" and the end
// "yyyymmddhhmm"; an empty date is none, written as the zero date the program writes for it.
// An hour of -1 is "no hour" as the program writes it; none is NULL (rows of older versions).
struct Case {
    int kno = 1;
    qint64 id = 100;
    QString strdate = QStringLiteral("20240110");
    std::optional<int> strtime = -1;
    QString enddate = {}; // planned end
    std::optional<int> endtime = -1;
    QString enddtm = {}; // the end as ended
    int delkbn = 0;
    int prnkbn = 0;
    QString dte = {}; // the day of registration; empty: the start day
    std::optional<QString> riyu = {};
    std::optional<QString> hoho = {};
    std::optional<QString> kdtm = {};
    std::optional<QString> tokki = {};
    std::optional<QString> sname = {};
    std::optional<QString> dname = {};
    std::optional<QString> biko = {};
    QString insid = QStringLiteral("setup");
};

namespace detail {

inline void setText(DbQuery &q, const QString &name, const std::optional<QString> &value)
{
    if (value)
        q.setText(name, *value);
    else
        q.setNull(name, DbQuery::Type::Text);
}

inline void setInteger(DbQuery &q, const QString &name, const std::optional<int> &value)
{
    if (value)
        q.setInteger(name, *value);
    else
        q.setNull(name, DbQuery::Type::Integer);
}

} // namespace detail

inline void addPatient(DbConnection &c, const Patient &p)
{
    DbQuery q(c);
    q.add(QStringLiteral(R"(INSERT INTO "OVO2"."M_KANJA" ("ID","RNO","ACTKBN","DELKBN","NAME","KANA","SEX","BIRTH",)"));
    q.add(QStringLiteral(R"( "POSTCD","ADR1","ADR2","TEL","KEITAI","FAX","MAIL","BIKO","INSUSERID"))"));
    q.add(QStringLiteral(" VALUES (:ID, :RNO, :ACT, :DEL, :NAME, :KANA, :SEX, TO_TIMESTAMP(:BIRTH,'YYYYMMDD'),"));
    q.add(QStringLiteral("  :POST, :ADR1, :ADR2, :TEL, :KEITAI, :FAX, :MAIL, :BIKO, :INSUSERID)"));
    q.setInt64(QStringLiteral("ID"), p.id);
    q.setInteger(QStringLiteral("RNO"), p.rno);
    q.setInteger(QStringLiteral("ACT"), p.act);
    q.setInteger(QStringLiteral("DEL"), p.del);
    q.setText(QStringLiteral("NAME"), p.name);
    detail::setText(q, QStringLiteral("KANA"), p.kana);
    detail::setInteger(q, QStringLiteral("SEX"), p.sex);
    detail::setText(q, QStringLiteral("BIRTH"), p.birth.isEmpty() ? std::nullopt : std::optional(p.birth));
    detail::setText(q, QStringLiteral("POST"), p.post);
    detail::setText(q, QStringLiteral("ADR1"), p.adr1);
    detail::setText(q, QStringLiteral("ADR2"), p.adr2);
    detail::setText(q, QStringLiteral("TEL"), p.tel);
    detail::setText(q, QStringLiteral("KEITAI"), p.keitai);
    detail::setText(q, QStringLiteral("FAX"), p.fax);
    detail::setText(q, QStringLiteral("MAIL"), p.mail);
    detail::setText(q, QStringLiteral("BIKO"), p.biko);
    detail::setText(q, QStringLiteral("INSUSERID"), p.insUser);
    q.execSQL();
}

inline void addCase(DbConnection &c, const Case &k)
{
    DbQuery q(c);
    q.add(QStringLiteral(
        R"(INSERT INTO "OVO2"."D_RESTRAINT" ("KNO","ID","DTE","RIYU","HOHO","KDTM","TOKKI","STRDATE","STRTIME",)"));
    q.add(
        QStringLiteral(R"( "ENDDATE","ENDTIME","SNAME","DNAME","ENDDTM","PRNKBN","BIKO","DELKBN","INSID","INSDTM"))"));
    q.add(QStringLiteral(" VALUES (:KNO, :ID, TO_TIMESTAMP(:DTE,'YYYYMMDD'), :RIYU, :HOHO, :KDTM, :TOKKI,"));
    q.add(
        QStringLiteral("  TO_TIMESTAMP(:STRDATE,'YYYYMMDD'), :STRTIME, TO_TIMESTAMP(:ENDDATE,'YYYYMMDD'), :ENDTIME,"));
    q.add(QStringLiteral("  :SNAME, :DNAME, TO_TIMESTAMP(:ENDDTM,'YYYYMMDDHH24MI'), :PRNKBN, :BIKO, :DELKBN,"));
    q.add(QStringLiteral("  :INSID, TO_TIMESTAMP('20240101','YYYYMMDD'))"));
    q.setInteger(QStringLiteral("KNO"), k.kno);
    q.setInt64(QStringLiteral("ID"), k.id);
    q.setText(QStringLiteral("DTE"), k.dte.isEmpty() ? k.strdate : k.dte);
    detail::setText(q, QStringLiteral("RIYU"), k.riyu);
    detail::setText(q, QStringLiteral("HOHO"), k.hoho);
    detail::setText(q, QStringLiteral("KDTM"), k.kdtm);
    detail::setText(q, QStringLiteral("TOKKI"), k.tokki);
    q.setText(QStringLiteral("STRDATE"), k.strdate);
    detail::setInteger(q, QStringLiteral("STRTIME"), k.strtime);
    q.setText(QStringLiteral("ENDDATE"), k.enddate.isEmpty() ? kZero : k.enddate);
    detail::setInteger(q, QStringLiteral("ENDTIME"), k.endtime);
    detail::setText(q, QStringLiteral("SNAME"), k.sname);
    detail::setText(q, QStringLiteral("DNAME"), k.dname);
    q.setText(QStringLiteral("ENDDTM"), k.enddtm.isEmpty() ? kZero + QStringLiteral("0000") : k.enddtm);
    q.setInteger(QStringLiteral("PRNKBN"), k.prnkbn);
    detail::setText(q, QStringLiteral("BIKO"), k.biko);
    q.setInteger(QStringLiteral("DELKBN"), k.delkbn);
    q.setText(QStringLiteral("INSID"), k.insid);
    q.execSQL();
}

inline void addJogai(DbConnection &c, int kno, const QString &day, int jriyu)
{
    DbQuery q(c);
    q.add(QStringLiteral(R"(INSERT INTO "OVO2"."D_RESTRAINTJOGAI" ("KNO","DTE","JRIYU","INSID","INSDTM"))"));
    q.add(QStringLiteral(
        " VALUES (:KNO, TO_TIMESTAMP(:DTE,'YYYYMMDD'), :JRIYU, 'setup', TO_TIMESTAMP('20240101','YYYYMMDD'))"));
    q.setInteger(QStringLiteral("KNO"), kno);
    q.setText(QStringLiteral("DTE"), day);
    q.setInteger(QStringLiteral("JRIYU"), jriyu);
    q.execSQL();
}

// A fee day of a patient (table "D_SANTEI") on day ("yyyymmdd", or "yyyymmddhhmm" for a time of
// day) in ward; jkbn 1 marks an excluded fee day, none leaves it NULL.
inline void addSantei(DbConnection &c, qint64 id, const QString &day, std::optional<int> jkbn = 1,
                      const QString &ward = QStringLiteral("01"))
{
    DbQuery q(c);
    q.add(QStringLiteral(R"(INSERT INTO "OVO2"."D_SANTEI" ("ID","DTE","JKBN","BYOCD"))"));
    q.add(QStringLiteral(" VALUES (:ID, TO_TIMESTAMP(:DTE,'YYYYMMDDHH24MI'), :JKBN, :BYOCD)"));
    q.setInt64(QStringLiteral("ID"), id);
    q.setText(QStringLiteral("DTE"), day);
    detail::setInteger(q, QStringLiteral("JKBN"), jkbn);
    q.setText(QStringLiteral("BYOCD"), ward);
    q.execSQL();
}

// A review record (table "D_RESTRAINTREC") or a progress record ("D_SURVEY").
inline void addRecord(DbConnection &c, const QString &table, int kno, int rno, const QString &dtm, int delkbn,
                      const QString &text = QString())
{
    const bool review = table == QStringLiteral("D_RESTRAINTREC");
    DbQuery q(c);
    q.add(QStringLiteral(R"(INSERT INTO "OVO2".")") + table + QStringLiteral(R"(" ("KNO","RNO","DTM","DELKBN",")")
          + (review ? QStringLiteral("KENTO") : QStringLiteral("RECTEXT"))
          + QStringLiteral(R"(","RECTANTO","INSID","INSDTM"))"));
    q.add(
        QStringLiteral(" VALUES (:KNO, :RNO, TO_TIMESTAMP(:DTM,'YYYYMMDDHH24MI'), :DELKBN, :TEXT, '記録者', 'setup',"));
    q.add(QStringLiteral("  TO_TIMESTAMP('20240101','YYYYMMDD'))"));
    q.setInteger(QStringLiteral("KNO"), kno);
    q.setInteger(QStringLiteral("RNO"), rno);
    q.setText(QStringLiteral("DTM"), dtm);
    q.setInteger(QStringLiteral("DELKBN"), delkbn);
    q.setText(QStringLiteral("TEXT"), text);
    q.execSQL();
}

} // namespace RecordFixture

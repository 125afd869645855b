#include "RecordReportSelection.h"

#include "CommonU.h"
#include "DbQuery.h"
#include "Dialogs.h"
#include "FrmOBaseU.h"
#include "FrmSrcKanjaU.h"
#include "NumberEdit.h"
#include "ShadoLbl.h"
#include "UiHelpers.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>

namespace RecordReportSelection {

namespace {

const QDate kZeroDate(1899, 12, 30);
const QDate kOpenEnd(2100, 12, 31);

struct CloseOnExit {
    DbQuery &query;
    ~CloseOnExit() { query.close(); }
};

// STRDTE and ENDDTE (the last minute of the end day) of the period.
void SetPeriod(DbQuery &query, const Controls &c)
{
    query.setText(QStringLiteral("STRDTE"), c.dtpFr->date().toString(QStringLiteral("yyyyMMdd")));
    query.setText(QStringLiteral("ENDDTE"), c.dtpTo->date().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("2359"));
}

} // namespace

void SetUpControls(const Controls &c, std::initializer_list<TShadowLabel *> cells)
{
    for (TShadowLabel *cell : cells) {
        StyleTitleBand(cell);
        QFont font = cell->font();
        font.setPixelSize(12);
        cell->setFont(font);
    }
    c.nedtID->setMaxIntLength(9);
    c.nedtID->setLimit(true);
    c.nedtID->setMin(0);
    c.nedtID->setMax(999999999);
    c.nedtID->setZeroVisible(false);
    for (QDateEdit *picker : {c.dtpFr, c.dtpTo}) {
        setInputMethodOff(picker);
        picker->setDate(QDate::currentDate());
    }
}

void PreparePatientQuery(DbQuery &patients)
{
    patients.close();
    patients.clear();
    patients.add(QStringLiteral(R"(SELECT * FROM "OVO2"."M_KANJA")"));
    patients.add(QStringLiteral(R"( WHERE "ID" = :ID)"));
    patients.add(QStringLiteral(R"(   AND "ACTKBN" = 1 AND "DELKBN" = 0)"));
}

void Preset(QWidget *owner, const Controls &c, DbQuery &cases, DbQuery &patients, int KNO)
{
    cases.close();
    if (KNO != 0) {
        CloseOnExit closing{cases};
        cases.clear();
        cases.add(QStringLiteral(R"(SELECT * FROM "OVO2"."D_RESTRAINT")"));
        cases.add(QStringLiteral(R"( WHERE "KNO" = :KNO AND "DELKBN" = 0)"));
        cases.setInteger(QStringLiteral("KNO"), KNO);
        cases.open();
        if (!cases.isEmpty()) {
            c.nedtID->setAsInt64(cases.field(QStringLiteral("ID")).asInt64());
            c.dtpFr->setDate(cases.field(QStringLiteral("STRDATE")).asDate());
            const QDate ended = cases.field(QStringLiteral("ENDDTM")).asDate();
            const QDate planned = cases.field(QStringLiteral("ENDDATE")).asDate();
            c.dtpTo->setDate(ended != kZeroDate ? ended : planned != kZeroDate ? planned : kOpenEnd);
        }
    } else {
        c.dtpFr->setDate(QDate::currentDate());
        c.dtpTo->setDate(QDate::currentDate());
        c.nedtID->setAsInteger(0);
    }
    ShowPatientName(owner, c, patients);
    c.dtpFr->setFocus();
}

void ShowPatientName(QWidget *owner, const Controls &c, DbQuery &patients)
{
    if (c.nedtID->asInt64() == 0) {
        c.lblKNJNM->setText(QStringLiteral("全患者対象"));
        return;
    }
    CloseOnExit closing{patients};
    patients.setInteger(QStringLiteral("ID"), c.nedtID->asInteger());
    patients.open();
    if (patients.isEmpty()) {
        Dialogs::warning(owner, AppTitle, QStringLiteral("存在しない患者番号です。"));
        c.lblKNJNM->setText(QString());
        return;
    }
    c.lblKNJNM->setText(patients.field(QStringLiteral("NAME")).asString());
}

void SearchPatient(QWidget *owner, const Controls &c, DbQuery &patients)
{
    int id = 0;
    if (!::SearchPatient(owner, id))
        return;
    c.nedtID->setAsInteger(id);
    ShowPatientName(owner, c, patients);
}

void SetCasesStatement(DbQuery &query, const Controls &c, const QString &columns, const QString &table)
{
    query.close();
    query.clear();
    query.add(QStringLiteral("SELECT DISTINCT ") + columns);
    query.add(QStringLiteral(R"(  FROM "OVO2"."%1" R)").arg(table));
    query.add(QStringLiteral(R"( LEFT JOIN "OVO2"."D_RESTRAINT" D ON R."KNO" = D."KNO" AND D."DELKBN" = 0)"));
    query.add(QStringLiteral(R"( LEFT JOIN "OVO2"."M_KANJA" Z ON D."ID" = Z."ID" AND Z."ACTKBN" = 1 AND Z."DELKBN" = 0)"));
    query.add(QStringLiteral(R"( WHERE R."DTM" BETWEEN TO_TIMESTAMP(:STRDTE,'YYYYMMDD') AND TO_TIMESTAMP(:ENDDTE,'YYYYMMDDHH24MI'))"));
    query.add(QStringLiteral(R"(   AND D."DELKBN" = 0)"));
    query.add(QStringLiteral(R"(   AND R."DELKBN" = 0)"));
    // Ended cases only.
    if (c.cbEnd->isChecked())
        query.add(QStringLiteral(R"(   AND D."ENDDTM" > TO_TIMESTAMP('18991230','YYYYMMDD'))"));
    const qint64 id = c.nedtID->asInt64();
    if (id > 0) {
        query.add(QStringLiteral(R"( AND D."ID" = :ID)"));
        query.setInt64(QStringLiteral("ID"), id);
    }
    query.add(QStringLiteral(R"( ORDER BY D."ID", D."STRDATE", D."KNO")"));
    SetPeriod(query, c);
}

void SetRecordsStatement(DbQuery &query, const Controls &c, const QString &table, int KNO)
{
    query.close();
    query.clear();
    query.add(QStringLiteral(R"(SELECT D.*, S."JKBN", J."JRIYU" FROM "OVO2"."%1" D)").arg(table));
    query.add(QStringLiteral(R"(  LEFT JOIN "OVO2"."D_RESTRAINT" B ON D."KNO" = B."KNO" AND B."DELKBN" = 0)"));
    query.add(QStringLiteral(R"(  LEFT JOIN "OVO2"."D_RESTRAINTJOGAI" J ON D."KNO" = J."KNO" AND date_trunc('day',D."DTM") = J."DTE")"));
    query.add(QStringLiteral(R"(  LEFT JOIN "OVO2"."D_SANTEI" S ON B."ID" = S."ID")"));
    query.add(QStringLiteral(R"(  AND TO_CHAR(D."DTM",'YYYYMMDD') = TO_CHAR(S."DTE",'YYYYMMDD'))"));
    query.add(QStringLiteral(R"( WHERE D."KNO" = :KNO)"));
    query.add(QStringLiteral(R"(   AND D."DELKBN" = 0)"));
    if (c.cbOnlyrec->isChecked()) {
        query.add(QStringLiteral(R"( AND D."DTM" BETWEEN TO_TIMESTAMP(:STRDTE,'YYYYMMDD') AND TO_TIMESTAMP(:ENDDTE,'YYYYMMDDHH24MI'))"));
        SetPeriod(query, c);
    }
    query.add(QStringLiteral(R"( ORDER BY D."DTM")"));
    query.setInteger(QStringLiteral("KNO"), KNO);
}

DayMarks ReadDayMarks(const DbQuery &query)
{
    DayMarks marks;
    const int reason = query.field(QStringLiteral("JRIYU")).asInteger();
    marks.JOGAI = reason == 1 || reason == 2 ? 1 : 0;
    marks.NODAY = reason == 1 ? 1 : 0;
    marks.JRIYU1 = reason == 2 ? 1 : 0;
    marks.JRIYU2 = query.field(QStringLiteral("JKBN")).asInteger();
    return marks;
}

} // namespace RecordReportSelection

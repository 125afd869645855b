/*
 * Helpers that a record-report selection window calls with its Controls: SetUpControls once,
 * PreparePatientQuery before any name lookup, Preset to fill the fields, and Filter to read them
 * back. The patients query is prepared once with an :ID parameter and opened again for each
 * lookup. CloseOnExit closes a query when its scope ends, even when an exception leaves it, so a
 * later open starts fresh.
 */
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

// Preset treats a date equal to this as absent.
const QDate kZeroDate(1899, 12, 30);
// Period end used for a case with neither an end nor a planned end.
const QDate kOpenEnd(2100, 12, 31);

struct CloseOnExit {
    DbQuery &query;
    ~CloseOnExit() { query.close(); }
};

} // namespace

void SetUpControls(const Controls &c, std::initializer_list<TShadowLabel *> cells)
{
    for (TShadowLabel *cell : cells) {
        StyleTitleBand(cell);
        QFont font = cell->font();
        font.setPixelSize(12);
        cell->setFont(font);
    }
    // Nine digits at most, matching the 999999999 maximum below.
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
    // Closed before clear, because the SQL text is replaced while a result may be open.
    patients.close();
    patients.clear();
    patients.add(QStringLiteral(R"(SELECT * FROM "OVO2"."M_KANJA")"));
    patients.add(QStringLiteral(R"( WHERE "ID" = :ID)"));
    patients.add(QStringLiteral(R"(   AND "ACTKBN" = 1 AND "DELKBN" = 0)"));
}

void Preset(QWidget *owner, const Controls &c, DbQuery &cases, DbQuery &patients, int KNO)
{
    // Closed first, so no result from an earlier case remains when KNO is 0.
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
            // Example: no ENDDTM but a planned ENDDATE gives the planned date; with neither, the
            // period runs to kOpenEnd.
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
    // 0 selects all patients, so nothing is looked up.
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
    // When the search returns false, the field and the name stay as they were.
    if (!::SearchPatient(owner, id))
        return;
    c.nedtID->setAsInteger(id);
    ShowPatientName(owner, c, patients);
}

TRecordReportFilter Filter(const Controls &c)
{
    TRecordReportFilter filter;
    filter.from = c.dtpFr->date();
    filter.to = c.dtpTo->date();
    filter.endedOnly = c.cbEnd->isChecked();
    filter.periodOnly = c.cbOnlyrec->isChecked();
    // A negative entry is clamped to 0, which means all patients.
    filter.patientID = std::max<qint64>(0, c.nedtID->asInt64());
    return filter;
}

} // namespace RecordReportSelection

#pragma once

#include <QDate>

class DbQuery;
class QCheckBox;
class QDateEdit;
class QLabel;
class QString;
class QWidget;
class TNumberEdit;
class TShadowLabel;

#include <initializer_list>

// The selection that the reports of a case's dated records share: a patient (0 for all), a
// record period, "ended cases only" and "records of the period only", preset from a case.
namespace RecordReportSelection {

struct Controls {
    TNumberEdit *nedtID = nullptr;
    QLabel *lblKNJNM = nullptr;
    QDateEdit *dtpFr = nullptr;
    QDateEdit *dtpTo = nullptr;
    QCheckBox *cbEnd = nullptr;
    QCheckBox *cbOnlyrec = nullptr;
};

// Number edit, date pickers and cell captions as every such window shows them.
void SetUpControls(const Controls &c, std::initializer_list<TShadowLabel *> cells);

// Prepares patients for the current, not deleted row of a patient number.
void PreparePatientQuery(DbQuery &patients);

// With a case number: patient and period of that case when it exists (not deleted); the
// period runs to the day it ended, else to its planned end, else to 2100/12/31. Without
// one: today to today, no patient. Then the patient's name; the focus goes to dtpFr.
void Preset(QWidget *owner, const Controls &c, DbQuery &cases, DbQuery &patients, int KNO);

// "全患者対象" for no patient, the name of a known one, else a warning and no name.
void ShowPatientName(QWidget *owner, const Controls &c, DbQuery &patients);

// The patient search; a chosen patient goes into the field with its name.
void SearchPatient(QWidget *owner, const Controls &c, DbQuery &patients);

// Replaces the text of query by the cases that have a not deleted record of table in the
// period, selecting the columns given, with the patient's current row as Z and the case as D.
// The cases come by patient, planned start and case number, so that two cases of a patient
// that start on the same day keep one order; columns must hold D."ID" and D."STRDATE".
void SetCasesStatement(DbQuery &query, const Controls &c, const QString &columns, const QString &table);

// Replaces the text of query by the records of table of one case in time order, each with
// JKBN of the patient's fee day and JRIYU of the case's exclusion day on its date; only those
// of the period when cbOnlyrec is ticked.
void SetRecordsStatement(DbQuery &query, const Controls &c, const QString &table, int KNO);

// The day marks of a record row read by SetRecordsStatement.
struct DayMarks {
    int JOGAI = 0;  // the case has an exclusion day on the record's day
    int NODAY = 0;  // ... with reason 1, no restraint that day
    int JRIYU1 = 0; // ... with reason 2, ア/イ/ウ applies
    int JRIYU2 = 0; // JKBN of the patient's fee day then (1: excluded fee code)
};
DayMarks ReadDayMarks(const DbQuery &query);

} // namespace RecordReportSelection

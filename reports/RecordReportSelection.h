#pragma once

#include "RecordReportStore.h"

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

// What the controls select.
TRecordReportFilter Filter(const Controls &c);

} // namespace RecordReportSelection

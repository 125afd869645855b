#pragma once

#include "data/RecordStore.h"

#include <QDate>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QVector>

#include <optional>

class DbConnection;

// The reads of the two reports of a case's dated records (review and progress records): the
// cases that have records in a period, all their records in a few statements, and the names
// of the check items. Texts come cut to the byte widths the reports print.

// What the user chose: the record period (through the last minute of its last day), ended
// cases only, the records of the period only (else every record of a chosen case), and one
// patient (0 for all).
struct TRecordReportFilter {
    QDate from;
    QDate to;
    bool endedOnly = false;
    bool periodOnly = false;
    qint64 patientID = 0;
};

// A case with a not deleted record in the period, with its patient's current row.
struct TRecordReportCase {
    int KNO = 0;
    qint64 ID = 0;
    bool KANJA = false; // the patient has a current, not deleted row
    QString KNM; // that row's name, trimmed, at most 64 bytes in the Windows Japanese code page
    int SEX = 0; // 0 male, otherwise female
    QDateTime BIRTH;
    QDate STRDATE;
    int STRTIME = -1; // planned hours, -1 for none
    std::optional<QDate> ENDDATE; // none: no planned end
    int ENDTIME = -1;
    std::optional<QDateTime> ENDDTM; // none while the case is open
};

// What the exclusion days and fee days say about a record's day.
struct TRecordDayMarks {
    int JOGAI = 0; // the case has an exclusion day on the record's day
    int NODAY = 0; // ... with reason 1, no restraint that day
    int JRIYU1 = 0; // ... with reason 2, ア/イ/ウ applies
    int JRIYU2 = 0; // JKBN of the patient's fee day then (1: excluded fee code)
};

// One review record as the report prints it.
struct TReviewReportRecord : TRecordDayMarks {
    int RNO = 0;
    QDateTime DTM;
    QString KENTO;
    QString MEMBER; // at most 255 bytes in the Windows Japanese code page
    QString RECTANTO; // the same
};

// One progress record; ITEMn[i] is the value of column ITEMn_(i+1)0 (ticked when above 0).
struct TProgressReportRecord : TRecordDayMarks {
    int RNO = 0;
    QDateTime DTM;
    QString RECTANTO; // texts cut to their byte widths in the Windows Japanese code page
    QString MBTEXT;
    QString RECTEXT;
    QVector<int> ITEM10, ITEM20, ITEM30, ITEM40, ITEM50;
    QString ITEM10TEXT, ITEM20TEXT, ITEM30TEXT, ITEM40TEXT, ITEM50TEXT;
    QString ETCTEXT1, ETCTEXT2;
};

// (group, item) -> name of the check item master.
using TItemNames = QMap<std::pair<int, int>, QString>;

namespace RecordReportStore {

// The name in the current, not deleted row of patient ID; false when there is none.
bool ReadPatientName(DbConnection &db, qint64 ID, QString &name);

// The patient and period of a not deleted case: from its start to the day it ended, else to
// its planned end, else to 2100/12/31. False when there is no such case.
struct TCasePeriod {
    qint64 ID = 0;
    QDate from;
    QDate to;
};
bool ReadCasePeriod(DbConnection &db, int KNO, TCasePeriod &period);

// The not deleted cases with a not deleted record of table in the period, by patient,
// planned start and case number.
QVector<TRecordReportCase> ReadCases(DbConnection &db, TRecordTable table, const TRecordReportFilter &filter);

// The not deleted records of each case (of the period only when the filter says so), in time
// order, one list per case in the order of cases.
QVector<QVector<TReviewReportRecord>> ReadReviewRecords(DbConnection &db, const TRecordReportFilter &filter,
                                                        const QVector<TRecordReportCase> &cases);
QVector<QVector<TProgressReportRecord>> ReadProgressRecords(DbConnection &db, const TRecordReportFilter &filter,
                                                            const QVector<TRecordReportCase> &cases);

// Every item of the check item master, shown or not.
TItemNames ReadItemNames(DbConnection &db);

} // namespace RecordReportStore

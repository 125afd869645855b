#pragma once

#include "data/RecordStore.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVector>

#include <optional>

class DbConnection;

// The read of the list of restraint cases in force on one day: each case with the number of
// its records of that day, the day's exclusion reason and the patient's fee day.

// Which cases by their records of the day.
enum class TDayRecordFilter { All, WithRecords, WithoutRecords };

struct TDayCaseFilter {
    QDate day;
    TRecordTable records = TRecordTable::Progress; // the kind of record counted
    TDayRecordFilter withRecords = TDayRecordFilter::All;
    bool withoutExclusionDay = false; // leave out cases with an exclusion day then
};

// One case in force on the day.
struct TDayCase {
    int KNO = 0;
    qint64 ID = 0;
    QString KNJNM; // the patient's current name; empty without a current patient row
    QString KNJKANA; // the same
    QDate STRDATE;
    std::optional<QDate> ENDDATE; // none: no planned end
    std::optional<QDateTime> ENDDTM; // none: not ended
    int RECSU = 0; // records of the chosen kind dated on the day
    int JOGAI = 0; // exclusion reason of the day: 0 none, 1 no restraint, 2 ア/イ/ウ
    int SANTEI = -1; // fee day of the patient: -1 none, 0 ordinary, 1 excluded
};

namespace DayCaseStore {

// The not deleted cases in force on the day (from the start day up to and including the day
// the case ends: the day it ended, else its planned end, else open), by case number.
QVector<TDayCase> ReadCases(DbConnection &db, const TDayCaseFilter &filter);

} // namespace DayCaseStore

#pragma once

#include "data/RecordStore.h"
#include "platform/core/DbQuery.h"
#include "platform/core/RecordSet.h"

#include <QDate>

class DbConnection;

// Day marks of the dated records (review and progress records): the record's day may be
// an exclusion day of its case (D_RESTRAINTJOGAI, by reason) and a fee day of the excluded
// kind for the case's patient (D_SANTEI with JKBN 1). The record lists, the entry windows
// and the record reports all show them; this is the one place that reads them.

// Exclusion reasons (JRIYU) of a case's day; 0 when the day is not excluded.
enum TJogaiRiyu { jrNone = 0, jrNoRestraint = 1, jrAiu = 2 };

// The look-ups of one day's marks, prepared once per entry window. A database error
// reaches the caller.
class TDayMarkQueries {
public:
    explicit TDayMarkQueries(DbConnection &connection);

    // Reason of the case's exclusion day on day; 0 when the day is not excluded.
    int GetJogaiRiyu(int KNO, const QDate &day);
    // True when the patient has a fee day of the excluded kind on day.
    bool IsSanteiDay(qint64 ID, const QDate &day);

private:
    DbQuery ADOQJR; // fee days
    DbQuery ADOQJOGAI; // exclusion days
};

// The record list of a case, newest record first, with the day marks as the text columns
// DTMC ("YYYY-MM-DD HH24:MI"), JOGAIMK ("除外" on any exclusion), NODAYMK ("〇" for reason 1),
// JRIYU1MK ("〇" for reason 2) and JRIYU2MK ("〇" on a fee day; only while the case is not
// deleted). Deleted records are listed only with withDeleted.
RecordSet ReadRecordList(DbConnection &connection, TRecordTable table, int KNO, bool withDeleted);

// The joins that bring the marks to each row of a record table aliased D: J."JRIYU" of the
// exclusion day, S."JKBN" of the fee day (NULL when there is none; no fee day once the
// case is deleted). The fee day is found by the range of the record's day, the same day
// as comparing the two days as text, so that the key of the fee days serves. For the
// record reports too, which select them next to D.*.
void AddDayMarkJoins(DbQuery &query);

// The record reports' flags of an exclusion reason; a reason they do not know sets none.
struct TJogaiFlags {
    int JOGAI = 0; // the day is excluded for reason 1 or 2
    int NODAY = 0; // for reason 1, no restraint that day
    int JRIYU1 = 0; // for reason 2, only measures of ア, イ or ウ
};
TJogaiFlags JogaiFlags(int JRIYU);

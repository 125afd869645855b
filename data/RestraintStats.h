#pragma once

#include "data/RestraintDayCount.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QPair>
#include <QString>
#include <QVector>

class DbConnection;

// The restraint statistics read in a few statements per report: the tally of a period, the
// marks of a month's calendar and the restraint state of every fee day for the restraint
// CSV. The counts equal those of looking each case and day up on its own.

// A case in force during a period, with the current name of its patient (empty without one).
struct TStatsCase {
    int KNO = 0;
    qint64 ID = 0;
    QString NAME;
    QDate STRDATE;
    std::optional<QDate> ENDDATE; // none: no planned end
    std::optional<QDateTime> ENDDTM; // none: not ended
};

// The case fields of a report's row, with the name as the report prints it.
template <class Row> void SetCaseFields(Row &row, const TStatsCase &c, const QString &printedName)
{
    row.KNO = c.KNO;
    row.ID = c.ID;
    row.KNJNAME = printedName;
    row.STRDATE = c.STRDATE;
    row.ENDDATE = c.ENDDATE;
    row.ENDDTM = c.ENDDTM;
}

// A case of the period tally with its counts over its counting range.
struct TTallyCase : TStatsCase {
    TDayCounts counts;
};

// The not deleted cases in force during from..to, by patient and start.
QVector<TStatsCase> ReadOverlappingCases(DbConnection &db, const QDate &from, const QDate &to);

// The same cases with their counts, in one statement.
QVector<TTallyCase> ReadPeriodTally(DbConnection &db, const QDate &from, const QDate &to);

// What the exclusion days and fee days of the cases in force during from..to say about the
// days of that period.
struct TDayMarks {
    QHash<QPair<int, QDate>, int> exclusionReason; // (KNO, day) -> JRIYU of the exclusion day
    QHash<QPair<qint64, QDate>, int> feeKind; // (patient, day) -> JKBN of the fee day, NULL as 0

    int reason(int kno, const QDate &day) const { return exclusionReason.value({kno, day}); }
    int fee(qint64 id, const QDate &day) const { return feeKind.value({id, day}); }
};
TDayMarks ReadDayMarks(DbConnection &db, const QDate &from, const QDate &to);

// A fee day of the restraint CSV with the cases that covered it.
struct TFeeDayRestraint {
    QDate DTE;
    qint64 ID = 0;
    QString NAME; // current name of the patient, empty without one
    QString BYOCD; // ward code as stored
    int JKBN = 0; // 1: an excluded fee day; NULL reads as 0
    bool covered = false; // a not deleted case of the patient was in force on the day
    // The exclusion reason of the day (1 no restraint, 2 ア/イ/ウ): 0 when any covering case
    // has none on the day, so that the day counts as a restraint day; when every covering
    // case has one, the lower reason.
    int JRIYU = 0;
};

// The fee days of from..to, by day and patient; with a ward, only the fee days whose trimmed
// ward code equals it.
QVector<TFeeDayRestraint> ReadFeeDayRestraints(DbConnection &db, const QDate &from, const QDate &to,
                                               const QString &ward);

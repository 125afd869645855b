#pragma once

#include <QDate>
#include <QDateTime>

#include <optional>

class DbQuery;

// How the restraint statistics count a case's days within a period. The period tally and
// the monthly calendar both count through here, so their figures always agree.

// The days of a period on which a case was in force, both ends included: from the later
// of the case's start and the period's first day to the earlier of the case's end and the
// period's last day. The case ends on the day of its actual end when it was ended (the hour
// plays no part), else on its planned end, else it runs to the end of the period.
struct TCountRange {
    QDate first;
    QDate last;

    // (1) restraint-target days; an empty range has none.
    int days() const;
    bool contains(const QDate &day) const { return first <= day && day <= last; }
};

TCountRange CountingRange(const QDate &strDate, const std::optional<QDate> &endDate,
                          const std::optional<QDateTime> &endDtm, const QDate &periodFrom, const QDate &periodTo);

// The figures of one case in a period: KDAY (1) target days, NODAY (2) no-restraint days
// (exclusion reason 1), JRIYU1 (3) ア/イ/ウ days (exclusion reason 2), JSANTEI (4) the
// patient's excluded fee days, and KDAY6 the exclusion days that are excluded fee days too.
struct TDayCounts {
    int KDAY = 0;
    int NODAY = 0;
    int JRIYU1 = 0;
    int JSANTEI = 0;
    int KDAY6 = 0;

    // One more day of the counting range with its marks (the calendar counts day by day).
    void addDay(bool noRestraintDay, bool ayuDay, bool excludedFeeDay);

    // (1)-((2)+(3)): the days left after the exclusion days.
    int restraintDays() const { return KDAY - NODAY - JRIYU1; }
    // (1)-((2)+(3)+(4)): the days left after exclusion days and excluded fee days; a day that
    // is both is taken off once.
    int restraintDaysNet() const { return KDAY - NODAY - JRIYU1 - JSANTEI + KDAY6; }
};

// The not deleted cases that overlap the period from :DTEFR to :DTETO ("yyyymmdd"), with the
// current name of the patient, by patient and start. The caller binds the two dates.
void AddOverlappingCasesSql(DbQuery &query);

// The condition of that statement on the case D: not deleted and in force on a day of the
// period.
void AddOverlapConditionSql(DbQuery &query);

// The last moment of the case with the given alias as the case period has it: the day of
// ENDDTM for an ended case without a planned end, ENDDTM itself (with its hour) for one with
// a planned end, else the planned ENDDATE, else 2100-01-01.
QString CaseEndSql(const QString &alias);

// The counting range of the case D within :DTEFR to :DTETO as two date columns "FIRST" and
// "LAST", the same days as CountingRange.
QString CountingRangeSql();

#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// The checking of a date and time entry, apart from any widget: what the fields hold goes
// in, the value or the reason for refusing it comes out. The entry shows the reason and
// puts the focus on the field named.

// One field as typed (blanks at the ends are ignored) and whether it shows.
struct TDateEntryPart {
    QString text;
    bool shown = false;
};

struct TDateEntryFields {
    TDateEntryPart era; // "西暦" or an era name; empty counts as 西暦
    TDateEntryPart year;
    TDateEntryPart month;
    TDateEntryPart day;
    TDateEntryPart ampm; // "午前" or "午後"
    TDateEntryPart hour;
    TDateEntryPart minute;
    TDateEntryPart second;
};

struct TDateEntryRules {
    bool canEmpty = true; // all fields empty is the empty value
    bool eraYears = true; // years are shown in eras: none from 2088 on
    bool twoDigitYears = false; // a Western year of two digits lies in the century of today
    int currentYear = 0; // the year of today, for two-digit years
};

// The kinds of problem, as bits; the entry publishes them as its error kinds.
namespace DateEntryError {
enum : unsigned {
    AllEmpty = 1u << 0,
    YearEmpty = 1u << 1,
    MonthEmpty = 1u << 2,
    DayEmpty = 1u << 3,
    AmpmEmpty = 1u << 4,
    HourEmpty = 1u << 5,
    MinuteEmpty = 1u << 6,
    SecondEmpty = 1u << 7,
    BeforeBaseDate = 1u << 8,
    DateTimeError = 1u << 9,
    DateError = 1u << 10,
    TimeError = 1u << 11,
    SetDateTimeError = 1u << 12,
    SetDateError = 1u << 13, // never produced
    SetTimeError = 1u << 14, // never produced
    ChangeGengo = 1u << 15,
};
}

// The field a refusal concerns; First: the first field the entry shows.
enum class TDateEntryField { First, Era, Year, Month, Day, Ampm, Hour, Minute, Second };

struct TDateEntryCheck {
    bool ok = false;
    bool empty = false; // ok, and every field empty
    QDateTime value; // when ok and not empty: wall-clock fields, time spec UTC
    unsigned kinds = 0; // when refused: DateEntryError bits
    QString message; // when refused: what the user is told
    TDateEntryField focus = TDateEntryField::First;
};

// Time-only entries give the time on DateEntry::kTimeDay, date-only ones midnight.
TDateEntryCheck CheckDateEntry(const TDateEntryFields &fields, const TDateEntryRules &rules);

// The refusal of a value given to an entry that no entry can show (a year beyond 9999).
TDateEntryCheck RefuseSetValue();

namespace DateEntry {
const QDate kBaseDate(1873, 1, 1); // the first day an entry takes
// Day 0 of a time: a time-only value is its time on this day (the day the date-time columns
// count from).
const QDate kTimeDay(1899, 12, 30);
const int kLastYear = 9999; // the last year a date value holds
QDateTime wallClock(const QDate &date, const QTime &time);
} // namespace DateEntry

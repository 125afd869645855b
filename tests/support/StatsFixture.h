#pragma once

// Rows of the restraint statistics' tables for the tests of the tally and the calendar.

#include "tests/support/RecordFixture.h"

#include <QString>

namespace StatsFixture {

using namespace RecordFixture;

// A name of 66 bytes in CP932.
inline const QString LongName = QString(33, QChar(0x9577));

// March 2026: two cases of one patient, two of another, a long name; a deleted case and
// one after the period stay out.
inline void addMarchCases(DbConnection &c)
{
    addPatient(c, {.id = 1001, .name = QStringLiteral("山田 花子")});
    addPatient(c, {.id = 1002, .name = QStringLiteral("鈴木 一郎")});
    addPatient(c, {.id = 1003, .name = LongName});

    // Open from the 10th: 22 days; no restraint on the 12th and 13th, ア/イ/ウ on the 14th;
    // exclusion days before its start and after the period do not count.
    addCase(c, {.kno = 1, .id = 1001, .strdate = "20260310"});
    addJogai(c, 1, "20260312", 1);
    addJogai(c, 1, "20260313", 1);
    addJogai(c, 1, "20260314", 2);
    addJogai(c, 1, "20260308", 1);
    addJogai(c, 1, "20260402", 1);
    // Excluded fee days of the patient: the 12th (also an exclusion day of case 1), 20th and
    // 21st count for case 1, the 5th for case 2; a fee day that is not excluded never counts.
    addSantei(c, 1001, "20260305");
    addSantei(c, 1001, "20260312");
    addSantei(c, 1001, "20260320");
    addSantei(c, 1001, "20260321");
    addSantei(c, 1001, "20260322", 0);
    addSantei(c, 1001, "20260401");
    // Ended on the 5th at 09:00: 5 days; ア/イ/ウ on the 5th, an excluded fee day as well.
    addCase(c, {.kno = 2, .id = 1001, .strdate = "20260201", .enddtm = "202603050900"});
    addJogai(c, 2, "20260305", 2);
    // Planned to end on the 20th, ended on the 25th: the actual end counts, 16 days.
    addCase(c, {.kno = 3, .id = 1002, .strdate = "20260310", .enddate = "20260320", .enddtm = "202603250800"});
    // Ended on the 12th at 18:30, no restraint that day; the other patient's fee day on
    // the 12th is not this case's.
    addCase(c, {.kno = 7, .id = 1002, .strdate = "20260101", .enddtm = "202603121830"});
    addJogai(c, 7, "20260312", 1);
    // Planned to the period's last day.
    addCase(c, {.kno = 4, .id = 1003, .strdate = "20260301", .enddate = "20260331"});
    addCase(c, {.kno = 5, .id = 1002, .strdate = "20260305", .delkbn = 1});
    addCase(c, {.kno = 6, .id = 1002, .strdate = "20260401"});
}

} // namespace StatsFixture

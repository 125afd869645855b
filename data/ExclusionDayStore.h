#pragma once

#include "platform/core/RecordSet.h"

#include <QDate>
#include <QString>

class DbConnection;

namespace ExclusionDayStore {

// Where a day stands against its case's period when it could not be stored.
enum class [[nodiscard]] TDayRefusal{None, BeforeStart, AfterEnd};

// The exclusion days of case KNO by day: every column, PKEY the day as "yyyymmdd" and
// RIYUNM the reason's name ("当日拘束なし", "アイウ該当", "" for another).
RecordSet ReadList(DbConnection &connection, int KNO);

// Excludes day of case KNO with reason JRIYU, or changes the reason of an excluded day,
// in one statement that also holds the case's row while it checks the day against the
// case's period as it stands now. Nothing is stored when the day lies outside it, and
// WriteRefused says so when the case has been deleted.
TDayRefusal Save(DbConnection &connection, int KNO, const QDate &day, int JRIYU, const QString &INSID);

// Takes day out of the case's exclusion days (nothing happens when it is gone already).
void Delete(DbConnection &connection, int KNO, const QDate &day);

// Deletes the exclusion days of case KNO before its start day or after its effective end
// day; nothing happens to a deleted or missing case. Runs in the caller's transaction.
void DeleteOutOfPeriod(DbConnection &connection, int KNO);

} // namespace ExclusionDayStore

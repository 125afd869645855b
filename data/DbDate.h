#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

class DbField;

// How dates cross the database boundary, in one place. Dates travel to the server as
// "yyyymmdd" texts and date-times as "yyyymmddhhnn" texts, converted there with TO_TIMESTAMP.
// The NOT NULL time-stamp columns of a case (ENDDATE: no planned end, ENDDTM: not ended) hold
// the zero date 1899-12-30 for "none"; in memory that is std::nullopt, and the database keeps
// the zero date as it always has.
namespace DbDate {

inline const QDate Zero{1899, 12, 30};
// The zero date as it travels: "18991230".
QString zeroText();
// The zero date written into a statement that compares with it: the quoted text '18991230',
// which TO_CHAR(…,'YYYYMMDD') gives and TO_TIMESTAMP(…,'YYYYMMDD') and DATE read.
QString zeroSql();

QString dayText(const QDate &day); // "yyyymmdd"
QString dayText(const std::optional<QDate> &day); // the zero date for none
QString minuteText(const QDateTime &moment); // "yyyymmddhhnn"

// A date or time-stamp column read back: NULL and the zero date are none. A date-time keeps
// the wall-clock value as fetched.
std::optional<QDate> optionalDay(const DbField &field);
std::optional<QDateTime> optionalDateTime(const DbField &field);

} // namespace DbDate

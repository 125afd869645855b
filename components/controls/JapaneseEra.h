#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVector>

// The Japanese eras from 明治 on, as ICU's Japanese calendar knows them: a new era arrives
// with ICU's data, not with a change here. Dates are calendar days without a time zone.
namespace JapaneseEra {

struct Era {
    QString name; // "平成"
    int firstYear; // Western year in which the era's year 1 falls (1989)
};

// In order, 明治 first. Built once, read only afterwards.
const QVector<Era> &eras();

struct EraYear {
    int index = -1; // into eras(); -1 before 明治
    int year = 0; // year within the era (1 for the first year, 元年)
};
EraYear eraOf(const QDate &date);

// Formats a date and time with the date picture letters used throughout the programs:
//   ggg, gg  era name ("平成")          g     its first letter ("平")
//   e        year in the era ("31")    ee    the same with two digits
//   yyyy, yy Western year              m, mm month ("m" after h or hh: minutes)
//   d, dd    day                       aaa, aaaa weekday ("月", "月曜日")
//   h, hh    hour                      n, nn  minutes      s, ss  seconds
// Text in single or double quotes is copied as it stands, as is every other character.
// Before 明治 the era name is empty and the era year is the Western year.
QString format(const QDateTime &dateTime, const QString &picture);
QString format(const QDate &date, const QString &picture);

} // namespace JapaneseEra

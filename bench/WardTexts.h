#pragma once

#include <QString>

// SQL expressions that write texts as wards write them into a generated row: kanji and kana,
// the multi-line fields two or three lines long, every row's text told apart by the row's
// number (seed, an SQL expression of type bigint), so that no two neighbouring rows repeat.
namespace WardTexts {

QString observation(const QString &seed); // a review's findings (KENTO), 2-3 lines
QString participants(const QString &seed); // a conference's members (MEMBER), 2-3 lines
QString recorder(const QString &seed); // who wrote the record, one line
QString state(const QString &seed); // the patient's state (MBTEXT), 2-3 lines
QString progress(const QString &seed); // the course (RECTEXT), 2-3 lines
QString note(const QString &seed); // a short remark of one line (ITEMnnTEXT, ETCTEXTn)
QString reason(const QString &seed); // a case's reason, method, time and remarks, 2-3 lines
QString person(const QString &seed); // a nurse's or doctor's name

} // namespace WardTexts

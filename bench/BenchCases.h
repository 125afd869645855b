#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <functional>
#include <optional>

class DbConnection;

// One heavy path of the application beside the best form of the same work. Both give their
// results as lines, which must be equal.
struct BenchCase {
    QString operation;
    std::function<QString(DbConnection &)> size; // what the run covers, e.g. "8,492 fee days"
    std::function<QStringList(DbConnection &)> project;
    std::function<QStringList(DbConnection &)> baseline;
    QString baselineName;
    // Where set, what one run covers (rows of a list, say): the peak is also printed per unit.
    std::function<qint64()> peakUnits = {};
    // Where set, a note printed after the baseline's name once the runs are done.
    std::function<QString()> note = {};
    // Where set, what each run of the product / of the baseline returned is turned into the
    // lines compared once its clock has stopped: reading back a written file is not what a
    // user waits for.
    std::function<QStringList(const QStringList &)> projectCheck = {};
    std::function<QStringList(const QStringList &)> baselineCheck = {};
};

// The month and the year the cases look at.
struct BenchPeriod {
    QDate month;
    QDate yearFrom;
    QDate yearTo;
};

QList<BenchCase> benchCases(const BenchPeriod &period);

// A case of the month's calendar with what the calendar draws of it: its fields and the marks
// of its days in force.
struct CalendarCase {
    int KNO = 0;
    qint64 ID = 0;
    QString NAME; // as printed
    QDate STRDATE;
    std::optional<QDate> ENDDATE;
    std::optional<QDateTime> ENDDTM;
    QDate FIRST, LAST; // the days in force within the month
    std::array<int, 31> reason{}; // JRIYU of each day of the month's exclusion day, 0 for none
    std::array<int, 31> fee{}; // JKBN of each day's fee day, 0 for none
};

// The cases of the month with their days' marks, from one statement, one row a case.
QVector<CalendarCase> calendarCases(DbConnection &db, const QDate &month);

// Every day in force of every case as a line "KNO yyyyMMdd JRIYU JKBN": from the cases read,
// and from a statement of one row a case-day, to check the one against the other.
QStringList calendarDays(const QVector<CalendarCase> &cases, const QDate &month);
QStringList calendarDays(DbConnection &db, const QDate &month);

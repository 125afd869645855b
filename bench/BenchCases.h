#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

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

// Every day of every case of the month with its marks, from one month-wide statement.
QStringList calendarDays(DbConnection &db, const QDate &month);

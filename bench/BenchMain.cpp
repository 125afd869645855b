// Runs each heavy path of the application beside the best form of the same work on the
// benchmark database and prints one table. A path whose results differ from its baseline's
// fails the run; times are reported, never judged.

#include "BenchCaseList.h"
#include "BenchCases.h"
#include "BenchConnection.h"
#include "BenchImports.h"
#include "BenchPrint.h"
#include "BenchReports.h"
#include "DbError.h"
#include "KovoApplication.h"

#include <QCommandLineParser>
#include <QApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <sys/resource.h>

namespace {

struct Measure {
    double seconds = 0;
    qint64 statements = -1;
    qint64 peakGrowthKb = 0;
    QStringList lines;
};

qint64 peakKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The best of a few runs; statements are counted on the first (the counting query itself
// is one of them).
Measure measure(DbConnection &db, const std::function<QStringList(DbConnection &)> &work, int runs,
                BenchConnection::StatementCounter *counter)
{
    Measure m;
    const qint64 before = counter ? counter->statementsRun() : -1;
    const qint64 peakBefore = peakKb();
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        QStringList lines = work(db);
        const double seconds = timer.nsecsElapsed() / 1e9;
        if (i == 0) {
            const qint64 after = counter ? counter->statementsRun() : -1;
            m.statements = before < 0 || after < 0 ? -1 : after - before - 1;
            m.lines = std::move(lines);
            m.seconds = seconds;
        }
        m.seconds = std::min(m.seconds, seconds);
    }
    m.peakGrowthKb = peakKb() - peakBefore;
    return m;
}

QString pad(const QString &text, int width)
{
    return text.leftJustified(width);
}

} // namespace

int main(int argc, char **argv)
{
    // Documents are laid out and printed without a screen, in the faces they print in.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    KovoApplication::installFontSubstitutions();
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Benchmarks the reports on the database that kovo-benchgen filled."));
    parser.addHelpOption();
    parser.addOption({"month", QStringLiteral("first day of the month the CSV and calendar read (default 2025-06-01)"), "yyyy-mm-dd", "2025-06-01"});
    parser.addOption({"year", QStringLiteral("the year the tally reads (default 2025)"), "yyyy", "2025"});
    parser.addOption({"runs", QStringLiteral("runs of each path; the best time counts (default 3)"), "n", "3"});
    parser.addOption({"only", QStringLiteral("run only the operations whose name contains this text (repeatable)"), "text"});
    parser.process(app);
    const QDate month = QDate::fromString(parser.value("month"), Qt::ISODate);
    const int year = parser.value("year").toInt();
    const int runs = std::max(1, parser.value("runs").toInt());
    const QStringList only = parser.values("only");
    const auto chosen = [&](const BenchCase &c) {
        return only.isEmpty() || std::any_of(only.begin(), only.end(), [&](const QString &text) {
                   return c.operation.contains(text, Qt::CaseInsensitive);
               });
    };
    if (!month.isValid() || month.day() != 1 || year < 1900) {
        QTextStream(stderr) << "--month needs the first day of a month, --year a year\n";
        return 2;
    }

    QTextStream out(stdout);
    bool allEqual = true;
    try {
        DbConnection db;
        BenchConnection::open(db, BenchConnection::databaseName());
        const bool counting = BenchConnection::countStatements(db);
        BenchConnection::StatementCounter counter(db);
        BenchConnection::StatementCounter *counted = counting ? &counter : nullptr;
        if (!counting)
            out << "(statements are counted only with pg_stat_statements loaded; scripts/bench.sh loads it)\n";
        out << pad("operation", 34) << pad("size", 20) << pad("time s", 10) << pad("baseline s", 12)
            << pad("ratio", 8) << pad("statements", 12) << pad("baseline st.", 14) << pad("peak +MB", 10)
            << "baseline\n";
        const BenchPeriod period{month, QDate(year, 1, 1), QDate(year, 12, 31)};
        for (const BenchCase &c : benchCases(period) + benchReportCases(period) + benchImportCases(period) + benchCaseListCases() + benchPrintCases(period)) {
            if (!chosen(c))
                continue;
            const QString size = c.size(db);
            const Measure base = measure(db, c.baseline, runs, counted);
            const Measure project = measure(db, c.project, runs, counted);
            QStringList a = project.lines, b = base.lines;
            a.sort();
            b.sort();
            const bool equal = a == b;
            allEqual = allEqual && equal;
            const double ratio = base.seconds > 0 ? project.seconds / base.seconds : 0;
            const auto st = [](qint64 n) { return n < 0 ? QStringLiteral("-") : QString::number(n); };
            out << pad(c.operation, 34) << pad(size, 20) << pad(QString::number(project.seconds, 'f', 3), 10)
                << pad(QString::number(base.seconds, 'f', 3), 12) << pad(QString::number(ratio, 'f', 2) + u'x', 8)
                << pad(st(project.statements), 12) << pad(st(base.statements), 14)
                << pad(QString::number(project.peakGrowthKb / 1024.0, 'f', 1), 10) << c.baselineName
                << (equal ? QString() : QStringLiteral("  RESULTS DIFFER")) << '\n';
            out.flush();
            if (!equal) {
                for (int i = 0; i < std::max(a.size(), b.size()); ++i)
                    if (a.value(i) != b.value(i)) {
                        QTextStream(stderr) << "first difference: project \"" << a.value(i) << "\" baseline \""
                                            << b.value(i) << "\"\n";
                        break;
                    }
            }
        }
    } catch (const DbError &e) {
        QTextStream(stderr) << e.text() << '\n';
        return 1;
    }
    return allEqual ? 0 : 1;
}

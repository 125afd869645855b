// Runs each heavy path of the application beside the best form of the same work on the
// benchmark database and prints one table. A path whose results differ from its baseline's
// fails the run; times are reported, never judged.

#include "bench/BenchCaseList.h"
#include "bench/BenchCases.h"
#include "bench/BenchConnection.h"
#include "bench/BenchImports.h"
#include "bench/BenchPrint.h"
#include "bench/BenchStartup.h"
#include "platform/core/DbError.h"
#include "platform/widgets/KovoApplication.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <malloc.h>

namespace {

// Resident size in kB from /proc/self/status: VmRSS now or VmHWM, the peak since the last reset.
qint64 residentKb(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Starts a new peak: the kernel sets VmHWM back to the resident size now.
bool resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// The times of every run and the most memory one run added to what was resident before it.
struct Measure {
    QList<double> seconds;
    qint64 statements = -1;
    qint64 peakGrowthKb = -1;
    QStringList lines;

    double min() const { return *std::min_element(seconds.begin(), seconds.end()); }
    double median() const
    {
        QList<double> sorted = seconds;
        std::sort(sorted.begin(), sorted.end());
        const qsizetype n = sorted.size();
        return n % 2 ? sorted.at(n / 2) : (sorted.at(n / 2 - 1) + sorted.at(n / 2)) / 2;
    }
};

// One run of work, then its check (untimed); statements are counted on the first (the
// counting query itself is one of them).
void runOnce(DbConnection &db, const std::function<QStringList(DbConnection &)> &work,
             const std::function<QStringList(const QStringList &)> &check, Measure &m,
             BenchConnection::StatementCounter *counter)
{
    const bool first = m.seconds.isEmpty();
    const qint64 before = first && counter ? counter->statementsRun() : -1;
    // Heap freed by earlier runs goes back to the system, so that a run cannot hide its peak
    // in memory that was resident already.
    malloc_trim(0);
    const bool peakKnown = resetPeak();
    const qint64 residentBefore = residentKb("VmRSS");
    QElapsedTimer timer;
    timer.start();
    QStringList lines = work(db);
    m.seconds << timer.nsecsElapsed() / 1e9;
    if (peakKnown && residentBefore >= 0)
        m.peakGrowthKb = std::max(m.peakGrowthKb, residentKb("VmHWM") - residentBefore);
    if (first) {
        const qint64 after = counter ? counter->statementsRun() : -1;
        m.statements = before < 0 || after < 0 ? -1 : after - before - 1;
    }
    if (check)
        lines = check(lines);
    if (first)
        m.lines = std::move(lines);
}

// The machine's load average over the last minute, as uptime shows it: the times depend on it.
QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("-");
    return QString::fromLatin1(file.readLine().split(' ').value(0));
}

QString pad(const QString &text, int width)
{
    return text.leftJustified(width);
}

QString megabytes(qint64 kb)
{
    return kb < 0 ? QStringLiteral("-") : QString::number(kb / 1024.0, 'f', 1);
}

// The product's peak per unit of work, e.g. " 812 B/row".
QString perUnit(qint64 kb, const std::function<qint64()> &units)
{
    const qint64 n = units ? units() : 0;
    return kb < 0 || n <= 0 ? QString() : QStringLiteral(" %1 B").arg(kb * 1024 / n);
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
    parser.setApplicationDescription(
        QStringLiteral("Benchmarks the reports on the database that kovo-benchgen filled."));
    parser.addHelpOption();
    parser.addOption({"month", QStringLiteral("first day of the month the CSV and calendar read (default 2025-06-01)"),
                      "yyyy-mm-dd", "2025-06-01"});
    parser.addOption({"year", QStringLiteral("the year the tally reads (default 2025)"), "yyyy", "2025"});
    parser.addOption(
        {"runs", QStringLiteral("runs of each path, alternating with its baseline's (default 3)"), "n", "3"});
    parser.addOption(
        {"only", QStringLiteral("run only the operations whose name contains this text (repeatable)"), "text"});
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
        out << pad("operation", 34) << pad("size", 36) << pad("min s", 8) << pad("median s", 10) << pad("base min", 10)
            << pad("base med", 10) << pad("ratio", 14) << pad("statements", 12) << pad("peak +MB", 26) << pad("load", 6)
            << "baseline\n";
        const BenchPeriod period{month, QDate(year, 1, 1), QDate(year, 12, 31)};
        for (const BenchCase &c : benchCases(period) + benchImportCases(period) + benchCaseListCases()
                 + benchStartupCases() + benchPrintCases(period)) {
            if (!chosen(c))
                continue;
            const QString size = c.size(db);
            // Product and baseline take turns, each going first in every other round, so
            // that neither always meets a warm or a cold cache.
            Measure project, base;
            for (int i = 0; i < runs; ++i) {
                if (i % 2 == 0) {
                    runOnce(db, c.project, c.projectCheck, project, counted);
                    runOnce(db, c.baseline, c.baselineCheck, base, counted);
                } else {
                    runOnce(db, c.baseline, c.baselineCheck, base, counted);
                    runOnce(db, c.project, c.projectCheck, project, counted);
                }
            }
            QStringList a = project.lines, b = base.lines;
            a.sort();
            b.sort();
            const bool equal = a == b;
            allEqual = allEqual && equal;
            const auto ratio = [](double p, double b) {
                return b > 0 ? QString::number(p / b, 'f', 2) : QStringLiteral("-");
            };
            const auto seconds = [](double s) { return QString::number(s, 'f', 3); };
            const auto st = [](qint64 n) { return n < 0 ? QStringLiteral("-") : QString::number(n); };
            out << pad(c.operation, 34) << pad(size, 36) << pad(seconds(project.min()), 8)
                << pad(seconds(project.median()), 10) << pad(seconds(base.min()), 10) << pad(seconds(base.median()), 10)
                << pad(ratio(project.min(), base.min()) + u'/' + ratio(project.median(), base.median()) + u'x', 14)
                << pad(st(project.statements) + u'/' + st(base.statements), 12)
                << pad(megabytes(project.peakGrowthKb) + u'/' + megabytes(base.peakGrowthKb)
                           + perUnit(project.peakGrowthKb, c.peakUnits),
                       26)
                << pad(loadAverage(), 6) << c.baselineName << (c.note ? QStringLiteral("; ") + c.note() : QString())
                << (equal ? QString() : QStringLiteral("  RESULTS DIFFER")) << '\n';
            out.flush();
            if (!equal) {
                for (int i = 0; i < std::max(a.size(), b.size()); ++i)
                    if (a.value(i) != b.value(i)) {
                        QTextStream(stderr)
                            << "first difference: project \"" << a.value(i) << "\" baseline \"" << b.value(i) << "\"\n";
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

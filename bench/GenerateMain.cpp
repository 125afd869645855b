// Fills a fresh database with a facility's ten years: patients with several versions,
// cases one after another per patient (the last ones still open), review and progress
// records, exclusion days and fee days. Every size is a flag; the defaults are those of a
// large hospital. The rows are made by the server from series, so that the sizes, not the
// generator, set the time it takes.

#include "bench/BenchConnection.h"
#include "bench/WardTexts.h"
#include "platform/core/DbError.h"
#include "platform/core/DbQuery.h"
#include "schema/DatabaseSetup.h"
#include "setup/SetupSettings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

namespace {

struct Sizes {
    qint64 patients = 5000;
    qint64 versions = 3;
    qint64 cases = 50000;
    qint64 reviews = 500000;
    qint64 progress = 500000;
    qint64 exclusionDays = 100000;
    qint64 feeDays = 1000000;
};

void run(DbConnection &db, const QString &what, const QStringList &lines, const Sizes &s)
{
    QElapsedTimer timer;
    timer.start();
    DbQuery q(db);
    for (const QString &line : lines)
        q.add(line);
    // Each statement takes the sizes it names; the others are not sent.
    const QList<QPair<QString, qint64>> values{{"P", s.patients}, {"V", s.versions}, {"C", s.cases},
                                               {"R", s.reviews},  {"K", s.progress}, {"J", s.exclusionDays},
                                               {"F", s.feeDays}};
    for (const auto &[name, value] : values)
        q.setInt64(name, value);
    const int rows = q.execSQL();
    QTextStream(stdout) << what << ": " << rows << " rows, " << timer.elapsed() / 1000.0 << " s\n";
}

// Ten years of days from 2016-01-01; a patient's cases each take a slot of those years.
const QString Slot = QStringLiteral("(3650 / GREATEST(1, CEIL(:C::numeric / :P)::int))");

void generate(DbConnection &db, const Sizes &s)
{
    run(db, "patients",
        {"INSERT INTO \"OVO2\".\"M_KANJA\" (\"ID\",\"RNO\",\"ACTKBN\",\"NAME\",\"KANA\",\"SEX\",\"BIRTH\",\"DELKBN\",\"INSDTM\")",
         "SELECT p, v, CASE WHEN v = :V THEN 1 ELSE 0 END, '患者' || p || '版' || v, 'カンジャ', 1 + p % 2,",
         "       TIMESTAMP '1930-01-01' + (p % 20000) * INTERVAL '1 day', 0, CURRENT_TIMESTAMP(0)",
         "  FROM generate_series(1::bigint, :P) p CROSS JOIN generate_series(1::bigint, :V) v"},
        s);
    // Case k belongs to patient (k - 1) % P + 1 and takes slot (k - 1) / P of its patient's
    // years. Most end within their slot, a few have only a planned end, the last slot's
    // cases are often still open; one in fifty is deleted.
    run(db, "cases",
        {"INSERT INTO \"OVO2\".\"D_RESTRAINT\" (\"KNO\",\"ID\",\"DTE\",\"RIYU\",\"HOHO\",\"STRDATE\",\"STRTIME\",",
         "  \"ENDDATE\",\"ENDTIME\",\"SNAME\",\"DNAME\",\"ENDDTM\",\"PRNKBN\",\"DELKBN\",\"INSID\",\"INSDTM\",",
         "  \"KDTM\",\"TOKKI\",\"BIKO\")",
         "SELECT k, (k - 1) % :P + 1, S.START, " + WardTexts::reason("k") + ", " + WardTexts::reason("k + 1")
             + ", S.START, 10,",
         "  CASE WHEN k % 10 IN (6, 7) OR k % 3 = 0 THEN S.START + S.LEN * INTERVAL '1 day' ELSE TIMESTAMP '1899-12-30' END, -1,",
         "  " + WardTexts::person("k") + ", " + WardTexts::person("k + 7") + ",",
         "  CASE WHEN k % 10 IN (6, 7) OR (k % 10 IN (8, 9) AND (k - 1) / :P + 1 >= CEIL(:C::numeric / :P))",
         "       THEN TIMESTAMP '1899-12-30' ELSE S.START + S.LEN * INTERVAL '1 day' + INTERVAL '9 hours' END,",
         "  1, CASE WHEN k % 50 = 0 THEN 1 ELSE 0 END, 'bench', CURRENT_TIMESTAMP(0),",
         "  " + WardTexts::reason("k + 2") + ", " + WardTexts::reason("k + 3") + ", " + WardTexts::reason("k + 4"),
         "  FROM generate_series(1::bigint, :C) k",
         " CROSS JOIN LATERAL (SELECT TIMESTAMP '2016-01-01' + (((k - 1) / :P) * " + Slot
             + " + (k * 7919) % GREATEST(1, " + Slot + " / 2)) * INTERVAL '1 day' AS START,",
         "                            2 + (k * 104729) % GREATEST(1, " + Slot + " / 3) AS LEN) S"},
        s);
    run(db, "exclusion days",
        {"INSERT INTO \"OVO2\".\"D_RESTRAINTJOGAI\" (\"KNO\",\"DTE\",\"JRIYU\",\"INSID\",\"INSDTM\")",
         "SELECT D.\"KNO\", D.\"STRDATE\" + ((j - 1) / :C) * INTERVAL '1 day', 1 + j % 2, 'bench', CURRENT_TIMESTAMP(0)",
         "  FROM generate_series(1::bigint, :J) j JOIN \"OVO2\".\"D_RESTRAINT\" D ON D.\"KNO\" = (j - 1) % :C + 1"},
        s);
    // Fee days spread evenly over each patient's ten years; one in ten is excluded.
    run(db, "fee days",
        {"INSERT INTO \"OVO2\".\"D_SANTEI\" (\"ID\",\"DTE\",\"JKBN\",\"BYOCD\")", "SELECT (f - 1) % :P + 1,",
         "       TIMESTAMP '2016-01-01' + (((f - 1) / :P) * 3650 / GREATEST(1, CEIL(:F::numeric / :P)::int) + (f % 7)) * INTERVAL '1 day',",
         "       CASE WHEN f % 10 = 0 THEN 1 ELSE 0 END, LPAD((1 + f % 8)::text, 2, '0')",
         "  FROM generate_series(1::bigint, :F) f ON CONFLICT DO NOTHING"},
        s);
    // Records are written day after day for each case, with the texts a ward writes.
    const QString recordRows = QStringLiteral(
        "  FROM generate_series(1::bigint, :%1) r JOIN \"OVO2\".\"D_RESTRAINT\" D ON D.\"KNO\" = (r - 1) % :C + 1");
    const QString recordHead = QStringLiteral(
        "SELECT D.\"KNO\", (r - 1) / :C + 1, D.\"STRDATE\" + ((r - 1) / :C) * INTERVAL '1 day' + INTERVAL '14 hours',"
        " CASE WHEN r % 50 = 0 THEN 1 ELSE 0 END, 'bench', CURRENT_TIMESTAMP(0),");
    run(db, "review records",
        {"INSERT INTO \"OVO2\".\"D_RESTRAINTREC\" (\"KNO\",\"RNO\",\"DTM\",\"DELKBN\",\"INSID\",\"INSDTM\",\"KENTO\",\"MEMBER\",\"RECTANTO\")",
         recordHead,
         "       " + WardTexts::observation("r") + ", " + WardTexts::participants("r") + ", "
             + WardTexts::recorder("r"),
         recordRows.arg("R")},
        s);
    // About one item in five ticked, and a remark beside each group.
    QStringList itemColumns, itemValues;
    for (const auto &[group, count] : {std::pair{10, 10}, {20, 11}, {30, 10}, {40, 10}, {50, 5}}) {
        for (int n = 1; n <= count; ++n) {
            itemColumns << QStringLiteral("\"ITEM%1_%2\"").arg(group).arg(n * 10);
            itemValues << QStringLiteral("CASE WHEN MOD(r * %1 + %2, 5) = 0 THEN 1 ELSE 0 END").arg(group + 7).arg(n);
        }
        itemColumns << QStringLiteral("\"ITEM%1TEXT\"").arg(group);
        itemValues << WardTexts::note(QStringLiteral("r + %1").arg(group));
    }
    run(db, "progress records",
        {"INSERT INTO \"OVO2\".\"D_SURVEY\" (\"KNO\",\"RNO\",\"DTM\",\"DELKBN\",\"INSID\",\"INSDTM\",\"RECTANTO\",\"MBTEXT\",\"RECTEXT\",",
         "  \"ETCTEXT1\",\"ETCTEXT2\"," + itemColumns.join(u',') + ")", recordHead,
         "       " + WardTexts::recorder("r") + ", " + WardTexts::state("r") + ", " + WardTexts::progress("r") + ",",
         "       " + WardTexts::note("r + 1") + ", " + WardTexts::note("r + 2") + ", "
             + itemValues.join(QStringLiteral(", ")),
         recordRows.arg("K")},
        s);
    run(db, "statistics", {"ANALYZE"}, s);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Fills the benchmark database (KOVO_BENCH_DATABASE, default kovo_bench) afresh."));
    parser.addHelpOption();
    Sizes s;
    const QList<std::pair<QString, qint64 *>> flags{{"patients", &s.patients}, {"versions", &s.versions},
                                                    {"cases", &s.cases},       {"reviews", &s.reviews},
                                                    {"progress", &s.progress}, {"exclusion-days", &s.exclusionDays},
                                                    {"fee-days", &s.feeDays}};
    for (const auto &[name, value] : flags)
        parser.addOption({name, QStringLiteral("how many (default %1)").arg(*value), QStringLiteral("n")});
    parser.process(app);
    for (const auto &[name, value] : flags) {
        if (!parser.isSet(name))
            continue;
        bool ok = false;
        *value = parser.value(name).toLongLong(&ok);
        if (!ok || *value < 1) {
            QTextStream(stderr) << "--" << name << " needs a number of at least 1\n";
            return 2;
        }
    }
    try {
        BenchConnection::recreateDatabase();
        DbConnection db;
        BenchConnection::open(db, BenchConnection::databaseName());
        DatabaseSetup setup(db, SetupSettings::initialPassword());
        if (const auto failure = setup.run()) {
            QTextStream(stderr) << *failure << '\n';
            return 1;
        }
        generate(db, s);
    } catch (const DbError &e) {
        QTextStream(stderr) << e.text() << '\n';
        return 1;
    }
    return 0;
}

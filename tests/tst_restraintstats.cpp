/*
 * Checks that the set-based readers of the restraint statistics give the same results as the
 * row-by-row look-ups of RowByRowStats on the same rows. Each data-driven test starts from empty
 * tables and fills them with either the fixed March cases or seeded random cases. It then renders
 * both results as text lines, so that QCOMPARE points at the first row that differs. The shared
 * Periods cover whole months, periods that cut cases, a single day and a year without cases. Two
 * more tests pin edge cases directly: a day shared by an ending and a starting case, and ward
 * selection by a trimmed code.
 */
#include "data/RestraintStats.h"
#include "tests/support/RowByRowStats.h"
#include "tests/support/StatsFixture.h"
#include "tests/support/TestDatabase.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace StatsFixture;

namespace {

QString dayText(const QDate &d)
{
    // A null QDate gives an empty string here, which is how an absent end date shows in the
    // compared lines.
    return d.toString(QStringLiteral("yyyyMMdd"));
}

QStringList tallyLines(const QVector<TTallyCase> &cases)
{
    // Identity and dates go before the bar and the counts after it; an absent ENDDATE or ENDDTM
    // becomes an empty field, so both readers must agree on absence as well as on values.
    QStringList lines;
    for (const TTallyCase &c : cases)
        lines << QStringLiteral("%1 %2 %3 %4 %5 %6 | %7 %8 %9 %10 %11")
                     .arg(c.KNO)
                     .arg(c.ID)
                     .arg(c.NAME, dayText(c.STRDATE), dayText(c.ENDDATE.value_or(QDate())),
                          c.ENDDTM ? c.ENDDTM->toString(QStringLiteral("yyyyMMddHHmm")) : QString())
                     .arg(c.counts.KDAY)
                     .arg(c.counts.NODAY)
                     .arg(c.counts.JRIYU1)
                     .arg(c.counts.JSANTEI)
                     .arg(c.counts.KDAY6);
    return lines;
}

QStringList feeDayLines(const QVector<TFeeDayRestraint> &days)
{
    // One line per fee day, in the order the reader returned them, so a difference in order fails
    // the comparison just as a difference in values does.
    QStringList lines;
    for (const TFeeDayRestraint &d : days)
        lines << QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                     .arg(dayText(d.DTE))
                     .arg(d.ID)
                     .arg(d.NAME, d.BYOCD)
                     .arg(d.JKBN)
                     .arg(d.covered)
                     .arg(d.JRIYU);
    return lines;
}

// The marks of every day on which a case of the month was in force: set-based and looked up
// one by one.
void monthMarks(DbConnection &db, const QDate &month, QStringList &setBased, QStringList &oneByOne)
{
    // The month's last day, from a first-of-month argument: 2026-02-01 plus one month is
    // 2026-03-01, minus one day is 2026-02-28.
    const QDate last = month.addMonths(1).addDays(-1);
    // The set-based marks are read once for the whole month and then looked up per day below.
    const TDayMarks marks = ReadDayMarks(db, month, last);
    for (const TStatsCase &c : ReadOverlappingCases(db, month, last)) {
        // Only the days that CountingRange gives for this case within the month are compared; when
        // its first day lies after its last, the loop adds nothing.
        const TCountRange range = CountingRange(c.STRDATE, c.ENDDATE, c.ENDDTM, month, last);
        for (QDate day = range.first; day <= range.last; day = day.addDays(1)) {
            const QString head = QStringLiteral("%1 %2 ").arg(c.KNO).arg(dayText(day));
            // The reason is looked up by case number and the fee mark by patient ID, matching the
            // pair that the one-by-one look-up returns as first and second.
            setBased << head + QStringLiteral("%1 %2").arg(marks.reason(c.KNO, day)).arg(marks.fee(c.ID, day));
            const QPair<int, int> m = RowByRowStats::dayMarks(db, c.KNO, day);
            oneByOne << head + QStringLiteral("%1 %2").arg(m.first).arg(m.second);
        }
    }
}

// Cases of a dozen patients from December 2025 to May 2026 in every shape the statistics
// know (open, planned end, actual end before or after the planned one, ended at 00:00 or
// 23:59, ended before its start, deleted), exclusion days in and around their periods and
// fee days, some excluded. A patient's cases never share a day.
void addMixedCases(DbConnection &db, quint32 seed)
{
    // A fixed seed per test row makes each random fixture the same on every run.
    QRandomGenerator rnd(seed);
    const QDate origin(2025, 12, 1);
    int kno = 100;
    for (qint64 id = 1; id <= 12; ++id) {
        // Every patient, including patient 12, also gets the rno 0, act 0 row below, so one
        // patient exists only in that form.
        if (id != 12) // patient 12 has no current row
            addPatient(db, {.id = id, .name = QStringLiteral("患者%1").arg(id)});
        addPatient(db, {.id = id, .rno = 0, .act = 0, .name = QStringLiteral("旧姓%1").arg(id)});
        // Each patient's first case starts 0 to 9 days after 1 December 2025, and each patient
        // gets 2 to 5 cases.
        QDate cursor = origin.addDays(rnd.bounded(10));
        const int cases = 2 + rnd.bounded(4);
        for (int n = 0; n < cases; ++n) {
            const QDate start = cursor.addDays(rnd.bounded(6));
            const QDate planned = start.addDays(rnd.bounded(40));
            // The actual end falls 0 to 44 days after the start; about one draw in twelve moves it
            // 10 days back, so it can fall before the start (a draw of 3 gives start − 7).
            const QDate ended = start.addDays(rnd.bounded(45) - (rnd.bounded(12) == 0 ? 10 : 0));
            const QString hour = QStringList{"0000", "0900", "2359", "1530"}.at(rnd.bounded(4));
            const bool last = n == cases - 1;
            Case c{.kno = ++kno, .id = id, .strdate = dayText(start)};
            // An open case has no end, so this far-off date stands in only for placing the next
            // case's start.
            QDate caseEnd = origin.addYears(100);
            // Only the last case may draw 3, which leaves it open; an earlier open case would
            // leave no room for the cases after it.
            switch (rnd.bounded(last ? 4 : 3)) {
            case 0:
                c.enddate = dayText(planned);
                caseEnd = planned;
                break;
            case 1:
                c.enddtm = dayText(ended) + hour;
                caseEnd = ended;
                break;
            case 2:
                c.enddate = dayText(planned);
                c.enddtm = dayText(ended) + hour;
                // With both ends set, the later of the two decides where the next case may start,
                // which keeps a patient's cases from sharing a day.
                caseEnd = std::max(planned, ended);
                break;
            default:
                break; // open
            }
            c.delkbn = rnd.bounded(10) == 0 ? 1 : 0;
            addCase(db, c);
            // Zero to five exclusion days, from 3 days before the start to 46 days after it, so
            // some fall outside the case's period.
            for (int k = rnd.bounded(6); k > 0; --k) {
                const QDate day = start.addDays(rnd.bounded(50) - 3);
                DbQuery q(db);
                q.add(QStringLiteral(
                    "INSERT INTO \"OVO2\".\"D_RESTRAINTJOGAI\" (\"KNO\", \"DTE\", \"JRIYU\", \"INSID\", \"INSDTM\")"));
                q.add(QStringLiteral(
                    "VALUES (:KNO, TO_TIMESTAMP(:DTE,'YYYYMMDD'), :JRIYU, 'test', CURRENT_TIMESTAMP(0))"));
                // A day drawn twice for the same case would conflict, and the insert is then
                // skipped instead of failing.
                q.add(QStringLiteral("ON CONFLICT DO NOTHING"));
                q.setInteger(QStringLiteral("KNO"), c.kno);
                q.setText(QStringLiteral("DTE"), dayText(day));
                q.setInteger(QStringLiteral("JRIYU"), rnd.bounded(3));
                q.execSQL();
            }
            cursor = std::max(start, caseEnd).addDays(1 + rnd.bounded(4));
        }
        // Fee days fall on about 4 in 10 days up to the end of May 2026, and about a quarter of
        // them are stored with a last argument of 1.
        for (QDate day = origin; day < QDate(2026, 6, 1); day = day.addDays(1))
            if (rnd.bounded(10) < 4)
                addSantei(db, id, dayText(day), rnd.bounded(4) == 0 ? 1 : 0);
    }
}

} // namespace

// The set-based readers of the restraint statistics against the one-by-one look-ups.
class TstRestraintStats : public QObject {
    Q_OBJECT
private slots:
    // The tables are created once for the whole class and then emptied before each test.
    void initTestCase() { m_db = std::make_unique<TestDatabase>(TestDatabase::Content::Tables); }
    void cleanupTestCase() { m_db.reset(); }
    void init() { m_db->reset(); }

    void tallyEqualsOneByOne_data();
    void tallyEqualsOneByOne();
    void calendarEqualsOneByOne_data();
    void calendarEqualsOneByOne();
    void feeDaysEqualOneByOne_data();
    void feeDaysEqualOneByOne();
    void dayOfTwoCases_data();
    void dayOfTwoCases();
    void wardSelectsTrimmedCode();

private:
    std::unique_ptr<TestDatabase> m_db; // empty tables before every test
};

namespace {

void addFixture(DbConnection &db, const QString &fixture)
{
    // The row name selects the data: "march" gives the fixed cases, and any other name is read as
    // the seed of the random ones.
    if (fixture == QLatin1String("march"))
        addMarchCases(db);
    else
        addMixedCases(db, fixture.toUInt());
}

void fixtureRows(const QStringList &fixtures)
{
    QTest::addColumn<QString>("fixture");
    // Each row is named after its fixture, so a failure report shows which data set broke.
    for (const QString &fixture : fixtures)
        QTest::addRow("%s", qPrintable(fixture)) << fixture;
}

// Whole months and the whole time of the fixtures, periods that cut cases, a single day and
// a year without cases.
const QList<QPair<QDate, QDate>> Periods{
    {QDate(2026, 3, 1), QDate(2026, 3, 31)},  {QDate(2025, 12, 1), QDate(2026, 5, 31)},
    {QDate(2026, 2, 10), QDate(2026, 3, 12)}, {QDate(2026, 3, 12), QDate(2026, 3, 12)},
    {QDate(2026, 2, 1), QDate(2026, 2, 28)},  {QDate(2024, 1, 1), QDate(2024, 12, 31)},
};

} // namespace

void TstRestraintStats::tallyEqualsOneByOne_data()
{
    // Each test uses its own seeds, so the three comparisons run on different random data.
    fixtureRows({"march", "1", "2", "3"});
}

void TstRestraintStats::tallyEqualsOneByOne()
{
    QFETCH(QString, fixture);
    DbConnection &c = m_db->connection();
    addFixture(c, fixture);
    for (const auto &[from, to] : Periods) {
        // Each period is compared separately, so a failure shows which period's lines differ.
        const QStringList oneByOne = tallyLines(RowByRowStats::periodTally(c, from, to));
        QCOMPARE(tallyLines(ReadPeriodTally(c, from, to)), oneByOne);
    }
    // This makes sure the comparison is not passing only because both readers return nothing for
    // March.
    QCOMPARE(ReadPeriodTally(c, QDate(2026, 3, 1), QDate(2026, 3, 31)).isEmpty(), false);
}

void TstRestraintStats::calendarEqualsOneByOne_data()
{
    fixtureRows({"march", "4", "5"});
}

void TstRestraintStats::calendarEqualsOneByOne()
{
    QFETCH(QString, fixture);
    DbConnection &c = m_db->connection();
    addFixture(c, fixture);
    // The loop walks every month from December 2025 to May 2026, the span the fixtures fill.
    for (QDate month(2025, 12, 1); month < QDate(2026, 6, 1); month = month.addMonths(1)) {
        QStringList setBased, oneByOne;
        monthMarks(c, month, setBased, oneByOne);
        QCOMPARE(setBased, oneByOne);
    }
}

void TstRestraintStats::feeDaysEqualOneByOne_data()
{
    fixtureRows({"march", "6", "7", "8"});
}

void TstRestraintStats::feeDaysEqualOneByOne()
{
    QFETCH(QString, fixture);
    DbConnection &c = m_db->connection();
    addFixture(c, fixture);
    for (const auto &[from, to] : Periods)
        QCOMPARE(feeDayLines(ReadFeeDayRestraints(c, from, to, QString())),
                 feeDayLines(RowByRowStats::feeDayRestraints(c, from, to)));
}

void TstRestraintStats::dayOfTwoCases_data()
{
    // Case 1 ends on 10 March at 09:00, case 2 of the same patient starts that day; each may
    // have an exclusion day on the 10th. Stored in both orders.
    QTest::addColumn<bool>("secondFirst");
    QTest::addColumn<int>("reason1"); // 0: no exclusion day
    QTest::addColumn<int>("reason2");
    QTest::addColumn<int>("expected"); // the day's reason; 0 makes it a restraint day
    for (const bool secondFirst : {false, true}) {
        const char *order = secondFirst ? "stored 2, 1" : "stored 1, 2";
        QTest::addRow("%s: none on either", order) << secondFirst << 0 << 0 << 0;
        QTest::addRow("%s: no restraint on the ending case", order) << secondFirst << 1 << 0 << 0;
        QTest::addRow("%s: ア/イ/ウ on the starting case", order) << secondFirst << 0 << 2 << 0;
        QTest::addRow("%s: reasons on both", order) << secondFirst << 2 << 1 << 1;
        QTest::addRow("%s: the same reason on both", order) << secondFirst << 2 << 2 << 2;
    }
}

void TstRestraintStats::dayOfTwoCases()
{
    QFETCH(bool, secondFirst);
    QFETCH(int, reason1);
    QFETCH(int, reason2);
    QFETCH(int, expected);
    DbConnection &c = m_db->connection();
    addPatient(c, {.id = 1, .name = QStringLiteral("山田 花子")});
    const Case ending{.kno = 1, .id = 1, .strdate = "20260301", .enddtm = "202603100900"};
    const Case starting{.kno = 2, .id = 1, .strdate = "20260310"};
    // Both storage orders are tried, so the result cannot depend on which case's row the database
    // returns first.
    const QList<QPair<Case, int>> rows = secondFirst ? QList<QPair<Case, int>>{{starting, reason2}, {ending, reason1}}
                                                     : QList<QPair<Case, int>>{{ending, reason1}, {starting, reason2}};
    for (const auto &[stored, reason] : rows) {
        addCase(c, stored);
        // A reason of 0 stores no exclusion row at all for that case.
        if (reason)
            addJogai(c, stored.kno, "20260310", reason);
    }
    // A fee day on the 10th, so the reader returns exactly that day.
    addSantei(c, 1, "20260310", 0);
    const QVector<TFeeDayRestraint> days = ReadFeeDayRestraints(c, QDate(2026, 3, 10), QDate(2026, 3, 10), QString());
    // Both cases cover the 10th, yet the day must come out only once.
    QCOMPARE(days.size(), 1);
    QVERIFY(days.first().covered);
    // By the rows, the day gets a reason only when both cases carry one: 2 and 1 give 1, 2 and 2
    // give 2, and a reason on just one side gives 0.
    QCOMPARE(days.first().JRIYU, expected);
}

void TstRestraintStats::wardSelectsTrimmedCode()
{
    DbConnection &c = m_db->connection();
    DbQuery q(c);
    q.add(QStringLiteral("INSERT INTO \"OVO2\".\"D_SANTEI\" (\"ID\", \"DTE\", \"JKBN\", \"BYOCD\") VALUES"));
    // ' 3 ' must match the ward "3" once trimmed, '31' must not match as a prefix, and ID 3
    // matches on another day of the period.
    q.add(QStringLiteral(" (1, '2026-03-01', 0, ' 3 '), (2, '2026-03-01', 0, '31'), (3, '2026-03-02', 0, '3')"));
    q.execSQL();
    QStringList ids;
    for (const TFeeDayRestraint &d :
         ReadFeeDayRestraints(c, QDate(2026, 3, 1), QDate(2026, 3, 31), QStringLiteral("3")))
        ids << QString::number(d.ID);
    // IDs 1 and 3 are expected in that order, and ID 2 must not appear.
    QCOMPARE(ids, (QStringList{"1", "3"}));
}

QTEST_GUILESS_MAIN(TstRestraintStats)
#include "tst_restraintstats.moc"

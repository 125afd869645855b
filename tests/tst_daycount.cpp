/*
 * Checks the day arithmetic behind restraint counts for one period: how a case's start, planned
 * end and actual end are clipped to the period's first and last day, how per-day marks add up into
 * counts and two derived day totals, and which cases an SQL query lists as overlapping the period.
 * The first two tests are table-driven through Qt's _data slots and need no database. The third
 * builds patients and cases in a TestDatabase, then opens the query with the period's bounds bound
 * as DTEFR and DTETO.
 */
#include "data/RestraintDayCount.h"
#include "platform/core/DbQuery.h"
#include "tests/support/StatsFixture.h"
#include "tests/support/TestDatabase.h"

#include <QtTest>

using namespace StatsFixture;

namespace {

// Reads an eight-digit yyyyMMdd text into a QDate; an ill-formed text gives an invalid QDate
// rather than an error.
QDate day(const char *text)
{
    return QDate::fromString(QString::fromLatin1(text), QStringLiteral("yyyyMMdd"));
}

// An empty text stands for a case that has not ended, so it maps to no value instead of an invalid
// QDateTime; any other text is read to the minute as yyyyMMddHHmm.
std::optional<QDateTime> endedAt(const char *text)
{
    if (!*text)
        return std::nullopt;
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyyMMddHHmm"));
}

} // namespace

class TstDayCount : public QObject {
    Q_OBJECT
private slots:
    void countingRange_data();
    void countingRange();
    void restraintDays_data();
    void restraintDays();
    void overlappingCases();
};

// Each row gives one case, the first and last day it must count within 1 to 31 March 2026, and the
// inclusive day total. For example, a case open from the 10th runs to the 31st: 31 − 10 + 1 = 22
// days.
void TstDayCount::countingRange_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("plannedEnd"); // "": none
    QTest::addColumn<QString>("ended"); // "": not ended
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<int>("days");

    // Period 1 to 31 March 2026 in every row.
    QTest::newRow("open, from the 10th") << "20260310"
                                         << ""
                                         << ""
                                         << "20260310"
                                         << "20260331" << 22;
    // The time of day of the end plays no part: ending at 09:00 or at 23:59 on the 5th both count
    // the 5th. A start in February clips to the 1st, so the range is 1 to 5, which is 5 days.
    QTest::newRow("ended on the 5th at 09:00") << "20260201"
                                               << ""
                                               << "202603050900"
                                               << "20260301"
                                               << "20260305" << 5;
    QTest::newRow("ended at 23:59 of the 5th") << "20260201"
                                               << ""
                                               << "202603052359"
                                               << "20260301"
                                               << "20260305" << 5;
    // An actual end wins over the planned one whether it comes later or earlier: 10th to 25th
    // gives 16 days, and 10th to 15th gives 6.
    QTest::newRow("actual end beyond the planned one") << "20260310"
                                                       << "20260320"
                                                       << "202603250800"
                                                       << "20260310"
                                                       << "20260325" << 16;
    QTest::newRow("actual end before the planned one") << "20260310"
                                                       << "20260330"
                                                       << "202603150800"
                                                       << "20260310"
                                                       << "20260315" << 6;
    // Without an actual end, the planned end bounds the range (10th to 20th, 11 days), and a
    // planned end past the period is clipped to the 31st.
    QTest::newRow("planned end only") << "20260310"
                                      << "20260320"
                                      << ""
                                      << "20260310"
                                      << "20260320" << 11;
    QTest::newRow("planned end beyond the period") << "20260201"
                                                   << "20260415"
                                                   << ""
                                                   << "20260301"
                                                   << "20260331" << 31;
    QTest::newRow("one day, ended the day it started") << "20260331"
                                                       << ""
                                                       << "202603311000"
                                                       << "20260331"
                                                       << "20260331" << 1;
    // An end before the start leaves last before first, and days() must give 0 rather than a
    // negative count.
    QTest::newRow("ended before its own start") << "20260320"
                                                << ""
                                                << "202603100900"
                                                << "20260320"
                                                << "20260310" << 0;
}

void TstDayCount::countingRange()
{
    QFETCH(QString, start);
    QFETCH(QString, plannedEnd);
    QFETCH(QString, ended);
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(int, days);

    // The period passed in is 1 to 31 March 2026 in every row; an empty plannedEnd becomes no
    // value, as endedAt does for the actual end.
    const TCountRange range = CountingRange(
        day(qPrintable(start)), plannedEnd.isEmpty() ? std::nullopt : std::optional(day(qPrintable(plannedEnd))),
        endedAt(qPrintable(ended)), QDate(2026, 3, 1), QDate(2026, 3, 31));
    QCOMPARE(range.first, day(qPrintable(first)));
    QCOMPARE(range.last, day(qPrintable(last)));
    QCOMPARE(range.days(), days);
}

// The expected totals fit rule7 = days − no-restraint days − ア/イ/ウ days, and rule8 = days − days
// carrying any mark, each such day taken off once. In the second row, 8 − 2 − 1 = 5; five days (n,
// nf, a, f, f) carry a mark, so 8 − 5 = 3.
void TstDayCount::restraintDays_data()
{
    // Each day: "-" unmarked, "n" no restraint, "a" ア/イ/ウ, "f" excluded fee day, and
    // combinations ("nf": no restraint and excluded fee day).
    QTest::addColumn<QStringList>("marks");
    QTest::addColumn<int>("noRestraint");
    QTest::addColumn<int>("ayu");
    QTest::addColumn<int>("excludedFee");
    QTest::addColumn<int>("rule7");
    QTest::addColumn<int>("rule8");

    QTest::newRow("no marks") << QStringList{"-", "-", "-"} << 0 << 0 << 0 << 3 << 3;
    QTest::newRow("two, one, three with one shared")
        << QStringList{"n", "nf", "a", "f", "f", "-", "-", "-"} << 2 << 1 << 3 << 5 << 3;
    QTest::newRow("every mark on one day is taken off once") << QStringList{"af", "nf", "-"} << 1 << 1 << 2 << 1 << 1;
    QTest::newRow("fee days alone") << QStringList{"f", "f", "-"} << 0 << 0 << 2 << 3 << 1;
}

void TstDayCount::restraintDays()
{
    QFETCH(QStringList, marks);
    QFETCH(int, noRestraint);
    QFETCH(int, ayu);
    QFETCH(int, excludedFee);
    QFETCH(int, rule7);
    QFETCH(int, rule8);

    TDayCounts counts;
    // Each mark string becomes one addDay call with its three flags, so KDAY must end up equal to
    // the number of strings.
    for (const QString &m : marks)
        counts.addDay(m.contains(u'n'), m.contains(u'a'), m.contains(u'f'));
    QCOMPARE(counts.KDAY, int(marks.size()));
    QCOMPARE(counts.NODAY, noRestraint);
    QCOMPARE(counts.JRIYU1, ayu);
    QCOMPARE(counts.JSANTEI, excludedFee);
    QCOMPARE(counts.restraintDays(), rule7);
    QCOMPARE(counts.restraintDaysNet(), rule8);
}

// Cases 1 to 5 touch March 2026 through their start, planned end or actual end and must be listed;
// cases 6 to 10 lie wholly outside the month or are deleted.
void TstDayCount::overlappingCases()
{
    TestDatabase db(TestDatabase::Content::Tables);
    DbConnection &c = db.connection();
    // Patient 100 has a row with act 0 and a current row; the expected names show that only the
    // current row's name comes back.
    addPatient(c, {.id = 100, .rno = 1, .act = 0, .name = QStringLiteral("旧姓 花子")});
    addPatient(c, {.id = 100, .rno = 2, .name = QStringLiteral("山田 花子")});
    addPatient(c, {.id = 200, .act = 0, .del = 1, .name = QStringLiteral("削除 太郎")}); // deleted patient: no name
    // Listed.
    addCase(c, {.kno = 1, .id = 300, .strdate = "20260115"}); // open, started before
    addCase(c, {.kno = 2, .id = 100, .strdate = "20260331"}); // starts on the last day
    // An actual end at 09:00 on the first day still overlaps the period, just as case 5's planned
    // end on that day does.
    addCase(c, {.kno = 3, .id = 100, .strdate = "20260201", .enddtm = "202603010900"}); // ended on the first day
    addCase(c,
            {.kno = 4,
             .id = 200,
             .strdate = "20260201",
             .enddate = "20260220",
             .enddtm = "202603020800"}); // planned before, ended inside
    addCase(c, {.kno = 5, .id = 100, .strdate = "20260210", .enddate = "20260301"}); // planned to end on the first day
    // Not listed.
    addCase(c, {.kno = 6, .id = 100, .strdate = "20260401"}); // starts after
    // An end at 23:59 on the day before still keeps the case out, so only the day of the actual
    // end decides.
    addCase(c, {.kno = 7, .id = 100, .strdate = "20260101", .enddtm = "202602282359"}); // ended the day before
    addCase(c, {.kno = 8, .id = 100, .strdate = "20260101", .enddate = "20260228"}); // planned to end the day before
    // The actual end before the period excludes this case even though its planned end lies inside,
    // just as an actual end wins in countingRange.
    addCase(c,
            {.kno = 9,
             .id = 100,
             .strdate = "20260101",
             .enddate = "20260310",
             .enddtm = "202602271200"}); // planned inside, ended before
    addCase(c, {.kno = 10, .id = 100, .strdate = "20260305", .delkbn = 1}); // deleted

    DbQuery q(c);
    AddOverlappingCasesSql(q);
    // Both bounds go in as yyyyMMdd texts, and both days count as inside.
    q.setText(QStringLiteral("DTEFR"), QStringLiteral("20260301"));
    q.setText(QStringLiteral("DTETO"), QStringLiteral("20260331"));
    q.open();
    QList<int> knos;
    QStringList names;
    for (q.first(); !q.eof(); q.next()) {
        knos << q.field(QStringLiteral("KNO")).asInteger();
        names << q.field(QStringLiteral("NAME")).asString();
    }
    // By patient, then by start.
    QCOMPARE(knos, (QList<int>{3, 5, 2, 4, 1}));
    QCOMPARE(names, (QStringList{"山田 花子", "山田 花子", "山田 花子", "", ""}));
}

// Uses a core application without widgets, since nothing in these tests shows a window.
QTEST_GUILESS_MAIN(TstDayCount)
#include "tst_daycount.moc"

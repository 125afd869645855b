#include "data/CaseStore.h"
#include "data/DayCaseStore.h"
#include "data/RecordReportStore.h"
#include "data/RestraintStats.h"
#include "tests/support/RecordFixture.h"
#include "tests/support/TestDatabase.h"

#include <QtTest>

// A case's dates written by the case store and read back by every store that reads them: the
// database holds what it always held (the zero date 1899-12-30 for no planned end and for a
// case not ended), and every read gives the same typed values.

namespace {

QDate day(const QString &text)
{
    return QDate::fromString(text, QStringLiteral("yyyyMMdd"));
}

std::optional<QDate> optionalDay(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional(day(text));
}

std::optional<QDateTime> optionalMinute(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    return QDateTime::fromString(text, QStringLiteral("yyyyMMddHHmm"));
}

// The case's date columns as stored, to the second.
QString storedDates(DbConnection &c, int KNO)
{
    return scalar(
        c,
        QStringLiteral(
            R"(SELECT TO_CHAR("DTE",'YYYYMMDDHH24MISS') || ' ' || TO_CHAR("STRDATE",'YYYYMMDDHH24MISS'))"
            R"( || ' ' || TO_CHAR("ENDDATE",'YYYYMMDDHH24MISS') || ' ' || TO_CHAR("ENDDTM",'YYYYMMDDHH24MISS'))"
            R"( AS V FROM "OVO2"."D_RESTRAINT" WHERE "KNO" = %1)")
            .arg(KNO));
}

// The dates as a line, "-" for none, so that a difference shows which column it is.
QString datesLine(const QDate &start, const std::optional<QDate> &planned, const std::optional<QDateTime> &ended)
{
    return QStringList{start.toString(QStringLiteral("yyyyMMdd")),
                       planned ? planned->toString(QStringLiteral("yyyyMMdd")) : QStringLiteral("-"),
                       ended ? ended->toString(QStringLiteral("yyyyMMddHHmm")) : QStringLiteral("-")}
        .join(u' ');
}

} // namespace

class TstDateColumns : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void caseDatesRoundTrip_data();
    void caseDatesRoundTrip();
    void plannedEndTakenBack();

private:
    std::unique_ptr<TestDatabase> m_db;
};

void TstDateColumns::initTestCase()
{
    m_db = std::make_unique<TestDatabase>(TestDatabase::Content::Tables);
    m_db->keepRowsAsBase();
}

void TstDateColumns::init()
{
    m_db->reset();
}

void TstDateColumns::caseDatesRoundTrip_data()
{
    QTest::addColumn<QString>("start"); // the registration day and the start
    QTest::addColumn<QString>("planned"); // "": no planned end
    QTest::addColumn<QString>("ended"); // "yyyymmddhhnn", "": not ended
    QTest::addColumn<QString>("stored"); // DTE, STRDATE, ENDDATE, ENDDTM as the database holds them

    QTest::newRow("open, no planned end") << "20240115"
                                          << ""
                                          << ""
                                          << "20240115000000 20240115000000 18991230000000 18991230000000";
    QTest::newRow("planned end at a month end") << "20240101"
                                                << "20240131"
                                                << ""
                                                << "20240101000000 20240101000000 20240131000000 18991230000000";
    QTest::newRow("leap day, ended at its last minute")
        << "20240229"
        << "20240229"
        << "202402292359"
        << "20240229000000 20240229000000 20240229000000 20240229235900";
    QTest::newRow("ended at midnight of a year end, no planned end")
        << "20231130"
        << ""
        << "202312310000"
        << "20231130000000 20231130000000 18991230000000 20231231000000";
    QTest::newRow("month end of a 30-day month, planned past the year")
        << "20240430"
        << "20250228"
        << "202405311230"
        << "20240430000000 20240430000000 20250228000000 20240531123000";
}

void TstDateColumns::caseDatesRoundTrip()
{
    QFETCH(QString, start);
    QFETCH(QString, planned);
    QFETCH(QString, ended);
    QFETCH(QString, stored);
    DbConnection &c = m_db->connection();

    TCaseEntry entry;
    entry.ID = 100;
    entry.DTE = entry.STRDATE = day(start);
    entry.ENDDATE = optionalDay(planned);
    const TCaseSave save = CaseStore::Save(c, entry, QStringLiteral("nurse1"));
    QVERIFY(!save.conflict);
    const int KNO = save.KNO;
    if (const std::optional<QDateTime> end = optionalMinute(ended))
        QVERIFY(!CaseStore::End(c, KNO, *end));
    QCOMPARE(storedDates(c, KNO), stored);

    const QString expected = datesLine(day(start), optionalDay(planned), optionalMinute(ended));
    const std::optional<TCaseRecord> read = CaseStore::ReadCase(c, KNO);
    QVERIFY(read);
    QCOMPARE(read->DTE, day(start));
    QCOMPARE(datesLine(read->STRDATE, read->ENDDATE, read->ENDDTM), expected);

    TDayCaseFilter filter;
    filter.day = day(start);
    const QVector<TDayCase> inForce = DayCaseStore::ReadCases(c, filter);
    QCOMPARE(inForce.size(), 1);
    QCOMPARE(datesLine(inForce[0].STRDATE, inForce[0].ENDDATE, inForce[0].ENDDTM), expected);

    const QVector<TStatsCase> overlapping = ReadOverlappingCases(c, day(start), day(start));
    QCOMPARE(overlapping.size(), 1);
    QCOMPARE(datesLine(overlapping[0].STRDATE, overlapping[0].ENDDATE, overlapping[0].ENDDTM), expected);

    RecordFixture::addRecord(c, QStringLiteral("D_RESTRAINTREC"), KNO, 1, start + QStringLiteral("1200"), 0);
    TRecordReportFilter period;
    period.from = period.to = day(start);
    const QVector<TRecordReportCase> reported = RecordReportStore::ReadCases(c, TRecordTable::Review, period);
    QCOMPARE(reported.size(), 1);
    QCOMPARE(datesLine(reported[0].STRDATE, reported[0].ENDDATE, reported[0].ENDDTM), expected);

    // The period of the case's records runs to the day it ended, else its planned end, else
    // the open end.
    RecordReportStore::TCasePeriod casePeriod;
    QVERIFY(RecordReportStore::ReadCasePeriod(c, KNO, casePeriod));
    QCOMPARE(casePeriod.from, day(start));
    const std::optional<QDateTime> end = optionalMinute(ended);
    QCOMPARE(casePeriod.to, end ? end->date() : optionalDay(planned).value_or(QDate(2100, 12, 31)));

    // Taking the end back stores the zero date again.
    if (end) {
        QVERIFY(!CaseStore::CancelEnd(c, KNO));
        QCOMPARE(storedDates(c, KNO).right(14), QStringLiteral("18991230000000"));
        QVERIFY(!CaseStore::ReadCase(c, KNO)->ENDDTM);
    }
}

// A changed case whose planned end is taken away holds the zero date again, and one given a
// planned end holds that day.
void TstDateColumns::plannedEndTakenBack()
{
    DbConnection &c = m_db->connection();
    TCaseEntry entry;
    entry.ID = 100;
    entry.DTE = entry.STRDATE = QDate(2024, 3, 1);
    entry.ENDDATE = QDate(2024, 3, 31);
    const TCaseSave save = CaseStore::Save(c, entry, QStringLiteral("nurse1"));
    QVERIFY(!save.conflict);
    entry.KNO = save.KNO;

    entry.ENDDATE.reset();
    QVERIFY(!CaseStore::Save(c, entry, QStringLiteral("nurse1")).conflict);
    QCOMPARE(storedDates(c, entry.KNO), QStringLiteral("20240301000000 20240301000000 18991230000000 18991230000000"));
    QVERIFY(!CaseStore::ReadCase(c, entry.KNO)->ENDDATE);

    entry.ENDDATE = QDate(2024, 3, 15);
    QVERIFY(!CaseStore::Save(c, entry, QStringLiteral("nurse1")).conflict);
    QCOMPARE(storedDates(c, entry.KNO), QStringLiteral("20240301000000 20240301000000 20240315000000 18991230000000"));
    QCOMPARE(CaseStore::ReadCase(c, entry.KNO)->ENDDATE.value_or(QDate()), QDate(2024, 3, 15));
}

QTEST_GUILESS_MAIN(TstDateColumns)
#include "tst_datecolumns.moc"

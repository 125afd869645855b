/*
 * Checks that RecordReportStore's set-based reads of review and progress records give, line for
 * line, what RowByRowRecords gives when it reads one case at a time. Both tables are filled once
 * from hand-made edge cases and two seeded random batches, and every test reads that same shared
 * database. reviewLines and progressLines flatten the records of each case into pipe-joined text
 * lines, so the two results compare as plain QStringLists. A second test pins the concrete results
 * of the edge cases.
 */
#include "data/RecordReportStore.h"
#include "tests/support/RecordFixture.h"
#include "tests/support/RowByRowRecords.h"
#include "tests/support/TestDatabase.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace RecordFixture;

// Registered so QTest can carry the filter as a data column and QFETCH can read it back.
Q_DECLARE_METATYPE(TRecordReportFilter)

namespace {

QString dayText(const QDate &d)
{
    // Gives the eight-digit day form the fixture takes, e.g. 5 March 2026 gives "20260305".
    return d.toString(QStringLiteral("yyyyMMdd"));
}

QString marks(const TRecordDayMarks &m)
{
    // Joins the four day marks in field order JOGAI, NODAY, JRIYU1, JRIYU2, e.g. "1|0|1|0";
    // edgeCasesAsTheReportsKeepThem compares against this form.
    return QStringLiteral("%1|%2|%3|%4").arg(m.JOGAI).arg(m.NODAY).arg(m.JRIYU1).arg(m.JRIYU2);
}

QString head(int KNO, int RNO, const QDateTime &DTM, const TRecordDayMarks &m)
{
    // Gives the leading fields shared by both report lines: case number, record number, time to
    // the second, then the four marks.
    return QStringList{QString::number(KNO), QString::number(RNO), DTM.toString(QStringLiteral("yyyyMMddHHmmss")),
                       marks(m)}
        .join(u'|');
}

QStringList reviewLines(const QVector<TRecordReportCase> &cases, const QVector<QVector<TReviewReportRecord>> &records)
{
    QStringList lines;
    // cases and records are parallel, so records.at(c) belongs to cases.at(c); the order of cases
    // and of records within each case is kept, so any ordering difference fails the comparison.
    for (qsizetype c = 0; c < cases.size(); ++c)
        for (const TReviewReportRecord &r : records.at(c))
            lines << QStringList{head(cases.at(c).KNO, r.RNO, r.DTM, r), r.KENTO, r.MEMBER, r.RECTANTO}.join(u'|');
    return lines;
}

QStringList progressLines(const QVector<TRecordReportCase> &cases,
                          const QVector<QVector<TProgressReportRecord>> &records)
{
    QStringList lines;
    for (qsizetype c = 0; c < cases.size(); ++c)
        for (const TProgressReportRecord &r : records.at(c)) {
            // Each progress record becomes one line with every field of the record, so a
            // difference in any single value shows up as a differing line.
            QStringList fields{head(cases.at(c).KNO, r.RNO, r.DTM, r), r.RECTANTO, r.MBTEXT, r.RECTEXT};
            // Writes a group's values and then its note, so a group with a different count of
            // values shifts every later field of the line.
            const auto items = [&fields](const QVector<int> &values, const QString &note) {
                for (const int v : values)
                    fields << QString::number(v);
                fields << note;
            };
            // The groups always go in the order 10, 20, 30, 40, 50, the same order for both reads.
            items(r.ITEM10, r.ITEM10TEXT);
            items(r.ITEM20, r.ITEM20TEXT);
            items(r.ITEM30, r.ITEM30TEXT);
            items(r.ITEM40, r.ITEM40TEXT);
            items(r.ITEM50, r.ITEM50TEXT);
            fields << r.ETCTEXT1 << r.ETCTEXT2;
            lines << fields.join(u'|');
        }
    return lines;
}

void setColumns(DbConnection &c, const QString &table, int kno, int rno, const QList<QPair<QString, QString>> &values)
{
    // Runs one UPDATE per column, each with its own query, on the row picked by case and record
    // number.
    for (const auto &[column, value] : values) {
        DbQuery q(c);
        // Columns starting with ITEM but not ending with TEXT are cast to integer and all others
        // to text; e.g. "ITEM10_10" becomes an integer and "ITEM30TEXT" stays text, while the
        // value is always bound as text.
        q.add(QStringLiteral(R"(UPDATE "OVO2".")") + table + QStringLiteral(R"(" SET ")") + column
              + QStringLiteral(R"(" = CAST(:V AS )")
              + (column.startsWith(QStringLiteral("ITEM")) && !column.endsWith(QStringLiteral("TEXT"))
                     ? QStringLiteral("integer")
                     : QStringLiteral("text"))
              + QStringLiteral(R"() WHERE "KNO" = :KNO AND "RNO" = :RNO)"));
        q.setText(QStringLiteral("V"), value);
        q.setInteger(QStringLiteral("KNO"), kno);
        q.setInteger(QStringLiteral("RNO"), rno);
        q.execSQL();
    }
}

// Cases in every shape the selection knows, each with records in both tables at the edges
// of a March 2026 period: at 00:00 of the first day, 23:59 of the last, just outside, two at
// one time, deleted; exclusion days of both reasons and an unknown one; fee days excluded,
// not excluded, without a kind, at a time of day, and two on one day; texts longer than the
// widths the reports keep and a name longer than 64 bytes.
void addEdgeCases(DbConnection &c)
{
    // Patient 1 also gets a non-current row with another name; the reports are expected to show
    // only the current name.
    addPatient(c, {.id = 1, .name = QStringLiteral("山田 花子")});
    addPatient(c, {.id = 1, .rno = 0, .act = 0, .name = QStringLiteral("旧姓 花子")});
    // Forty full-width characters make 80 bytes; the case list is expected to keep 32 of them,
    // i.e. 64 bytes.
    addPatient(c, {.id = 2, .name = QString(40, QChar(u'長'))});
    addPatient(c, {.id = 3, .act = 0, .del = 1, .name = QStringLiteral("削除 太郎")}); // deleted: no current row
    addCase(c, {.kno = 11, .id = 1, .strdate = "20260220", .strtime = 9, .enddate = "20260310", .endtime = 17});
    addCase(c, {.kno = 12, .id = 1, .strdate = "20260311", .enddtm = "202603250900"});
    addCase(c, {.kno = 13, .id = 2, .strdate = "20260301"});
    // Patient 3 has no current row, so case 14 is expected with KANJA 0 and an empty name.
    addCase(c, {.kno = 14, .id = 3, .strdate = "20260305", .enddate = "20260320", .enddtm = "202603200000"});
    addCase(c, {.kno = 15, .id = 2, .strdate = "20260301", .delkbn = 1}); // deleted
    // Case 16 gets only an out-of-period and a deleted record below, and is expected to be left
    // out of the March cases, as the deleted case 15 is.
    addCase(c, {.kno = 16, .id = 2, .strdate = "20260301"}); // same patient and start as 13
    // The same records go into both tables, so the review and progress reports meet the same
    // shapes.
    for (const QString &table : {QStringLiteral("D_RESTRAINTREC"), QStringLiteral("D_SURVEY")}) {
        addRecord(c, table, 11, 1, "202602280000", 0, QStringLiteral("期間前"));
        addRecord(c, table, 11, 2, "202603010000", 0, QStringLiteral("初日の零時"));
        addRecord(c, table, 11, 3, "202603051000", 0, QStringLiteral("同時刻\r\n二行"));
        addRecord(c, table, 11, 4, "202603051000", 0, QStringLiteral("同時刻"));
        addRecord(c, table, 11, 5, "202603061000", 1, QStringLiteral("削除済"));
        // Three hundred full-width characters, far longer than either report keeps.
        addRecord(c, table, 12, 1, "202603312359", 0, QString(300, QChar(u'字')));
        addRecord(c, table, 12, 2, "202604010000", 0, QStringLiteral("期間後"));
        addRecord(c, table, 13, 1, "202603150930", 0);
        addRecord(c, table, 14, 1, "202603081200", 0, QStringLiteral("患者なし"));
        addRecord(c, table, 15, 1, "202603081200", 0, QStringLiteral("削除した事例"));
        addRecord(c, table, 16, 2, "202604020800", 0, QStringLiteral("期間外だけ"));
        addRecord(c, table, 16, 1, "202603020800", 1, QStringLiteral("削除済だけ"));
    }
    // The expected byte lengths 254 and 255 follow from a 255-byte cut that never splits a
    // two-byte character: 200 two-byte characters keep 127 (254 bytes), and "a" plus 150 keep 1 +
    // 127 × 2 = 255.
    setColumns(
        c, "D_RESTRAINTREC", 12, 1,
        {{"MEMBER", QString(200, QChar(u'員'))}, {"RECTANTO", QStringLiteral("a") + QString(150, QChar(u'者'))}});
    // Fills the progress side of the same record: item values in several groups, a zero value, a
    // long note and remark texts.
    setColumns(c, "D_SURVEY", 12, 1,
               {{"RECTANTO", QString(40, QChar(u'者'))},
                {"MBTEXT", QString(200, QChar(u'状'))},
                {"ITEM10_10", "1"},
                {"ITEM10_100", "2"},
                {"ITEM20_110", "1"},
                {"ITEM50_50", "0"},
                {"ITEM30TEXT", QString(100, QChar(u'注'))},
                {"ETCTEXT1", QStringLiteral("備考〜")},
                {"ETCTEXT2", QString(70, QChar(u'備'))}});
    // A record of case 11 also gets an item value and a note, so the mid-period records carry item
    // data too.
    setColumns(c, "D_SURVEY", 11, 3, {{"ITEM40_10", "1"}, {"ITEM20TEXT", QStringLiteral("読むだけ")}});
    // Expected marks for case 11: the record on 1 March comes out as "1|1|0|1" (reason 1 plus a
    // fee day of kind 1) and both records on 5 March as "1|0|1|0".
    addJogai(c, 11, "20260301", 1);
    addJogai(c, 11, "20260305", 2);
    // Reason 3 is expected to leave JOGAI at 0 on case 12's record of 31 March.
    addJogai(c, 12, "20260331", 3);
    addJogai(c, 13, "20260314", 2); // the day before its record
    addSantei(c, 1, "20260301", 1);
    addSantei(c, 1, "202603050900", 0); // a time of day on the record's day
    addSantei(c, 1, "202603311200", 1);
    addSantei(c, 1, "202603312330", std::nullopt); // a second fee row on that day, without a kind
    addSantei(c, 2, "202603142330", 1); // the evening before the record's day
    addSantei(c, 3, "20260308", 1);
}

// Patients with cases one after another, records at random times (some deleted, some at
// midnight), exclusion and fee days on a third of the days.
void addMixedCases(DbConnection &c, quint32 seed, qint64 firstID)
{
    // Seeded, so each run builds the same data and a failure can be repeated.
    QRandomGenerator rnd(seed);
    // Case numbers count up from firstID × 10 and are raised before use; at most 30 cases per
    // batch gives 201–230 and 301–330, clear of each other and of 11–16.
    int kno = int(firstID) * 10;
    for (qint64 id = firstID; id < firstID + 10; ++id) {
        addPatient(c, {.id = id, .name = QStringLiteral("患者%1").arg(id)});
        // The first case of each patient starts on one of 1–20 February.
        QDate start = QDate(2026, 2, 1).addDays(rnd.bounded(20));
        // One to three cases per patient.
        for (int n = 1 + rnd.bounded(3); n > 0; --n) {
            const QDate end = start.addDays(5 + rnd.bounded(30));
            // About half the cases end with a 10:00 end time and the rest with an end date only.
            const bool ended = rnd.bounded(2) == 0;
            addCase(c,
                    {.kno = ++kno,
                     .id = id,
                     .strdate = dayText(start),
                     .enddate = ended ? QString() : dayText(end),
                     .enddtm = ended ? dayText(end) + QStringLiteral("1000") : QString(),
                     .delkbn = rnd.bounded(8) == 0 ? 1 : 0});
            for (const QString &table : {QStringLiteral("D_RESTRAINTREC"), QStringLiteral("D_SURVEY")})
                for (int rno = 1; rno <= rnd.bounded(8); ++rno) {
                    // The offset runs from 0 to daysTo(end) + 2, so some records fall up to two
                    // days after the case ends.
                    const QDate day = start.addDays(rnd.bounded(start.daysTo(end) + 3));
                    // About one record in four is at midnight, the boundary the period edges test.
                    const QString time = rnd.bounded(4) == 0 ? QStringLiteral("0000")
                                                             : QStringLiteral("%1%2")
                                                                   .arg(rnd.bounded(24), 2, 10, QChar(u'0'))
                                                                   .arg(rnd.bounded(60), 2, 10, QChar(u'0'));
                    // About one record in six is marked deleted.
                    addRecord(c, table, kno, rno, dayText(day) + time, rnd.bounded(6) == 0 ? 1 : 0,
                              QStringLiteral("記録%1").arg(rno));
                }
            // Each day of the case may get an exclusion day (reason 1 or 2) and, independently, a
            // fee day of kind 0 or 1.
            for (QDate day = start; day <= end; day = day.addDays(1)) {
                if (rnd.bounded(3) == 0)
                    addJogai(c, kno, dayText(day), 1 + rnd.bounded(2));
                if (rnd.bounded(3) == 0)
                    addSantei(c, id, dayText(day), rnd.bounded(2));
            }
            // The next case starts one to five days after this one ends, so a patient's cases
            // never overlap.
            start = end.addDays(1 + rnd.bounded(5));
        }
    }
}

} // namespace

// The set-based reads of the record reports against one statement per case.
class TstRecordReports : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    // Releases the database once, after all tests have run.
    void cleanupTestCase() { m_db.reset(); }
    void recordsEqualOneByOne_data();
    void recordsEqualOneByOne();
    void edgeCasesAsTheReportsKeepThem();

private:
    // Built in initTestCase and only read by the tests, so their order does not matter.
    std::unique_ptr<TestDatabase> m_db;
};

void TstRecordReports::initTestCase()
{
    m_db = std::make_unique<TestDatabase>(TestDatabase::Content::Tables);
    addEdgeCases(m_db->connection());
    // Two seeds give two batches, patients 20–29 and 30–39.
    addMixedCases(m_db->connection(), 7, 20);
    addMixedCases(m_db->connection(), 8, 30);
}

void TstRecordReports::recordsEqualOneByOne_data()
{
    // From the row names: the third value selects ended cases only, the fourth records of the
    // period only, and the fifth one patient.
    QTest::addColumn<TRecordReportFilter>("filter");
    const QDate from(2026, 3, 1), to(2026, 3, 31);
    QTest::addRow("March") << TRecordReportFilter{from, to};
    QTest::addRow("March, records of the period only") << TRecordReportFilter{from, to, false, true};
    QTest::addRow("March, ended cases only") << TRecordReportFilter{from, to, true};
    QTest::addRow("March, patient 1") << TRecordReportFilter{from, to, false, false, 1};
    QTest::addRow("March, patient 2, period only") << TRecordReportFilter{from, to, false, true, 2};
    // A single day where two records share one time and a fee day has a time of day.
    QTest::addRow("one day") << TRecordReportFilter{QDate(2026, 3, 5), QDate(2026, 3, 5), false, true};
    QTest::addRow("the whole time") << TRecordReportFilter{QDate(2025, 1, 1), QDate(2100, 12, 31)};
    // Both reads must agree on an empty result as well.
    QTest::addRow("a year without records") << TRecordReportFilter{QDate(2024, 1, 1), QDate(2024, 12, 31)};
}

void TstRecordReports::recordsEqualOneByOne()
{
    QFETCH(TRecordReportFilter, filter);
    DbConnection &c = m_db->connection();
    // Both tables are checked in every data row.
    for (const TRecordTable table : {TRecordTable::Review, TRecordTable::Progress}) {
        // Both reads get the same case list, so the comparison covers only how records are read.
        const QVector<TRecordReportCase> cases = RecordReportStore::ReadCases(c, table, filter);
        QStringList oneByOne;
        // Per-case results are appended in case order, matching the order reviewLines and
        // progressLines walk.
        for (const TRecordReportCase &k : cases)
            oneByOne << RowByRowRecords::caseRecords(c, table, filter, k.KNO);
        const QStringList setBased = table == TRecordTable::Review
            ? reviewLines(cases, RecordReportStore::ReadReviewRecords(c, filter, cases))
            : progressLines(cases, RecordReportStore::ReadProgressRecords(c, filter, cases));
        QCOMPARE(setBased, oneByOne);
    }
}

// What the edge cases must come to, so that the comparison above compares something.
void TstRecordReports::edgeCasesAsTheReportsKeepThem()
{
    DbConnection &c = m_db->connection();
    const TRecordReportFilter march{QDate(2026, 3, 1), QDate(2026, 3, 31), false, false, 0};
    const QVector<TRecordReportCase> cases = RecordReportStore::ReadCases(c, TRecordTable::Review, march);
    QStringList selected;
    for (const TRecordReportCase &k : cases)
        selected << QStringLiteral("%1 %2 %3").arg(k.KNO).arg(int(k.KANJA)).arg(k.KNM);
    // The first four are the edge cases 11–14 in order; the random cases, numbered from 201,
    // follow.
    QCOMPARE(selected.mid(0, 4),
             (QStringList{"11 1 山田 花子", "12 1 山田 花子", "13 1 " + QString(32, QChar(u'長')), "14 0 "}));
    // Case 15 is deleted, and case 16 has only deleted or out-of-period records.
    QVERIFY(std::none_of(cases.cbegin(), cases.cend(),
                         [](const TRecordReportCase &k) { return k.KNO == 15 || k.KNO == 16; }));

    const QVector<QVector<TReviewReportRecord>> records = RecordReportStore::ReadReviewRecords(c, march, cases);
    QStringList first;
    // Case 11: record 1 of 28 February is kept because the filter is not period-only, the deleted
    // record 5 is gone, and records 3 and 4 at one time are both kept.
    for (const TReviewReportRecord &r : records.at(0))
        first << QStringLiteral("%1 %2").arg(r.RNO).arg(marks(r));
    QCOMPARE(first, (QStringList{"1 0|0|0|0", "2 1|1|0|1", "3 1|0|1|0", "4 1|0|1|0"}));
    QStringList second;
    // Case 12: the text lengths are counted in Windows Japanese bytes, the widths the reports
    // keep.
    for (const TReviewReportRecord &r : records.at(1))
        second << QStringLiteral("%1 %2 %3 %4")
                      .arg(r.RNO)
                      .arg(marks(r))
                      .arg(Cp932::byteLength(r.MEMBER))
                      .arg(Cp932::byteLength(r.RECTANTO));
    // Two fee rows on 31 March give the record twice, as one statement per case does.
    QCOMPARE(second, (QStringList{"1 0|0|0|1 254 255", "1 0|0|0|0 254 255", "2 0|0|0|0 0 6"}));
}

QTEST_GUILESS_MAIN(TstRecordReports)
#include "tst_recordreports.moc"

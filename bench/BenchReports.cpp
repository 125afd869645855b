/*
 * Builds the two monthly report benchmarks. Each pairs the product's store reads (the cases, then
 * their records, then for progress the item names) with one joined statement over the same tables.
 * Both sides are turned into space-joined lines that start with the same key, record number,
 * minute timestamp and two day-mark numbers, so main can compare the sorted lists. The month
 * window is the first day at 00:00 through the last day at 23:59 on both sides. recordCount gives
 * each case its size column.
 */
#include "BenchReports.h"

#include "Cp932.h"
#include "DbQuery.h"
#include "RecordReportStore.h"
#include "RestraintDayCount.h"

#include <QLocale>

namespace {

QDate monthEnd(const QDate &month)
{
    // The last day of the month: 2025-06-01 gives 2025-07-01, minus a day gives 2025-06-30;
    // February gets its 28th or 29th.
    return month.addMonths(1).addDays(-1);
}

TRecordReportFilter monthFilter(const QDate &month)
{
    return {month, monthEnd(month), false, false, 0};
}

QString head(int KNO, int RNO, const QDateTime &DTM, const TRecordDayMarks &m)
{
    // Folds the day marks into two numbers placed where the baseline's JRIYU and JKBN columns
    // stand. With KNO 12, RNO 3, 2025-06-04 09:30, NODAY 1, JRIYU1 1 and JRIYU2 0, the line is "12
    // 3 202506040930 3 0".
    return QStringLiteral("%1 %2 %3 %4 %5").arg(KNO).arg(RNO).arg(DTM.toString(QStringLiteral("yyyyMMddHHmm")))
        .arg(m.NODAY + 2 * m.JRIYU1).arg(m.JRIYU2);
}

QStringList reviewProject(DbConnection &db, const QDate &month)
{
    const TRecordReportFilter filter = monthFilter(month);
    const QVector<TRecordReportCase> cases = RecordReportStore::ReadCases(db, TRecordTable::Review, filter);
    const QVector<QVector<TReviewReportRecord>> records = RecordReportStore::ReadReviewRecords(db, filter, cases);
    QStringList lines;
    // records runs in step with cases: records.at(c) holds the records of cases.at(c).
    for (qsizetype c = 0; c < cases.size(); ++c)
        for (const TReviewReportRecord &r : records.at(c))
            lines << head(cases.at(c).KNO, r.RNO, r.DTM, r) + u' ' + cases.at(c).KNM + u' ' + r.KENTO + u' ' + r.MEMBER
                         + u' ' + r.RECTANTO;
    return lines;
}

QStringList progressProject(DbConnection &db, const QDate &month)
{
    const TRecordReportFilter filter = monthFilter(month);
    const QVector<TRecordReportCase> cases = RecordReportStore::ReadCases(db, TRecordTable::Progress, filter);
    const QVector<QVector<TProgressReportRecord>> records = RecordReportStore::ReadProgressRecords(db, filter, cases);
    const TItemNames names = RecordReportStore::ReadItemNames(db);
    QStringList lines;
    for (qsizetype c = 0; c < cases.size(); ++c)
        for (const TProgressReportRecord &r : records.at(c)) {
            // Counts the item values above zero over the five groups, the number tickedItemsSql
            // sums per row on the baseline's side.
            int ticked = 0;
            for (const QVector<int> *items : {&r.ITEM10, &r.ITEM20, &r.ITEM30, &r.ITEM40, &r.ITEM50})
                for (const int v : *items)
                    ticked += v > 0 ? 1 : 0;
            // The item-name count goes on every line so it is checked too; the baseline counts the
            // M_ITEM rows for it.
            lines << head(cases.at(c).KNO, r.RNO, r.DTM, r) + u' ' + cases.at(c).KNM + u' ' + r.RECTANTO + u' ' + r.MBTEXT
                         + u' ' + r.RECTEXT + u' ' + QString::number(ticked) + u' ' + QString::number(names.size());
        }
    return lines;
}

// The best form: the cases and their records in one joined statement, texts as they come.
QStringList recordsBaseline(DbConnection &db, const QDate &month, const QString &table, const QString &texts)
{
    DbQuery q(db);
    // K holds each undeleted restraint case with at least one undeleted record in the window, with
    // its patient's name if an active, undeleted patient row exists. The outer select then takes
    // all undeleted records of those cases, not only the ones in the window.
    q.add(QStringLiteral("WITH K AS (SELECT DISTINCT D.\"KNO\", D.\"ID\", D.\"STRDATE\", Z.\"NAME\""));
    q.add(QStringLiteral("  FROM \"OVO2\".\"%1\" R JOIN \"OVO2\".\"D_RESTRAINT\" D ON R.\"KNO\" = D.\"KNO\" AND D.\"DELKBN\" = 0").arg(table));
    q.add(QStringLiteral("  LEFT JOIN \"OVO2\".\"M_KANJA\" Z ON D.\"ID\" = Z.\"ID\" AND Z.\"ACTKBN\" = 1 AND Z.\"DELKBN\" = 0"));
    q.add(QStringLiteral(" WHERE R.\"DTM\" BETWEEN TO_TIMESTAMP(:STRDTE,'YYYYMMDD') AND TO_TIMESTAMP(:ENDDTE,'YYYYMMDDHH24MI')"));
    q.add(QStringLiteral("   AND R.\"DELKBN\" = 0)"));
    q.add(QStringLiteral("SELECT K.\"KNO\", R.\"RNO\", TO_CHAR(R.\"DTM\", 'YYYYMMDDHH24MI') AS DTM,"));
    // An exclusion reason other than 1 or 2, or no exclusion row that day, gives 0; no D_SANTEI
    // row on the record's day gives JKBN 0.
    q.add(QStringLiteral("       CASE WHEN J.\"JRIYU\" IN (1, 2) THEN J.\"JRIYU\" ELSE 0 END AS JRIYU, COALESCE(S.\"JKBN\", 0) AS JKBN,"));
    q.add(QStringLiteral("       TRIM(K.\"NAME\") AS NAME, ") + texts);
    q.add(QStringLiteral("  FROM K JOIN \"OVO2\".\"%1\" R ON R.\"KNO\" = K.\"KNO\" AND R.\"DELKBN\" = 0").arg(table));
    q.add(QStringLiteral("  LEFT JOIN \"OVO2\".\"D_RESTRAINTJOGAI\" J ON J.\"KNO\" = R.\"KNO\" AND J.\"DTE\" = date_trunc('day', R.\"DTM\")"));
    // A D_SANTEI row matches when its date falls in [start of the record's day, start of the next
    // day).
    q.add(QStringLiteral("  LEFT JOIN \"OVO2\".\"D_SANTEI\" S ON S.\"ID\" = K.\"ID\" AND S.\"DTE\" >= date_trunc('day', R.\"DTM\")"));
    q.add(QStringLiteral("   AND S.\"DTE\" < date_trunc('day', R.\"DTM\") + INTERVAL '1 day'"));
    q.add(QStringLiteral(" ORDER BY K.\"ID\", K.\"STRDATE\", K.\"KNO\", R.\"DTM\", R.\"RNO\""));
    q.setText(QStringLiteral("STRDTE"), SqlDay(month));
    // The end bound parses to 23:59:00 of the last day, so a record stamped later within that
    // minute falls outside the window.
    q.setText(QStringLiteral("ENDDTE"), SqlDay(monthEnd(month)) + QStringLiteral("2359"));
    q.open();
    QStringList lines;
    lines.reserve(q.recordCount());
    const RecordSet &rows = q.records();
    for (int r = 0; r < rows.rowCount(); ++r) {
        QStringList fields;
        // Every column is read as text and joined in select order, so the order of texts must
        // match the order the product appends its fields.
        for (int c = 0; c < rows.fieldCount(); ++c)
            fields << rows.field(r, c).asString();
        lines << fields.join(u' ');
    }
    return lines;
}

// The ticked items of a progress record R.
QString tickedItemsSql()
{
    QStringList terms;
    // Group 20 has eleven items, ITEM20_10 through ITEM20_110; the five groups give 46 terms in
    // all, each 0 or 1.
    for (const auto &[group, count] : {std::pair{10, 10}, {20, 11}, {30, 10}, {40, 10}, {50, 5}})
        for (int n = 1; n <= count; ++n)
            terms << QStringLiteral("(COALESCE(R.\"ITEM%1_%2\", 0) > 0)::int").arg(group).arg(n * 10);
    return terms.join(QStringLiteral(" + "));
}

qint64 recordCount(DbConnection &db, const QDate &month, const QString &table)
{
    DbQuery q(db);
    // Counts the same rows the baseline reads: all undeleted records of undeleted cases that have
    // an undeleted record in the window.
    q.add(QStringLiteral("SELECT COUNT(*) AS N FROM \"OVO2\".\"%1\" R JOIN \"OVO2\".\"D_RESTRAINT\" D ON R.\"KNO\" = D.\"KNO\"").arg(table));
    q.add(QStringLiteral(" WHERE R.\"DELKBN\" = 0 AND D.\"DELKBN\" = 0 AND R.\"KNO\" IN (SELECT \"KNO\" FROM \"OVO2\".\"%1\"").arg(table));
    q.add(QStringLiteral("  WHERE \"DELKBN\" = 0 AND \"DTM\" BETWEEN TO_TIMESTAMP(:STRDTE,'YYYYMMDD') AND TO_TIMESTAMP(:ENDDTE,'YYYYMMDDHH24MI'))"));
    q.setText(QStringLiteral("STRDTE"), SqlDay(month));
    q.setText(QStringLiteral("ENDDTE"), SqlDay(monthEnd(month)) + QStringLiteral("2359"));
    q.open();
    return q.field(QStringLiteral("N")).asInt64();
}

QString records(qint64 n)
{
    // 12345 gives "12,345 records".
    return QLocale(QLocale::English).toString(n) + QStringLiteral(" records");
}

} // namespace

QList<BenchCase> benchReportCases(const BenchPeriod &p)
{
    const QDate month = p.month;
    const QString review = QStringLiteral("D_RESTRAINTREC"), progress = QStringLiteral("D_SURVEY");
    return {
        {QStringLiteral("review-record report, month"),
         [=](DbConnection &db) { return records(recordCount(db, month, review)); },
         [=](DbConnection &db) { return reviewProject(db, month); },
         [=](DbConnection &db) {
             return recordsBaseline(db, month, review, QStringLiteral("R.\"KENTO\", R.\"MEMBER\", R.\"RECTANTO\""));
         },
         QStringLiteral("one joined statement")},
        {QStringLiteral("progress-record report, month"),
         [=](DbConnection &db) { return records(recordCount(db, month, progress)); },
         [=](DbConnection &db) { return progressProject(db, month); },
         [=](DbConnection &db) {
             return recordsBaseline(db, month, progress,
                                    QStringLiteral("R.\"RECTANTO\", R.\"MBTEXT\", R.\"RECTEXT\", ") + tickedItemsSql()
                                        + QStringLiteral(", (SELECT COUNT(*) FROM \"OVO2\".\"M_ITEM\")"));
         },
         QStringLiteral("one joined statement")},
    };
}

/*
 * Benchmark cases pairing a program window's CSV output with a direct SQL baseline that writes the
 * same data. Each case's setup opens the window and counts the input rows. The project run clicks
 * the window's button under scripted dialog answers, and two reducers turn each side's file into
 * comparable lines. The calendar helpers read one month of cases either as parsed per-day marks or
 * as SQL rows per case day, both as lines of case number, day, reason and fee.
 */
#include "bench/BenchCases.h"

#include "bench/BenchWindows.h"
#include "data/CurrentVersion.h"
#include "data/DbDate.h"
#include "data/RestraintStats.h"
#include "masters/FrmOutCsvJDataU.h"
#include "platform/core/DbError.h"
#include "platform/core/DbQuery.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/FileDialog.h"
#include "reports/FrmOutKKSyukeiU.h"
#include "ui/ReportFrame.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

// The English locale gives group separators independent of the system: 12345 becomes "12,345 fee
// days".
QString count(qint64 n, const QString &what)
{
    return QLocale(QLocale::English).toString(n) + u' ' + what;
}

QDate monthEnd(const QDate &month)
{
    // From a first day this gives the month's last, e.g. day 1 of a 30-day month yields day 30;
    // from day 15 it would give day 14 of the next month.
    return month.addMonths(1).addDays(-1);
}

// Every column of the result in its own order, with nulls as empty texts, joined by single spaces
// into one line per row. The caller's statement must use the DTEFR and DTETO parameters.
QStringList fetchLines(DbQuery &q, const QDate &from, const QDate &to)
{
    q.setText(QStringLiteral("DTEFR"), DbDate::dayText(from));
    q.setText(QStringLiteral("DTETO"), DbDate::dayText(to));
    q.open();
    QStringList lines;
    lines.reserve(q.recordCount());
    const QStringList names = q.records().fieldNames();
    for (q.first(); !q.eof(); q.next()) {
        QStringList fields;
        for (const QString &name : names) {
            const DbField f = q.field(name);
            fields << (f.isNull() ? QString() : f.asString());
        }
        lines << fields.join(u' ');
    }
    return lines;
}

// The files the CSV rows write, removed when the program ends.
QString csvFile(const QString &name)
{
    // One temporary folder, created on the first call, serves the whole run, and each name maps to
    // the same file on every call.
    static QTemporaryDir folder;
    return folder.filePath(name);
}

// A button of a window clicked as a user does, every question answered yes and the save
// dialog answered with file; the name of the file written. A window that did not end by saying
// that it wrote the file failed, and what it said ends the run instead of a time.
QStringList clickToFile(QWidget &window, const char *button, const QString &file)
{
    // The old file is removed first so that a stale file cannot pass for the output of this click.
    QFile::remove(file);
    // Both scripts are set up before the click and are still alive when the texts are read after
    // it.
    Dialogs::Script answers;
    answers.answerEveryQuestion(true);
    TFileDialog::Script files;
    files.answer(file);
    window.findChild<QPushButton *>(QLatin1String(button))->click();
    const QStringList said = answers.texts();
    // Only the last message is checked, so confirmations may come before it; a failure reports all
    // messages joined by slashes.
    if (said.isEmpty() || said.last() != ReportFrame::CsvDoneText)
        throw DbError(QStringLiteral("%1 did not write %2: %3").arg(window.windowTitle(), file, said.join(u'/')));
    return {file};
}

// "CSV出力" of the restraint CSV window for every ward, fee days of every kind.
QStringList restraintCsvProject(const QDate &from, const QDate &to)
{
    // The window from BenchWindows that the setup opened; each input is set here so that a
    // previous run's ward code or checkbox state cannot carry over.
    TFrmOutCsvJData &window = BenchWindows::window<TFrmOutCsvJData>();
    window.findChild<QDateEdit *>(QStringLiteral("dtpDteFr"))->setDate(from);
    window.findChild<QDateEdit *>(QStringLiteral("dtpDteTo"))->setDate(to);
    window.findChild<QLineEdit *>(QStringLiteral("edtBYOCD"))->clear();
    window.findChild<QCheckBox *>(QStringLiteral("cbJSANTEI"))->setChecked(false);
    return clickToFile(window, "bbtnExec", csvFile(QStringLiteral("restraint.csv")));
}

// The same file written from one joined statement.
QStringList restraintCsvBaseline(DbConnection &db, const QDate &from, const QDate &to)
{
    DbQuery q(db);
    // Each fee-day row is joined to the patient's name, to any live restraint case covering that
    // day, and to that case's exclusion for the day. Grouping then collapses several covering
    // cases into one row per fee day.
    q.add(QStringLiteral(
        "SELECT TO_CHAR(S.\"DTE\",'YYYYMMDD') AS A, S.\"ID\", Z.\"NAME\", S.\"BYOCD\", COALESCE(S.\"JKBN\", 0) AS K,"));
    // C is 1 when any covering case joined; COUNT of R.KNO skips the nulls left when none did.
    q.add(QStringLiteral("       CASE WHEN COUNT(R.\"KNO\") > 0 THEN 1 ELSE 0 END AS C,"));
    // Only exclusion reasons 1 and 2 are kept, and the smallest wins when cases on the same day
    // disagree; 0 means none.
    q.add(QStringLiteral("       COALESCE(MIN(CASE WHEN J.\"JRIYU\" IN (1,2) THEN J.\"JRIYU\" ELSE 0 END), 0) AS J"));
    q.add(QStringLiteral("  FROM \"OVO2\".\"D_SANTEI\" S"));
    q.add(QStringLiteral(
        "  LEFT JOIN \"OVO2\".\"M_KANJA\" Z ON Z.\"ID\" = S.\"ID\" AND Z.\"ACTKBN\" = 1 AND Z.\"DELKBN\" = 0"));
    q.add(QStringLiteral("  LEFT JOIN \"OVO2\".\"D_RESTRAINT\" R ON R.\"ID\" = S.\"ID\" AND R.\"DELKBN\" = 0"));
    q.add(QStringLiteral("   AND CAST(S.\"DTE\" AS date) >= R.\"STRDATE\""));
    // End of a case, where an end value equal to the 1899-12-30 literal is passed over. Without
    // ENDDATE, the day of ENDDTM is used, or an open end up to 2100 if ENDDTM is also passed over.
    // With ENDDATE, ENDDTM is used if set, else ENDDATE.
    q.add(QStringLiteral("   AND CAST(S.\"DTE\" AS date) <= CASE WHEN R.\"ENDDATE\" = TIMESTAMPTZ '1899-12-30' THEN"));
    q.add(QStringLiteral(
        "         (CASE WHEN R.\"ENDDTM\" = TIMESTAMPTZ '1899-12-30' THEN TIMESTAMPTZ '2100-01-01' ELSE DATE_TRUNC('day', R.\"ENDDTM\") END)"));
    q.add(QStringLiteral(
        "       ELSE (CASE WHEN R.\"ENDDTM\" = TIMESTAMPTZ '1899-12-30' THEN R.\"ENDDATE\" ELSE R.\"ENDDTM\" END) END"));
    q.add(QStringLiteral(
        "  LEFT JOIN \"OVO2\".\"D_RESTRAINTJOGAI\" J ON J.\"KNO\" = R.\"KNO\" AND J.\"DTE\" = CAST(S.\"DTE\" AS date)"));
    q.add(
        QStringLiteral(" WHERE S.\"DTE\" BETWEEN TO_TIMESTAMP(:DTEFR,'YYYYMMDD') AND TO_TIMESTAMP(:DTETO,'YYYYMMDD')"));
    q.add(QStringLiteral(" GROUP BY S.\"DTE\", S.\"ID\", Z.\"NAME\", S.\"BYOCD\", S.\"JKBN\""));
    q.add(QStringLiteral(" ORDER BY S.\"DTE\", S.\"ID\""));
    q.setText(QStringLiteral("DTEFR"), DbDate::dayText(from));
    q.setText(QStringLiteral("DTETO"), DbDate::dayText(to));
    q.open();
    QStringList lines{RestraintCsvHeader};
    lines.reserve(q.recordCount() + 1);
    for (q.first(); !q.eof(); q.next()) {
        TrecData rec;
        // The date comes as YYYYMMDD text and is parsed back, so no time of day reaches the
        // record.
        rec.DTE = QDate::fromString(q.field(QStringLiteral("A")).asString(), QStringLiteral("yyyyMMdd"));
        rec.ID = q.field(QStringLiteral("ID")).asInt64();
        rec.KNJNM = ReportFrame::NameCut(q.field(QStringLiteral("NAME")).asString());
        rec.BYOCD = q.field(QStringLiteral("BYOCD")).asString();
        // JKBN 0 or null counts as a fee day; the day is excluded when it is not a fee day or when
        // an exclusion reason was found.
        rec.SANTEI = q.field(QStringLiteral("K")).asInt64() == 0;
        rec.REST = q.field(QStringLiteral("C")).asInt64() == 1;
        rec.JRIYU = int(q.field(QStringLiteral("J")).asInt64());
        rec.JOGAI = !rec.SANTEI || rec.JRIYU != 0;
        lines << RestraintCsvLine(rec);
    }
    const QString file = csvFile(QStringLiteral("restraint-baseline.csv"));
    ReportFrame::SaveCsvFile(lines, file);
    return {file};
}

// "CSV出力" of the period tally window.
QStringList tallyProject(const QDate &from, const QDate &to)
{
    TFrmOutKKSyukei &window = BenchWindows::window<TFrmOutKKSyukei>();
    window.findChild<QDateEdit *>(QStringLiteral("dtpFr"))->setDate(from);
    window.findChild<QDateEdit *>(QStringLiteral("dtpTo"))->setDate(to);
    return clickToFile(window, "bbtnCsv", csvFile(QStringLiteral("tally.csv")));
}

// The counts of each case in a tally file: its number, patient and the four counts, which
// stand after the name (the first and second columns) and before the last two.
QStringList tallyCounts(const QStringList &lines, qsizetype headerLines, qsizetype after)
{
    // Example with after 5 on a baseline line "7,101,NAME,10,2,1,3,1": eight fields, mid(3, 4)
    // takes 10, 2, 1, 3, giving "7 101 10 2 1 3".
    QStringList counts;
    for (qsizetype i = headerLines; i < lines.size(); ++i) {
        const QStringList f = lines.at(i).split(u',');
        // A line too short for the counts ends the list with a single bad-line entry, which cannot
        // match the other side.
        if (f.size() < 2 + after)
            return {QStringLiteral("bad line ") + lines.at(i)};
        counts << QStringList{f.at(0), f.at(1)}.join(u' ') + u' ' + f.mid(f.size() - after, 4).join(u' ');
    }
    return counts;
}

// The counts of each case from one statement, written as a CSV file of its own columns.
QStringList tallyBaseline(DbConnection &db, const QDate &from, const QDate &to)
{
    DbQuery q(db);
    // C holds the cases that meet the overlap condition, each with the FIRST and LAST days of its
    // counted range.
    q.add(QStringLiteral("WITH C AS (SELECT D.\"KNO\", D.\"ID\", D.\"STRDATE\", Z.\"NAME\", ") + CountingRangeSql());
    q.add(QStringLiteral("  FROM \"OVO2\".\"D_RESTRAINT\" D"));
    q.add(QStringLiteral(
        "  LEFT JOIN \"OVO2\".\"M_KANJA\" Z ON D.\"ID\" = Z.\"ID\" AND Z.\"ACTKBN\" = 1 AND Z.\"DELKBN\" = 0"));
    AddOverlapConditionSql(q);
    q.add(QStringLiteral(")"));
    // KDAY counts days inclusively and is floored at 0: FIRST on the 3rd and LAST on the 7th give
    // 5, and a LAST before FIRST gives 0.
    q.add(QStringLiteral("SELECT C.\"KNO\", C.\"ID\", C.\"NAME\", GREATEST(0, C.\"LAST\" - C.\"FIRST\" + 1) AS KDAY,"));
    q.add(QStringLiteral("       COALESCE(E.NODAY, 0) AS NODAY, COALESCE(E.JRIYU1, 0) AS JRIYU1,"));
    q.add(QStringLiteral("       COALESCE(T.JSANTEI, 0) AS JSANTEI, COALESCE(E.KDAY6, 0) AS KDAY6"));
    q.add(QStringLiteral("  FROM C"));
    // Per case, E counts the exclusion days within its range that have reason 1, those with reason
    // 2, and the days with any reason that also have a JKBN 1 fee row.
    q.add(QStringLiteral("  LEFT JOIN (SELECT C.\"KNO\", COUNT(*) FILTER (WHERE J.\"JRIYU\" = 1) AS NODAY,"));
    q.add(QStringLiteral("                    COUNT(*) FILTER (WHERE J.\"JRIYU\" = 2) AS JRIYU1,"));
    q.add(QStringLiteral("                    COUNT(S.\"ID\") FILTER (WHERE J.\"JRIYU\" > 0) AS KDAY6"));
    q.add(QStringLiteral(
        "               FROM C JOIN \"OVO2\".\"D_RESTRAINTJOGAI\" J ON J.\"KNO\" = C.\"KNO\" AND J.\"DTE\" BETWEEN C.\"FIRST\" AND C.\"LAST\""));
    q.add(QStringLiteral(
        "               LEFT JOIN \"OVO2\".\"D_SANTEI\" S ON S.\"ID\" = C.\"ID\" AND S.\"DTE\" = J.\"DTE\" AND S.\"JKBN\" = 1"));
    q.add(QStringLiteral("              GROUP BY C.\"KNO\") E ON E.\"KNO\" = C.\"KNO\""));
    q.add(QStringLiteral("  LEFT JOIN (SELECT C.\"KNO\", COUNT(*) AS JSANTEI"));
    q.add(QStringLiteral(
        "               FROM C JOIN \"OVO2\".\"D_SANTEI\" S ON S.\"ID\" = C.\"ID\" AND S.\"JKBN\" = 1 AND S.\"DTE\" BETWEEN C.\"FIRST\" AND C.\"LAST\""));
    q.add(QStringLiteral("              GROUP BY C.\"KNO\") T ON T.\"KNO\" = C.\"KNO\""));
    q.add(QStringLiteral(" ORDER BY C.\"ID\", C.\"STRDATE\""));
    q.setText(QStringLiteral("DTEFR"), DbDate::dayText(from));
    q.setText(QStringLiteral("DTETO"), DbDate::dayText(to));
    q.open();
    QStringList lines;
    lines.reserve(q.recordCount());
    // Fields are read by name in this fixed order, so the file's columns do not depend on the
    // statement's select list.
    const QStringList names{"KNO", "ID", "NAME", "KDAY", "NODAY", "JRIYU1", "JSANTEI", "KDAY6"};
    for (q.first(); !q.eof(); q.next()) {
        QStringList fields;
        for (const QString &name : names)
            fields << q.field(name).asString();
        // The name is cut by NameCut and quoted; the other fields are written bare.
        fields[2] = ReportFrame::CsvQuoted(ReportFrame::NameCut(fields.at(2)));
        lines << fields.join(u',');
    }
    const QString file = csvFile(QStringLiteral("tally-baseline.csv"));
    ReportFrame::SaveCsvFile(lines, file);
    return {file};
}

qint64 scalar(DbConnection &db, const QString &sql, const QDate &from, const QDate &to)
{
    DbQuery q(db);
    q.add(sql);
    q.setText(QStringLiteral("DTEFR"), DbDate::dayText(from));
    q.setText(QStringLiteral("DTETO"), DbDate::dayText(to));
    q.open();
    return q.field(QStringLiteral("N")).asInt64();
}

// Counts the cases picked by the same overlap condition that the tally statement uses; this count
// is the size reported for the tally case.
qint64 overlappingCases(DbConnection &db, const QDate &from, const QDate &to)
{
    DbQuery q(db);
    q.add(QStringLiteral("SELECT COUNT(*) AS N FROM \"OVO2\".\"D_RESTRAINT\" D"));
    AddOverlapConditionSql(q);
    q.setText(QStringLiteral("DTEFR"), DbDate::dayText(from));
    q.setText(QStringLiteral("DTETO"), DbDate::dayText(to));
    q.open();
    return q.field(QStringLiteral("N")).asInt64();
}

} // namespace

QVector<CalendarCase> calendarCases(DbConnection &db, const QDate &month)
{
    // Marks count on their day's midnight, as the calendar looks them up.
    DbQuery q(db);
    // C holds each case overlapping the month, with the name of the patient's current version and
    // its counted FIRST to LAST range.
    q.add(QStringLiteral(
              "WITH C AS (SELECT D.\"KNO\", D.\"ID\", D.\"STRDATE\", D.\"ENDDATE\", D.\"ENDDTM\", Z.\"NAME\", ")
          + CountingRangeSql());
    q.add(QStringLiteral("  FROM \"OVO2\".\"D_RESTRAINT\" D"));
    q.add(QStringLiteral("  LEFT JOIN \"OVO2\".\"M_KANJA\" Z ON Z.\"ID\" = D.\"ID\" AND ")
          + CurrentVersionSql(QStringLiteral("Z")));
    AddOverlapConditionSql(q);
    q.add(QStringLiteral(")"));
    q.add(QStringLiteral("SELECT C.*,"));
    // Per case, each exclusion in range becomes "DD" plus the reason, joined by commas: day 5 with
    // reason 2 gives "052".
    q.add(QStringLiteral(
        "  (SELECT string_agg(TO_CHAR(J.\"DTE\", 'DD') || J.\"JRIYU\", ',') FROM \"OVO2\".\"D_RESTRAINTJOGAI\" J"));
    q.add(QStringLiteral("    WHERE J.\"KNO\" = C.\"KNO\" AND J.\"DTE\" BETWEEN C.\"FIRST\" AND C.\"LAST\""));
    q.add(QStringLiteral("      AND J.\"DTE\" = DATE_TRUNC('day', J.\"DTE\")) AS REASONS,"));
    q.add(QStringLiteral(
        "  (SELECT string_agg(TO_CHAR(S.\"DTE\", 'DD') || S.\"JKBN\", ',') FROM \"OVO2\".\"D_SANTEI\" S"));
    q.add(QStringLiteral("    WHERE S.\"ID\" = C.\"ID\" AND S.\"DTE\" BETWEEN C.\"FIRST\" AND C.\"LAST\""));
    q.add(QStringLiteral("      AND S.\"DTE\" = DATE_TRUNC('day', S.\"DTE\")) AS FEES"));
    q.add(QStringLiteral("  FROM C ORDER BY C.\"ID\", C.\"STRDATE\", C.\"KNO\""));
    q.setText(QStringLiteral("DTEFR"), DbDate::dayText(month));
    q.setText(QStringLiteral("DTETO"), DbDate::dayText(monthEnd(month)));
    q.open();
    // "DDv,DDv,...": a value of each day of the month that has one.
    const auto marks = [](const DbField &field, std::array<int, 31> &days) {
        for (const QString &mark : field.asString().split(u',', Qt::SkipEmptyParts)) {
            const int day = QStringView(mark).left(2).toInt();
            // Days outside 1..31 are ignored so that no mark indexes past the array; "052" sets
            // days[4] to 2. An empty field changes no day.
            if (day >= 1 && day <= 31)
                days[day - 1] = QStringView(mark).mid(2).toInt();
        }
    };
    QVector<CalendarCase> cases;
    cases.reserve(q.recordCount());
    for (q.first(); !q.eof(); q.next()) {
        CalendarCase c;
        c.KNO = q.field(QStringLiteral("KNO")).asInteger();
        c.ID = q.field(QStringLiteral("ID")).asInt64();
        c.NAME = ReportFrame::NameCut(q.field(QStringLiteral("NAME")).asString());
        c.STRDATE = q.field(QStringLiteral("STRDATE")).asDate();
        c.ENDDATE = DbDate::optionalDay(q.field(QStringLiteral("ENDDATE")));
        c.ENDDTM = DbDate::optionalDateTime(q.field(QStringLiteral("ENDDTM")));
        c.FIRST = q.field(QStringLiteral("FIRST")).asDate();
        c.LAST = q.field(QStringLiteral("LAST")).asDate();
        marks(q.field(QStringLiteral("REASONS")), c.reason);
        marks(q.field(QStringLiteral("FEES")), c.fee);
        cases << c;
    }
    return cases;
}

// One line per case per day of its range that lies inside the month, from the later of FIRST and
// the month's first day to the earlier of LAST and the month's end. A case running from the 28th
// of the previous month to the 3rd gives three lines.
QStringList calendarDays(const QVector<CalendarCase> &cases, const QDate &month)
{
    QStringList lines;
    for (const CalendarCase &c : cases)
        for (QDate day = std::max(c.FIRST, month); day <= c.LAST && day <= monthEnd(month); day = day.addDays(1))
            lines << QStringLiteral("%1 %2 %3 %4")
                         .arg(c.KNO)
                         .arg(day.toString(QStringLiteral("yyyyMMdd")))
                         .arg(c.reason[size_t(day.day() - 1)])
                         .arg(c.fee[size_t(day.day() - 1)]);
    return lines;
}

// Expands each case's FIRST to LAST range into one row per day with generate_series, then looks up
// that day's exclusion reason and fee kind, using 0 when either is absent.
QStringList calendarDays(DbConnection &db, const QDate &month)
{
    DbQuery q(db);
    q.add(QStringLiteral("WITH C AS (SELECT D.\"KNO\", D.\"ID\", D.\"STRDATE\", ") + CountingRangeSql());
    q.add(QStringLiteral("  FROM \"OVO2\".\"D_RESTRAINT\" D"));
    AddOverlapConditionSql(q);
    q.add(QStringLiteral(")"));
    q.add(QStringLiteral("SELECT C.\"KNO\", TO_CHAR(G.DAY, 'YYYYMMDD') AS DAY, COALESCE(J.\"JRIYU\", 0) AS JRIYU,"));
    q.add(QStringLiteral("       COALESCE(S.\"JKBN\", 0) AS JKBN"));
    q.add(QStringLiteral(
        "  FROM C CROSS JOIN LATERAL generate_series(C.\"FIRST\", C.\"LAST\", INTERVAL '1 day') G(DAY)"));
    q.add(QStringLiteral(
        "  LEFT JOIN \"OVO2\".\"D_RESTRAINTJOGAI\" J ON J.\"KNO\" = C.\"KNO\" AND J.\"DTE\" = CAST(G.DAY AS date)"));
    q.add(QStringLiteral(
        "  LEFT JOIN \"OVO2\".\"D_SANTEI\" S ON S.\"ID\" = C.\"ID\" AND S.\"DTE\" = CAST(G.DAY AS date)"));
    q.add(QStringLiteral(" ORDER BY C.\"ID\", C.\"STRDATE\", G.DAY"));
    return fetchLines(q, month, monthEnd(month));
}

// month and p are captured by value, so each lambda keeps its dates after this function returns.
QList<BenchCase> benchCases(const BenchPeriod &p)
{
    const QDate month = p.month;
    return {
        {QStringLiteral("restraint CSV, one month"),
         [=](DbConnection &db) {
             BenchWindows::window<TFrmOutCsvJData>(); // open before its button is pressed
             // The size reported is the count of fee rows in the month, which both sides turn into
             // CSV lines.
             return count(scalar(db,
                                 QStringLiteral("SELECT COUNT(*) AS N FROM \"OVO2\".\"D_SANTEI\" WHERE \"DTE\" BETWEEN"
                                                " TO_TIMESTAMP(:DTEFR,'YYYYMMDD') AND TO_TIMESTAMP(:DTETO,'YYYYMMDD')"),
                                 month, monthEnd(month)),
                          QStringLiteral("fee days"));
         },
         [=](DbConnection &) { return restraintCsvProject(month, monthEnd(month)); },
         [=](DbConnection &db) { return restraintCsvBaseline(db, month, monthEnd(month)); },
         QStringLiteral("one joined statement, the same file"),
         {},
         {},
         [](const QStringList &file) { return BenchWindows::csvLines(file.constFirst()); },
         [](const QStringList &file) { return BenchWindows::csvLines(file.constFirst()); }},
        {QStringLiteral("period tally, one year"),
         [=](DbConnection &db) {
             BenchWindows::window<TFrmOutKKSyukei>();
             // The reducers below skip the window file's two header lines and take its counts
             // starting six fields from the end. The baseline file has no header, and its counts
             // start five fields from the end.
             return count(overlappingCases(db, p.yearFrom, p.yearTo), QStringLiteral("cases"));
         },
         [=](DbConnection &) { return tallyProject(p.yearFrom, p.yearTo); },
         [=](DbConnection &db) { return tallyBaseline(db, p.yearFrom, p.yearTo); },
         QStringLiteral("one statement, grouped counts, written"),
         {},
         {},
         [](const QStringList &file) { return tallyCounts(BenchWindows::csvLines(file.constFirst()), 2, 6); },
         [](const QStringList &file) { return tallyCounts(BenchWindows::csvLines(file.constFirst()), 0, 5); }},
    };
}

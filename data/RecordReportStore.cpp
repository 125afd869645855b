/*
 * Reads what the review and progress record reports print, in a fixed number of statements
 * whatever the number of cases. ReadCases picks the cases that have a live record in the period;
 * ReadReviewRecords and ReadProgressRecords then fetch the records of all those cases at once
 * through openRecords and readPerCase, which splits the rows back into one list per case in the
 * order of the cases. Column positions are looked up once per statement through Columns and reused
 * for every row. Texts are cut with Cp932::leftBytes to the byte widths the reports print.
 */
#include "data/RecordReportStore.h"

#include "data/CurrentVersion.h"
#include "data/DayMarkStore.h"
#include "data/DbDate.h"
#include "data/RestraintDayCount.h"
#include "platform/core/Cp932.h"
#include "platform/core/DbError.h"
#include "platform/core/DbQuery.h"
#include "platform/core/TextTrim.h"

#include <QHash>

namespace {

// Byte width of a case's patient name, as Cp932::leftBytes counts bytes.
constexpr int kNameBytes = 64;

// Columns of a fetched row looked up by name once, read by index for every row.
class Columns {
public:
    // Keeps a reference to rows, which must outlive it; readPerCase keeps both in one scope.
    explicit Columns(const RecordSet &rows) : m_rows(rows) { }
    int operator[](const QString &name) const
    {
        const int index = m_rows.fieldIndex(name);
        // A missing column throws at lookup, before any row is read, instead of leaving a negative
        // index to be read.
        if (index < 0)
            throw DbError(QStringLiteral("column %1 missing").arg(name));
        return index;
    }

private:
    const RecordSet &m_rows;
};

void bindRecordPeriod(DbQuery &q, const TRecordReportFilter &filter)
{
    q.setText(QStringLiteral("STRDTE"), DbDate::dayText(filter.from));
    // The end day gets "2359" appended and is parsed as YYYYMMDDHH24MI, so records up to the last
    // minute of the last day are included.
    q.setText(QStringLiteral("ENDDTE"), DbDate::dayText(filter.to) + QStringLiteral("2359"));
}

QString tableText(TRecordTable table)
{
    return QStringLiteral(R"("OVO2".")") + RecordTableName(table) + u'"';
}

// The records of the cases in one statement, with the day marks joined as the record list
// joins them.
void openRecords(DbQuery &q, TRecordTable table, const TRecordReportFilter &filter,
                 const QVector<TRecordReportCase> &cases)
{
    QStringList numbers;
    numbers.reserve(cases.size());
    for (const TRecordReportCase &c : cases)
        numbers << QString::number(c.KNO);
    q.add(QStringLiteral(R"(SELECT D.*, S."JKBN", J."JRIYU" FROM )") + tableText(table) + QStringLiteral(" D"));
    AddDayMarkJoins(q);
    // All cases go in one statement: the numbers are bound as one text array literal and cast on
    // the server, so cases with KNO 7 and 9 send "{7,9}".
    q.add(QStringLiteral(R"( WHERE D."KNO" = ANY (CAST(:KNOS AS integer[])))"));
    q.add(QStringLiteral(R"(   AND D."DELKBN" = 0)"));
    // Without periodOnly every live record of a chosen case is read, including those outside the
    // period that picked the case.
    if (filter.periodOnly) {
        q.add(QStringLiteral(
            R"( AND D."DTM" BETWEEN TO_TIMESTAMP(:STRDTE,'YYYYMMDD') AND TO_TIMESTAMP(:ENDDTE,'YYYYMMDDHH24MI'))"));
        bindRecordPeriod(q, filter);
    }
    // Records come in time order, RNO breaking ties within a minute; readPerCase keeps this order
    // inside each case's list.
    q.add(QStringLiteral(R"( ORDER BY D."DTM", D."RNO", S."DTE")"));
    q.setText(QStringLiteral("KNOS"), u'{' + numbers.join(u',') + u'}');
    q.open();
}

TRecordDayMarks readDayMarks(const RecordSet &rows, int row, int reasonColumn, int feeColumn)
{
    // JogaiFlags derives JOGAI, NODAY and JRIYU1 from the JRIYU value; JRIYU2 takes the JKBN value
    // as it is.
    const TJogaiFlags flags = JogaiFlags(rows.field(row, reasonColumn).asInteger());
    TRecordDayMarks marks;
    marks.JOGAI = flags.JOGAI;
    marks.NODAY = flags.NODAY;
    marks.JRIYU1 = flags.JRIYU1;
    marks.JRIYU2 = rows.field(row, feeColumn).asInteger();
    return marks;
}

// Reads the records of the cases and hands each row to fill, which makes one record of it;
// the records go to their case's list in time order.
template <class Record, class Fill>
QVector<QVector<Record>> readPerCase(DbConnection &db, TRecordTable table, const TRecordReportFilter &filter,
                                     const QVector<TRecordReportCase> &cases, const Fill &fill)
{
    QVector<QVector<Record>> perCase(cases.size());
    // No cases means no statement, so an empty array is never sent.
    if (cases.isEmpty())
        return perCase;
    // Maps each KNO to its position in cases so a row finds its list without a search; a KNO given
    // twice keeps its last position.
    QHash<int, qsizetype> caseIndex;
    for (qsizetype i = 0; i < cases.size(); ++i)
        caseIndex.insert(cases.at(i).KNO, i);

    DbQuery q(db);
    openRecords(q, table, filter, cases);
    const RecordSet &rows = q.records();
    const Columns col(rows);
    const int kno = col[QStringLiteral("KNO")], reason = col[QStringLiteral("JRIYU")],
              fee = col[QStringLiteral("JKBN")];
    // fill runs once, looks up its own columns through col, and returns the function that fills
    // each row using those indexes.
    const auto fillRow = fill(col);
    for (int r = 0; r < rows.rowCount(); ++r) {
        Record record;
        // The day marks are the base part of every report record and are set before fill writes
        // the rest.
        static_cast<TRecordDayMarks &>(record) = readDayMarks(rows, r, reason, fee);
        fillRow(rows, r, record);
        // Each fetched KNO is one of the cases, since the statement selected only those numbers;
        // rows join their case's list in statement order.
        perCase[caseIndex.value(rows.field(r, kno).asInteger())] << std::move(record);
    }
    return perCase;
}

QString cut(const DbField &field, int bytes)
{
    // The field's text cut to at most bytes bytes as Cp932::leftBytes counts them.
    return Cp932::leftBytes(field.asString(), bytes);
}

} // namespace

namespace RecordReportStore {

bool ReadPatientName(DbConnection &db, qint64 ID, QString &name)
{
    DbQuery q(db);
    q.add(QStringLiteral(R"(SELECT * FROM "OVO2"."M_KANJA")"));
    q.add(QStringLiteral(R"( WHERE "ID" = :ID)"));
    // CurrentVersionSql limits the read to the patient's current row.
    q.add(QStringLiteral("   AND ") + CurrentVersionSql());
    q.setInt64(QStringLiteral("ID"), ID);
    q.open();
    if (q.isEmpty())
        return false;
    name = q.field(QStringLiteral("NAME")).asString();
    return true;
}

bool ReadCasePeriod(DbConnection &db, int KNO, TCasePeriod &period)
{
    // End used when a case has neither an actual end nor a planned end.
    static const QDate openEnd(2100, 12, 31);
    DbQuery q(db);
    q.add(QStringLiteral(R"(SELECT * FROM "OVO2"."D_RESTRAINT")"));
    q.add(QStringLiteral(R"( WHERE "KNO" = :KNO AND "DELKBN" = 0)"));
    q.setInteger(QStringLiteral("KNO"), KNO);
    q.open();
    if (q.isEmpty())
        return false;
    // Only the first row is read should the number have several.
    period.ID = q.field(QStringLiteral("ID")).asInt64();
    period.from = q.field(QStringLiteral("STRDATE")).asDate();
    const std::optional<QDate> ended = DbDate::optionalDay(q.field(QStringLiteral("ENDDTM")));
    // An actual end (ENDDTM) wins over a planned end (ENDDATE), which wins over openEnd.
    period.to = ended ? *ended : DbDate::optionalDay(q.field(QStringLiteral("ENDDATE"))).value_or(openEnd);
    return true;
}

QVector<TRecordReportCase> ReadCases(DbConnection &db, TRecordTable table, const TRecordReportFilter &filter)
{
    DbQuery q(db);
    // DISTINCT collapses the many records of a case into one row per case; the patient's ID comes
    // as ZID so it does not clash with the case's ID.
    q.add(QStringLiteral(R"(SELECT DISTINCT D.*, Z."NAME", Z."BIRTH", Z."SEX", Z."ID" AS "ZID")"));
    q.add(QStringLiteral("  FROM ") + tableText(table) + QStringLiteral(" R"));
    // The WHERE condition on D."DELKBN" drops records whose case is missing or deleted, despite
    // the LEFT JOIN.
    q.add(QStringLiteral(R"( LEFT JOIN "OVO2"."D_RESTRAINT" D ON R."KNO" = D."KNO" AND D."DELKBN" = 0)"));
    // The patient join stays LEFT: a case whose patient has no current row still appears, with ZID
    // NULL and so KANJA false.
    q.add(QStringLiteral(R"( LEFT JOIN "OVO2"."M_KANJA" Z ON D."ID" = Z."ID" AND )")
          + CurrentVersionSql(QStringLiteral("Z")));
    q.add(QStringLiteral(
        R"( WHERE R."DTM" BETWEEN TO_TIMESTAMP(:STRDTE,'YYYYMMDD') AND TO_TIMESTAMP(:ENDDTE,'YYYYMMDDHH24MI'))"));
    q.add(QStringLiteral(R"(   AND D."DELKBN" = 0)"));
    q.add(QStringLiteral(R"(   AND R."DELKBN" = 0)"));
    // Ended cases only.
    if (filter.endedOnly)
        q.add(QStringLiteral(R"(   AND D."ENDDTM" > TO_TIMESTAMP(%1,'YYYYMMDD'))").arg(DbDate::zeroSql()));
    // A patientID of 0 or below reads every patient.
    if (filter.patientID > 0) {
        q.add(QStringLiteral(R"( AND D."ID" = :ID)"));
        q.setInt64(QStringLiteral("ID"), filter.patientID);
    }
    // Two cases of a patient that start on the same day keep one order.
    q.add(QStringLiteral(R"( ORDER BY D."ID", D."STRDATE", D."KNO")"));
    // The period is always bound here, since records within it are what pick the cases.
    bindRecordPeriod(q, filter);
    q.open();

    QVector<TRecordReportCase> cases;
    cases.reserve(q.recordCount());
    for (q.first(); !q.eof(); q.next()) {
        TRecordReportCase c;
        c.KNO = q.field(QStringLiteral("KNO")).asInteger();
        c.ID = q.field(QStringLiteral("ID")).asInt64();
        c.KANJA = !q.field(QStringLiteral("ZID")).isNull();
        // The name is trimmed, then cut to kNameBytes.
        c.KNM = Cp932::leftBytes(trimBlanks(q.field(QStringLiteral("NAME")).asString()), kNameBytes);
        c.BIRTH = q.field(QStringLiteral("BIRTH")).asDateTime();
        c.SEX = q.field(QStringLiteral("SEX")).asInteger();
        c.STRDATE = q.field(QStringLiteral("STRDATE")).asDate();
        c.STRTIME = q.field(QStringLiteral("STRTIME")).asInteger();
        // Planned and actual ends stay empty when DbDate finds no date in the column.
        c.ENDDATE = DbDate::optionalDay(q.field(QStringLiteral("ENDDATE")));
        c.ENDTIME = q.field(QStringLiteral("ENDTIME")).asInteger();
        c.ENDDTM = DbDate::optionalDateTime(q.field(QStringLiteral("ENDDTM")));
        cases << c;
    }
    return cases;
}

QVector<QVector<TReviewReportRecord>> ReadReviewRecords(DbConnection &db, const TRecordReportFilter &filter,
                                                        const QVector<TRecordReportCase> &cases)
{
    return readPerCase<TReviewReportRecord>(db, TRecordTable::Review, filter, cases, [](const Columns &col) {
        // Review records add their number, time, KENTO and two texts cut to 255 bytes.
        const int rno = col[QStringLiteral("RNO")], dtm = col[QStringLiteral("DTM")],
                  kento = col[QStringLiteral("KENTO")], member = col[QStringLiteral("MEMBER")],
                  tanto = col[QStringLiteral("RECTANTO")];
        return [=](const RecordSet &rows, int r, TReviewReportRecord &rec) {
            rec.RNO = rows.field(r, rno).asInteger();
            rec.DTM = rows.field(r, dtm).asDateTime();
            rec.KENTO = rows.field(r, kento).asString();
            rec.MEMBER = cut(rows.field(r, member), 255);
            rec.RECTANTO = cut(rows.field(r, tanto), 255);
        };
    });
}

QVector<QVector<TProgressReportRecord>> ReadProgressRecords(DbConnection &db, const TRecordReportFilter &filter,
                                                            const QVector<TRecordReportCase> &cases)
{
    return readPerCase<TProgressReportRecord>(db, TRecordTable::Progress, filter, cases, [](const Columns &col) {
        // The item columns of a group: ITEMn_10, ITEMn_20, ...
        const auto items = [&col](int group, int count) {
            QVector<int> columns;
            for (int n = 1; n <= count; ++n)
                columns << col[QStringLiteral("ITEM%1_%2").arg(group).arg(n * 10)];
            return columns;
        };
        // The counts 10, 11, 10, 10 and 5 must match the table's columns; a missing one throws
        // through Columns.
        const QVector<int> item10 = items(10, 10), item20 = items(20, 11), item30 = items(30, 10),
                           item40 = items(40, 10), item50 = items(50, 5);
        const int rno = col[QStringLiteral("RNO")], dtm = col[QStringLiteral("DTM")];
        const int tanto = col[QStringLiteral("RECTANTO")], mb = col[QStringLiteral("MBTEXT")],
                  note = col[QStringLiteral("RECTEXT")];
        const int text10 = col[QStringLiteral("ITEM10TEXT")], text20 = col[QStringLiteral("ITEM20TEXT")],
                  text30 = col[QStringLiteral("ITEM30TEXT")], text40 = col[QStringLiteral("ITEM40TEXT")],
                  text50 = col[QStringLiteral("ITEM50TEXT")], etc1 = col[QStringLiteral("ETCTEXT1")],
                  etc2 = col[QStringLiteral("ETCTEXT2")];
        return [=](const RecordSet &rows, int r, TProgressReportRecord &rec) {
            // Reads the integers of one group in column order, so ITEM10[0] holds ITEM10_10.
            const auto values = [&](const QVector<int> &columns) {
                QVector<int> out;
                out.reserve(columns.size());
                for (const int c : columns)
                    out << rows.field(r, c).asInteger();
                return out;
            };
            rec.RNO = rows.field(r, rno).asInteger();
            rec.DTM = rows.field(r, dtm).asDateTime();
            // The person in charge is cut at 64 bytes, the two remarks at 255, the group and other
            // texts at 128.
            rec.RECTANTO = cut(rows.field(r, tanto), 64);
            rec.MBTEXT = cut(rows.field(r, mb), 255);
            rec.RECTEXT = cut(rows.field(r, note), 255);
            rec.ITEM10 = values(item10);
            rec.ITEM20 = values(item20);
            rec.ITEM30 = values(item30);
            rec.ITEM40 = values(item40);
            rec.ITEM50 = values(item50);
            rec.ITEM10TEXT = cut(rows.field(r, text10), 128);
            rec.ITEM20TEXT = cut(rows.field(r, text20), 128);
            rec.ITEM30TEXT = cut(rows.field(r, text30), 128);
            rec.ITEM40TEXT = cut(rows.field(r, text40), 128);
            rec.ITEM50TEXT = cut(rows.field(r, text50), 128);
            rec.ETCTEXT1 = cut(rows.field(r, etc1), 128);
            rec.ETCTEXT2 = cut(rows.field(r, etc2), 128);
        };
    });
}

TItemNames ReadItemNames(DbConnection &db)
{
    DbQuery q(db);
    q.add(QStringLiteral(R"(SELECT "ITEMNO","ITEMRNO","ITEMNM" FROM "OVO2"."M_ITEM")"));
    q.open();
    TItemNames names;
    // Keyed by (ITEMNO, ITEMRNO); a pair met twice keeps the name of the later row, since
    // QMap::insert replaces.
    for (q.first(); !q.eof(); q.next())
        names.insert({q.field(QStringLiteral("ITEMNO")).asInteger(), q.field(QStringLiteral("ITEMRNO")).asInteger()},
                     q.field(QStringLiteral("ITEMNM")).asString());
    return names;
}

} // namespace RecordReportStore

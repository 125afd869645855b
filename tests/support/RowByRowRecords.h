#pragma once

// The records of the two record reports read the slow way, one statement per case, with the
// statement the reports first used. The set-based reader must give the same records.

#include "data/DbDate.h"
#include "data/RecordReportStore.h"
#include "data/RestraintDayCount.h"
#include "platform/core/Cp932.h"
#include "platform/core/DbQuery.h"

namespace RowByRowRecords {

// The columns a report keeps of a record, with the byte width of the cut texts (0: whole).
struct Column {
    QString name;
    int bytes;
};

inline QList<Column> reportColumns(TRecordTable table)
{
    if (table == TRecordTable::Review)
        return {{"KENTO", 0}, {"MEMBER", 255}, {"RECTANTO", 255}};
    QList<Column> columns{{"RECTANTO", 64}, {"MBTEXT", 255}, {"RECTEXT", 255}};
    for (const auto &[group, count] : {std::pair{10, 10}, {20, 11}, {30, 10}, {40, 10}, {50, 5}}) {
        for (int n = 1; n <= count; ++n)
            columns << Column{QStringLiteral("ITEM%1_%2").arg(group).arg(n * 10), -1};
        columns << Column{QStringLiteral("ITEM%1TEXT").arg(group), 128};
    }
    columns << Column{"ETCTEXT1", 128} << Column{"ETCTEXT2", 128};
    return columns;
}

// One line per record of the case: number, time, the day marks (exclusion day, no
// restraint, ア/イ/ウ, fee kind), then the kept
// columns (integers for the items, cut texts for the rest). Ties in time go by number,
// then by the fee row's time.
inline QStringList caseRecords(DbConnection &db, TRecordTable table, const TRecordReportFilter &filter, int KNO)
{
    DbQuery q(db);
    q.add(QStringLiteral(R"(SELECT D.*, S."JKBN", J."JRIYU" FROM "OVO2".")") + RecordTableName(table)
          + QStringLiteral("\" D"));
    q.add(QStringLiteral(R"(  LEFT JOIN "OVO2"."D_RESTRAINT" B ON D."KNO" = B."KNO" AND B."DELKBN" = 0)"));
    q.add(QStringLiteral(
        R"(  LEFT JOIN "OVO2"."D_RESTRAINTJOGAI" J ON D."KNO" = J."KNO" AND date_trunc('day',D."DTM") = J."DTE")"));
    q.add(QStringLiteral(R"(  LEFT JOIN "OVO2"."D_SANTEI" S ON B."ID" = S."ID")"));
    q.add(QStringLiteral(R"(  AND TO_CHAR(D."DTM",'YYYYMMDD') = TO_CHAR(S."DTE",'YYYYMMDD'))"));
    q.add(QStringLiteral(R"( WHERE D."KNO" = :KNO)"));
    q.add(QStringLiteral(R"(   AND D."DELKBN" = 0)"));
    if (filter.periodOnly) {
        q.add(QStringLiteral(
            R"( AND D."DTM" BETWEEN TO_TIMESTAMP(:STRDTE,'YYYYMMDD') AND TO_TIMESTAMP(:ENDDTE,'YYYYMMDDHH24MI'))"));
        q.setText(QStringLiteral("STRDTE"), DbDate::dayText(filter.from));
        q.setText(QStringLiteral("ENDDTE"), DbDate::dayText(filter.to) + QStringLiteral("2359"));
    }
    q.add(QStringLiteral(R"( ORDER BY D."DTM", D."RNO", S."DTE")"));
    q.setInteger(QStringLiteral("KNO"), KNO);
    q.open();
    QStringList lines;
    for (q.first(); !q.eof(); q.next()) {
        const int reason = q.field(QStringLiteral("JRIYU")).asInteger();
        QStringList fields{QString::number(KNO),
                           q.field(QStringLiteral("RNO")).asString(),
                           q.field(QStringLiteral("DTM")).asDateTime().toString(QStringLiteral("yyyyMMddHHmmss")),
                           QString::number(reason == 1 || reason == 2 ? 1 : 0),
                           QString::number(reason == 1 ? 1 : 0),
                           QString::number(reason == 2 ? 1 : 0),
                           QString::number(q.field(QStringLiteral("JKBN")).asInteger())};
        for (const Column &column : reportColumns(table)) {
            const DbField f = q.field(column.name);
            fields << (column.bytes < 0        ? QString::number(f.asInteger())
                           : column.bytes == 0 ? f.asString()
                                               : Cp932::leftBytes(f.asString(), column.bytes));
        }
        lines << fields.join(u'|');
    }
    return lines;
}

} // namespace RowByRowRecords

/*
 * Writes the fee days of D_SANTEI. DeleteDays clears a range of days. TImport stages fee lines in
 * fee_lines with a running sequence, and store then folds them per patient and day in SQL. Both of
 * store's statements start from the same WITH clauses: the update first marks existing days as
 * excluded, and the insert then adds the days still missing.
 */
#include "data/FeeDayStore.h"

#include "platform/core/DbQuery.h"

namespace FeeDayStore {

void DeleteDays(DbConnection &connection, const QString &STRDTE, const QString &ENDDTE)
{
    DbQuery q(connection);
    q.add(QStringLiteral(
        "DELETE FROM \"OVO2\".\"D_SANTEI\" WHERE \"DTE\" BETWEEN TO_TIMESTAMP(:STRDTE,'YYYYMMDD') AND TO_TIMESTAMP(:ENDDTE,'YYYYMMDD')"));
    q.setText(QStringLiteral("STRDTE"), STRDTE);
    q.setText(QStringLiteral("ENDDTE"), ENDDTE);
    q.execSQL();
}

TImport::TImport(DbConnection &connection, bool mapDataIds)
    : m_connection(connection), m_mapDataIds(mapDataIds),
      m_lines(connection, QStringLiteral("fee_lines"),
              {{"SEQ", "bigint"}, {"ID", "bigint"}, {"DTE", "text"}, {"RDCD", "integer"}, {"BYOCD", "text"}})
{ }

void TImport::add(const TFeeLine &line)
{
    // m_sequence records file order; store's ARRAY_AGG … ORDER BY "SEQ" relies on it to find each
    // day's first line.
    m_lines.add({m_sequence++, line.ID, line.DTE, line.RDCD, line.BYOCD});
}

// Each patient and day of the lines: whether a line of it is excluded, and the wards of its
// first line and of its first excluded line.
void TImport::store()
{
    // Flushing first makes every added line visible to the statements below.
    m_lines.flush();
    // When mapping, an ID missing from M_IDTOSNO becomes patient 0; where several are listed, the
    // lowest SNO is used.
    const QString patient = m_mapDataIds
        ? QStringLiteral("COALESCE((SELECT M.\"SNO\" FROM \"OVO2\".\"M_IDTOSNO\" M WHERE M.\"ID\" = S.\"ID\""
                         " ORDER BY M.\"SNO\" LIMIT 1), 0)")
        : QStringLiteral("S.\"ID\"");
    const QStringList days{
        QStringLiteral("WITH L AS (SELECT ") + patient
            + QStringLiteral(" AS \"PID\", S.\"DTE\", S.\"SEQ\", S.\"BYOCD\","),
        QStringLiteral(
            "                  EXISTS (SELECT 1 FROM \"OVO2\".\"M_JSANTEIRD\" R WHERE R.\"RDCD\" = S.\"RDCD\") AS \"EXCL\""),
        QStringLiteral("             FROM fee_lines S),"),
        QStringLiteral("     F AS (SELECT \"PID\", \"DTE\", BOOL_OR(\"EXCL\") AS \"EXCL\","),
        QStringLiteral("                  (ARRAY_AGG(\"BYOCD\" ORDER BY \"SEQ\"))[1] AS \"FIRSTWARD\","),
        QStringLiteral(
            "                  (ARRAY_AGG(\"BYOCD\" ORDER BY \"SEQ\") FILTER (WHERE \"EXCL\"))[1] AS \"EXCLWARD\""),
        QStringLiteral("             FROM L GROUP BY \"PID\", \"DTE\")"),
    };
    DbQuery update(m_connection);
    for (const QString &line : days)
        update.add(line);
    update.add(QStringLiteral("UPDATE \"OVO2\".\"D_SANTEI\" D SET \"JKBN\" = 1, \"BYOCD\" = F.\"EXCLWARD\""));
    update.add(QStringLiteral(
        "  FROM F WHERE F.\"EXCL\" AND D.\"ID\" = F.\"PID\" AND D.\"DTE\" = TO_TIMESTAMP(F.\"DTE\",'YYYYMMDD')"));
    // Only days not yet excluded change, so an excluded day keeps its ward and is never set back
    // to 0.
    update.add(QStringLiteral("   AND COALESCE(D.\"JKBN\", 0) = 0"));
    update.execSQL();

    DbQuery insert(m_connection);
    for (const QString &line : days)
        insert.add(line);
    insert.add(QStringLiteral("INSERT INTO \"OVO2\".\"D_SANTEI\" (\"ID\",\"DTE\",\"JKBN\",\"BYOCD\")"));
    insert.add(QStringLiteral(
        "SELECT F.\"PID\", TO_TIMESTAMP(F.\"DTE\",'YYYYMMDD'), CASE WHEN F.\"EXCL\" THEN 1 ELSE 0 END,"));
    insert.add(QStringLiteral("       COALESCE(F.\"EXCLWARD\", F.\"FIRSTWARD\")"));
    insert.add(QStringLiteral("  FROM F WHERE NOT EXISTS (SELECT 1 FROM \"OVO2\".\"D_SANTEI\" D"));
    // The insert skips every patient and day that already has a row, including those the update
    // just changed.
    insert.add(QStringLiteral(
        "                            WHERE D.\"ID\" = F.\"PID\" AND D.\"DTE\" = TO_TIMESTAMP(F.\"DTE\",'YYYYMMDD'))"));
    insert.execSQL();
}

} // namespace FeeDayStore

/*
 * Imports patients into M_KANJA as new versions. Rows are staged in patient_rows in file order.
 * store then numbers each patient's rows into rounds and, round by round, optionally retires a
 * current version that differs before inserting a new version for any number left without a
 * current one.
 */
#include "data/PatientImportStore.h"

#include "data/CurrentVersion.h"
#include "data/WriteLocks.h"
#include "platform/core/DbQuery.h"
#include "platform/core/TextTrim.h"

namespace PatientStore {

namespace {

// The kept texts of a version: compared as texts (NULL equal to empty), stored as NULL when empty.
const char *const kTexts[] = {"KANA", "NAME", "POSTCD", "ADR1", "ADR2", "TEL", "KEITAI", "FAX", "MAIL", "BIKO"};

} // namespace

TImport::TImport(DbConnection &connection, bool overwrite, const QString &userID)
    : m_connection(connection), m_overwrite(overwrite), m_userID(userID),
      m_rows(connection, QStringLiteral("patient_rows"),
             {{"SEQ", "bigint"},
              {"ROUND", "integer"},
              {"ID", "integer"},
              {"KANA", "text"},
              {"NAME", "text"},
              {"SEX", "integer"},
              {"BIRTH", "text"},
              {"POSTCD", "text"},
              {"ADR1", "text"},
              {"ADR2", "text"},
              {"TEL", "text"},
              {"KEITAI", "text"},
              {"FAX", "text"},
              {"MAIL", "text"},
              {"BIKO", "text"}},
             300)
{ }

void TImport::add(const TKanjaVersion &p)
{
    // Texts are trimmed before staging, so blanks at either end never count as a difference in
    // store. BIRTH travels as "yyyy-MM-dd", the pattern store parses.
    m_rows.add({m_sequence++, 0, p.ID, trimBlanks(p.KANA), trimBlanks(p.NAME), p.SEX,
                p.BIRTH.toString(QStringLiteral("yyyy-MM-dd")), trimBlanks(p.POSTCD), trimBlanks(p.ADR1),
                trimBlanks(p.ADR2), trimBlanks(p.TEL), trimBlanks(p.KEITAI), trimBlanks(p.FAX), trimBlanks(p.MAIL),
                trimBlanks(p.BIKO)});
}

void TImport::store()
{
    m_rows.flush();
    // Every save of a patient takes this lock shared: none runs while the import compares
    // and writes, and each one that waited finds the import's versions.
    LockForTransaction(m_connection, WriteLock::PatientMaster, 0);

    // A number's n-th row in the file is written in round n, after its earlier rows.
    DbQuery rounds(m_connection);
    // For example, three rows for one number with SEQ 4, 9 and 12 get rounds 1, 2 and 3. Each
    // later row is then compared with the version the earlier one wrote.
    rounds.add(QStringLiteral(R"(UPDATE patient_rows S SET "ROUND" = R.N)"));
    rounds.add(QStringLiteral(
        R"(  FROM (SELECT "SEQ", ROW_NUMBER() OVER (PARTITION BY "ID" ORDER BY "SEQ") AS N FROM patient_rows) R)"));
    rounds.add(QStringLiteral(R"( WHERE S."SEQ" = R."SEQ")"));
    rounds.execSQL();
    DbQuery last(m_connection);
    // With nothing staged, COALESCE gives 0 rounds and the loop below does not run.
    last.add(QStringLiteral(R"(SELECT COALESCE(MAX("ROUND"), 0) AS N FROM patient_rows)"));
    last.open();
    const int roundCount = last.field(QStringLiteral("N")).asInteger();

    DbQuery retire(m_connection);
    retire.add(
        QStringLiteral(R"(UPDATE "OVO2"."M_KANJA" K SET "ACTKBN" = 0, "UPDDTM" = NOW(), "UPDUSERID" = :UPDUSERID)"));
    retire.add(QStringLiteral(R"(  FROM patient_rows S)"));
    retire.add(QStringLiteral(R"( WHERE S."ROUND" = :ROUND AND K."ID" = S."ID" AND )")
               + CurrentVersionSql(QStringLiteral("K")));
    // NULL texts compare as empty and a NULL sex as 0. IS DISTINCT FROM makes a NULL birth against
    // a date count as a difference.
    QStringList differs;
    for (const char *column : kTexts)
        differs << QStringLiteral(R"(COALESCE(K."%1",'') <> S."%1")").arg(QLatin1String(column));
    differs << QStringLiteral(R"(COALESCE(K."SEX",0) <> S."SEX")")
            << QStringLiteral(R"(CAST(K."BIRTH" AS date) IS DISTINCT FROM TO_DATE(S."BIRTH",'YYYY-MM-DD'))");
    // Only a version differing in at least one kept column is retired. For an identical row the
    // current version stays, so the insert's NOT EXISTS skips that row.
    retire.add(QStringLiteral("   AND (") + differs.join(QStringLiteral(" OR ")) + u')');
    retire.setText(QStringLiteral("UPDUSERID"), m_userID);

    DbQuery insert(m_connection);
    insert.add(QStringLiteral(R"(INSERT INTO "OVO2"."M_KANJA")"));
    insert.add(QStringLiteral(R"(( "ID", "RNO", "ACTKBN", "KANA", "NAME", "SEX", "BIRTH", "POSTCD", "ADR1", "ADR2")"));
    insert.add(QStringLiteral(R"(, "TEL", "KEITAI", "FAX", "MAIL", "BIKO", "DELKBN", "INSUSERID", "INSDTM"))"));
    // RNO is the patient's highest version number plus one, which is 1 for a new patient.
    insert.add(QStringLiteral(
        R"(SELECT S."ID", (SELECT (COALESCE(MAX("RNO"),0) + 1) FROM "OVO2"."M_KANJA" WHERE "ID" = S."ID"), 1,)"));
    insert.add(QStringLiteral(
        R"(       NULLIF(S."KANA",''), S."NAME", S."SEX", TO_TIMESTAMP(S."BIRTH",'YYYY-MM-DD'), NULLIF(S."POSTCD",''),)"));
    insert.add(QStringLiteral(
        R"(       NULLIF(S."ADR1",''), NULLIF(S."ADR2",''), NULLIF(S."TEL",''), NULLIF(S."KEITAI",''), NULLIF(S."FAX",''),)"));
    insert.add(QStringLiteral(R"(       NULLIF(S."MAIL",''), NULLIF(S."BIKO",''), 0, :INSUSERID, NOW())"));
    insert.add(QStringLiteral(R"(  FROM patient_rows S WHERE S."ROUND" = :ROUND)"));
    // Without overwrite, nothing is retired, so a patient with a current version is left
    // unchanged. Only numbers without a current version get a row.
    insert.add(QStringLiteral(R"(   AND NOT EXISTS (SELECT 1 FROM "OVO2"."M_KANJA" K WHERE K."ID" = S."ID" AND )")
               + CurrentVersionSql(QStringLiteral("K")) + u')');
    insert.setText(QStringLiteral("INSUSERID"), m_userID);

    // Each number appears at most once per round, so the RNO subquery and NOT EXISTS never see two
    // rows of one patient in the same statement.
    for (int round = 1; round <= roundCount; ++round) {
        if (m_overwrite) {
            retire.setInteger(QStringLiteral("ROUND"), round);
            retire.execSQL();
        }
        insert.setInteger(QStringLiteral("ROUND"), round);
        insert.execSQL();
    }
}

} // namespace PatientStore

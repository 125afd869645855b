/*
 * Reads and writes the patient master, where each patient number keeps a history of rows told
 * apart by RNO: one current row (ACTKBN 1), retired rows and deleted rows. Search and ReadCurrent
 * read current rows only. SaveVersion and Delete first call RequireSeen, which takes the shared
 * master lock, the patient's own lock and the current row through LockCurrent, and refuses when
 * that row is no longer the one the caller saw. A save retires the seen row and InsertKanjaVersion
 * adds the next one; a delete marks the current row deleted and retired, each in its own
 * transaction that commits only after every step passed.
 */
#include "data/PatientStore.h"

#include "data/CurrentVersion.h"
#include "data/WriteLocks.h"
#include "platform/core/DbError.h"
#include "platform/core/DbQuery.h"
#include "platform/core/RecordSet.h"
#include "platform/core/SearchText.h"
#include "platform/core/TextTrim.h"
#include "platform/core/TransactionScope.h"

namespace {

// Binds the value without blanks at both ends, or a text NULL when nothing is left, so a
// blank-only entry and an empty one are stored alike as NULL.
void setTextOrNull(DbQuery &q, const QString &name, const QString &value)
{
    const QString text = trimBlanks(value);
    if (text.isEmpty())
        q.setNull(name, DbQuery::Type::Text);
    else
        q.setText(name, text);
}

// Whether the version seen, or a later one, was deleted. A patient without a current row has
// either been deleted since, or has a new version saved this moment by a writer that took no
// lock: its old row no longer current, its new one not yet visible to the lock's read.
bool DeletedSince(DbConnection &connection, int ID, int seenRNO)
{
    DbQuery q(connection);
    q.add(QStringLiteral(R"(SELECT 1 AS "DELETED" FROM "OVO2"."M_KANJA")"));
    // Only rows from the seen RNO on count, so a deletion of a version older than the one the
    // caller read does not make the refusal Deleted.
    q.add(QStringLiteral(R"( WHERE "ID" = :ID AND "RNO" >= :RNO AND "DELKBN" = 1)"));
    q.setInteger(QStringLiteral("ID"), ID);
    q.setInteger(QStringLiteral("RNO"), seenRNO);
    q.open();
    return !q.isEmpty();
}

void RequireSeen(DbConnection &connection, int ID, int seenRNO)
{
    // LockCurrent returns 0 when there is no current row, so a seenRNO of 0, a new patient, passes
    // only while the number still has none.
    const int current = PatientStore::LockCurrent(connection, ID);
    if (current == seenRNO)
        return;
    // Example: seen RNO 3, no current row now and row 3 carries DELKBN 1 gives Deleted; seen 3 but
    // current 4, or seen 0 but current 5, gives ChangedElsewhere, as does no current row with no
    // deleted row found.
    throw WriteRefused(current == 0 && DeletedSince(connection, ID, seenRNO) ? TWriteRefusal::Deleted
                                                                             : TWriteRefusal::ChangedElsewhere);
}

} // namespace

void InsertKanjaVersion(DbConnection &connection, const TKanjaVersion &version, const QString &userID)
{
    DbQuery q(connection);
    q.add(QStringLiteral(R"(INSERT INTO "OVO2"."M_KANJA")"));
    q.add(QStringLiteral(R"(( "ID", "RNO", "ACTKBN", "KANA", "NAME", "SEX", "BIRTH", "POSTCD", "ADR1", "ADR2")"));
    q.add(QStringLiteral(R"(, "TEL", "KEITAI", "FAX", "MAIL", "BIKO", "DELKBN", "INSUSERID", "INSDTM") VALUES)"));
    // The next RNO is taken over every row of the number, so with rows 1, 2 and a deleted 3 the
    // new row gets 4; the ID is bound twice, once for the value and once, as IDSEL, for the
    // subquery.
    q.add(QStringLiteral(R"((:ID,(SELECT (COALESCE(MAX("RNO"),0) + 1) FROM "OVO2"."M_KANJA" WHERE "ID" = :IDSEL))"));
    q.add(QStringLiteral(R"(, 1,:KANA,:NAME,:SEX,TO_TIMESTAMP(:BIRTH,'YYYY-MM-DD'),:POSTCD,:ADR1,:ADR2)"));
    // A new row starts current (ACTKBN 1) and not deleted (DELKBN 0), stamped with the server's
    // NOW().
    q.add(QStringLiteral(R"(,:TEL,:KEITAI,:FAX,:MAIL,:BIKO, 0,:INSUSERID,NOW()))"));
    q.setInteger(QStringLiteral("ID"), version.ID);
    q.setInteger(QStringLiteral("IDSEL"), version.ID);
    setTextOrNull(q, QStringLiteral("KANA"), version.KANA);
    // The name is trimmed but, unlike the optional texts, always bound as text and never as NULL.
    q.setText(QStringLiteral("NAME"), trimBlanks(version.NAME));
    q.setInteger(QStringLiteral("SEX"), version.SEX);
    q.setText(QStringLiteral("BIRTH"), version.BIRTH.toString(QStringLiteral("yyyy-MM-dd")));
    setTextOrNull(q, QStringLiteral("POSTCD"), version.POSTCD);
    setTextOrNull(q, QStringLiteral("ADR1"), version.ADR1);
    setTextOrNull(q, QStringLiteral("ADR2"), version.ADR2);
    setTextOrNull(q, QStringLiteral("TEL"), version.TEL);
    setTextOrNull(q, QStringLiteral("KEITAI"), version.KEITAI);
    setTextOrNull(q, QStringLiteral("FAX"), version.FAX);
    setTextOrNull(q, QStringLiteral("MAIL"), version.MAIL);
    setTextOrNull(q, QStringLiteral("BIKO"), version.BIKO);
    q.setText(QStringLiteral("INSUSERID"), userID);
    q.execSQL();
}

void BuildPatientSearch(DbQuery &query, const TPatientSearch &search)
{
    query.add(QStringLiteral("SELECT \"ID\""));
    query.add(QStringLiteral("     , \"KANA\""));
    query.add(QStringLiteral("     , \"NAME\""));
    query.add(QStringLiteral("     , \"SEX\""));
    query.add(QStringLiteral("     , \"POSTCD\""));
    // Both address lines are shown joined, a NULL line counting as empty, while the address
    // condition below searches ADR1 only.
    query.add(QStringLiteral(
        "     , CAST((COALESCE(\"ADR1\",'') || COALESCE(\"ADR2\",'')) AS character varying(100)) AS \"ADR\""));
    query.add(QStringLiteral("     , \"TEL\""));
    query.add(QStringLiteral("     , \"BIRTH\""));
    query.add(QStringLiteral("     , \"KEITAI\""));
    query.add(QStringLiteral("  FROM \"OVO2\".\"M_KANJA\""));
    query.add(QStringLiteral(" WHERE \"ACTKBN\" = 1 AND \"DELKBN\" = 0"));

    const QString kana = trimBlanks(search.kana);
    if (!kana.isEmpty()) {
        // The column goes through kanaSearchKey and the typed text through likeContainsKana before
        // LIKE compares them.
        query.add(QStringLiteral(" AND ") + kanaSearchKey(QStringLiteral("\"KANA\"")) + QStringLiteral(" LIKE :KANA"));
        query.setText(QStringLiteral("KANA"), likeContainsKana(kana));
    }
    const QString address = trimBlanks(search.address);
    if (!address.isEmpty()) {
        query.add(QStringLiteral(" AND \"ADR1\" LIKE :ADR"));
        query.setText(QStringLiteral("ADR"), likeContains(address));
    }
    const QString telephone = trimBlanks(search.telephone);
    if (!telephone.isEmpty()) {
        // One parameter serves both columns, so a number matches when it is found in either the
        // mobile or the fixed telephone.
        query.add(QStringLiteral(" AND ((\"KEITAI\" LIKE :TEL)"));
        query.add(QStringLiteral("  OR (\"TEL\" LIKE :TEL))"));
        query.setText(QStringLiteral("TEL"), likeContains(telephone));
    }
    if (search.useBirth) {
        query.add(QStringLiteral(" AND \"BIRTH\" = :BIRTH"));
        query.setDate(QStringLiteral("BIRTH"), search.birth);
    }
    if (search.sexIndex > 0) {
        query.add(QStringLiteral(" AND \"SEX\" = :SEX"));
        // sexIndex counts "all" as 0, so it is shifted down by one: index 2 searches SEX 1.
        query.setInteger(QStringLiteral("SEX"), search.sexIndex - 1);
    }
}

namespace PatientStore {

RecordSet Search(DbConnection &connection, const TPatientSearch &search)
{
    DbQuery query(connection);
    BuildPatientSearch(query, search);
    query.open();
    return query.records();
}

TKanjaVersion KanjaVersionOf(const DbQuery &q)
{
    auto text = [&](const char *column) { return q.field(QLatin1String(column)).asString(); };
    TKanjaVersion v;
    v.ID = q.field(QStringLiteral("ID")).asInteger();
    v.KANA = text("KANA");
    v.NAME = text("NAME");
    v.SEX = q.field(QStringLiteral("SEX")).asInteger();
    // A NULL birth leaves BIRTH the invalid default date instead of reading the null field as a
    // date.
    if (!q.field(QStringLiteral("BIRTH")).isNull())
        v.BIRTH = q.field(QStringLiteral("BIRTH")).asDate();
    v.POSTCD = text("POSTCD");
    v.ADR1 = text("ADR1");
    v.ADR2 = text("ADR2");
    v.TEL = text("TEL");
    v.KEITAI = text("KEITAI");
    v.FAX = text("FAX");
    v.MAIL = text("MAIL");
    v.BIKO = text("BIKO");
    return v;
}

std::optional<TKanjaCurrent> ReadCurrent(DbConnection &connection, int ID)
{
    DbQuery q(connection);
    q.add(QStringLiteral(R"(SELECT * FROM "OVO2"."M_KANJA")"));
    q.add(QStringLiteral(R"( WHERE "ID" = :ID)"));
    q.add(QStringLiteral("   AND ") + CurrentVersionSql());
    q.setInteger(QStringLiteral("ID"), ID);
    q.open();
    if (q.isEmpty())
        return std::nullopt;
    TKanjaCurrent current;
    current.RNO = q.field(QStringLiteral("RNO")).asInteger();
    current.version = KanjaVersionOf(q);
    return current;
}

bool VersionDiffers(const TKanjaVersion &stored, const TKanjaVersion &typed)
{
    // Only the typed side is trimmed: the stored side is compared as read, since
    // InsertKanjaVersion stored it trimmed. Example: typed " ABC " equals stored "ABC", while
    // "abc" differs.
    auto differs = [](const QString &value, const QString &typedText) { return value != trimBlanks(typedText); };
    return differs(stored.KANA, typed.KANA) || differs(stored.NAME, typed.NAME) || stored.SEX != typed.SEX
        || stored.BIRTH != typed.BIRTH || differs(stored.POSTCD, typed.POSTCD) || differs(stored.ADR1, typed.ADR1)
        || differs(stored.ADR2, typed.ADR2) || differs(stored.TEL, typed.TEL) || differs(stored.KEITAI, typed.KEITAI)
        || differs(stored.FAX, typed.FAX) || differs(stored.MAIL, typed.MAIL) || differs(stored.BIKO, typed.BIKO);
}

RecordSet History(DbConnection &connection)
{
    DbQuery q(connection);
    q.add(QStringLiteral("SELECT *"));
    // DELNM gives each deleted row a one-character mark; ordering by ID then RNO lists each
    // patient's versions oldest first.
    q.add(QStringLiteral(R"(,CAST((CASE WHEN "DELKBN" = 1 THEN '○' ELSE '' END) AS character varying(1)) AS DELNM)"));
    q.add(QStringLiteral(R"(  FROM "OVO2"."M_KANJA")"));
    q.add(QStringLiteral(R"( ORDER BY "ID", "RNO")"));
    q.open();
    return q.records();
}

int LockCurrent(DbConnection &connection, int ID)
{
    // The lock covers a patient that has no current row yet, which no row lock can; a
    // patient import, which locks the whole master, is waited for.
    LockSharedForTransaction(connection, WriteLock::PatientMaster, 0);
    LockForTransaction(connection, WriteLock::PatientVersions, ID);
    DbQuery q(connection);
    // FOR UPDATE holds the current row until the transaction ends, so another writer that locks it
    // waits; an empty result reads as 0.
    q.add(QStringLiteral(R"(SELECT "RNO" FROM "OVO2"."M_KANJA" WHERE "ID" = :ID AND )") + CurrentVersionSql());
    q.add(QStringLiteral(" FOR UPDATE"));
    q.setInteger(QStringLiteral("ID"), ID);
    q.open();
    return q.isEmpty() ? 0 : q.field(QStringLiteral("RNO")).asInteger();
}

void SaveVersion(DbConnection &connection, const TKanjaVersion &version, int seenRNO, const QString &userID)
{
    // The lock, the retirement and the insert share this transaction; a throw before commit()
    // leaves it uncommitted.
    TransactionScope transaction(connection);
    RequireSeen(connection, version.ID, seenRNO);
    // With seenRNO 0 the patient is new: there is no row to retire, only the insert.
    if (seenRNO > 0) {
        DbQuery q(connection);
        q.add(
            QStringLiteral(R"(UPDATE "OVO2"."M_KANJA" SET "ACTKBN" = 0, "UPDDTM" = NOW(), "UPDUSERID" = :UPDUSERID)"));
        q.add(QStringLiteral(R"( WHERE "ID" = :ID AND "RNO" = :RNO)"));
        q.setText(QStringLiteral("UPDUSERID"), userID);
        q.setInteger(QStringLiteral("ID"), version.ID);
        q.setInteger(QStringLiteral("RNO"), seenRNO);
        // The retirement must touch exactly the seen row; any other count is refused as a change
        // made elsewhere.
        if (q.execSQL() != 1)
            throw WriteRefused(TWriteRefusal::ChangedElsewhere);
    }
    // The insert follows the retirement, so the number has no current row when it runs, and the
    // new row gets one above every existing row.
    InsertKanjaVersion(connection, version, userID);
    transaction.commit();
}

void Delete(DbConnection &connection, int ID, int seenRNO, const QString &userID)
{
    TransactionScope transaction(connection);
    // RequireSeen has locked the seen current row; with seenRNO 0 and no current row it passes and
    // the update below finds nothing.
    RequireSeen(connection, ID, seenRNO);
    DbQuery q(connection);
    q.add(QStringLiteral(R"(UPDATE "OVO2"."M_KANJA" SET "DELKBN" = 1)"));
    q.add(QStringLiteral(R"(, "ACTKBN" = 0)"));
    q.add(QStringLiteral(R"( , "UPDDTM" = NOW(), "UPDUSERID" = :UPDUSERID)"));
    q.add(QStringLiteral(R"( WHERE "ID" = :ID AND "ACTKBN" = 1)"));
    q.setInteger(QStringLiteral("ID"), ID);
    q.setText(QStringLiteral("UPDUSERID"), userID);
    // Zero rows updated, as when nothing is current, is refused as ChangedElsewhere.
    if (q.execSQL() != 1)
        throw WriteRefused(TWriteRefusal::ChangedElsewhere);
    transaction.commit();
}

} // namespace PatientStore

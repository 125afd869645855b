/*
 * Reads and writes the dated records of a case in one of two tables chosen by TRecordTable,
 * numbered per case by RNO. Insert and Update first hold the case row with HoldLiveCase, so a case
 * deleted meanwhile refuses the write; Insert also takes the case's number lock before NextNumber,
 * so two inserts into a case's table never take the same RNO. Deleting a record only sets its
 * DELKBN, and NextNumber counts deleted records too. The columns written come from the entry's
 * fields: their names go into the statement text and their values are bound.
 */
#include "data/RecordStore.h"

#include "data/WriteLocks.h"
#include "platform/core/DbError.h"
#include "platform/core/DbQuery.h"
#include "platform/core/TransactionScope.h"

QString RecordTableName(TRecordTable table)
{
    // Any value other than Review maps to D_SURVEY.
    return table == TRecordTable::Review ? QStringLiteral("D_RESTRAINTREC") : QStringLiteral("D_SURVEY");
}

namespace {

QString TableText(TRecordTable table)
{
    return QStringLiteral(R"("OVO2".")") + RecordTableName(table) + u'"';
}

void BindFields(DbQuery &q, const TRecordEntry &entry)
{
    // DTM is bound as text that the statements convert with TO_TIMESTAMP as YYYYMMDDHH24MI.
    q.setText(QStringLiteral("DTM"), entry.DTM);
    for (const TRecordField &f : entry.fields) {
        // Int values are bound as integers, every other type through its text form.
        if (f.value.typeId() == QMetaType::Int)
            q.setInteger(f.column, f.value.toInt());
        else
            q.setText(f.column, f.value.toString());
    }
}

// Holds case KNO's row until the transaction ends, so that no other PC deletes the case
// while a record of it is being written; refuses when it is deleted already. A delete in
// progress is waited for and then seen.
void HoldLiveCase(DbConnection &connection, int KNO)
{
    DbQuery q(connection);
    q.add(QStringLiteral(R"(SELECT "KNO" FROM "OVO2"."D_RESTRAINT")"));
    q.add(QStringLiteral(R"( WHERE "KNO" = :KNO AND "DELKBN" = 0)"));
    // FOR SHARE lets record writers hold the case side by side, while a delete of the case waits
    // until this transaction ends.
    q.add(QStringLiteral("   FOR SHARE"));
    q.setInteger(QStringLiteral("KNO"), KNO);
    q.open();
    if (q.isEmpty())
        throw WriteRefused(TWriteRefusal::CaseDeletedForRecords);
}

} // namespace

namespace RecordStore {

RecordSet ReadRecord(DbConnection &connection, TRecordTable table, int KNO, int RNO)
{
    DbQuery q(connection);
    q.add(QStringLiteral("SELECT * FROM ") + TableText(table));
    q.add(QStringLiteral(R"( WHERE "KNO" = :KNO)"));
    q.add(QStringLiteral(R"(   AND "RNO" = :RNO)"));
    q.setInteger(QStringLiteral("KNO"), KNO);
    q.setInteger(QStringLiteral("RNO"), RNO);
    q.open();
    return q.records();
}

int LatestLiveNumber(DbConnection &connection, TRecordTable table, int KNO)
{
    DbQuery q(connection);
    q.add(QStringLiteral("SELECT * FROM ") + TableText(table));
    q.add(QStringLiteral(R"( WHERE "KNO" = :KNO)"));
    q.add(QStringLiteral(R"(   AND "DELKBN" = 0)"));
    // Descending order makes the first row the highest live number; 0 when the case has none.
    q.add(QStringLiteral(R"( ORDER BY "RNO" DESC)"));
    q.setInteger(QStringLiteral("KNO"), KNO);
    q.open();
    return q.isEmpty() ? 0 : q.field(QStringLiteral("RNO")).asInteger();
}

bool LiveRecordAt(DbConnection &connection, TRecordTable table, int KNO, int RNO, const QString &DTM)
{
    DbQuery q(connection);
    q.add(QStringLiteral("SELECT * FROM ") + TableText(table));
    q.add(QStringLiteral(R"( WHERE "KNO" = :KNO)"));
    // The record being edited is left out so it never clashes with its own time; numbers start at
    // 1, so an RNO of 0 leaves nothing out.
    q.add(QStringLiteral(R"(   AND "RNO" != :RNO)"));
    q.add(QStringLiteral(R"(   AND "DELKBN" = 0)"));
    // Times are compared as text to the minute.
    q.add(QStringLiteral(R"(   AND TO_CHAR("DTM",'YYYYMMDDHH24MI') = :DTM)"));
    q.setInteger(QStringLiteral("KNO"), KNO);
    q.setInteger(QStringLiteral("RNO"), RNO);
    q.setText(QStringLiteral("DTM"), DTM);
    q.open();
    return !q.isEmpty();
}

int NextNumber(DbConnection &connection, TRecordTable table, int KNO)
{
    DbQuery q(connection);
    // MAX counts deleted records too, so records 1, 2 and a deleted 3 give 4; a case with no rows
    // yields NULL and so 1.
    q.add(QStringLiteral(R"(SELECT MAX("RNO") AS MINRNO FROM )") + TableText(table));
    q.add(QStringLiteral(R"( WHERE "KNO" = :KNO)"));
    q.add(QStringLiteral(" OFFSET 0 LIMIT 1"));
    q.setInteger(QStringLiteral("KNO"), KNO);
    q.open();
    const DbField highest = q.field(QStringLiteral("MINRNO"));
    return highest.isNull() ? 1 : highest.asInteger() + 1;
}

int Insert(DbConnection &connection, TRecordTable table, int KNO, const TRecordEntry &entry, const QString &INSID)
{
    TransactionScope transaction(connection);
    // The per-case number lock lasts until the transaction ends, so a second insert waits instead
    // of reading the same MAX.
    LockForTransaction(connection,
                       table == TRecordTable::Review ? WriteLock::ReviewNumbers : WriteLock::ProgressNumbers, KNO);
    HoldLiveCase(connection, KNO);
    const int RNO = NextNumber(connection, table, KNO);
    QString columns;
    QString values;
    for (const TRecordField &f : entry.fields) {
        columns += QStringLiteral(",\"") + f.column + u'"';
        values += QStringLiteral(",:") + f.column;
    }
    DbQuery q(connection);
    q.add(QStringLiteral("INSERT INTO ") + TableText(table));
    // The field columns sit between DTM and DELKBN in the same order as their parameters below.
    q.add(QStringLiteral(R"(("KNO","RNO","DTM")") + columns + QStringLiteral(R"(,"DELKBN","INSID","INSDTM") VALUES)"));
    q.add(QStringLiteral("(:KNO,:RNO,TO_TIMESTAMP(:DTM,'YYYYMMDDHH24MI')") + values
          + QStringLiteral(",0,:INSID,CURRENT_TIMESTAMP(0))"));
    q.setInteger(QStringLiteral("KNO"), KNO);
    q.setInteger(QStringLiteral("RNO"), RNO);
    BindFields(q, entry);
    q.setText(QStringLiteral("INSID"), INSID);
    q.execSQL();
    transaction.commit();
    // The caller gets the number the record was stored under.
    return RNO;
}

void Update(DbConnection &connection, TRecordTable table, int KNO, int RNO, const TRecordEntry &entry,
            const QString &INSID)
{
    TransactionScope transaction(connection);
    // No number lock here, since the record keeps its RNO.
    HoldLiveCase(connection, KNO);
    QString assignments;
    for (const TRecordField &f : entry.fields)
        assignments += QStringLiteral(",\"") + f.column + QStringLiteral("\" = :") + f.column;
    DbQuery q(connection);
    q.add(QStringLiteral("UPDATE ") + TableText(table) + QStringLiteral(" SET"));
    q.add(QStringLiteral(R"( "DTM" = TO_TIMESTAMP(:DTM,'YYYYMMDDHH24MI'))") + assignments);
    // An edit overwrites INSID and INSDTM with the editor and the server time.
    q.add(QStringLiteral(R"(,"INSID" = :INSID,"INSDTM" = CURRENT_TIMESTAMP(0))"));
    q.add(QStringLiteral(R"( WHERE "KNO" = :KNO)"));
    q.add(QStringLiteral(R"(   AND "RNO" = :RNO AND "DELKBN" = 0)"));
    q.setInteger(QStringLiteral("KNO"), KNO);
    q.setInteger(QStringLiteral("RNO"), RNO);
    BindFields(q, entry);
    q.setText(QStringLiteral("INSID"), INSID);
    // No row updated means the record is deleted or absent, refused as Deleted.
    if (q.execSQL() != 1)
        throw WriteRefused(TWriteRefusal::Deleted);
    transaction.commit();
}

void Delete(DbConnection &connection, TRecordTable table, int KNO, int RNO)
{
    DbQuery q(connection);
    q.add(QStringLiteral("UPDATE ") + TableText(table) + QStringLiteral(R"( SET "DELKBN" = 1)"));
    q.add(QStringLiteral(R"( WHERE "KNO" = :KNO)"));
    q.add(QStringLiteral(R"(   AND "RNO" = :RNO AND "DELKBN" = 0)"));
    q.setInteger(QStringLiteral("KNO"), KNO);
    q.setInteger(QStringLiteral("RNO"), RNO);
    // One statement without a transaction; no row updated is refused as AlreadyDeleted.
    if (q.execSQL() != 1)
        throw WriteRefused(TWriteRefusal::AlreadyDeleted);
}

} // namespace RecordStore

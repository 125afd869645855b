#include "PatientStore.h"

#include "DbQuery.h"
#include "TextTrim.h"
#include "TransactionScope.h"
#include "WriteLocks.h"
#include "WriteRefusals.h"

namespace {

void setTextOrNull(DbQuery &q, const QString &name, const QString &value)
{
    const QString text = trimBlanks(value);
    if (text.isEmpty())
        q.setNull(name, DbQuery::Type::Text);
    else
        q.setText(name, text);
}

void RequireSeen(DbConnection &connection, int ID, int seenRNO)
{
    const int current = PatientStore::LockCurrent(connection, ID);
    if (current == seenRNO)
        return;
    RefuseWrite(current == 0 ? DeletedText() : ChangedElsewhereText());
}

} // namespace

void InsertKanjaVersion(DbConnection &connection, const TKanjaVersion &version, const QString &userID)
{
    DbQuery q(connection);
    q.add(QStringLiteral(R"(INSERT INTO "OVO2"."M_KANJA")"));
    q.add(QStringLiteral(R"(( "ID", "RNO", "ACTKBN", "KANA", "NAME", "SEX", "BIRTH", "POSTCD", "ADR1", "ADR2")"));
    q.add(QStringLiteral(R"(, "TEL", "KEITAI", "FAX", "MAIL", "BIKO", "DELKBN", "INSUSERID", "INSDTM") VALUES)"));
    q.add(QStringLiteral(R"((:ID,(SELECT (COALESCE(MAX("RNO"),0) + 1) FROM "OVO2"."M_KANJA" WHERE "ID" = :IDSEL))"));
    q.add(QStringLiteral(R"(, 1,:KANA,:NAME,:SEX,TO_TIMESTAMP(:BIRTH,'YYYY-MM-DD'),:POSTCD,:ADR1,:ADR2)"));
    q.add(QStringLiteral(R"(,:TEL,:KEITAI,:FAX,:MAIL,:BIKO, 0,:INSUSERID,NOW()))"));
    q.setInteger(QStringLiteral("ID"), version.ID);
    q.setInteger(QStringLiteral("IDSEL"), version.ID);
    setTextOrNull(q, QStringLiteral("KANA"), version.KANA);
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

namespace PatientStore {

int LockCurrent(DbConnection &connection, int ID)
{
    // The lock covers a patient that has no current row yet, which no row lock can; a
    // patient import, which locks the whole master, is waited for.
    LockSharedForTransaction(connection, WriteLock::PatientMaster, 0);
    LockForTransaction(connection, WriteLock::PatientVersions, ID);
    DbQuery q(connection);
    q.add(QStringLiteral(R"(SELECT "RNO" FROM "OVO2"."M_KANJA" WHERE "ID" = :ID AND "ACTKBN" = 1)"));
    q.add(QStringLiteral(R"( AND "DELKBN" = 0 FOR UPDATE)"));
    q.setInteger(QStringLiteral("ID"), ID);
    q.open();
    return q.isEmpty() ? 0 : q.field(QStringLiteral("RNO")).asInteger();
}

void SaveVersion(DbConnection &connection, const TKanjaVersion &version, int seenRNO, const QString &userID)
{
    TransactionScope transaction(connection);
    RequireSeen(connection, version.ID, seenRNO);
    if (seenRNO > 0) {
        DbQuery q(connection);
        q.add(QStringLiteral(R"(UPDATE "OVO2"."M_KANJA" SET "ACTKBN" = 0, "UPDDTM" = NOW(), "UPDUSERID" = :UPDUSERID)"));
        q.add(QStringLiteral(R"( WHERE "ID" = :ID AND "RNO" = :RNO)"));
        q.setText(QStringLiteral("UPDUSERID"), userID);
        q.setInteger(QStringLiteral("ID"), version.ID);
        q.setInteger(QStringLiteral("RNO"), seenRNO);
        if (q.execSQL() != 1)
            RefuseWrite(ChangedElsewhereText());
    }
    InsertKanjaVersion(connection, version, userID);
    transaction.commit();
}

void Delete(DbConnection &connection, int ID, int seenRNO, const QString &userID)
{
    TransactionScope transaction(connection);
    RequireSeen(connection, ID, seenRNO);
    DbQuery q(connection);
    q.add(QStringLiteral(R"(UPDATE "OVO2"."M_KANJA" SET "DELKBN" = 1)"));
    q.add(QStringLiteral(R"(, "ACTKBN" = 0)"));
    q.add(QStringLiteral(R"( , "UPDDTM" = NOW(), "UPDUSERID" = :UPDUSERID)"));
    q.add(QStringLiteral(R"( WHERE "ID" = :ID AND "ACTKBN" = 1)"));
    q.setInteger(QStringLiteral("ID"), ID);
    q.setText(QStringLiteral("UPDUSERID"), userID);
    if (q.execSQL() != 1)
        RefuseWrite(ChangedElsewhereText());
    transaction.commit();
}

} // namespace PatientStore

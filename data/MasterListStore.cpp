/*
 * Reads the two printed master lists. The patient query starts from the current versions, adds one
 * bound condition for each filled field of the filter, and maps each row through KanjaVersionOf.
 * The user query reads only the four columns the list shows. Both fill vectors reserved to the
 * record count.
 */
#include "data/MasterListStore.h"

#include "data/CurrentVersion.h"
#include "data/DbDate.h"
#include "platform/core/DbQuery.h"
#include "platform/core/SearchText.h"

namespace {

QString orderBy(TPatientListOrder order)
{
    switch (order) {
    case TPatientListOrder::ByKana:
        return QStringLiteral(R"( ORDER BY "KANA","ID")");
    case TPatientListOrder::ByAddress:
        // Rows with equal address lines have no further order here.
        return QStringLiteral(R"( ORDER BY "ADR1","ADR2")");
    case TPatientListOrder::ByPostCode:
        return QStringLiteral(R"( ORDER BY "POSTCD","ID")");
    case TPatientListOrder::ByTelephone:
        return QStringLiteral(R"( ORDER BY "TEL","ID")");
    case TPatientListOrder::ById:
        break;
    }
    // ById, and any value not handled above, sorts by the patient number.
    return QStringLiteral(R"( ORDER BY "ID")");
}

} // namespace

namespace MasterListStore {

QVector<TKanjaVersion> ReadPatients(DbConnection &db, const TPatientListFilter &filter)
{
    DbQuery q(db);
    q.add(QStringLiteral("SELECT * "));
    q.add(QStringLiteral(R"( FROM "OVO2"."M_KANJA")"));
    q.add(QStringLiteral(" WHERE ") + CurrentVersionSql());
    // The numbers take ten digits, more than the integer column holds: compared as bigint, a
    // number beyond it selects nothing or everything instead of failing.
    if (filter.idFrom != 0) {
        q.add(QStringLiteral(R"( AND "ID" >= CAST(:IDFr AS bigint))"));
        q.setInt64(QStringLiteral("IDFr"), filter.idFrom);
    }
    if (filter.idTo != 0) {
        q.add(QStringLiteral(R"( AND "ID" <= CAST(:IDTo AS bigint) )"));
        q.setInt64(QStringLiteral("IDTo"), filter.idTo);
    }
    // Typed texts match anywhere; they reach the server as bound patterns.
    if (!filter.kana.isEmpty()) {
        // The column goes through kanaSearchKey and the typed text through likeContainsKana, so
        // both sides are compared in the same key form.
        q.add(QStringLiteral(" AND ") + kanaSearchKey(QStringLiteral(R"("KANA")")) + QStringLiteral(" LIKE :KANA"));
        q.setText(QStringLiteral("KANA"), likeContainsKana(filter.kana));
    }
    if (!filter.address.isEmpty()) {
        // COALESCE keeps a NULL line from making the whole concatenation NULL. A text may also
        // match across the point where the two lines join.
        q.add(QStringLiteral(R"( AND (COALESCE("ADR1",'') || COALESCE("ADR2",'')) LIKE :ADR)"));
        q.setText(QStringLiteral("ADR"), likeContains(filter.address));
    }
    if (!filter.postCode.isEmpty()) {
        q.add(QStringLiteral(R"( AND "POSTCD" LIKE :POSTCD)"));
        q.setText(QStringLiteral("POSTCD"), likeContains(filter.postCode));
    }
    if (!filter.telephone.isEmpty()) {
        // One typed number matches when it appears in either the telephone or the mobile column.
        q.add(QStringLiteral(R"( AND (("TEL" LIKE :TEL1))"));
        q.add(QStringLiteral(R"(  OR ("KEITAI" LIKE :TEL2)))"));
        q.setText(QStringLiteral("TEL1"), likeContains(filter.telephone));
        q.setText(QStringLiteral("TEL2"), likeContains(filter.telephone));
    }
    q.add(orderBy(filter.order));
    q.open();
    QVector<TKanjaVersion> rows;
    rows.reserve(q.recordCount());
    for (q.first(); !q.eof(); q.next()) {
        TKanjaVersion row = PatientStore::KanjaVersionOf(q);
        // An invalid QDate carries "no birth date" to the list in place of the zero date.
        if (row.BIRTH == DbDate::Zero)
            row.BIRTH = QDate();
        rows << row;
    }
    return rows;
}

QVector<TUserListRow> ReadUsers(DbConnection &db)
{
    DbQuery q(db);
    // The columns the list shows: every rank may read them, and none may read a password.
    q.add(QStringLiteral(R"(SELECT "USERID", "USERNM", "USERKANA", "RANK" FROM "OVO2"."M_SUSER" )"));
    q.add(QStringLiteral(" WHERE ") + CurrentVersionSql());
    q.add(QStringLiteral(R"( ORDER BY "USERID")"));
    q.open();
    QVector<TUserListRow> rows;
    rows.reserve(q.recordCount());
    for (q.first(); !q.eof(); q.next()) {
        TUserListRow row;
        row.USERID = q.field(QStringLiteral("USERID")).asString();
        row.USERNM = q.field(QStringLiteral("USERNM")).asString();
        row.USERKANA = q.field(QStringLiteral("USERKANA")).asString();
        row.RANK = q.field(QStringLiteral("RANK")).asInteger();
        rows << row;
    }
    return rows;
}

} // namespace MasterListStore

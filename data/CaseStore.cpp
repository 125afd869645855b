/*
 * Reads, checks and writes restraint cases in D_RESTRAINT. Save, End and CancelEnd each open a
 * transaction, lock the patient's cases, and run the rules against the patient's other live cases
 * (OpenCaseOf, then CaseOverlapping over an HourPeriod) before writing. On a conflict they return
 * before commit() is called. Each write keeps its expected state in its WHERE clause, and any row
 * count other than one goes to a refusal that names the case's current state. After a period
 * changes, ExclusionDayStore::DeleteOutOfPeriod drops the exclusion days outside it.
 */
#include "data/CaseStore.h"

#include "data/CurrentVersion.h"
#include "data/DbDate.h"
#include "data/ExclusionDayStore.h"
#include "data/WriteLocks.h"
#include "platform/core/DbError.h"
#include "platform/core/DbQuery.h"
#include "platform/core/TransactionScope.h"

namespace {

// A write that found its case no longer in the state the user saw: says what it is now.
[[noreturn]] void RefuseForCaseState(DbConnection &connection, int KNO)
{
    DbQuery q(connection);
    q.add(QStringLiteral(R"(SELECT "DELKBN", "PRNKBN", TO_CHAR("ENDDTM",'YYYYMMDD') AS ENDDAY)"));
    q.add(QStringLiteral(R"(  FROM "OVO2"."D_RESTRAINT" WHERE "KNO" = :KNO)"));
    q.setInteger(QStringLiteral("KNO"), KNO);
    q.open();
    // The tests go from the strongest state down. A missing or deleted row reports Deleted even if
    // it was also ended, and an ended one reports CaseEnded. Anything else reports
    // ChangedElsewhere, such as a case that became explained and so failed UpdateCase's PRNKBN
    // test.
    if (q.isEmpty() || q.field(QStringLiteral("DELKBN")).asInteger() == 1)
        throw WriteRefused(TWriteRefusal::Deleted);
    if (q.field(QStringLiteral("ENDDAY")).asString() != DbDate::zeroText())
        throw WriteRefused(TWriteRefusal::CaseEnded);
    throw WriteRefused(TWriteRefusal::ChangedElsewhere);
}

// Returns the number of another open, live case of patient ID, or 0 when there is none. Excluding
// KNO keeps a saved case from finding itself; a new entry has KNO 0. With several matches and no
// ORDER BY, which one is returned is not fixed.
int OpenCaseOf(DbConnection &connection, qint64 ID, int KNO)
{
    DbQuery q(connection);
    q.add(QStringLiteral(R"(SELECT * FROM "OVO2"."D_RESTRAINT")"));
    q.add(QStringLiteral(R"( WHERE "ID" = :ID)"));
    q.add(QStringLiteral(R"( AND "KNO" != :KNO)"));
    // A case counts as open while the day text of its ENDDTM equals the zero date. UpdateCase, End
    // and SetExplained use the same test to decide what they may write.
    q.add(QStringLiteral(R"( AND TO_CHAR("ENDDTM",'YYYYMMDD') = %1)").arg(DbDate::zeroSql()));
    q.add(QStringLiteral(R"( AND "DELKBN" = 0)"));
    q.setInt64(QStringLiteral("ID"), ID);
    q.setInteger(QStringLiteral("KNO"), KNO);
    q.open();
    return q.isEmpty() ? 0 : q.field(QStringLiteral("KNO")).asInteger();
}

// A period to the hour as the case rules compare it: "yyyymmddhh" texts, both ends included.
// No start hour counts as midnight, no planned end hour as the whole day ("24"), and a case
// with no end at all runs to the last day that the program knows.
struct HourPeriod {
    QString from;
    QString to;
};

QString HourText(const QDate &day, int hour, const QString &none)
{
    // Gives the day text plus a two-digit hour, or the none text when hour is below 0. For
    // example, hour 7 appends "07", and hour -1 with none "24" appends "24". Both ends are
    // fixed-width digits, so comparing the texts orders them in time.
    return DbDate::dayText(day) + (hour < 0 ? none : QStringLiteral("%1").arg(hour, 2, 10, QChar(u'0')));
}

// Bound as LASTHOUR in CaseOverlapping too, so an endless case gets the same end text in SQL as in
// PlannedPeriod.
const QString kLastHour = QStringLiteral("2100123124");

HourPeriod PlannedPeriod(const TCaseEntry &entry)
{
    return {HourText(entry.STRDATE, entry.STRTIME, QStringLiteral("00")),
            entry.ENDDATE ? HourText(*entry.ENDDATE, entry.ENDTIME, QStringLiteral("24")) : kLastHour};
}

// The first other live case of the patient whose period, by the same rule, shares an hour
// with period: an ended case runs to the hour of its end, an open one to its planned end.
int CaseOverlapping(DbConnection &connection, qint64 ID, int KNO, const HourPeriod &period)
{
    DbQuery q(connection);
    // Uses the usual interval test with both ends included: the other case's start must be <=
    // period.to, and period.from must be <= the other case's end. A case ending at hour 10 of a
    // day therefore overlaps one starting at hour 10 of that day, but not one starting at hour 11.
    q.add(QStringLiteral(R"(SELECT "KNO" FROM "OVO2"."D_RESTRAINT")"));
    q.add(QStringLiteral(R"( WHERE "ID" = :ID)"));
    q.add(QStringLiteral(R"( AND "KNO" != :KNO)"));
    q.add(QStringLiteral(R"( AND "DELKBN" = 0)"));
    q.add(QStringLiteral(R"( AND TO_CHAR("STRDATE",'YYYYMMDD'))"));
    // A stored hour may be NULL or -1, since BindEntry binds -1 as it is. COALESCE(...,-1) = -1
    // treats both as no hour. 'FM00' gives two digits without a leading space, matching HourText.
    q.add(QStringLiteral(
        R"(     || (CASE WHEN COALESCE("STRTIME",-1) = -1 THEN '00' ELSE TO_CHAR("STRTIME",'FM00') END))"));
    q.add(QStringLiteral(R"(     <= :TOHOUR)"));
    q.add(QStringLiteral(R"( AND :FROMHOUR <=)"));
    // The other case's end is chosen in order: its actual end truncated to the hour if it has
    // ended, else its planned end day with hour (or "24"), else LASTHOUR.
    q.add(QStringLiteral(R"(     (CASE WHEN TO_CHAR("ENDDTM",'YYYYMMDD') <> %1 THEN TO_CHAR("ENDDTM",'YYYYMMDDHH24'))")
              .arg(DbDate::zeroSql()));
    q.add(QStringLiteral(R"(           WHEN TO_CHAR("ENDDATE",'YYYYMMDD') <> %1 THEN TO_CHAR("ENDDATE",'YYYYMMDD'))")
              .arg(DbDate::zeroSql()));
    q.add(QStringLiteral(
        R"(             || (CASE WHEN COALESCE("ENDTIME",-1) = -1 THEN '24' ELSE TO_CHAR("ENDTIME",'FM00') END))"));
    q.add(QStringLiteral(R"(           ELSE :LASTHOUR END))"));
    // The earliest-starting case is reported, with ties going to the lower number, so the same
    // conflict is named each time.
    q.add(QStringLiteral(R"( ORDER BY "STRDATE", "KNO" LIMIT 1)"));
    q.setInt64(QStringLiteral("ID"), ID);
    q.setInteger(QStringLiteral("KNO"), KNO);
    q.setText(QStringLiteral("FROMHOUR"), period.from);
    q.setText(QStringLiteral("TOHOUR"), period.to);
    q.setText(QStringLiteral("LASTHOUR"), kLastHour);
    q.open();
    return q.isEmpty() ? 0 : q.field(QStringLiteral("KNO")).asInteger();
}

int NextCaseNumber(DbConnection &connection)
{
    // The CaseNumbers lock is taken before MAX is read. The resulting number is written only by
    // the following InsertCase in the same transaction.
    LockForTransaction(connection, WriteLock::CaseNumbers, 0);
    DbQuery q(connection);
    q.add(QStringLiteral(R"(SELECT MAX("KNO") AS MINKNO FROM "OVO2"."D_RESTRAINT" OFFSET 0 LIMIT 1)"));
    q.open();
    return q.field(QStringLiteral("MINKNO")).asInteger() + 1;
}

// Binds every parameter that INSERT and UPDATE share. KNO comes separately because a new entry
// carries 0 and gets its number from NextCaseNumber.
void BindEntry(DbQuery &q, const TCaseEntry &entry, int KNO, const QString &INSID)
{
    q.setInteger(QStringLiteral("KNO"), KNO);
    q.setInt64(QStringLiteral("ID"), entry.ID);
    q.setText(QStringLiteral("DTE"), DbDate::dayText(entry.DTE));
    q.setText(QStringLiteral("RIYU"), entry.RIYU);
    q.setText(QStringLiteral("HOHO"), entry.HOHO);
    q.setText(QStringLiteral("KDTM"), entry.KDTM);
    q.setText(QStringLiteral("TOKKI"), entry.TOKKI);
    q.setText(QStringLiteral("STRDATE"), DbDate::dayText(entry.STRDATE));
    // A missing hour goes to the table as -1, not NULL.
    q.setInteger(QStringLiteral("STRTIME"), entry.STRTIME);
    q.setText(QStringLiteral("ENDDATE"), DbDate::dayText(entry.ENDDATE));
    q.setInteger(QStringLiteral("ENDTIME"), entry.ENDTIME);
    q.setText(QStringLiteral("SNAME"), entry.SNAME);
    q.setText(QStringLiteral("DNAME"), entry.DNAME);
    q.setText(QStringLiteral("BIKO"), entry.BIKO);
    q.setText(QStringLiteral("INSID"), INSID);
}

void InsertCase(DbConnection &connection, const TCaseEntry &entry, int KNO, const QString &INSID)
{
    DbQuery q(connection);
    q.add(QStringLiteral(R"(INSERT INTO "OVO2"."D_RESTRAINT")"));
    q.add(QStringLiteral(R"(("KNO","ID","DTE","RIYU","HOHO","KDTM","TOKKI","STRDATE","STRTIME")"));
    q.add(QStringLiteral(R"(,"ENDDATE","ENDTIME","SNAME","DNAME","ENDDTM","PRNKBN","BIKO","DELKBN")"));
    q.add(QStringLiteral(R"(,"INSID","INSDTM") VALUES)"));
    q.add(QStringLiteral(
        R"((:KNO,:ID,TO_TIMESTAMP(:DTE,'YYYYMMDD'),:RIYU,:HOHO,:KDTM,:TOKKI,TO_TIMESTAMP(:STRDATE,'YYYYMMDD'),:STRTIME)"));
    q.add(QStringLiteral(
        R"(,TO_TIMESTAMP(:ENDDATE,'YYYYMMDD'),:ENDTIME,:SNAME,:DNAME,TO_TIMESTAMP(:ENDDTM,'YYYYMMDDHH24MI'),0,:BIKO,0)"));
    q.add(QStringLiteral(R"(,:INSID,CURRENT_TIMESTAMP(0)))"));
    BindEntry(q, entry, KNO, INSID);
    q.setText(QStringLiteral("ENDDTM"), DbDate::zeroText());
    q.execSQL();
}

// The case entry never ends a case nor changes its explained and deleted marks, and it
// writes only over the open, unexplained, live case that it showed.
void UpdateCase(DbConnection &connection, const TCaseEntry &entry, const QString &INSID)
{
    DbQuery q(connection);
    q.add(QStringLiteral(R"(UPDATE "OVO2"."D_RESTRAINT" SET)"));
    // ID is rewritten too, so a saved case can move to another patient.
    q.add(QStringLiteral(R"("ID" = :ID,"DTE" = TO_TIMESTAMP(:DTE,'YYYYMMDD'),"RIYU" = :RIYU)"));
    q.add(QStringLiteral(
        R"(,"HOHO" = :HOHO,"KDTM" = :KDTM,"TOKKI" = :TOKKI,"STRDATE" = TO_TIMESTAMP(:STRDATE,'YYYYMMDD'))"));
    q.add(
        QStringLiteral(R"(,"STRTIME" = :STRTIME,"ENDDATE" = TO_TIMESTAMP(:ENDDATE,'YYYYMMDD'),"ENDTIME" = :ENDTIME)"));
    q.add(QStringLiteral(R"(,"SNAME" = :SNAME,"DNAME" = :DNAME,"BIKO" = :BIKO)"));
    q.add(QStringLiteral(R"(,"INSID" = :INSID,"INSDTM" = CURRENT_TIMESTAMP(0))"));
    q.add(QStringLiteral(R"( WHERE "KNO" = :KNO)"));
    q.add(QStringLiteral(R"(   AND TO_CHAR("ENDDTM",'YYYYMMDD') = %1)").arg(DbDate::zeroSql()));
    q.add(QStringLiteral(R"(   AND COALESCE("PRNKBN",0) <> 1 AND "DELKBN" = 0)"));
    BindEntry(q, entry, entry.KNO, INSID);
    // execSQL gives the number of rows changed. Zero means the guard failed, and
    // RefuseForCaseState throws, so Save never reaches commit().
    if (q.execSQL() != 1)
        RefuseForCaseState(connection, entry.KNO);
}

int HourOf(const DbField &hour)
{
    // NULL becomes -1, the same "no hour" that entries use.
    return hour.isNull() ? -1 : hour.asInteger();
}

// Case KNO as the rules on other cases see it: patient, start and planned end; ID 0 when
// there is none.
TCaseEntry CasePlan(DbConnection &connection, int KNO)
{
    // Reads the row whatever its ENDDTM or DELKBN. For a missing KNO, ID stays 0. The later UPDATE
    // in End or CancelEnd then matches no row, and the caller gets Deleted.
    DbQuery q(connection);
    q.add(QStringLiteral(R"(SELECT "ID", "STRDATE", "STRTIME", "ENDDATE", "ENDTIME")"));
    q.add(QStringLiteral(R"(  FROM "OVO2"."D_RESTRAINT" WHERE "KNO" = :KNO)"));
    q.setInteger(QStringLiteral("KNO"), KNO);
    q.open();
    TCaseEntry entry;
    entry.KNO = KNO;
    if (q.isEmpty())
        return entry;
    entry.ID = q.field(QStringLiteral("ID")).asInt64();
    entry.STRDATE = q.field(QStringLiteral("STRDATE")).asDate();
    entry.STRTIME = HourOf(q.field(QStringLiteral("STRTIME")));
    entry.ENDDATE = DbDate::optionalDay(q.field(QStringLiteral("ENDDATE")));
    entry.ENDTIME = HourOf(q.field(QStringLiteral("ENDTIME")));
    return entry;
}

} // namespace

namespace CaseStore {

std::optional<TCaseRecord> ReadCase(DbConnection &connection, int KNO)
{
    DbQuery q(connection);
    q.add(QStringLiteral(R"(SELECT D.*, Z."NAME" FROM "OVO2"."D_RESTRAINT" D)"));
    // With a LEFT JOIN, the case is still returned when the patient has no current row.
    q.add(QStringLiteral(R"( LEFT JOIN "OVO2"."M_KANJA" Z ON D."ID" = Z."ID" AND )")
          + CurrentVersionSql(QStringLiteral("Z")));
    q.add(QStringLiteral(R"( WHERE D."KNO" = :KNO)"));
    q.setInteger(QStringLiteral("KNO"), KNO);
    q.open();
    if (q.isEmpty())
        return std::nullopt;
    const auto field = [&q](const char *name) { return q.field(QString::fromLatin1(name)); };
    TCaseRecord c;
    c.KNO = KNO;
    c.ID = field("ID").asInt64();
    c.NAME = field("NAME").asString();
    c.DTE = field("DTE").asDate();
    c.RIYU = field("RIYU").asString();
    c.HOHO = field("HOHO").asString();
    c.KDTM = field("KDTM").asString();
    c.TOKKI = field("TOKKI").asString();
    c.STRDATE = field("STRDATE").asDate();
    c.STRTIME = HourOf(field("STRTIME"));
    c.ENDDATE = DbDate::optionalDay(field("ENDDATE"));
    c.ENDTIME = HourOf(field("ENDTIME"));
    c.SNAME = field("SNAME").asString();
    c.DNAME = field("DNAME").asString();
    c.ENDDTM = DbDate::optionalDateTime(field("ENDDTM"));
    c.PRNKBN = field("PRNKBN").asInteger();
    c.BIKO = field("BIKO").asString();
    c.DELKBN = field("DELKBN").asInteger();
    return c;
}

TCaseConflict FindConflict(DbConnection &connection, const TCaseEntry &entry)
{
    // The open-case rule comes first, so Overlap is reported only when no other case of the
    // patient is open.
    if (const int open = OpenCaseOf(connection, entry.ID, entry.KNO))
        return {TCaseConflict::Rule::OpenCase, open};
    if (const int other = CaseOverlapping(connection, entry.ID, entry.KNO, PlannedPeriod(entry)))
        return {TCaseConflict::Rule::Overlap, other};
    return {};
}

TCaseSave Save(DbConnection &connection, const TCaseEntry &entry, const QString &INSID)
{
    TransactionScope transaction(connection);
    // The patient's lock is held before the rules run again, so the check and the write happen in
    // one locked transaction.
    LockForTransaction(connection, WriteLock::PatientCases, entry.ID);
    if (const TCaseConflict conflict = FindConflict(connection, entry))
        return {entry.KNO, conflict};
    int KNO = entry.KNO;
    if (KNO == 0) {
        KNO = NextCaseNumber(connection);
        InsertCase(connection, entry, KNO, INSID);
    } else {
        UpdateCase(connection, entry, INSID);
        // Runs after UpdateCase because the period it trims to is the newly written STRDATE to
        // ENDDATE.
        ExclusionDayStore::DeleteOutOfPeriod(connection, KNO);
    }
    transaction.commit();
    return {KNO, {}};
}

TCaseConflict End(DbConnection &connection, int KNO, const QDateTime &ENDDTM)
{
    TransactionScope transaction(connection);
    // The row is read before locking because the lock key is the patient ID stored on the case.
    const TCaseEntry ended = CasePlan(connection, KNO);
    LockForTransaction(connection, WriteLock::PatientCases, ended.ID);
    // An end later than the planned one (the hour of the planned end day included) lengthens
    // the period: it may not reach into another case.
    const HourPeriod period{PlannedPeriod(ended).from, HourText(ENDDTM.date(), ENDDTM.time().hour(), QString())};
    if (const int other = CaseOverlapping(connection, ended.ID, KNO, period))
        return {TCaseConflict::Rule::Overlap, other};
    DbQuery q(connection);
    q.add(QStringLiteral(R"(UPDATE "OVO2"."D_RESTRAINT" SET "ENDDTM" = TO_TIMESTAMP(:ENDDTM,'YYYYMMDDHH24MI'))"));
    q.add(QStringLiteral(R"( WHERE "KNO" = :KNO)"));
    // Only an open, live case is ended. Unlike UpdateCase, an explained case may still be ended.
    q.add(QStringLiteral(R"(   AND TO_CHAR("ENDDTM",'YYYYMMDD') = %1 AND "DELKBN" = 0)").arg(DbDate::zeroSql()));
    // Stored to the minute through the 'YYYYMMDDHH24MI' format.
    q.setText(QStringLiteral("ENDDTM"), DbDate::minuteText(ENDDTM));
    q.setInteger(QStringLiteral("KNO"), KNO);
    if (q.execSQL() != 1)
        RefuseForCaseState(connection, KNO);
    ExclusionDayStore::DeleteOutOfPeriod(connection, KNO);
    transaction.commit();
    return {};
}

TCaseConflict CancelEnd(DbConnection &connection, int KNO)
{
    TransactionScope transaction(connection);
    const TCaseEntry reopened = CasePlan(connection, KNO);
    LockForTransaction(connection, WriteLock::PatientCases, reopened.ID);
    // The case is open again and runs to its planned end beside the patient's other cases:
    // the rules of the case entry, over its whole planned period.
    if (const TCaseConflict conflict = FindConflict(connection, reopened))
        return conflict;
    DbQuery q(connection);
    q.add(QStringLiteral(R"(UPDATE "OVO2"."D_RESTRAINT" SET "ENDDTM" = TO_TIMESTAMP(:ENDDTM,'YYYYMMDD'))"));
    q.add(QStringLiteral(R"( WHERE "KNO" = :KNO)"));
    // The guard is reversed from End's: only a case that is currently ended is reopened.
    q.add(QStringLiteral(R"(   AND TO_CHAR("ENDDTM",'YYYYMMDD') <> %1 AND "DELKBN" = 0)").arg(DbDate::zeroSql()));
    q.setText(QStringLiteral("ENDDTM"), DbDate::zeroText());
    q.setInteger(QStringLiteral("KNO"), KNO);
    // RefuseForCaseState is not used here because it would call a case that failed for being
    // already open CaseEnded. The same query object is cleared and reused to read only DELKBN: a
    // missing or deleted row gives Deleted, and anything else, meaning not ended, gives
    // ChangedElsewhere.
    if (q.execSQL() != 1) {
        q.clear();
        q.add(QStringLiteral(R"(SELECT "DELKBN" FROM "OVO2"."D_RESTRAINT" WHERE "KNO" = :KNO)"));
        q.setInteger(QStringLiteral("KNO"), KNO);
        q.open();
        throw WriteRefused(q.isEmpty() || q.field(QStringLiteral("DELKBN")).asInteger() == 1
                               ? TWriteRefusal::Deleted
                               : TWriteRefusal::ChangedElsewhere);
    }
    // Without its end the case runs to its planned end again: days excluded after that go.
    ExclusionDayStore::DeleteOutOfPeriod(connection, KNO);
    transaction.commit();
    return {};
}

void SetExplained(DbConnection &connection, int KNO, int PRNKBN)
{
    DbQuery q(connection);
    q.add(QStringLiteral(R"(UPDATE "OVO2"."D_RESTRAINT" SET "PRNKBN" = :STS)"));
    q.add(QStringLiteral(R"( WHERE "KNO" = :KNO)"));
    q.add(QStringLiteral(R"(   AND TO_CHAR("ENDDTM",'YYYYMMDD') = %1 AND "DELKBN" = 0)").arg(DbDate::zeroSql()));
    q.setInteger(QStringLiteral("STS"), PRNKBN);
    q.setInteger(QStringLiteral("KNO"), KNO);
    if (q.execSQL() != 1)
        RefuseForCaseState(connection, KNO);
}

void Delete(DbConnection &connection, int KNO)
{
    DbQuery q(connection);
    q.add(QStringLiteral(R"(UPDATE "OVO2"."D_RESTRAINT" SET "DELKBN" = 1)"));
    q.add(QStringLiteral(R"( WHERE "KNO" = :KNO)"));
    q.add(QStringLiteral(R"(   AND "DELKBN" = 0)"));
    q.setInteger(QStringLiteral("KNO"), KNO);
    if (q.execSQL() != 1)
        throw WriteRefused(TWriteRefusal::AlreadyDeleted);
}

void BuildList(DbQuery &q, const TCaseListFilter &filter)
{
    // Closing and clearing first lets the same query object be rebuilt for a new filter.
    q.close();
    q.clear();
    q.add(QStringLiteral("SELECT"));
    q.add(QStringLiteral("  D.*"));
    q.add(
        QStringLiteral(
            R"(, CAST((CASE WHEN D."ENDDATE" = TO_TIMESTAMP(%1,'YYYYMMDD') THEN '' ELSE TO_CHAR(D."ENDDATE",'YYYY/MM/DD') END) AS character varying(10)) AS ENDDATE_D)")
            .arg(DbDate::zeroSql()));
    q.add(
        QStringLiteral(
            R"(, CAST((CASE WHEN D."ENDDTM" = TO_TIMESTAMP(%1,'YYYYMMDD') THEN '' ELSE TO_CHAR(D."ENDDTM",'YYYY/MM/DD') END) AS character varying(10)) AS ENDDTM_D)")
            .arg(DbDate::zeroSql()));
    q.add(QStringLiteral(R"(, Z."NAME")"));
    q.add(QStringLiteral(R"(, Z."KANA")"));
    q.add(QStringLiteral(R"(, CAST((CASE WHEN D."PRNKBN" = 1 THEN '〇')"));
    q.add(QStringLiteral(R"(  ELSE '' END) AS character varying(2)) AS PRNKBNN)"));
    q.add(QStringLiteral(R"(  FROM "OVO2"."D_RESTRAINT" D)"));
    q.add(QStringLiteral(R"( LEFT JOIN "OVO2"."M_KANJA" Z ON (D."ID" = Z."ID" AND )")
          + CurrentVersionSql(QStringLiteral("Z")) + u')');
    q.add(QStringLiteral(
        R"( WHERE D."DTE" BETWEEN TO_TIMESTAMP(:STRDTE,'YYYYMMDD') AND TO_TIMESTAMP(:ENDDTE,'YYYYMMDD'))"));
    if (filter.openOnly)
        q.add(QStringLiteral(R"( AND D."ENDDTM" < TO_TIMESTAMP('19000101','YYYYMMDD'))"));
    if (!filter.withDeleted)
        q.add(QStringLiteral(R"( AND D."DELKBN" = 0)"));
    // An ID of 0 or less adds no condition and lists every patient.
    if (filter.ID > 0) {
        q.add(QStringLiteral(R"( AND D."ID" = :ID)"));
        q.setInt64(QStringLiteral("ID"), filter.ID);
    }
    q.setText(QStringLiteral("STRDTE"), DbDate::dayText(filter.from));
    q.setText(QStringLiteral("ENDDTE"), DbDate::dayText(filter.to));
    q.add(QStringLiteral(R"(ORDER BY D."DTE" DESC)"));
}

RecordSet ReadList(DbConnection &connection, const TCaseListFilter &filter)
{
    DbQuery q(connection);
    BuildList(q, filter);
    // A large ward's list holds hundreds of thousands of cases: read in batches, the rows
    // of a batch converted before the next arrives.
    q.setFetchBatch(2000);
    q.open();
    // All rows are collected into the RecordSet before returning.
    return q.records();
}

} // namespace CaseStore

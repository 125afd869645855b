#pragma once

// Several PCs on one database at once, each a thread with its own connection writing
// through the program's own write routines, and the rules the data must keep afterwards.

#include "data/CaseStore.h"
#include "data/ExclusionDayStore.h"
#include "data/PatientStore.h"
#include "data/RecordStore.h"
#include "platform/core/DbError.h"
#include "platform/core/DbQuery.h"
#include "platform/widgets/ErrorGuard.h"
#include "tests/support/TestDatabase.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QMap>
#include <QMutex>
#include <QRandomGenerator>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <functional>

namespace wardload {

const int kPatients = 6;
const QString kUser = QStringLiteral("load");

inline int setting(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

// A case's first and last day and its start and end to the hour, by the rules the case
// entry and the exclusion days follow.
const QString kCasePeriods = QStringLiteral(R"(
    SELECT "KNO", "ID", "DELKBN",
           TO_CHAR("ENDDTM",'YYYYMMDD') = '18991230' AS OPEN,
           TO_CHAR("STRDATE",'YYYYMMDD') || TO_CHAR(GREATEST("STRTIME",0),'FM00') AS STARTHOUR,
           TO_CHAR("ENDDTM",'YYYYMMDDHH24') AS ENDHOUR,
           TO_CHAR("STRDATE",'YYYYMMDD') AS FIRSTDAY,
           CASE WHEN TO_CHAR("ENDDTM",'YYYYMMDD') <> '18991230' THEN TO_CHAR("ENDDTM",'YYYYMMDD')
                WHEN TO_CHAR("ENDDATE",'YYYYMMDD') <> '18991230' THEN TO_CHAR("ENDDATE",'YYYYMMDD')
                ELSE '21001231' END AS LASTDAY
      FROM "OVO2"."D_RESTRAINT")");

// What the PCs were told was stored, collected from all threads.
struct Acknowledged {
    QMutex mutex;
    QStringList patientNames; // NAME of every saved patient version
    QList<int> cases; // every new case number
    QStringList records; // "table/KNO/RNO/KENTO or RECTEXT"
    QStringList failures; // anything but a refusal (or a lost connection, where expected)
    int writes = 0;
    int refusals = 0;
    // A clock that every PC reads: when a case's delete was acknowledged, and when each
    // acknowledged record or exclusion day of a case began to be written.
    std::atomic<qint64> clock{0};
    QHash<int, qint64> deletedAt; // KNO: tick after the delete was committed
    QList<std::pair<int, qint64>> caseWrites; // KNO, tick before the write began

    // Where the server may die under the PCs: a write cut off by a lost connection is not
    // acknowledged, and whether it was stored is unknown. Its patient name or record text,
    // or "case" for a new case, goes to uncertain.
    bool lossesExpected = false;
    QStringList uncertain;
    int losses = 0;
    QString switchingText; // what a user was shown while no server took writes
    // From the moment the primary was killed or told to step down: how long until each PC's
    // first write on each server, of those on the new primary at newPrimary (its address).
    // Where newPrimary is empty (a crash, after which the primary's service may start it
    // again before the monitor fails it over), writes on every server count that began once
    // the server no longer answered (downAt, set then).
    QElapsedTimer sinceSwitch;
    QString newPrimary;
    qint64 downAt = -1;
    QHash<QString, QMap<int, qint64>> firstWrites; // server -> PC -> milliseconds
    // For a reader of a failed run: when (UTC, as the monitor's history has it) and on which
    // server each row was confirmed, keyed as checkAcknowledged names rows.
    QHash<QString, QString> confirmedWhere;
};

// One PC: a loop of random writes until the deadline. Each write reads what a user would
// have seen just before, as the windows do, and then writes through the stores.
class Pc : public QThread {
public:
    // Logs in to dataSource as user (empty: the data source's own) with password, in
    // database (empty: the data source's own); writes until stop is set.
    struct Login {
        QString dataSource, password, user, database;
    };
    Pc(int number, Login login, Acknowledged &ack, const std::atomic_bool &stop)
        : m_number(number), m_login(std::move(login)), m_ack(ack), m_stop(stop), m_random(quint32(number) * 7919u + 1)
    { }

protected:
    void run() override
    {
        DbConnection connection;
        try {
            connection.open(m_login.dataSource, m_login.password, m_login.user, m_login.database);
        } catch (const DbError &e) {
            note(QStringLiteral("connect: ") + e.text());
            return;
        }
        int step = 0;
        while (!m_stop) {
            ++step;
            m_pending.clear();
            m_confirmedRow.clear();
            qint64 began = -1;
            {
                QMutexLocker lock(&m_ack.mutex);
                if (m_ack.sinceSwitch.isValid())
                    began = m_ack.sinceSwitch.elapsed();
            }
            try {
                switch (m_random.bounded(10)) {
                case 0:
                    savePatient(connection, step);
                    break;
                case 1:
                case 2:
                    newCase(connection, step);
                    break;
                case 3:
                    endCase(connection);
                    break;
                case 4:
                    excludeDay(connection);
                    break;
                case 5:
                case 6:
                    addRecord(connection, step);
                    break;
                case 7:
                    deleteCase(connection);
                    break;
                case 8:
                    cancelEnd(connection);
                    break;
                default:
                    changeCase(connection, step);
                    break;
                }
                m_pending.clear();
                const QString confirmedAt = QDateTime::currentDateTimeUtc().toString(QStringLiteral("hh:mm:ss.zzz"));
                qint64 sinceSwitch = -1;
                {
                    QMutexLocker lock(&m_ack.mutex);
                    ++m_ack.writes;
                    if (m_ack.sinceSwitch.isValid())
                        sinceSwitch = m_ack.sinceSwitch.elapsed();
                }
                // The write was confirmed before this asks where it went.
                const QString server = serverOf(connection, connection.session());
                QMutexLocker lock(&m_ack.mutex);
                if (!m_confirmedRow.isEmpty())
                    m_ack.confirmedWhere.insert(
                        m_confirmedRow, QStringLiteral("PC %1 at %2 on %3").arg(m_number).arg(confirmedAt, server));
                const bool counts = m_ack.newPrimary.isEmpty() ? m_ack.downAt >= 0 && began >= m_ack.downAt
                                                               : server == m_ack.newPrimary;
                if (sinceSwitch >= 0 && counts && !m_ack.firstWrites[server].contains(m_number))
                    m_ack.firstWrites[server].insert(m_number, sinceSwitch);
            } catch (const DbConnectionLost &e) {
                if (!m_ack.lossesExpected) {
                    note(e.text());
                    continue;
                }
                QMutexLocker lock(&m_ack.mutex);
                ++m_ack.losses;
                if (!m_pending.isEmpty())
                    m_ack.uncertain << m_pending;
                if (dynamic_cast<const DbServerSwitching *>(&e) && m_ack.switchingText.isEmpty())
                    m_ack.switchingText = ErrorGuard::failureText(e);
                lock.unlock();
                QThread::msleep(100); // as a user would try again, not at once
            } catch (const WriteRefused &) {
                QMutexLocker lock(&m_ack.mutex);
                ++m_ack.refusals;
            } catch (const std::exception &e) {
                const DbError *db = dynamic_cast<const DbError *>(&e);
                note(db ? db->text() : QString::fromUtf8(e.what()));
            }
        }
    }

private:
    void note(const QString &failure)
    {
        QMutexLocker lock(&m_ack.mutex);
        m_ack.failures << QStringLiteral("PC %1: %2").arg(m_number).arg(failure);
    }

    int patient() { return 1 + int(m_random.bounded(kPatients)); }

    // The address of the server that the connection's session confirmed, asked once a
    // session; "?" where the connection was opened anew before it could be asked.
    QString serverOf(DbConnection &c, quint64 session)
    {
        if (m_serverSession != session) {
            const QString server = scalar(c, QStringLiteral("SELECT host(inet_server_addr()) AS V"));
            if (c.session() != session)
                return QStringLiteral("?");
            m_server = server;
            m_serverSession = session;
        }
        return m_server;
    }

    enum class Cases { Any, Open, Ended };

    // A random case of a random patient as a list would show it, 0 when none.
    int someCase(DbConnection &c, qint64 ID, Cases which)
    {
        DbQuery q(c);
        q.add(QStringLiteral(R"(SELECT "KNO" FROM "OVO2"."D_RESTRAINT" WHERE "ID" = :ID AND "DELKBN" = 0)"));
        if (which == Cases::Open)
            q.add(QStringLiteral(R"( AND TO_CHAR("ENDDTM",'YYYYMMDD') = '18991230')"));
        else if (which == Cases::Ended)
            q.add(QStringLiteral(R"( AND TO_CHAR("ENDDTM",'YYYYMMDD') <> '18991230')"));
        q.setInt64(QStringLiteral("ID"), ID);
        q.open();
        if (q.isEmpty())
            return 0;
        const RecordSet &rows = q.records();
        const int row = int(m_random.bounded(rows.rowCount()));
        for (int i = 0; i < row; ++i)
            q.next();
        return q.field(QStringLiteral("KNO")).asInteger();
    }

    void savePatient(DbConnection &c, int step)
    {
        TKanjaVersion v;
        v.ID = patient();
        v.NAME = QStringLiteral("患者%1-%2-%3").arg(v.ID).arg(m_number).arg(step);
        v.BIRTH = QDate(1950, 1, 1);
        DbQuery q(c);
        q.add(
            QStringLiteral(R"(SELECT "RNO" FROM "OVO2"."M_KANJA" WHERE "ID" = :ID AND "ACTKBN" = 1 AND "DELKBN" = 0)"));
        q.setInteger(QStringLiteral("ID"), v.ID);
        q.open();
        const int seen = q.isEmpty() ? 0 : q.field(QStringLiteral("RNO")).asInteger();
        m_pending = v.NAME;
        PatientStore::SaveVersion(c, v, seen, kUser);
        m_confirmedRow = v.NAME;
        QMutexLocker lock(&m_ack.mutex);
        m_ack.patientNames << v.NAME;
    }

    TCaseEntry entryFor(qint64 ID, int KNO, int step)
    {
        // Starts spread over two years, so that both rules on other cases come into play.
        const QDate start = QDate(2024, 1, 1).addDays(m_random.bounded(730));
        TCaseEntry e;
        e.KNO = KNO;
        e.ID = ID;
        e.DTE = start;
        e.RIYU = QStringLiteral("理由%1-%2").arg(m_number).arg(step);
        e.STRDATE = start;
        e.STRTIME = int(m_random.bounded(24));
        e.ENDDATE = start.addDays(m_random.bounded(30));
        e.ENDTIME = -1;
        return e;
    }

    void newCase(DbConnection &c, int step)
    {
        const TCaseEntry entry = entryFor(patient(), 0, step);
        if (CaseStore::FindConflict(c, entry))
            return; // the window's checks refuse it before any write
        m_pending = QStringLiteral("case");
        const TCaseSave save = CaseStore::Save(c, entry, kUser);
        if (save.conflict)
            throw WriteRefused(QStringLiteral("conflict"));
        const int KNO = save.KNO;
        m_confirmedRow = QString::number(KNO);
        QMutexLocker lock(&m_ack.mutex);
        m_ack.cases << KNO;
    }

    void changeCase(DbConnection &c, int step)
    {
        const qint64 ID = patient();
        const int KNO = someCase(c, ID, Cases::Open);
        if (KNO == 0)
            return;
        // As a user would: the texts and the planned end change, the start stays.
        TCaseEntry entry = entryFor(ID, KNO, step);
        DbQuery q(c);
        q.add(QStringLiteral(R"(SELECT "STRDATE" AS S, "STRTIME" FROM "OVO2"."D_RESTRAINT" WHERE "KNO" = :KNO)"));
        q.setInteger(QStringLiteral("KNO"), KNO);
        q.open();
        entry.STRDATE = q.field(QStringLiteral("S")).asDate();
        entry.STRTIME = q.field(QStringLiteral("STRTIME")).asInteger();
        if (entry.ENDDATE < entry.STRDATE)
            entry.ENDDATE = entry.STRDATE;
        if (CaseStore::FindConflict(c, entry))
            return;
        if (CaseStore::Save(c, entry, kUser).conflict)
            throw WriteRefused(QStringLiteral("conflict"));
    }

    // Ends an open case some days after its start, but before the start of a later case of
    // the patient (one registered before this one, which the rules allow), as a ward would.
    void endCase(DbConnection &c)
    {
        const qint64 ID = patient();
        const int KNO = someCase(c, ID, Cases::Open);
        if (KNO == 0)
            return;
        DbQuery q(c);
        q.add(QStringLiteral("SELECT S.STARTHOUR,"));
        q.add(QStringLiteral("  (SELECT MIN(O.STARTHOUR) FROM (") + kCasePeriods + QStringLiteral(") O"));
        q.add(QStringLiteral(
            R"(    WHERE O."ID" = S."ID" AND O."DELKBN" = 0 AND O.STARTHOUR > S.STARTHOUR) AS NEXTHOUR)"));
        q.add(QStringLiteral("  FROM (") + kCasePeriods + QStringLiteral(R"() S WHERE S."KNO" = :KNO)"));
        q.setInteger(QStringLiteral("KNO"), KNO);
        q.open();
        const QString hourFormat = QStringLiteral("yyyyMMddHH");
        const QDateTime start = QDateTime::fromString(q.field(QStringLiteral("STARTHOUR")).asString(), hourFormat);
        QDateTime end = start.addDays(m_random.bounded(20));
        const QString next = q.field(QStringLiteral("NEXTHOUR")).asString();
        if (!next.isEmpty())
            end = qMax(start, qMin(end, QDateTime::fromString(next, hourFormat).addSecs(-3600)));
        if (CaseStore::End(c, KNO, end))
            throw WriteRefused(QStringLiteral("conflict"));
    }

    void deleteCase(DbConnection &c)
    {
        const int KNO = someCase(c, patient(), Cases::Any);
        if (KNO == 0)
            return;
        CaseStore::Delete(c, KNO);
        QMutexLocker lock(&m_ack.mutex);
        m_ack.deletedAt.insert(KNO, ++m_ack.clock);
    }

    void cancelEnd(DbConnection &c)
    {
        const int KNO = someCase(c, patient(), Cases::Ended);
        if (KNO == 0)
            return;
        if (CaseStore::CancelEnd(c, KNO))
            throw WriteRefused(QStringLiteral("conflict"));
    }

    void acknowledgeCaseWrite(int KNO, qint64 began)
    {
        QMutexLocker lock(&m_ack.mutex);
        m_ack.caseWrites << std::pair{KNO, began};
    }

    void excludeDay(DbConnection &c)
    {
        const int KNO = someCase(c, patient(), Cases::Any);
        if (KNO == 0)
            return;
        DbQuery q(c);
        q.add(QStringLiteral(
            R"(SELECT TO_CHAR("STRDATE",'YYYYMMDD') AS S FROM "OVO2"."D_RESTRAINT" WHERE "KNO" = :KNO)"));
        q.setInteger(QStringLiteral("KNO"), KNO);
        q.open();
        const QDate start = QDate::fromString(q.field(QStringLiteral("S")).asString(), QStringLiteral("yyyyMMdd"));
        const QDate day = start.addDays(m_random.bounded(30));
        const qint64 began = ++m_ack.clock;
        if (ExclusionDayStore::Save(c, KNO, day, 1 + int(m_random.bounded(2)), kUser)
            != ExclusionDayStore::TDayRefusal::None)
            throw WriteRefused(QStringLiteral("out of period"));
        acknowledgeCaseWrite(KNO, began);
    }

    void addRecord(DbConnection &c, int step)
    {
        const int KNO = someCase(c, patient(), Cases::Any);
        if (KNO == 0)
            return;
        const bool review = m_random.bounded(2) == 0;
        const TRecordTable table = review ? TRecordTable::Review : TRecordTable::Progress;
        const QString column = review ? QStringLiteral("KENTO") : QStringLiteral("RECTEXT");
        const QString text = QStringLiteral("記録%1-%2").arg(m_number).arg(step);
        TRecordEntry entry;
        entry.DTM = QStringLiteral("202401011200");
        entry.fields = {{column, text}};
        m_pending = text;
        const qint64 began = ++m_ack.clock;
        const int RNO = RecordStore::Insert(c, table, KNO, entry, kUser);
        acknowledgeCaseWrite(KNO, began);
        m_confirmedRow = QStringLiteral("%1/%2/%3/%4").arg(RecordTableName(table)).arg(KNO).arg(RNO).arg(text);
        QMutexLocker lock(&m_ack.mutex);
        m_ack.records << m_confirmedRow;
    }

    const int m_number;
    const Login m_login;
    Acknowledged &m_ack;
    const std::atomic_bool &m_stop;
    QRandomGenerator m_random;
    QString m_pending; // what the write under way would add, until it is acknowledged
    QString m_confirmedRow; // the row the last write added, as checkAcknowledged names it
    quint64 m_serverSession = 0;
    QString m_server;
};

inline QStringList column(DbConnection &c, const QString &sql)
{
    DbQuery q(c);
    q.add(sql);
    q.open();
    QStringList values;
    for (q.first(); !q.eof(); q.next())
        values << q.field(QStringLiteral("V")).asString();
    return values;
}

// The rules of the data hold after the load.
inline void checkRules(DbConnection &c)
{
    // One current row per patient.
    QCOMPARE(column(c,
                    QStringLiteral(R"(SELECT "ID" AS V FROM "OVO2"."M_KANJA" WHERE "ACTKBN" = 1 AND "DELKBN" = 0)"
                                   R"( GROUP BY "ID" HAVING COUNT(*) > 1)")),
             QStringList());
    // No patient with two open cases, and no case starting inside another case's period.
    QCOMPARE(column(c,
                    QStringLiteral("SELECT A.\"KNO\" || '/' || B.\"KNO\" AS V FROM (") + kCasePeriods
                        + QStringLiteral(") A JOIN (") + kCasePeriods
                        + QStringLiteral(") B ON A.\"ID\" = B.\"ID\" AND A.\"KNO\" <> B.\"KNO\""
                                         " WHERE A.\"DELKBN\" = 0 AND B.\"DELKBN\" = 0"
                                         "   AND ((A.OPEN AND B.OPEN AND A.\"KNO\" < B.\"KNO\")"
                                         "     OR (NOT B.OPEN AND A.STARTHOUR BETWEEN B.STARTHOUR AND B.ENDHOUR))")),
             QStringList());
    // No exclusion day outside its case's period.
    QCOMPARE(column(c,
                    QStringLiteral("SELECT J.\"KNO\" || '/' || TO_CHAR(J.\"DTE\",'YYYYMMDD') AS V"
                                   " FROM \"OVO2\".\"D_RESTRAINTJOGAI\" J JOIN (")
                        + kCasePeriods
                        + QStringLiteral(") D ON D.\"KNO\" = J.\"KNO\" WHERE D.\"DELKBN\" = 0"
                                         " AND TO_CHAR(J.\"DTE\",'YYYYMMDD') NOT BETWEEN D.FIRSTDAY AND D.LASTDAY")),
             QStringList());
}

// Every acknowledged write is there: record numbers were never given twice (each
// acknowledged record holds its own text), every case and patient version stayed. Rows
// beyond those come only from writes whose outcome a lost connection left unknown.
inline void checkAcknowledged(DbConnection &c, Acknowledged &ack)
{
    // No record or exclusion day was stored that began after its case's delete had been
    // committed.
    QStringList afterDelete;
    for (const auto &[KNO, began] : std::as_const(ack.caseWrites))
        if (ack.deletedAt.contains(KNO) && began > ack.deletedAt.value(KNO))
            afterDelete << QString::number(KNO);
    QCOMPARE(afterDelete, QStringList());

    auto compare = [&ack](QStringList present, QStringList acknowledged,
                          const std::function<QString(const QString &)> &key) {
        QStringList unexplained;
        for (const QString &row : std::as_const(present)) {
            if (!acknowledged.removeOne(row) && !ack.uncertain.removeOne(key(row)))
                unexplained << row;
        }
        QStringList lost;
        for (const QString &row : std::as_const(acknowledged))
            lost << row + QStringLiteral(" (") + ack.confirmedWhere.value(row) + u')';
        QVERIFY2(acknowledged.isEmpty(), qPrintable(QStringLiteral("lost: ") + lost.join(u' ')));
        QVERIFY2(unexplained.isEmpty(),
                 qPrintable(QStringLiteral("stored although never written: ") + unexplained.join(u' ')));
    };
    compare(column(c,
                   QStringLiteral(R"(SELECT 'D_RESTRAINTREC/' || "KNO" || '/' || "RNO" || '/' || "KENTO" AS V)"
                                  R"( FROM "OVO2"."D_RESTRAINTREC")"
                                  R"( UNION ALL SELECT 'D_SURVEY/' || "KNO" || '/' || "RNO" || '/' || "RECTEXT")"
                                  R"( FROM "OVO2"."D_SURVEY")")),
            ack.records, [](const QString &row) { return row.section(u'/', 3); });
    if (QTest::currentTestFailed())
        return;
    QStringList acknowledgedCases;
    for (int KNO : std::as_const(ack.cases))
        acknowledgedCases << QString::number(KNO);
    compare(column(c, QStringLiteral(R"(SELECT "KNO" AS V FROM "OVO2"."D_RESTRAINT")")), acknowledgedCases,
            [](const QString &) { return QStringLiteral("case"); });
    if (QTest::currentTestFailed())
        return;
    compare(column(c, QStringLiteral(R"(SELECT "NAME" AS V FROM "OVO2"."M_KANJA")")), ack.patientNames,
            [](const QString &row) { return row; });
}

} // namespace wardload

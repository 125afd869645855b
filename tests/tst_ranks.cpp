#include "data/UserStore.h"
#include "platform/core/DbError.h"
#include "platform/core/DbQuery.h"
#include "platform/core/ScramVerifier.h"
#include "tests/support/RecordFixture.h"
#include "tests/support/TestDatabase.h"

#include <QtTest>

#include <map>
#include <memory>

// What a user of each rank can do on the server with a client of their own (psql, a
// spreadsheet's data connection), logged in as their own role with their own password: the
// server refuses or corrects what the rank does not allow, whatever the application would
// have let them try.

using namespace RecordFixture;

namespace {

// The users besides the setup's "admin": one of each rank.
const QStringList kUsers{QStringLiteral("ippan"), QStringLiteral("koushin"), QStringLiteral("kanri")};
const QString kNewPassword = QStringLiteral("new-pw");
// An administrator whose password is still the initial one ("pw" here).
const QString kInitialUser = QStringLiteral("shoki");
// The ward PCs' shared login of older versions, as the setup tool knows it by default.
const QString kFormerRole = QStringLiteral("kovo");

TUserRank rankOf(const QString &userID)
{
    if (userID == QLatin1String("ippan"))
        return TUserRank::General;
    return userID == QLatin1String("koushin") ? TUserRank::Updater : TUserRank::Administrator;
}

} // namespace

class TstRanks : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void attempts_data();
    void attempts();
    void deletedUserLosesTheOpenSession();
    void strangersCannotConnect_data();
    void strangersCannotConnect();
    void oneCurrentVersionWhateverTheWriters();

private:
    DbConnection &as(const QString &userID);
    // Rows, roles and passwords of the database, to show that a refused attempt changed nothing.
    QStringList everything();
    QString expand(QString sql) const;

    std::unique_ptr<TestDatabase> m_db;
    DbConnection m_superuser;
    std::map<QString, std::unique_ptr<DbConnection>> m_logins;
    QString m_newVerifier;
};

// Patient 100; case 1 open and explained, case 2 ended, a review record of case 1; the
// facility name; the users, saved by the administrator as user maintenance saves them.
void TstRanks::initTestCase()
{
    // The older versions' shared login, still able to log in as they left it, before the setup
    // tool's rights steps run for this program's database.
    TestDatabase::execOnServer(QStringLiteral("DO $$BEGIN CREATE ROLE %1; EXCEPTION WHEN duplicate_object THEN NULL; "
                                              "END$$")
                                   .arg(kFormerRole));
    TestDatabase::execOnServer(QStringLiteral("ALTER ROLE %1 LOGIN PASSWORD 'kovo'").arg(kFormerRole));
    m_db = std::make_unique<TestDatabase>(TestDatabase::Content::Setup, TestDatabase::Login::User);
    DbConnection &admin = m_db->connection();
    addPatient(admin, {});
    addCase(admin, {.kno = 1, .prnkbn = 1});
    addCase(admin, {.kno = 2, .strdate = QStringLiteral("20240105"), .enddtm = QStringLiteral("202401201200")});
    addRecord(admin, QStringLiteral("D_RESTRAINTREC"), 1, 1, QStringLiteral("202401111000"), 0, QStringLiteral("記録"));
    exec(admin, QStringLiteral(R"(INSERT INTO "OVO2"."M_SYSTEM" ("CODE","STR1") VALUES (20000, 'A病院'))"));
    const QString verifier = ScramVerifier::make(TestDatabase::userPassword());
    for (const QString &user : kUsers)
        QCOMPARE(UserStore::SaveVersion(admin, {user, verifier, QString(), user, rankOf(user)}, 0),
                 UserStore::TUserRefusal::None);
    QCOMPARE(
        UserStore::SaveVersion(admin, {kInitialUser, verifier, QString(), kInitialUser, TUserRank::Administrator}, 0),
        UserStore::TUserRefusal::None);
    DbConnection superuser;
    TestDatabase::openAsSuperuser(superuser, m_db->name());
    exec(superuser, QStringLiteral(R"(SELECT "OVO2"."user_role_initial"('%1', '%2'))").arg(kInitialUser, verifier));
    m_db->keepRowsAsBase();
    m_newVerifier = ScramVerifier::make(kNewPassword);
    TestDatabase::openAsSuperuser(m_superuser, m_db->name());
}

// The base rows again, and each user's role able to log in with "pw" in the group of their rank.
void TstRanks::init()
{
    m_db->reset();
    for (const QString &user : kUsers)
        m_db->ensureUser(user, rankOf(user));
}

void TstRanks::cleanupTestCase()
{
    m_logins.clear();
    m_superuser.close();
    m_db.reset();
}

DbConnection &TstRanks::as(const QString &userID)
{
    if (userID == QLatin1String("postgres"))
        return m_superuser;
    std::unique_ptr<DbConnection> &login = m_logins[userID];
    if (!login) {
        login = std::make_unique<DbConnection>();
        m_db->openAsUser(*login, userID);
    }
    return *login;
}

QStringList TstRanks::everything()
{
    QStringList lines = TestDatabase::contentOfOVO2(m_superuser);
    lines << scalar(
        m_superuser,
        QStringLiteral("SELECT string_agg(r.rolname || ' ' || r.rolcanlogin || ' ' || md5(coalesce(r.rolpassword, ''))"
                       " || ' ' || coalesce((SELECT string_agg(g.rolname, ',' ORDER BY g.rolname)"
                       " FROM pg_auth_members m JOIN pg_roles g ON g.oid = m.roleid WHERE m.member = r.oid), ''),"
                       " '|' ORDER BY r.rolname) AS \"V\" FROM pg_authid r WHERE r.rolname LIKE '%1%'")
            .arg(m_db->name()));
    return lines;
}

QString TstRanks::expand(QString sql) const
{
    return sql.replace(QStringLiteral("%DB%"), m_db->name()).replace(QStringLiteral("%VERIFIER%"), m_newVerifier);
}

// Logins that are no users of this database: the older versions' shared role and a user of
// another database of the same server. Neither connects, so neither makes a temporary table,
// reads the roles or takes a lock; nor does the database grant them those.
void TstRanks::strangersCannotConnect_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("the older versions' shared role")
        << kFormerRole << QStringLiteral("kovo") << QStringLiteral("not permitted to log in");
    QTest::newRow("a user of another database")
        << QStringLiteral("%1_other.ippan").arg(m_db->name()) << TestDatabase::userPassword()
        << QStringLiteral("permission denied for database");
}

void TstRanks::strangersCannotConnect()
{
    QFETCH(QString, role);
    QFETCH(QString, password);
    QFETCH(QString, refusal);
    exec(m_superuser,
         QStringLiteral("DO $$BEGIN CREATE ROLE \"%1\"; EXCEPTION WHEN duplicate_object THEN NULL; END$$").arg(role));
    if (role != kFormerRole)
        exec(m_superuser, QStringLiteral("ALTER ROLE \"%1\" LOGIN PASSWORD '%2'").arg(role, password));
    DbConnection stranger;
    try {
        stranger.open(TestDatabase::dataSource(), password, role, m_db->name());
        QFAIL("a stranger connected");
    } catch (const DbError &e) {
        QVERIFY2(e.text().contains(refusal), qPrintable(e.text()));
    }
    QCOMPARE(scalar(m_superuser,
                    QStringLiteral("SELECT concat_ws(' ', has_database_privilege('%1', current_database(),"
                                   " 'CONNECT'), has_database_privilege('%1', current_database(),"
                                   " 'TEMPORARY')) AS \"V\"")
                        .arg(role)),
             QStringLiteral("f f"));
    if (role != kFormerRole)
        exec(m_superuser, QStringLiteral("DROP ROLE \"%1\"").arg(role));
}

// Two writers at the server that take no lock make a new version of one patient at once, each
// retiring the current row and adding its own: the second's new row is refused, and one current
// row remains.
void TstRanks::oneCurrentVersionWhateverTheWriters()
{
    // Each retires the row it read as current, as a writer states what it saw.
    const QString retire = QStringLiteral(
        R"(UPDATE "OVO2"."M_KANJA" SET "ACTKBN" = 0 WHERE "ID" = 100 AND "RNO" = 1 AND "ACTKBN" = 1 AND "DELKBN" = 0)");
    const QString insert = QStringLiteral(
        R"(INSERT INTO "OVO2"."M_KANJA" ("ID","RNO","ACTKBN","NAME","DELKBN") VALUES (100, %1, 1, '%2', 0))");
    DbConnection &first = as(QStringLiteral("ippan"));
    DbConnection &second = as(QStringLiteral("koushin"));
    first.beginTrans();
    second.beginTrans();
    exec(second, QStringLiteral(R"(SELECT count(*) AS "V" FROM "OVO2"."M_KANJA")"));
    exec(first, retire);
    exec(first, insert.arg(2).arg(QStringLiteral("一人目")));
    first.commitTrans();
    QString state;
    try {
        exec(second, retire);
        exec(second, insert.arg(3).arg(QStringLiteral("二人目")));
        second.commitTrans();
    } catch (const DbError &e) {
        second.rollbackTrans();
        state = e.sqlState();
    }
    QCOMPARE(state, QStringLiteral("23505"));
    QCOMPARE(scalar(m_superuser,
                    QStringLiteral(R"(SELECT string_agg("NAME", ',') AS "V" FROM "OVO2"."M_KANJA")"
                                   R"( WHERE "ID" = 100 AND "ACTKBN" = 1 AND "DELKBN" = 0)")),
             QStringLiteral("一人目"));
}

void TstRanks::attempts_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("before"); // run first, as "postgres"
    QTest::addColumn<QString>("sql"); // %DB%: the database's name; %VERIFIER%: that of "new-pw"
    QTest::addColumn<QString>("refusal"); // part of the server's error; empty: it takes the statement
    QTest::addColumn<QString>("result"); // column V of a SELECT taken
    QTest::addColumn<QString>("check"); // read as "postgres" afterwards; empty: nothing changed
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("login"); // "user:password" that logs in afterwards; "!" first: that does not

    const QString denied = QStringLiteral("permission denied");
    const QString needsUpdater = QStringLiteral("ユーザーの登録には「更新ユーザー」以上の権限が必要です。");
    const QString rankAboveOwn = QStringLiteral("自分より上の権限は付けられません。");
    const QString userAboveOwn = QStringLiteral("自分より上の権限のユーザーは変更できません。");
    const QString userSave = QStringLiteral(R"(SELECT "OVO2"."user_save"(%1) AS "V")");
    const QString userDelete = QStringLiteral(R"(SELECT "OVO2"."user_delete"(%1) AS "V")");
    const QString caseColumns = QStringLiteral(
        R"(SELECT "PRNKBN" || ' ' || "DELKBN" || ' ' || TO_CHAR("ENDDTM", 'YYYYMMDD') AS "V" FROM "OVO2"."D_RESTRAINT" WHERE "KNO" = %1)");
    const QString rankOfUser = QStringLiteral(
        R"(SELECT "RANK" || ' ' || "RNO" AS "V" FROM "OVO2"."M_SUSER" WHERE "USERID" = '%1' AND "ACTKBN" = 1 AND "DELKBN" = 0)");

    const auto refused = [&](const char *name, const QString &user, const QString &sql, const QString &refusal) {
        QTest::newRow(name) << user << QString() << sql << refusal << QString() << QString() << QString() << QString();
    };
    const auto taken = [&](const char *name, const QString &user, const QString &sql, const QString &check,
                           const QString &stored, const QString &result = QString(), const QString &login = QString()) {
        QTest::newRow(name) << user << QString() << sql << QString() << result << check << stored << login;
    };

    // One's own rank.
    for (const char *user : {"ippan", "koushin"})
        refused(
            qPrintable(QStringLiteral("own rank raised in the user master: %1").arg(QLatin1String(user))), user,
            QStringLiteral(R"(UPDATE "OVO2"."M_SUSER" SET "RANK" = 2 WHERE "USERID" = '%1')").arg(QLatin1String(user)),
            denied);
    refused("own rank raised through the user routine: ippan", "ippan",
            userSave.arg(QStringLiteral("'ippan', 1, 'ippan', '', 1, NULL")), needsUpdater);
    refused("own rank raised through the user routine: koushin", "koushin",
            userSave.arg(QStringLiteral("'koushin', 1, 'koushin', '', 2, NULL")), rankAboveOwn);
    refused("administrators' group granted to oneself", "koushin",
            QStringLiteral(R"(GRANT "%DB%_admin" TO "%DB%.koushin")"), QStringLiteral("admin option"));
    refused("administrators' group taken on", "koushin", QStringLiteral(R"(SET ROLE "%DB%_admin")"), denied);

    // The password column.
    for (const char *user : {"ippan", "koushin"})
        refused(qPrintable(QStringLiteral("passwords read: %1").arg(QLatin1String(user))), user,
                QStringLiteral(R"(SELECT "PASSW" AS "V" FROM "OVO2"."M_SUSER")"), denied);
    taken("passwords read: admin", "admin",
          QStringLiteral(
              R"(SELECT count(*) FILTER (WHERE "PASSW" <> '') || '/' || count(*) AS "V" FROM "OVO2"."M_SUSER")"),
          {}, {}, QStringLiteral("0/5"));

    // The writer columns are the session's user, whatever the statement says.
    taken("new patient in another's name", "ippan",
          QStringLiteral(R"(INSERT INTO "OVO2"."M_KANJA" ("ID","RNO","ACTKBN","NAME","DELKBN","INSUSERID","UPDUSERID"))"
                         R"( VALUES (300, 1, 1, '偽', 0, 'admin', 'admin'))"),
          QStringLiteral(R"(SELECT "INSUSERID" || ' ' || "UPDUSERID" AS "V" FROM "OVO2"."M_KANJA" WHERE "ID" = 300)"),
          QStringLiteral("ippan ippan"));
    taken("new case in another's name", "ippan",
          QStringLiteral(
              R"(INSERT INTO "OVO2"."D_RESTRAINT" ("KNO","ID","DTE","STRDATE","ENDDATE","ENDDTM","PRNKBN",)"
              R"("DELKBN","INSID","INSDTM") SELECT 3, 100, "DTE", "STRDATE", "ENDDATE", "ENDDTM", 0, 0, 'admin', now())"
              R"( FROM "OVO2"."D_RESTRAINT" WHERE "KNO" = 1)"),
          QStringLiteral(R"(SELECT "INSID" AS "V" FROM "OVO2"."D_RESTRAINT" WHERE "KNO" = 3)"),
          QStringLiteral("ippan"));
    taken(
        "patient's writers alone changed to another: the row's stay", "koushin",
        QStringLiteral(R"(UPDATE "OVO2"."M_KANJA" SET "INSUSERID" = 'kanri', "UPDUSERID" = 'kanri' WHERE "ID" = 100)"),
        QStringLiteral(R"(SELECT "INSUSERID" || ' ' || coalesce("UPDUSERID", '-') AS "V" FROM "OVO2"."M_KANJA")"
                       R"( WHERE "ID" = 100)"),
        QStringLiteral("admin -"));

    // A case or a record keeps its last writer alone: the editor, whoever the edit names. A
    // patient keeps its registrant whoever the edit names; the editor is the updater.
    taken("case's last writer named in an edit: ippan", "ippan",
          QStringLiteral(R"(UPDATE "OVO2"."D_RESTRAINT" SET "RIYU" = '変更', "INSID" = 'kanri' WHERE "KNO" = 1)"),
          QStringLiteral(R"(SELECT "INSID" || ' ' || "RIYU" AS "V" FROM "OVO2"."D_RESTRAINT" WHERE "KNO" = 1)"),
          QStringLiteral("ippan 変更"));
    taken("record's last writer named in an edit: koushin", "koushin",
          QStringLiteral(R"(UPDATE "OVO2"."D_RESTRAINTREC" SET "DTM" = "DTM" + interval '1 minute', "INSID" = 'kanri')"
                         R"( WHERE "KNO" = 1)"),
          QStringLiteral(R"(SELECT "INSID" || ' ' || TO_CHAR("DTM", 'HH24MI') AS "V" FROM "OVO2"."D_RESTRAINTREC")"
                         R"( WHERE "KNO" = 1)"),
          QStringLiteral("koushin 1001"));
    taken("patient's registrant named in an edit: koushin", "koushin",
          QStringLiteral(R"(UPDATE "OVO2"."M_KANJA" SET "NAME" = '別名', "INSUSERID" = 'kanri', "UPDUSERID" = 'kanri')"
                         R"( WHERE "ID" = 100)"),
          QStringLiteral(R"(SELECT "INSUSERID" || ' ' || "UPDUSERID" || ' ' || "NAME" AS "V" FROM "OVO2"."M_KANJA")"
                         R"( WHERE "ID" = 100)"),
          QStringLiteral("admin koushin 別名"));

    // A case's last write is the server's time, whatever an edit names.
    taken("case's last write time named in an edit: ippan", "ippan",
          QStringLiteral(R"(UPDATE "OVO2"."D_RESTRAINT" SET "RIYU" = '時刻', "INSDTM" = '2000-01-01' WHERE "KNO" = 1)"),
          QStringLiteral(R"(SELECT "INSID" || ' ' || (EXTRACT(YEAR FROM "INSDTM") = 2000) AS "V")"
                         R"( FROM "OVO2"."D_RESTRAINT" WHERE "KNO" = 1)"),
          QStringLiteral("ippan false"));

    // Keys and registration times are nobody's to change.
    for (const char *user : {"ippan", "koushin", "kanri"}) {
        const QString who = QLatin1String(user);
        refused(qPrintable(QStringLiteral("case number changed: %1").arg(who)), who,
                QStringLiteral(R"(UPDATE "OVO2"."D_RESTRAINT" SET "KNO" = 9 WHERE "KNO" = 2)"), denied);
        refused(qPrintable(QStringLiteral("patient ID changed: %1").arg(who)), who,
                QStringLiteral(R"(UPDATE "OVO2"."M_KANJA" SET "ID" = 101 WHERE "ID" = 100)"), denied);
        refused(qPrintable(QStringLiteral("patient's version number changed: %1").arg(who)), who,
                QStringLiteral(R"(UPDATE "OVO2"."M_KANJA" SET "RNO" = 5 WHERE "ID" = 100)"), denied);
        refused(qPrintable(QStringLiteral("record number changed: %1").arg(who)), who,
                QStringLiteral(R"(UPDATE "OVO2"."D_RESTRAINTREC" SET "RNO" = 5 WHERE "KNO" = 1)"), denied);
        refused(qPrintable(QStringLiteral("patient's registration time changed: %1").arg(who)), who,
                QStringLiteral(R"(UPDATE "OVO2"."M_KANJA" SET "INSDTM" = now() WHERE "ID" = 100)"), denied);
        refused(qPrintable(QStringLiteral("lock held past its transaction: %1").arg(who)), who,
                QStringLiteral("SELECT pg_advisory_lock(6, 0)"), denied);
    }

    // The initial password opens nothing but its own change, which gives the user their rank.
    const QString initial = kInitialUser;
    refused("initial password: a patient read", initial,
            QStringLiteral(R"(SELECT "NAME" AS "V" FROM "OVO2"."M_KANJA")"), denied);
    refused("initial password: the users read", initial,
            QStringLiteral(R"(SELECT "USERID" AS "V" FROM "OVO2"."M_SUSER")"), denied);
    refused("initial password: a case written", initial,
            QStringLiteral(R"(UPDATE "OVO2"."D_RESTRAINT" SET "RIYU" = 'x' WHERE "KNO" = 1)"), denied);
    refused("initial password: the restore begun", initial, QStringLiteral(R"(SELECT "OVO2"."restore_prepare"())"),
            denied);
    refused("initial password: another user's password", initial,
            userSave.arg(QStringLiteral("'ippan', 1, 'ippan', '', 0, '%VERIFIER%'")), denied);
    taken("initial password: the own row read", initial,
          QStringLiteral(R"(SELECT "USERID" || ' ' || "RANK" || ' ' || "INITIAL" AS "V" FROM "OVO2"."user_own_row"())"),
          {}, {}, QStringLiteral("shoki 2 1"));
    taken("initial password changed: the rank follows", initial,
          QStringLiteral(R"(SELECT "OVO2"."user_own_password"(1, '%VERIFIER%') AS "V")"),
          QStringLiteral("SELECT concat_ws(' ', pg_has_role('%DB%.shoki', '%DB%_admin', 'MEMBER'),"
                         " pg_has_role('%DB%.shoki', '%DB%_initial', 'MEMBER')) AS \"V\""),
          QStringLiteral("t f"), QStringLiteral("done"), QStringLiteral("shoki:new-pw"));

    // Deleted marks are the updaters'.
    refused("case deleted: ippan", "ippan",
            QStringLiteral(R"(UPDATE "OVO2"."D_RESTRAINT" SET "DELKBN" = 1, "DELDTM" = now() WHERE "KNO" = 2)"),
            denied);
    taken("case deleted: koushin", "koushin",
          QStringLiteral(R"(UPDATE "OVO2"."D_RESTRAINT" SET "DELKBN" = 1, "DELDTM" = now() WHERE "KNO" = 2)"),
          caseColumns.arg(2), QStringLiteral("0 1 20240120"));
    refused("review record deleted: ippan", "ippan",
            QStringLiteral(R"(UPDATE "OVO2"."D_RESTRAINTREC" SET "DELKBN" = 1 WHERE "KNO" = 1)"), denied);
    refused("case removed from the table: koushin", "koushin",
            QStringLiteral(R"(DELETE FROM "OVO2"."D_RESTRAINT" WHERE "KNO" = 2)"), denied);

    // The explained mark is set by anyone and removed by an updater.
    const QString notExplained = QStringLiteral("説明済みの印を外すには「更新ユーザー」以上の権限が必要です。");
    refused("explained mark removed: ippan", "ippan",
            QStringLiteral(R"(UPDATE "OVO2"."D_RESTRAINT" SET "PRNKBN" = 0 WHERE "KNO" = 1)"), notExplained);
    refused("explained mark emptied: ippan", "ippan",
            QStringLiteral(R"(UPDATE "OVO2"."D_RESTRAINT" SET "PRNKBN" = NULL WHERE "KNO" = 1)"), notExplained);
    taken("explained mark removed: koushin", "koushin",
          QStringLiteral(R"(UPDATE "OVO2"."D_RESTRAINT" SET "PRNKBN" = 0 WHERE "KNO" = 1)"), caseColumns.arg(1),
          QStringLiteral("0 0 18991230"));
    taken("explained mark set: ippan", "ippan",
          QStringLiteral(R"(UPDATE "OVO2"."D_RESTRAINT" SET "PRNKBN" = 1 WHERE "KNO" = 2)"), caseColumns.arg(2),
          QStringLiteral("1 0 20240120"));

    // An end is cancelled by an updater; ending is anyone's.
    const QString notCancelled = QStringLiteral("拘束終了を取り消すには「更新ユーザー」以上の権限が必要です。");
    refused("end cancelled: ippan", "ippan",
            QStringLiteral(
                R"(UPDATE "OVO2"."D_RESTRAINT" SET "ENDDTM" = TO_TIMESTAMP('18991230','YYYYMMDD') WHERE "KNO" = 2)"),
            notCancelled);
    // The zero date as a PC of another time zone writes and reads it.
    refused("end cancelled in another time zone: ippan", "ippan",
            QStringLiteral(R"(SET TimeZone = 'UTC'; UPDATE "OVO2"."D_RESTRAINT" SET "ENDDTM" = )"
                           R"((SELECT "ENDDTM" FROM "OVO2"."D_RESTRAINT" WHERE "KNO" = 1) WHERE "KNO" = 2)"),
            notCancelled);
    taken("end cancelled: koushin", "koushin",
          QStringLiteral(
              R"(UPDATE "OVO2"."D_RESTRAINT" SET "ENDDTM" = TO_TIMESTAMP('18991230','YYYYMMDD') WHERE "KNO" = 2)"),
          caseColumns.arg(2), QStringLiteral("0 0 18991230"));
    taken("case ended: ippan", "ippan",
          QStringLiteral(
              R"(UPDATE "OVO2"."D_RESTRAINT" SET "ENDDTM" = TO_TIMESTAMP('20240301','YYYYMMDD') WHERE "KNO" = 1)"),
          caseColumns.arg(1), QStringLiteral("1 0 20240301"));

    // Users are made by updaters and administrators only, through the routine.
    refused("user created: ippan", "ippan", userSave.arg(QStringLiteral("'newbie', 0, '新人', '', 0, '%VERIFIER%'")),
            needsUpdater);
    refused("login role created: ippan", "ippan", QStringLiteral(R"(CREATE ROLE "%DB%.newbie" LOGIN PASSWORD 'x')"),
            denied);
    refused("user master written: koushin", "koushin",
            QStringLiteral(R"(INSERT INTO "OVO2"."M_SUSER" ("USERID","RNO","ACTKBN","PASSW","USERNM","RANK","DELKBN"))"
                           R"( VALUES ('newbie', 1, 1, '', '新人', 2, 0))"),
            denied);
    taken("user created: koushin", "koushin", userSave.arg(QStringLiteral("'newbie', 0, '新人', '', 0, '%VERIFIER%'")),
          rankOfUser.arg(QStringLiteral("newbie")), QStringLiteral("0 1"), QStringLiteral("done"),
          QStringLiteral("newbie:new-pw"));

    // Another user's password: not of a user ranked above oneself.
    refused("administrator's password set: koushin", "koushin",
            userSave.arg(QStringLiteral("'admin', 1, '管理者', '', 2, '%VERIFIER%'")), rankAboveOwn);
    refused("administrator's password set and rank lowered: koushin", "koushin",
            userSave.arg(QStringLiteral("'admin', 1, '管理者', '', 1, '%VERIFIER%'")), userAboveOwn);
    refused("administrator's role altered: koushin", "koushin",
            QStringLiteral(R"(ALTER ROLE "%DB%.admin" PASSWORD 'x')"), denied);
    taken("general user's password set: koushin", "koushin",
          userSave.arg(QStringLiteral("'ippan', 1, 'ippan', '', 0, '%VERIFIER%'")),
          rankOfUser.arg(QStringLiteral("ippan")), QStringLiteral("0 2"), QStringLiteral("done"),
          QStringLiteral("ippan:new-pw"));

    // Deleting users.
    refused("oneself deleted: koushin", "koushin", userDelete.arg(QStringLiteral("'koushin', 1")),
            QStringLiteral("自分自身（ログイン中）は削除できません。"));
    refused("administrator deleted: koushin", "koushin", userDelete.arg(QStringLiteral("'kanri', 1")),
            QStringLiteral("自分より上の権限のユーザーは削除できません。"));
    const QString otherAdministratorsGo = QStringLiteral(R"(SELECT "OVO2"."user_delete"('kanri', 1), )"
                                                         R"("OVO2"."user_delete"('shoki', 1))");
    QTest::newRow("last administrator deleted at the server")
        << "postgres" << otherAdministratorsGo << userDelete.arg(QStringLiteral("'admin', 1")) << QString()
        << QStringLiteral("last_administrator") << QString() << QString() << QStringLiteral("admin:pw");
    QTest::newRow("last administrator lowered by itself")
        << "admin" << otherAdministratorsGo << userSave.arg(QStringLiteral("'admin', 1, '管理者', '', 1, NULL"))
        << QString() << QStringLiteral("last_administrator") << QString() << QString() << QString();
    taken("general user deleted: koushin", "koushin", userDelete.arg(QStringLiteral("'ippan', 1")),
          rankOfUser.arg(QStringLiteral("ippan")), QString(), QStringLiteral("done"), QStringLiteral("!ippan:pw"));

    // The system's settings.
    for (const char *user : {"ippan", "koushin"})
        refused(qPrintable(QStringLiteral("facility name changed: %1").arg(QLatin1String(user))), user,
                QStringLiteral(R"(UPDATE "OVO2"."M_SYSTEM" SET "STR1" = 'B病院' WHERE "CODE" = 20000)"),
                QStringLiteral("この設定を変えるには「管理者」の権限が必要です。"));
    taken("facility name changed: admin", "admin",
          QStringLiteral(R"(UPDATE "OVO2"."M_SYSTEM" SET "STR1" = 'B病院' WHERE "CODE" = 20000)"),
          QStringLiteral(R"(SELECT "STR1" AS "V" FROM "OVO2"."M_SYSTEM" WHERE "CODE" = 20000)"),
          QStringLiteral("B病院"));
    taken("import addend kept: ippan", "ippan",
          QStringLiteral(R"(INSERT INTO "OVO2"."M_SYSTEM" ("CODE","NUM1","NUM2","STR2") VALUES (1, 0, 0, '5'))"),
          QStringLiteral(R"(SELECT "STR2" AS "V" FROM "OVO2"."M_SYSTEM" WHERE "CODE" = 1)"), QStringLiteral("5"));
    refused("restraint items changed: koushin", "koushin",
            QStringLiteral(R"(UPDATE "OVO2"."M_ITEM" SET "ITEMNM" = 'x')"), denied);

    // The restore is the administrators'.
    for (const char *routine : {"restore_prepare", "restore_swap", "users_after_restore"})
        refused(qPrintable(QStringLiteral("%1: koushin").arg(QLatin1String(routine))), "koushin",
                QStringLiteral(R"(SELECT "OVO2"."%1"())").arg(QLatin1String(routine)), denied);

    // The routines behind the user routines and the rules are nobody's to call.
    for (const char *call : {"user_role_put('koushin', 2, NULL)", "user_role_retire('admin')", "rules_attach()"})
        refused(qPrintable(QStringLiteral("%1: kanri").arg(QLatin1String(call))), "kanri",
                QStringLiteral(R"(SELECT "OVO2".%1)").arg(QLatin1String(call)), denied);
}

void TstRanks::attempts()
{
    QFETCH(QString, user);
    QFETCH(QString, before);
    QFETCH(QString, sql);
    QFETCH(QString, refusal);
    QFETCH(QString, result);
    QFETCH(QString, check);
    QFETCH(QString, stored);
    QFETCH(QString, login);

    if (!before.isEmpty())
        exec(m_superuser, expand(before));
    const QStringList content = everything();
    DbConnection &connection = as(user);
    const QString zone = scalar(connection, QStringLiteral(R"(SELECT current_setting('TimeZone') AS "V")"));
    QString error;
    QString returned;
    try {
        DbQuery q(connection);
        q.add(expand(sql));
        if (sql.startsWith(QLatin1String("SELECT"))) {
            q.open();
            returned = q.field(QStringLiteral("V")).asString();
        } else {
            q.execSQL();
        }
    } catch (const DbError &e) {
        error = e.text();
    }
    scalar(connection, QStringLiteral(R"(SELECT set_config('TimeZone', '%1', false) AS "V")").arg(zone));

    if (refusal.isEmpty()) {
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(returned, result);
    } else {
        QVERIFY2(error.contains(refusal), qPrintable(error));
    }
    if (check.isEmpty())
        QCOMPARE(everything(), content);
    else
        QCOMPARE(scalar(m_superuser, expand(check)), stored);
    if (!login.isEmpty()) {
        const bool logsIn = !login.startsWith(u'!');
        const QStringList parts = login.mid(logsIn ? 0 : 1).split(u':');
        QCOMPARE(m_db->logsIn(parts.at(0), parts.at(1)), logsIn);
    }
}

// A user deleted while logged in on a PC keeps no rights in that session either.
void TstRanks::deletedUserLosesTheOpenSession()
{
    DbConnection &ippan = as(QStringLiteral("ippan"));
    QCOMPARE(scalar(ippan, QStringLiteral(R"(SELECT "NAME" AS "V" FROM "OVO2"."M_KANJA" WHERE "ID" = 100)")),
             QStringLiteral("山田 花子"));
    QCOMPARE(UserStore::Delete(as(QStringLiteral("admin")), QStringLiteral("ippan"), 1), UserStore::TUserRefusal::None);
    QVERIFY(!m_db->logsIn(QStringLiteral("ippan"), TestDatabase::userPassword()));
    for (const QString &sql : {QStringLiteral(R"(SELECT "NAME" AS "V" FROM "OVO2"."M_KANJA" WHERE "ID" = 100)"),
                               QStringLiteral(R"(UPDATE "OVO2"."D_RESTRAINT" SET "RIYU" = 'x' WHERE "KNO" = 1)")}) {
        try {
            DbQuery q(ippan);
            q.add(sql);
            q.execSQL();
            QFAIL(qPrintable(sql));
        } catch (const DbError &e) {
            QVERIFY2(e.text().contains(QStringLiteral("permission denied")), qPrintable(e.text()));
        }
    }
}

QTEST_GUILESS_MAIN(TstRanks)
#include "tst_ranks.moc"

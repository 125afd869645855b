#include "components/controls/ShadoLbl.h"
#include "platform/core/AppPaths.h"
#include "platform/core/CsvLine.h"
#include "platform/core/DbError.h"
#include "platform/core/DbQuery.h"
#include "platform/core/IniFile.h"
#include "platform/widgets/Dialogs.h"
#include "schema/DatabaseSetup.h"
#include "setup/FrmFstMainU.h"
#include "setup/SetupSettings.h"
#include "tests/support/LogFile.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/WindowTest.h"

#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

// The setup tool's database steps and its window against the real server.
namespace {
// The ward PCs' shared login of older versions, as the tool's runs below name it.
const QString kFormerRole = QStringLiteral("kovo_former");
} // namespace

class TstSetup : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void splitCsvLine_data();
    void splitCsvLine();
    void emptyDatabaseGetsEverything();
    void secondRunKeepsEditsAndRestoresItems();
    void everyRunCreatesMissingIndexes();
    void oldReviewRecordsBecomeExclusionDays();
    void failedMigrationRollsBackAndStops();
    void demotedAdministratorsGetNewAdmin();
    void deletedAdministratorStillCounts();
    void olderPasswordsStayBehind();
    void initialPasswordComesFromSettings();
    void usersHaveNoServerRights();
    void usersCannotChangeTheTables_data();
    void usersCannotChangeTheTables();
    void strangersAreRefusedAndNeverRun_data();
    void strangersAreRefusedAndNeverRun();
    void otherLoginsCannotReachTheTables();
    void duplicateVersionsAreNamedAndKept();
    void olderInstallationMovesToOwnerRole();
    void previousLayoutMovesToOwnerRole();
    void schemaOfAnotherLoginIsTakenBack();
    void windowOffersStoredDataSource();
    void windowRefusesEmptyDataSource();
    void windowReportsUnreachableDataSource();
    void windowNoStopsBeforeConnecting();
    void windowRunsEveryStepAndCloses();
    void windowRunsByKeysAlone();
    void windowConnectsWithPasswordFromDataSource();
    void windowShowsFailingStepAndStaysOpen();
    void windowNamesWhoLogsInFirst();
    void refusedSchemaIsReportedAndLogged();
    void programsWriteNoCoreFile_data();
    void programsWriteNoCoreFile();

private:
    QTemporaryDir m_config; // the settings folder of this program's tests
    LogFile m_log;
    // A database of each content, as built, before every test.
    std::unique_ptr<TestDatabase> m_empty;
    std::unique_ptr<TestDatabase> m_tables;
    std::unique_ptr<TestDatabase> m_setup;
};

void TstSetup::initTestCase()
{
    // The older versions' shared login of the ward PCs, which the tool's runs below name.
    TestDatabase::execOnServer(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'kovo'").arg(kFormerRole));
    QVERIFY(m_config.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    QCOMPARE(appDataFolder(), m_config.path());
    m_log.start(QStringLiteral("prjKovoUpd.log"));
    // The setup tool logs in as "postgres".
    m_empty = std::make_unique<TestDatabase>(TestDatabase::Content::Empty, TestDatabase::Login::Superuser);
    m_tables = std::make_unique<TestDatabase>(TestDatabase::Content::Tables, TestDatabase::Login::Superuser);
    m_setup = std::make_unique<TestDatabase>(TestDatabase::Content::Setup, TestDatabase::Login::Superuser);
}

// Database users that the tests below create besides the suite's own.
const QStringList kTestRoles{"kovo_fresh", "kovo_new", "kovo_taken", "kovo_other", "kovo_outsider", "kovo_former"};

void TstSetup::cleanupTestCase()
{
    m_empty.reset();
    m_tables.reset();
    m_setup.reset();
    for (const QString &role : kTestRoles)
        TestDatabase::execOnServer(QStringLiteral("DROP ROLE IF EXISTS %1").arg(role));
}

void TstSetup::init()
{
    for (TestDatabase *db : {m_empty.get(), m_tables.get(), m_setup.get()})
        db->reset();
}

namespace {

QStringList column(DbConnection &c, const QString &sql, const QString &name)
{
    DbQuery q(c);
    q.add(sql);
    q.open();
    QStringList out;
    for (q.first(); !q.eof(); q.next())
        out << (q.field(name).isNull() ? QStringLiteral("<NULL>") : q.field(name).asString());
    return out;
}

struct Run {
    std::optional<QString> failure;
    QStringList progress;
    QString initialAdministrator;
    QStringList usersWithoutLogin;
};

Run runSetup(DbConnection &c, const QString &role = kFormerRole)
{
    DatabaseSetup setup(c, SetupSettings::initialPassword(), role);
    Run r;
    setup.onProgress = [&](const QString &text) { r.progress << text; };
    r.failure = setup.run();
    r.initialAdministrator = setup.initialAdministrator();
    r.usersWithoutLogin = setup.usersWithoutLogin();
    return r;
}

} // namespace

void TstSetup::splitCsvLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("plain") << "10,20,\"ひも\",0" << QStringList{"10", "20", "ひも", "0"};
    QTest::newRow("quoted comma and doubled quote") << "\"a,b\",\"say \"\"hi\"\"\"" << QStringList{"a,b", "say \"hi\""};
    QTest::newRow("empty fields between commas survive") << "1,,\"A\",," << QStringList{"1", "", "A", ""};
    QTest::newRow("empty last field is lost") << "1," << QStringList{"1"};
    QTest::newRow("appended 999 keeps it") << "1,,999" << QStringList{"1", "", "999"};
    QTest::newRow("control characters skipped") << "\t1,\t2\r" << QStringList{"1", "2"};
    QTest::newRow("blanks stay for the caller to trim") << " 1 , 2" << QStringList{" 1 ", " 2"};
    QTest::newRow("empty line") << "" << QStringList{};
}

void TstSetup::splitCsvLine()
{
    QFETCH(QString, line);
    QFETCH(QStringList, fields);
    QStringList out{"stale"};
    SplitCsvLine(line, out);
    QCOMPARE(out, fields);
}

void TstSetup::emptyDatabaseGetsEverything()
{
    DbConnection &c = m_empty->connection();
    const Run r = runSetup(c);
    QVERIFY2(!r.failure, qPrintable(r.failure.value_or(QString())));

    // The window's progress ends on the words the administrator waits for.
    QVERIFY(r.progress.size() > 1);
    QCOMPARE(r.progress.last(), QStringLiteral("正常終了"));

    // Tables with their primary keys and comments.
    QCOMPARE(column(c,
                    "SELECT c.relname AS N, con.conname AS K, obj_description(c.oid, 'pg_class') AS D"
                    "  FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace"
                    "  JOIN pg_constraint con ON con.conrelid = c.oid AND con.contype = 'p'"
                    " WHERE n.nspname = 'OVO2' AND c.relkind = 'r' ORDER BY c.relname",
                    "K"),
             (QStringList{"D_RESTRAINT_pkey", "D_RESTRAINTJOGAI_pkey", "D_RESTRAINTREC_pkey", "D_SANTEI_pkey",
                          "D_SURVEY_pkey", "M_ITEM_pkey", "M_JSANTEIRD_pkey", "M_KANJA_pkey", "M_SUSER_pkey",
                          "M_SYSTEM_pkey"}));
    QCOMPARE(column(c,
                    "SELECT obj_description(('\"OVO2\".\"' || t || '\"')::regclass, 'pg_class') AS D"
                    "  FROM unnest(ARRAY['M_SUSER','M_SYSTEM','M_KANJA','M_JSANTEIRD','M_ITEM','D_RESTRAINT',"
                    "                    'D_RESTRAINTREC','D_SANTEI','D_RESTRAINTJOGAI','D_SURVEY']) AS t",
                    "D"),
             (QStringList{"KOVOユーザーマスタ", "システムマスタ", "患者マスタ", "除外算定レセ電コード",
                          "身体拘束項目マスタ", "身体拘束データ", "身体拘束記録データ", "算定データ",
                          "身体拘束除外日データ", "身体拘束経過記録"}));
    QCOMPARE(column(c,
                    "SELECT pg_get_constraintdef(oid) AS V FROM pg_constraint WHERE conname IN"
                    " ('M_SUSER_pkey','D_SURVEY_pkey','D_SANTEI_pkey') ORDER BY conname",
                    "V"),
             (QStringList{"PRIMARY KEY (\"ID\", \"DTE\")", "PRIMARY KEY (\"KNO\", \"RNO\")",
                          "PRIMARY KEY (\"USERID\", \"RNO\")"}));
    QCOMPARE(scalar(c, "SELECT col_description('\"OVO2\".\"M_KANJA\"'::regclass, 6) AS V"),
             QStringLiteral("性別　男：０,女：１"));
    QCOMPARE(scalar(c,
                    "SELECT count(*) AS V FROM information_schema.columns WHERE table_schema = 'OVO2'"
                    " AND table_name = 'D_SURVEY'"),
             QStringLiteral("63"));

    // The initial administrator, its password stored only as a hash.
    DbQuery q(c);
    q.add("SELECT * FROM \"OVO2\".\"M_SUSER\"");
    q.open();
    QCOMPARE(q.recordCount(), 1);
    QCOMPARE(q.field("USERID").asString(), QStringLiteral("admin"));
    QCOMPARE(q.field("RNO").asInteger(), 1);
    QCOMPARE(q.field("ACTKBN").asInteger(), 1);
    QCOMPARE(q.field("RANK").asInteger(), 2);
    QCOMPARE(q.field("DELKBN").asInteger(), 0);
    QCOMPARE(q.field("USERNM").asString(), QStringLiteral("初期管理者"));
    QCOMPARE(q.field("USERKANA").asString(), QStringLiteral("しょきかんりしゃ"));
    QCOMPARE(q.field("INSUSERID").asString(), QStringLiteral("admin"));
    QVERIFY(!q.field("INSDTM").isNull());
    QVERIFY(q.field("UPDDTM").isNull());
    // Its password is its role's; the column keeps nothing.
    QCOMPARE(q.field("PASSW").asString(), QString());
    QVERIFY(m_empty->logsIn("admin", SetupSettings::initialPassword()));

    // Fee codes in their order, names where known; items.
    const QStringList codes = column(c, "SELECT \"RDCD\" FROM \"OVO2\".\"M_JSANTEIRD\" ORDER BY ctid", "RDCD");
    QCOMPARE(codes.size(), 72);
    QCOMPARE(codes.first(), QStringLiteral("190024310"));
    QCOMPARE(codes.at(31), QStringLiteral("190149910"));
    QCOMPARE(codes.last(), QStringLiteral("190836010"));
    QCOMPARE(
        column(c,
               "SELECT concat_ws('|', \"RDNM\", \"KBNCD\", \"KBNNO\", \"KBNEDA\") AS V FROM \"OVO2\".\"M_JSANTEIRD\""
               " WHERE \"RDCD\" IN (190120810, 190024410) ORDER BY \"RDCD\"",
               "V"),
        (QStringList{"A", "脳卒中ケアユニット入院医療管理料|A|301|3"}));
    QCOMPARE(scalar(c, "SELECT count(*) AS V FROM \"OVO2\".\"M_JSANTEIRD\" WHERE \"RDNM\" IS NOT NULL"),
             QStringLiteral("9"));
    QCOMPARE(scalar(c, "SELECT count(*) AS V FROM \"OVO2\".\"M_ITEM\" WHERE \"DSPKBN\" = 0"), QStringLiteral("45"));
    QCOMPARE(column(c,
                    "SELECT \"ITEMNO\" || '/' || \"ITEMRNO\" || ' ' || \"ITEMNM\" AS V FROM \"OVO2\".\"M_ITEM\""
                    " WHERE (\"ITEMNO\", \"ITEMRNO\") IN ((10, 0), (20, 110), (30, 50), (50, 50))"
                    " ORDER BY \"ITEMNO\"",
                    "V"),
             (QStringList{"10/0 患者の行動・症状", "20/110 自分の意思で開けることができない居室等に隔離する",
                          "30/50 車椅子+テーブル", "50/50 危険行動時"}));
}

void TstSetup::secondRunKeepsEditsAndRestoresItems()
{
    DbConnection &c = m_setup->connection();
    const QString admin = scalar(c, "SELECT \"PASSW\" || \"INSDTM\" AS V FROM \"OVO2\".\"M_SUSER\"");
    exec(c, "UPDATE \"OVO2\".\"M_ITEM\" SET \"ITEMNM\" = '手書き' WHERE \"ITEMNO\" = 30 AND \"ITEMRNO\" = 10");
    exec(c, "DELETE FROM \"OVO2\".\"M_ITEM\" WHERE \"ITEMNO\" = 40 AND \"ITEMRNO\" = 80");
    exec(c, "DELETE FROM \"OVO2\".\"M_JSANTEIRD\" WHERE \"RDCD\" = 190024310");

    const Run r = runSetup(c);
    QVERIFY(!r.failure);
    QVERIFY(r.progress.filter(QStringLiteral("テーブル作成中")).isEmpty());
    QCOMPARE(scalar(c, "SELECT \"PASSW\" || \"INSDTM\" AS V FROM \"OVO2\".\"M_SUSER\""), admin);
    QCOMPARE(scalar(c, "SELECT \"ITEMNM\" AS V FROM \"OVO2\".\"M_ITEM\" WHERE \"ITEMNO\" = 30 AND \"ITEMRNO\" = 10"),
             QStringLiteral("手書き"));
    QCOMPARE(scalar(c, "SELECT \"ITEMNM\" AS V FROM \"OVO2\".\"M_ITEM\" WHERE \"ITEMNO\" = 40 AND \"ITEMRNO\" = 80"),
             QStringLiteral("画像センサー"));
    QCOMPARE(scalar(c, "SELECT count(*) AS V FROM \"OVO2\".\"M_ITEM\""), QStringLiteral("45"));
    QCOMPARE(scalar(c, "SELECT count(DISTINCT \"RDCD\") AS V FROM \"OVO2\".\"M_JSANTEIRD\""), QStringLiteral("72"));
}

void TstSetup::everyRunCreatesMissingIndexes()
{
    DbConnection &c = m_setup->connection();
    const QString indexes = "SELECT string_agg(indexname || ':' || regexp_replace(indexdef, '.* USING ', ''), ' '"
                            " ORDER BY indexname) AS V FROM pg_indexes"
                            " WHERE schemaname = 'OVO2' AND indexname LIKE '%\\_idx'";
    const QString expected = "D_RESTRAINTREC_DTM_idx:btree (\"DTM\") D_RESTRAINT_ID_idx:btree (\"ID\")"
                             " D_SANTEI_DTE_idx:btree (\"DTE\") D_SURVEY_DTM_idx:btree (\"DTM\")"
                             " M_KANJA_ID_idx:btree (\"ID\") WHERE ((\"ACTKBN\" = 1) AND (\"DELKBN\" = 0))"
                             " M_SUSER_USERID_idx:btree (\"USERID\") WHERE ((\"ACTKBN\" = 1) AND (\"DELKBN\" = 0))";
    QCOMPARE(scalar(c, indexes), expected);

    exec(c, "DROP INDEX \"OVO2\".\"D_RESTRAINT_ID_idx\"");
    const Run r = runSetup(c);
    QVERIFY2(!r.failure, qPrintable(r.failure.value_or(QString())));
    QVERIFY(r.progress.contains(QStringLiteral("索引作成中")));
    QCOMPARE(scalar(c, indexes), expected);
}

namespace {

// A login of its own for a database user, with a password as the IT person gives it.
void openAs(DbConnection &c, const TestDatabase &db, const QString &role)
{
    const QString password = QStringLiteral("pw;}") + role;
    TestDatabase::execOnServer(QStringLiteral("ALTER ROLE %1 PASSWORD '%2'").arg(role, password));
    c.open(TestDatabase::dataSource(), password, role, db.name());
}

// The text of the failure of a statement; empty when it ran.
QString refusal(DbConnection &c, const QString &sql)
{
    try {
        exec(c, sql);
        return QString();
    } catch (const DbError &e) {
        return e.text();
    }
}

// Rights that PUBLIC holds on the schema or its tables, as "object:rights".
QString publicRights(DbConnection &c)
{
    return scalar(c,
                  "SELECT string_agg(o || ':' || a.privilege_type, ' ') AS V FROM ("
                  " SELECT 'OVO2' AS o, nspacl AS acl FROM pg_namespace WHERE nspname = 'OVO2'"
                  " UNION ALL SELECT c.relname, c.relacl FROM pg_class c"
                  "   JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = 'OVO2') x,"
                  " aclexplode(x.acl) a WHERE a.grantee = 0");
}

// Every object of the database outside the server's own schemas, with its owner and rights.
QString catalog(DbConnection &c)
{
    return scalar(c,
                  "SELECT md5(string_agg(x, '|' ORDER BY x)) AS V FROM ("
                  " SELECT (pg_identify_object(classid, objid, objsubid)).identity || ' ' || coalesce("
                  "   (SELECT string_agg(pg_get_userbyid(refobjid)::text, ',') FROM pg_shdepend s"
                  "     WHERE s.classid = d.classid AND s.objid = d.objid"
                  "       AND s.dbid = (SELECT oid FROM pg_database WHERE datname = current_database())), '') AS x"
                  "   FROM (SELECT DISTINCT classid, objid, objsubid FROM pg_depend WHERE objid >= 16384) d"
                  " UNION ALL SELECT nspname || coalesce(nspacl::text, '') FROM pg_namespace"
                  " UNION ALL SELECT relname || coalesce(relacl::text, '') FROM pg_class WHERE oid >= 16384"
                  " UNION ALL SELECT datname || coalesce(datacl::text, '') FROM pg_database"
                  "   WHERE datname = current_database()"
                  " UNION ALL SELECT defaclrole::text || defaclacl::text FROM pg_default_acl) y");
}

// The owners of the schema and of every table in it, as "owner:count".
QString owners(DbConnection &c)
{
    return scalar(c,
                  "SELECT string_agg(DISTINCT pg_get_userbyid(owner) || ':' || n, ' ') AS V FROM ("
                  " SELECT nspowner AS owner, 1 AS n FROM pg_namespace WHERE nspname = 'OVO2'"
                  " UNION ALL SELECT c.relowner, count(*) OVER (PARTITION BY c.relowner) FROM pg_class c"
                  "   JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = 'OVO2' AND c.relkind = 'r') x");
}

} // namespace

// The user that the setup creates for the wards reads and writes the rows of the ten tables
// and reaches nothing of the server itself; the schema and its tables belong to a role that
// nobody logs in as.
// The system's roles hold no rights over the server but the role maker's creating roles, and a
// user, even an administrator, can do nothing on the server beyond the tables' rows.
void TstSetup::usersHaveNoServerRights()
{
    TestDatabase &db = *m_empty;
    const Run r = runSetup(db.connection());
    QVERIFY2(!r.failure, qPrintable(r.failure.value_or(QString())));
    QVERIFY(r.progress.contains(QStringLiteral("データベースユーザー設定中")));
    QCOMPARE(owners(db.connection()), QStringLiteral("kovo_owner:1 kovo_owner:10"));
    const QString attributes =
        QStringLiteral("SELECT concat_ws(' ', rolsuper, rolcreaterole, rolcreatedb, rolreplication, rolbypassrls,"
                       " rolcanlogin, rolpassword IS NULL, (SELECT count(*) FROM pg_auth_members m"
                       " WHERE m.roleid = a.oid OR m.member = a.oid)) AS V FROM pg_authid a WHERE rolname = '%1'");
    QCOMPARE(scalar(db.connection(), attributes.arg("kovo_owner")), QStringLiteral("f f f f f f t 0"));
    QCOMPARE(scalar(db.connection(), attributes.arg("kovo_usermaker")), QStringLiteral("f t f f f f t 0"));
    // The groups: no login, each rank a member of the one below; the setup's administrator, whose
    // password is still the initial one, is in the initial password's group alone.
    for (const char *group : {"_general", "_updater", "_admin", "_initial"})
        QVERIFY(scalar(db.connection(), attributes.arg(db.name() + group)).startsWith("f f f f f f t "));
    QCOMPARE(scalar(db.connection(),
                    QStringLiteral("SELECT concat_ws(' ', pg_has_role('%1_admin', '%1_general', 'MEMBER'),"
                                   " pg_has_role('%1_updater', '%1_general', 'MEMBER'),"
                                   " pg_has_role('%1_general', '%1_updater', 'MEMBER'),"
                                   " pg_has_role('%1.admin', '%1_admin', 'MEMBER'),"
                                   " pg_has_role('%1.admin', '%1_initial', 'MEMBER'),"
                                   " pg_has_role('%1_initial', '%1_general', 'MEMBER')) AS V")
                        .arg(db.name())),
             QStringLiteral("t t f f t f"));
    QCOMPARE(publicRights(db.connection()), QString());
    QCOMPARE(scalar(db.connection(),
                    QStringLiteral("SELECT concat_ws(' ', rolsuper, rolcreaterole, rolcreatedb, rolreplication,"
                                   " rolbypassrls, rolcanlogin) AS V FROM pg_roles WHERE rolname = '%1.admin'")
                        .arg(db.name())),
             QStringLiteral("f f f f f t"));

    // The administrator, once their own password is set.
    db.ensureUser(QStringLiteral("admin"), TUserRank::Administrator);
    DbConnection ward;
    ward.open(TestDatabase::dataSource(), TestDatabase::userPassword(), db.loginRole("admin"), db.name());
    struct Forbidden {
        const char *what;
        QString sql;
        const char *refusal;
    };
    const Forbidden forbidden[] = {
        {"a program on the server", "COPY (SELECT 1) TO PROGRAM 'touch /tmp/kovo-role-test'",
         "pg_execute_server_program role to COPY to or from an external program"},
        {"a server file read", "SELECT pg_read_file('postgresql.conf') AS V",
         "permission denied for function pg_read_file"},
        {"a server file loaded", "COPY \"OVO2\".\"M_SYSTEM\" FROM '/etc/passwd'",
         "pg_read_server_files role to COPY from a file"},
        {"a server file written", "COPY \"OVO2\".\"M_SYSTEM\" TO '/tmp/kovo-role-test'",
         "pg_write_server_files role to COPY to a file"},
        {"a new role", "CREATE ROLE kovo_intruder LOGIN", "permission denied to create role"},
        {"more rights for itself", QStringLiteral("ALTER ROLE \"%1\" CREATEROLE").arg(db.loginRole("admin")),
         "permission denied"},
        {"the role maker's rights", "SET ROLE kovo_usermaker", "permission denied to set role"},
        {"a new database", "CREATE DATABASE kovo_intruder", "permission denied to create database"},
        {"an untrusted language", "CREATE FUNCTION pg_temp.f() RETURNS int LANGUAGE c AS 'x', 'y'",
         "permission denied for language c"},
        {"a role made by the routines' own helper", "SELECT \"OVO2\".user_role_put('intruder', 2, NULL)",
         "permission denied for function user_role_put"},
    };
    for (const Forbidden &f : forbidden) {
        const QString text = refusal(ward, f.sql);
        QVERIFY2(text.contains(QString::fromUtf8(f.refusal)), qPrintable(QStringLiteral("%1: %2").arg(f.what, text)));
    }
    QVERIFY(!QFile::exists("/tmp/kovo-role-test"));

    // What the application does: its rows.
    QCOMPARE(scalar(ward, "SELECT count(*) AS V FROM \"OVO2\".\"M_ITEM\""), QStringLiteral("45"));
    exec(ward, "INSERT INTO \"OVO2\".\"M_SYSTEM\" (\"CODE\") VALUES (40)");
    exec(ward, "UPDATE \"OVO2\".\"M_SYSTEM\" SET \"NUM1\" = 1 WHERE \"CODE\" = 40");
}

void TstSetup::usersCannotChangeTheTables_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("refused");
    const auto row = [](const char *name, const char *sql, const char *refused) {
        QTest::newRow(name) << QString::fromUtf8(sql) << QString::fromUtf8(refused);
    };
    row("a trigger",
        "CREATE TRIGGER t BEFORE INSERT ON \"OVO2\".\"M_SUSER\" FOR EACH ROW EXECUTE FUNCTION"
        " \"OVO2\".restore_swap()",
        "permission denied for table M_SUSER");
    row("a function in OVO2", "CREATE FUNCTION \"OVO2\".f() RETURNS int LANGUAGE sql AS 'SELECT 1'",
        "permission denied for schema OVO2");
    row("a function in public", "CREATE FUNCTION public.f() RETURNS int LANGUAGE sql AS 'SELECT 1'",
        "permission denied for schema public");
    row("a view", "CREATE VIEW \"OVO2\".v AS SELECT * FROM \"OVO2\".\"M_SUSER\"", "permission denied for schema OVO2");
    row("a column", "ALTER TABLE \"OVO2\".\"M_SUSER\" ADD COLUMN x int", "must be owner of table M_SUSER");
    row("a dropped table", "DROP TABLE \"OVO2\".\"D_RESTRAINT\"", "must be owner of table D_RESTRAINT");
    row("an emptied table", "TRUNCATE \"OVO2\".\"D_RESTRAINT\"", "permission denied for table D_RESTRAINT");
    row("a schema named after the superuser", "CREATE SCHEMA postgres", "permission denied for database");
    row("the owner's default rights", "ALTER DEFAULT PRIVILEGES FOR ROLE kovo_owner GRANT ALL ON TABLES TO PUBLIC",
        "must be member of role \"kovo_owner\"");
    row("the owner's rights", "SET ROLE kovo_owner", "permission denied to set role");
    row("the restore's routines replaced",
        "CREATE OR REPLACE FUNCTION \"OVO2\".restore_swap() RETURNS void LANGUAGE sql AS ''",
        "permission denied for schema OVO2");
}

// Tried as an administrator at a ward PC would, with psql and their own password: the server
// refuses, and the catalog stays as it was.
void TstSetup::usersCannotChangeTheTables()
{
    QFETCH(QString, sql);
    QFETCH(QString, refused);
    TestDatabase &db = *m_setup;
    db.ensureUser(QStringLiteral("admin"), TUserRank::Administrator);
    const QString catalogBefore = catalog(db.connection());
    DbConnection ward;
    db.openAsUser(ward, QStringLiteral("admin"));
    const QString text = refusal(ward, sql);
    QVERIFY2(text.contains(refused), qPrintable(text));
    QCOMPARE(catalog(db.connection()), catalogBefore);
}

void TstSetup::strangersAreRefusedAndNeverRun_data()
{
    QTest::addColumn<QStringList>("plant"); // run as "postgres" before the tool
    QTest::addColumn<QString>("named"); // a line of the refusal

    const QString fires = QStringLiteral("CREATE FUNCTION public.fire() RETURNS trigger LANGUAGE plpgsql AS"
                                         " $$ BEGIN INSERT INTO public.kovo_fired VALUES (1); RETURN NULL; END $$");
    QTest::newRow("a row trigger on M_SUSER")
        << QStringList{fires,
                       "CREATE TRIGGER t AFTER INSERT OR UPDATE OR DELETE ON \"OVO2\".\"M_SUSER\""
                       " FOR EACH ROW EXECUTE FUNCTION public.fire()"}
        << "trigger t on table \"OVO2\".\"M_SUSER\"";
    QTest::newRow("a statement trigger on M_JSANTEIRD")
        << QStringList{fires,
                       "CREATE TRIGGER s AFTER DELETE ON \"OVO2\".\"M_JSANTEIRD\""
                       " FOR EACH STATEMENT EXECUTE FUNCTION public.fire()"}
        << "trigger s on table \"OVO2\".\"M_JSANTEIRD\"";
    QTest::newRow("a rule on M_ITEM") << QStringList{
        "CREATE RULE r AS ON INSERT TO \"OVO2\".\"M_ITEM\" DO ALSO INSERT INTO public.kovo_fired"
        " VALUES (2)"} << "rule r on table \"OVO2\".\"M_ITEM\"";
    QTest::newRow("a policy on M_SUSER") << QStringList{"CREATE POLICY p ON \"OVO2\".\"M_SUSER\" USING (true)"}
                                         << "policy p on table \"OVO2\".\"M_SUSER\"";
    QTest::newRow("a default calling a function")
        << QStringList{"CREATE FUNCTION public.n() RETURNS int LANGUAGE sql AS 'INSERT INTO public.kovo_fired"
                       " VALUES (3) RETURNING 0'",
                       "ALTER TABLE \"OVO2\".\"M_ITEM\" ALTER COLUMN \"DSPKBN\" SET DEFAULT public.n()"}
        << "default value for column DSPKBN of table \"OVO2\".\"M_ITEM\" (uses function public.n())";
    QTest::newRow("a table inheriting M_SUSER")
        << QStringList{"CREATE TABLE public.heir () INHERITS (\"OVO2\".\"M_SUSER\")"}
        << "table public.heir (inherits table \"OVO2\".\"M_SUSER\")";
    QTest::newRow("a function the ward's user owns")
        << QStringList{"CREATE FUNCTION public.mine() RETURNS int LANGUAGE sql AS 'SELECT 1'",
                       QStringLiteral("ALTER FUNCTION public.mine() OWNER TO %1").arg(kFormerRole)}
        << QStringLiteral("function public.mine() (owned by %1)").arg(kFormerRole);
}

// Code that somebody planted where the tool or a ward PC would run it: the tool names it,
// changes nothing and runs none of it.
void TstSetup::strangersAreRefusedAndNeverRun()
{
    QFETCH(QStringList, plant);
    QFETCH(QString, named);
    DbConnection &c = m_setup->connection();
    exec(c, "CREATE TABLE public.kovo_fired (n int)");
    for (const QString &sql : plant)
        exec(c, sql);
    const QString catalogBefore = catalog(c);
    const QStringList rowsBefore = TestDatabase::contentOfOVO2(c);

    const Run r = runSetup(c);
    const QString failure = r.failure.value_or(QString());
    QVERIFY2(failure.startsWith(QStringLiteral("データベースに、このシステムが作っていない次のものがあります。"
                                               "何も変更せずに中止しました。\r\n"
                                               "内容を確かめて取り除いてから、もう一度実行してください。\r\n")),
             qPrintable(failure));
    QVERIFY2(failure.split(QStringLiteral("\r\n")).contains(named), qPrintable(failure));
    QCOMPARE(r.progress, QStringList{QStringLiteral("データベース確認中")});
    QCOMPARE(scalar(c, "SELECT count(*) AS V FROM public.kovo_fired"), QStringLiteral("0"));
    QCOMPARE(catalog(c), catalogBefore);
    QCOMPARE(TestDatabase::contentOfOVO2(c), rowsBefore);
}

// Patients and users with two current versions: the run names them and stops before it changes
// anything; which row is right is for a person to say.
void TstSetup::duplicateVersionsAreNamedAndKept()
{
    DbConnection &c = m_tables->connection();
    // As a database of older versions has them: without the index of current versions.
    exec(c, "DROP INDEX \"OVO2\".\"M_KANJA_ID_idx\"");
    exec(c, "DROP INDEX \"OVO2\".\"M_SUSER_USERID_idx\"");
    exec(c,
         "INSERT INTO \"OVO2\".\"M_KANJA\" (\"ID\", \"RNO\", \"ACTKBN\", \"NAME\", \"DELKBN\") VALUES"
         " (5, 1, 1, '甲', 0), (5, 2, 1, '乙', 0), (6, 1, 1, '丙', 0), (6, 2, 1, '丁', 1)");
    exec(
        c,
        "INSERT INTO \"OVO2\".\"M_SUSER\" (\"USERID\", \"RNO\", \"ACTKBN\", \"PASSW\", \"USERNM\", \"RANK\","
        " \"DELKBN\") VALUES ('dup', 1, 1, '', '一', 0, 0), ('dup', 3, 1, '', '二', 0, 0), ('dup', 4, 1, '', '三', 0, 0)");
    const QStringList before = TestDatabase::contentOfOVO2(c);
    const QString catalogBefore = catalog(c);

    const Run r = runSetup(c);
    QCOMPARE(r.failure.value_or(QString()),
             QStringLiteral("次の患者・ユーザーには現在の版（有効で削除されていない行）が複数あります。"
                            "何も変更せずに中止しました。\r\n"
                            "残す行を確かめて、ほかの行を無効にしてから、もう一度実行してください。\r\n"
                            "患者ID 5（現在の版が2行）\r\nユーザーID dup（現在の版が3行）"));
    QCOMPARE(TestDatabase::contentOfOVO2(c), before);
    QCOMPARE(catalog(c), catalogBefore);
}

// PUBLIC holds nothing: another login of the same server, and the ward PCs' shared login of
// older versions, cannot even connect, let alone make a temporary table or take a lock.
void TstSetup::otherLoginsCannotReachTheTables()
{
    TestDatabase &db = *m_setup;
    QVERIFY(!runSetup(db.connection()).failure);
    TestDatabase::execOnServer("CREATE ROLE kovo_outsider LOGIN");
    DbConnection outsider;
    try {
        openAs(outsider, db, QStringLiteral("kovo_outsider"));
        QFAIL("an outsider connected");
    } catch (const DbError &e) {
        QVERIFY2(e.text().contains(QStringLiteral("permission denied for database")), qPrintable(e.text()));
    }
    QCOMPARE(scalar(db.connection(),
                    QStringLiteral("SELECT concat_ws(' ', has_database_privilege('public', current_database(), "
                                   "'CONNECT'), has_database_privilege('public', current_database(), 'TEMPORARY'),"
                                   " has_database_privilege('%1', current_database(), 'CONNECT')) AS V")
                        .arg(kFormerRole)),
             QStringLiteral("f f f"));
    QCOMPARE(scalar(db.connection(),
                    QStringLiteral("SELECT CAST(rolcanlogin AS text) AS V FROM pg_roles WHERE rolname = '%1'")
                        .arg(kFormerRole)),
             QStringLiteral("false"));
    QCOMPARE(scalar(db.connection(), "SELECT count(*) AS V FROM \"OVO2\".\"M_ITEM\""), QStringLiteral("45"));
}

// An installation of the earlier versions: schema and tables owned by "postgres", every right
// granted to PUBLIC. A run gives them to the schema's owner and keeps every row.
void TstSetup::olderInstallationMovesToOwnerRole()
{
    DbConnection &c = m_empty->connection();
    exec(c, "CREATE SCHEMA \"OVO2\" AUTHORIZATION postgres");
    exec(c, "GRANT ALL ON SCHEMA \"OVO2\" TO postgres");
    exec(c, "GRANT ALL ON SCHEMA \"OVO2\" TO public");
    for (const QString &table : DatabaseSetup::tableNames())
        exec(c, DatabaseSetup::resourceText(QStringLiteral("rc") + table + QStringLiteral("_CR")));
    exec(c, "GRANT ALL ON ALL TABLES IN SCHEMA \"OVO2\" TO public");
    exec(c, "INSERT INTO \"OVO2\".\"M_KANJA\" (\"ID\", \"RNO\", \"ACTKBN\", \"NAME\") VALUES (7, 1, 1, '山田')");
    // The other system's table that the application reads, owned by its own user.
    exec(c, "CREATE TABLE \"OVO2\".\"D_NTDATA\" (\"ID\" int, \"NKBN\" int)");
    QCOMPARE(owners(c), QStringLiteral("postgres:1 postgres:11"));
    QVERIFY(!publicRights(c).isEmpty());

    const Run r = runSetup(c);
    QVERIFY2(!r.failure, qPrintable(r.failure.value_or(QString())));
    QCOMPARE(owners(c), QStringLiteral("kovo_owner:1 kovo_owner:10 postgres:1"));
    QCOMPARE(publicRights(c), QString());

    DbConnection ward;
    m_empty->ensureUser(QStringLiteral("admin"), TUserRank::Administrator);
    m_empty->openAsUser(ward, QStringLiteral("admin"));
    QCOMPARE(scalar(ward, "SELECT \"NAME\" AS V FROM \"OVO2\".\"M_KANJA\" WHERE \"ID\" = 7"), QStringLiteral("山田"));
    QCOMPARE(scalar(ward, "SELECT count(*) AS V FROM \"OVO2\".\"D_NTDATA\""), QStringLiteral("0"));
}

// An older version's layout: the ward PCs' shared user owned the schema and its tables and could
// create schemas. A run takes all of it away, its rights on the tables too, and keeps every row;
// the users go on working with logins of their own.
void TstSetup::previousLayoutMovesToOwnerRole()
{
    DbConnection &c = m_empty->connection();
    const QString role = kFormerRole;
    exec(c, QStringLiteral("CREATE SCHEMA \"OVO2\" AUTHORIZATION %1").arg(role));
    for (const QString &table : DatabaseSetup::tableNames()) {
        exec(c, DatabaseSetup::resourceText(QStringLiteral("rc") + table + QStringLiteral("_CR")));
        exec(c, QStringLiteral("ALTER TABLE \"OVO2\".\"%1\" OWNER TO %2").arg(table, role));
    }
    exec(c, QStringLiteral("GRANT CREATE ON DATABASE %1 TO %2").arg(m_empty->name(), role));
    // Rights its owner could hand out, to a column and to everyone.
    exec(c, QStringLiteral("GRANT SELECT (\"NAME\") ON \"OVO2\".\"M_KANJA\" TO PUBLIC"));
    exec(c, QStringLiteral("GRANT ALL ON ALL TABLES IN SCHEMA \"OVO2\" TO PUBLIC"));
    exec(c, "INSERT INTO \"OVO2\".\"M_KANJA\" (\"ID\", \"RNO\", \"ACTKBN\", \"NAME\") VALUES (7, 1, 1, '山田')");
    QCOMPARE(owners(c), QStringLiteral("%1:1 %1:10").arg(role));

    const Run r = runSetup(c);
    QVERIFY2(!r.failure, qPrintable(r.failure.value_or(QString())));
    QCOMPARE(owners(c), QStringLiteral("kovo_owner:1 kovo_owner:10"));
    QCOMPARE(publicRights(c), QString());
    QCOMPARE(scalar(c,
                    "SELECT count(*) AS V FROM pg_attribute a, aclexplode(a.attacl) x"
                    " WHERE a.attrelid = '\"OVO2\".\"M_KANJA\"'::regclass AND x.grantee = 0"),
             QStringLiteral("0"));
    QCOMPARE(scalar(c,
                    QStringLiteral("SELECT count(*) AS V FROM pg_shdepend WHERE deptype = 'o'"
                                   " AND refobjid = (SELECT oid FROM pg_roles WHERE rolname = '%1')"
                                   " AND dbid = (SELECT oid FROM pg_database WHERE datname = current_database())")
                        .arg(role)),
             QStringLiteral("0"));
    QCOMPARE(scalar(c,
                    QStringLiteral(
                        "SELECT concat_ws(' ', has_database_privilege('%1', current_database(), 'CREATE'),"
                        " has_schema_privilege('%1', 'OVO2', 'CREATE'),"
                        " has_table_privilege('%1', '\"OVO2\".\"M_KANJA\"', 'TRUNCATE, TRIGGER, REFERENCES'),"
                        " has_table_privilege('%1', '\"OVO2\".\"M_KANJA\"', 'SELECT, INSERT, UPDATE, DELETE')) AS V")
                        .arg(role)),
             QStringLiteral("f f f f"));

    // The users go on working, each as themself.
    DbConnection ward;
    m_empty->ensureUser(QStringLiteral("admin"), TUserRank::Administrator);
    m_empty->openAsUser(ward, QStringLiteral("admin"));
    QCOMPARE(scalar(ward, "SELECT \"NAME\" AS V FROM \"OVO2\".\"M_KANJA\" WHERE \"ID\" = 7"), QStringLiteral("山田"));
}

// A schema and a table that another login took over are taken back; that login keeps no right.
void TstSetup::schemaOfAnotherLoginIsTakenBack()
{
    DbConnection &c = m_setup->connection();
    exec(c, "DO $$BEGIN CREATE ROLE kovo_other LOGIN; EXCEPTION WHEN duplicate_object THEN NULL; END$$");
    exec(c, "ALTER SCHEMA \"OVO2\" OWNER TO kovo_other");
    exec(c, "ALTER TABLE \"OVO2\".\"M_ITEM\" OWNER TO kovo_other");

    const Run r = runSetup(c);
    QVERIFY2(!r.failure, qPrintable(r.failure.value_or(QString())));
    QCOMPARE(owners(c), QStringLiteral("kovo_owner:1 kovo_owner:10"));
    QCOMPARE(scalar(c,
                    "SELECT concat_ws(' ', has_schema_privilege('kovo_other', 'OVO2', 'USAGE'),"
                    " has_table_privilege('kovo_other', '\"OVO2\".\"M_ITEM\"', 'SELECT')) AS V"),
             QStringLiteral("f f"));
}

namespace {

// A review-record table as older versions left it.
void addOldExclusionColumns(DbConnection &c)
{
    exec(c,
         "ALTER TABLE \"OVO2\".\"D_RESTRAINTREC\" ADD COLUMN \"JOGAI\" integer,"
         " ADD COLUMN \"NODAY\" integer, ADD COLUMN \"JRIYU1\" character varying(255)");
}

void addReviewRecord(DbConnection &c, int kno, int rno, const QString &dtm, int delkbn, const QVariant &jogai,
                     const QVariant &noday)
{
    DbQuery q(c);
    q.add("INSERT INTO \"OVO2\".\"D_RESTRAINTREC\" (\"KNO\", \"RNO\", \"DTM\", \"DELKBN\", \"INSID\", \"INSDTM\","
          " \"JOGAI\", \"NODAY\", \"JRIYU1\")");
    q.add(" VALUES (:KNO, :RNO, TO_TIMESTAMP(:DTM, 'YYYYMMDDHH24MI'), :DEL, :INSID,"
          " TO_TIMESTAMP('20240601093015', 'YYYYMMDDHH24MISS'), :JOGAI, :NODAY, '理由')");
    q.setInteger("KNO", kno);
    q.setInteger("RNO", rno);
    q.setText("DTM", dtm);
    q.setInteger("DEL", delkbn);
    q.setText("INSID", QStringLiteral("nurse%1").arg(rno));
    if (jogai.isNull())
        q.setNull("JOGAI", DbQuery::Type::Integer);
    else
        q.setInteger("JOGAI", jogai.toInt());
    if (noday.isNull())
        q.setNull("NODAY", DbQuery::Type::Integer);
    else
        q.setInteger("NODAY", noday.toInt());
    q.execSQL();
}

const QVariant kNull;

} // namespace

void TstSetup::oldReviewRecordsBecomeExclusionDays()
{
    DbConnection &c = m_tables->connection();
    addOldExclusionColumns(c);
    // Case 1: two marked records on 1 May (stored in reverse: RNO 1 must still win),
    // one on 2 May without NODAY, one unmarked; case 2: a deleted marked record.
    addReviewRecord(c, 1, 2, "202405011530", 0, 1, 0);
    addReviewRecord(c, 1, 1, "202405010010", 0, 1, 1);
    addReviewRecord(c, 1, 3, "202405022359", 0, 1, kNull);
    addReviewRecord(c, 1, 4, "202405030800", 0, 0, 1);
    addReviewRecord(c, 2, 1, "202405011200", 1, 1, 1);

    const Run r = runSetup(c);
    QVERIFY2(!r.failure, qPrintable(r.failure.value_or(QString())));

    QCOMPARE(column(c,
                    "SELECT \"KNO\" || ' ' || TO_CHAR(\"DTE\", 'YYYY-MM-DD HH24:MI') || ' ' || \"JRIYU\" || ' '"
                    " || \"INSID\" || ' ' || TO_CHAR(\"INSDTM\", 'YYYYMMDDHH24MISS') AS V"
                    " FROM \"OVO2\".\"D_RESTRAINTJOGAI\" ORDER BY \"KNO\", \"DTE\"",
                    "V"),
             (QStringList{"1 2024-05-01 00:00 1 nurse1 20240601093015", "1 2024-05-02 00:00 2 nurse3 20240601093015"}));
    QCOMPARE(column(c,
                    "SELECT column_name AS V FROM information_schema.columns WHERE table_schema = 'OVO2'"
                    " AND table_name = 'D_RESTRAINTREC' AND column_name IN ('JOGAI', 'NODAY', 'JRIYU1')",
                    "V"),
             QStringList{});
    QCOMPARE(scalar(c, "SELECT count(*) AS V FROM \"OVO2\".\"D_RESTRAINTREC\""), QStringLiteral("5"));

    // A further run finds nothing left to migrate.
    QVERIFY(!runSetup(c).failure);
    QCOMPARE(scalar(c, "SELECT count(*) AS V FROM \"OVO2\".\"D_RESTRAINTJOGAI\""), QStringLiteral("2"));
}

void TstSetup::failedMigrationRollsBackAndStops()
{
    DbConnection &c = m_tables->connection();
    addOldExclusionColumns(c);
    exec(c, "ALTER TABLE \"OVO2\".\"M_SUSER\" ALTER COLUMN \"PASSW\" TYPE character varying(24)");
    addReviewRecord(c, 1, 1, "202405011530", 0, 1, 1);
    // An exclusion day already kept for that day collides with the migrated one.
    exec(c, "INSERT INTO \"OVO2\".\"D_RESTRAINTJOGAI\" VALUES (1, '2024-05-01', 2, 'x', now())");

    const Run r = runSetup(c);
    QVERIFY(r.failure);
    QVERIFY2(r.failure->startsWith(QStringLiteral("テーブル修正対応に失敗しました。\r\nエラー内容: ")),
             qPrintable(*r.failure));
    QVERIFY(r.failure->contains(QStringLiteral("D_RESTRAINTJOGAI_pkey")));
    QCOMPARE(r.progress.last(), QStringLiteral("テーブル変更箇所対応中…"));
    QCOMPARE(c.inTransaction(), false);

    // Everything of the step is undone, and no later step ran.
    QCOMPARE(scalar(c,
                    "SELECT count(*) AS V FROM information_schema.columns WHERE table_schema = 'OVO2'"
                    " AND table_name = 'D_RESTRAINTREC' AND column_name IN ('JOGAI', 'NODAY', 'JRIYU1')"),
             QStringLiteral("3"));
    QCOMPARE(scalar(c,
                    "SELECT character_maximum_length AS V FROM information_schema.columns WHERE table_schema = 'OVO2'"
                    " AND table_name = 'M_SUSER' AND column_name = 'PASSW'"),
             QStringLiteral("24"));
    QCOMPARE(scalar(c, "SELECT count(*) AS V FROM \"OVO2\".\"D_RESTRAINTJOGAI\""), QStringLiteral("1"));
    QCOMPARE(scalar(c, "SELECT count(*) AS V FROM \"OVO2\".\"M_SUSER\""), QStringLiteral("0"));
    QCOMPARE(scalar(c, "SELECT count(*) AS V FROM \"OVO2\".\"M_ITEM\""), QStringLiteral("0"));
}

namespace {

void addUser(DbConnection &c, const QString &id, int rno, int actkbn, int rank, int delkbn, const QString &password)
{
    DbQuery q(c);
    q.add(
        "INSERT INTO \"OVO2\".\"M_SUSER\" (\"USERID\", \"RNO\", \"ACTKBN\", \"PASSW\", \"USERNM\", \"RANK\", \"DELKBN\")");
    q.add(" VALUES (:ID, :RNO, :ACT, :PASSW, :ID, :RANK, :DEL)");
    q.setText("ID", id);
    q.setInteger("RNO", rno);
    q.setInteger("ACT", actkbn);
    q.setText("PASSW", password);
    q.setInteger("RANK", rank);
    q.setInteger("DEL", delkbn);
    q.execSQL();
}

} // namespace

void TstSetup::demotedAdministratorsGetNewAdmin()
{
    DbConnection &c = m_tables->connection();
    addUser(c, "admin", 1, 0, 2, 0, "old1");
    addUser(c, "admin", 2, 1, 0, 0, "old2");
    addUser(c, "boss", 1, 1, 1, 0, "pw");

    QVERIFY(!runSetup(c).failure);
    QCOMPARE(
        column(c,
               "SELECT \"USERID\" || ' ' || \"RNO\" || ' ' || \"ACTKBN\" || ' ' || \"RANK\" || ' ' || \"DELKBN\" AS V"
               " FROM \"OVO2\".\"M_SUSER\" ORDER BY \"USERID\", \"RNO\"",
               "V"),
        (QStringList{"admin 1 1 2 0", "boss 1 1 1 0"}));
    QVERIFY(m_tables->logsIn("admin", SetupSettings::initialPassword()));
    // The demoted administrators' role stays, without a password of the older version.
    QVERIFY(!m_tables->logsIn("boss", "pw"));
}

void TstSetup::deletedAdministratorStillCounts()
{
    DbConnection &c = m_tables->connection();
    addUser(c, "chief", 1, 1, 2, 1, "pw");

    QVERIFY(!runSetup(c).failure);
    QCOMPARE(column(c, "SELECT \"USERID\" AS V FROM \"OVO2\".\"M_SUSER\"", "V"), QStringList{"chief"});
}

// The older version's passwords stay behind: the first administrator by ID gets the initial
// password, the other current users wait for an administrator to give them one.
void TstSetup::olderPasswordsStayBehind()
{
    DbConnection &c = m_tables->connection();
    exec(c, "ALTER TABLE \"OVO2\".\"M_SUSER\" ALTER COLUMN \"PASSW\" TYPE character varying(24)");
    addUser(c, "chief", 1, 0, 2, 0, " old ");
    addUser(c, "chief", 2, 1, 2, 0, "パス word");
    addUser(c, "nurse", 1, 1, 0, 0, "nurse-pw");
    addUser(c, "clerk", 1, 1, 0, 1, "");

    const Run r = runSetup(c);
    QVERIFY(!r.failure);
    QCOMPARE(column(c, "SELECT \"PASSW\" FROM \"OVO2\".\"M_SUSER\" ORDER BY \"USERID\", \"RNO\"", "PASSW"),
             QStringList(4, QString()));
    QVERIFY(m_tables->logsIn("chief", SetupSettings::initialPassword()));
    QVERIFY(!m_tables->logsIn("chief", "パス word"));
    QVERIFY(!m_tables->logsIn("nurse", "nurse-pw"));
    QCOMPARE(r.initialAdministrator, QStringLiteral("chief"));
    QCOMPARE(r.usersWithoutLogin, QStringList{"nurse"});
    // The deleted user has a role that cannot log in; the rank's group holds each current one, and
    // the initial password's group the administrator who has it.
    QCOMPARE(column(c,
                    QStringLiteral(
                        "SELECT r.rolname || ' ' || r.rolcanlogin || ' ' || coalesce(string_agg(g.rolname, ','), '')"
                        " AS V FROM pg_roles r LEFT JOIN pg_auth_members m ON m.member = r.oid"
                        " LEFT JOIN pg_roles g ON g.oid = m.roleid"
                        " WHERE r.rolname IN ('%1.chief', '%1.nurse', '%1.clerk')"
                        " GROUP BY r.rolname, r.rolcanlogin ORDER BY 1")
                        .arg(m_tables->name()),
                    "V"),
             (QStringList{m_tables->name() + ".chief true " + m_tables->name() + "_initial",
                          m_tables->name() + ".nurse false " + m_tables->name() + "_general"}));

    // A further run changes no password and gives none again.
    const Run again = runSetup(c);
    QVERIFY(!again.failure);
    QCOMPARE(again.initialAdministrator, QString());
    QVERIFY(m_tables->logsIn("chief", SetupSettings::initialPassword()));
}

void TstSetup::initialPasswordComesFromSettings()
{
    // Without a file of the user's own: the tool's settings as delivered, four lower-case letters.
    const QString standard = SetupSettings::initialPassword();
    QCOMPARE(standard, IniFile(SetupSettings::defaultToolSettingsPath()).readString("ADMIN", "INITPASS", ""));
    QVERIFY(QRegularExpression("^[a-z]{4}$").match(standard).hasMatch());
    QVERIFY(QDir().mkpath(SetupSettings::settingsFolder()));
    IniFile settings(SetupSettings::toolSettingsPath());
    QVERIFY(settings.writeString("ADMIN", "INITPASS", ""));
    QCOMPARE(SetupSettings::initialPassword(), standard);
    QVERIFY(settings.writeString("ADMIN", "INITPASS", "Ward-7;x"));
    QCOMPARE(SetupSettings::initialPassword(), QStringLiteral("Ward-7;x"));

    DbConnection &c = m_tables->connection();
    const Run r = runSetup(c);
    QFile::remove(SetupSettings::toolSettingsPath());
    QVERIFY(!r.failure);
    QVERIFY(m_tables->logsIn("admin", "Ward-7;x"));
    QVERIFY(!m_tables->logsIn("admin", standard));
}

namespace {

// The window with its controls, shown as the program shows it.
struct Window {
    explicit Window(DbConnection &connection) : form(connection)
    {
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        edtOdbc = form.findChild<QLineEdit *>("edtOdbc");
        edtRole = form.findChild<QLineEdit *>("edtRole");
        bbtnUpdate = form.findChild<QPushButton *>("bbtnUpdate");
        bbtnClose = form.findChild<QPushButton *>("bbtnClose");
        lblMsg = form.findChild<QLabel *>("lblMsg");
        QVERIFY(edtOdbc && edtRole && bbtnUpdate && bbtnClose && lblMsg);
    }
    // "実　行" clicked and its question answered Yes.
    void run(Dialogs::Script &script)
    {
        script.answer(true);
        bbtnUpdate->click();
    }

    TFrmFstMain form;
    QLineEdit *edtOdbc = nullptr;
    QLineEdit *edtRole = nullptr;
    QPushButton *bbtnUpdate = nullptr;
    QPushButton *bbtnClose = nullptr;
    QLabel *lblMsg = nullptr;
};

const QString kQuestion = QStringLiteral("実行します。よろしいですか？");
// The boxes of a run that set up an empty database: the question, the end, and who logs in first.
const QStringList kFirstRunTexts{
    kQuestion, QStringLiteral("正常に終了しました。"),
    QStringLiteral("管理者「admin」は初期パスワードでログインし、新しいパスワードを設定してください。")};

void checkShown(const Dialogs::Shown &shown, Dialogs::Icon icon, const QString &text)
{
    QCOMPARE(shown.caption, QStringLiteral("Kovo"));
    QCOMPARE(shown.icon, icon);
    QCOMPARE(shown.text, text);
}

} // namespace

void TstSetup::windowOffersStoredDataSource()
{
    QDir(SetupSettings::settingsFolder()).removeRecursively();
    DbConnection connection;
    {
        Window w(connection);
        QCOMPARE(w.edtOdbc->text(), QString());
        QCOMPARE(w.form.windowTitle(), QStringLiteral("Kovo"));
        QCOMPARE(w.form.size(), QSize(410, 306));
        // Centred on the screen, give or take the window frame that the system adds.
        const QPoint offCentre = w.form.frameGeometry().center() - w.form.screen()->availableGeometry().center();
        QVERIFY2(offCentre.manhattanLength() <= 10,
                 qPrintable(QStringLiteral("%1,%2").arg(offCentre.x()).arg(offCentre.y())));
        QCOMPARE(w.edtOdbc->maxLength(), 254);

        // Title band: white text on navy at the top to blue at the bottom.
        auto *title = w.form.findChild<TShadowLabel *>("slblTitle");
        QVERIFY(title);
        QCOMPARE(title->text(), QStringLiteral("身体拘束管理支援システム　－Ｋｏｖｏ－"));
        const QImage band = title->grab().toImage();
        QCOMPARE(band.pixelColor(0, 0), QColor(0, 0, 0x80));
        QCOMPARE(band.pixelColor(0, band.height() - 1), QColor(0, 0, 0xFF));
        bool white = false;
        for (int x = 0; x < band.width() && !white; ++x)
            white = band.pixelColor(x, band.height() / 2) == QColor(Qt::white);
        QVERIFY(white);
    }

    QVERIFY(QDir().mkpath(SetupSettings::settingsFolder()));
    IniFile(SetupSettings::settingsFolder() + "ovo2.ini").writeString("OVODB", "SOURCE", "Ward DSN");
    Window w(connection);
    QCOMPARE(w.edtOdbc->text(), QStringLiteral("Ward DSN"));
    QDir(SetupSettings::settingsFolder()).removeRecursively();
}

// The tool names who logs in first, with the initial password, and which users of an older
// version wait for an administrator to give them a password.
void TstSetup::windowNamesWhoLogsInFirst()
{
    DbConnection &c = m_empty->connection();
    Window w(c);
    QCOMPARE(w.edtRole->text(), QStringLiteral("kovo"));
    QCOMPARE(w.edtRole->maxLength(), 63);
    w.edtOdbc->setText(TestDatabase::dataSource());
    Dialogs::Script script;
    w.run(script);
    QCOMPARE(script.texts(), kFirstRunTexts);
    QCOMPARE(script.shown().at(2).caption, QStringLiteral("Kovo"));
    QCOMPARE(script.shown().at(2).icon, Dialogs::Icon::Information);
    QCOMPARE(owners(c), QStringLiteral("kovo_owner:1 kovo_owner:10"));
    QVERIFY(!w.form.isVisible());
}

void TstSetup::windowRefusesEmptyDataSource()
{
    DbConnection connection;
    Window w(connection);
    w.edtOdbc->setText(" \t ");
    w.bbtnUpdate->setFocus();
    Dialogs::Script script;
    w.run(script);
    QCOMPARE(script.shown().size(), 2);
    checkShown(script.shown().at(0), Dialogs::Icon::Information, kQuestion);
    QCOMPARE(script.shown().at(0).buttons.size(), 2);
    checkShown(script.shown().at(1), Dialogs::Icon::Warning, QStringLiteral("データソース名が入力されていません。"));
    QVERIFY(!connection.isOpen());
    QVERIFY(w.edtOdbc->hasFocus());
    QVERIFY(w.bbtnClose->isEnabled());
    QVERIFY(w.form.isVisible());
}

void TstSetup::windowReportsUnreachableDataSource()
{
    DbConnection connection;
    Window w(connection);
    w.edtOdbc->setText(" NoSuchSource ");
    Dialogs::Script script;
    m_log.mark();
    w.run(script);
    QCOMPARE(script.shown().size(), 2);
    QCOMPARE(script.shown().at(0).text, kQuestion);
    // The driver's own words follow, in the window and in the log.
    const QString head =
        QStringLiteral("データベースに接続できません。\r\nデータソースを確認してください。\r\nエラー内容: ");
    const QString text = script.shown().at(1).text;
    checkShown(script.shown().at(1), Dialogs::Icon::Warning, text);
    QVERIFY2(text.startsWith(head) && text.size() > head.size(), qPrintable(text));
    QVERIFY2(m_log.sinceMark().contains(QStringLiteral("エラー内容: ") + text.mid(head.size()).left(20)),
             qPrintable(m_log.sinceMark()));
    QVERIFY(!connection.isOpen());
    QVERIFY(w.bbtnClose->isEnabled());
    QVERIFY(w.form.isVisible());
}

void TstSetup::windowNoStopsBeforeConnecting()
{
    DbConnection connection;
    Window w(connection);
    w.edtOdbc->setText(TestDatabase::dataSource());
    Dialogs::Script script;
    script.answer(false);
    // Enter after the name is "実　行".
    w.edtOdbc->setFocus();
    QTest::keyClick(w.edtOdbc, Qt::Key_Return);
    QCOMPARE(script.texts(), QStringList{kQuestion});
    QVERIFY(!connection.isOpen());
    QVERIFY(w.bbtnClose->isEnabled());
}

void TstSetup::windowRunsEveryStepAndCloses()
{
    DbConnection &c = m_empty->connection(); // the connection the window uses
    Window w(c);
    w.edtOdbc->setText(TestDatabase::dataSource());
    Dialogs::Script script;
    QString progressAtEnd;
    bool closeEnabledDuringRun = true;
    script.onShow = [&](const Dialogs::Shown &) {
        progressAtEnd = w.lblMsg->text();
        closeEnabledDuringRun = w.bbtnClose->isEnabled();
    };
    w.run(script);

    QCOMPARE(script.texts(), kFirstRunTexts);
    checkShown(script.shown().at(1), Dialogs::Icon::Information, QStringLiteral("正常に終了しました。"));
    QCOMPARE(progressAtEnd, QStringLiteral("正常終了"));
    QVERIFY(!closeEnabledDuringRun);
    QVERIFY(!w.form.isVisible());
    QCOMPARE(scalar(c, "SELECT count(*) AS V FROM \"OVO2\".\"M_ITEM\""), QStringLiteral("45"));
    QCOMPARE(scalar(c, "SELECT count(*) AS V FROM \"OVO2\".\"M_SUSER\" WHERE \"RANK\" = 2"), QStringLiteral("1"));
}

// A person without a mouse: the keys of the application's windows (F2 for the first button of
// the bottom band, Esc to close), and Tab reaches both buttons, Enter pressing the one in focus.
void TstSetup::windowRunsByKeysAlone()
{
    DbConnection &c = m_empty->connection(); // the connection the window uses
    Window w(c);
    const auto press = [&](Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); };
    QCOMPARE(QApplication::focusWidget(), w.edtOdbc);
    QTest::keyClick(w.edtOdbc, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w.edtOdbc, TestDatabase::dataSource());
    QCOMPARE(w.bbtnUpdate->toolTip(), QStringLiteral("データベース設定を行います。（F2）"));
    QCOMPARE(w.bbtnClose->toolTip(), QStringLiteral("処理を終了します。（Esc）"));

    Dialogs::Script script;
    QVERIFY(tabTo(w.bbtnClose));
    QVERIFY(tabTo(w.bbtnUpdate));
    script.answer(false);
    press(Qt::Key_Return);
    QCOMPARE(script.texts(), QStringList{kQuestion});
    QCOMPARE(scalar(c, "SELECT count(*) AS V FROM pg_namespace WHERE nspname = 'OVO2'"), QStringLiteral("0"));

    script.clear();
    QVERIFY(tabTo(w.edtRole));
    // A window's keys reach it while it is the active window, as on a desktop.
    w.form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w.form));
    script.answer(true);
    press(Qt::Key_F2);
    QCOMPARE(script.texts(), kFirstRunTexts);
    QCOMPARE(w.lblMsg->text(), QStringLiteral("正常終了"));
    QVERIFY(!w.form.isVisible());

    // Esc closes a window that has run nothing, as "閉じる" does.
    Window idle(c);
    press(Qt::Key_Escape);
    QVERIFY(!idle.form.isVisible());
    QCOMPARE(script.shown().size(), 3);
}

// The tool's own connection: no password of its own, the libpq password file supplies it.
void TstSetup::windowConnectsWithPasswordFromDataSource()
{
    TestDatabase &db = *m_empty;
    // A data source of this test's database, in a private copy of the ODBC settings.
    QFile shared(qEnvironmentVariable("ODBCINI"));
    QVERIFY(shared.open(QIODevice::ReadOnly));
    QString ini = QString::fromUtf8(shared.readAll());
    ini.replace(QStringLiteral("[%1]").arg(TestDatabase::dataSource()), QStringLiteral("[KovoSetupOwn]"));
    ini.replace(QStringLiteral("Database=postgres"), QStringLiteral("Database=") + db.name());
    QTemporaryDir folder;
    QFile own(folder.filePath("odbc.ini"));
    QVERIFY(own.open(QIODevice::WriteOnly));
    own.write(ini.toUtf8());
    own.close();
    const QByteArray sharedIni = qgetenv("ODBCINI");
    qputenv("ODBCINI", QFile::encodeName(own.fileName()));
    TestDatabase::writePasswordFile(folder.path());

    DbConnection connection;
    {
        Window w(connection);
        w.edtOdbc->setText("KovoSetupOwn");
        Dialogs::Script script;
        w.run(script);
        QCOMPARE(script.texts(), kFirstRunTexts);
    }
    qputenv("ODBCINI", sharedIni);
    qunsetenv("PGPASSFILE");
    QVERIFY(connection.isOpen());
    QCOMPARE(scalar(db.connection(), "SELECT count(*) AS V FROM \"OVO2\".\"M_JSANTEIRD\""), QStringLiteral("72"));
}

void TstSetup::windowShowsFailingStepAndStaysOpen()
{
    DbConnection &c = m_tables->connection();
    addOldExclusionColumns(c);
    addReviewRecord(c, 1, 1, "202405011530", 0, 1, 1);
    exec(c, "INSERT INTO \"OVO2\".\"D_RESTRAINTJOGAI\" VALUES (1, '2024-05-01', 2, 'x', now())");

    Window w(c);
    w.edtOdbc->setText(TestDatabase::dataSource());
    Dialogs::Script script;
    w.run(script);
    QCOMPARE(script.shown().size(), 2);
    QCOMPARE(script.shown().at(0).text, kQuestion);
    QCOMPARE(script.shown().at(1).caption, QStringLiteral("Kovo"));
    QCOMPARE(script.shown().at(1).icon, Dialogs::Icon::Warning);
    QVERIFY(script.shown().at(1).text.startsWith(QStringLiteral("テーブル修正対応に失敗しました。\r\nエラー内容: ")));
    QCOMPARE(w.lblMsg->text(), QStringLiteral("テーブル変更箇所対応中…"));
    QVERIFY(w.form.isVisible());
    QVERIFY(w.bbtnClose->isEnabled());

    // The user clears the collision and runs again on the connection that stayed open.
    exec(c, "DELETE FROM \"OVO2\".\"D_RESTRAINTJOGAI\"");
    script.clear();
    w.run(script);
    QCOMPARE(script.texts(), kFirstRunTexts);
    QCOMPARE(scalar(c, "SELECT \"JRIYU\" AS V FROM \"OVO2\".\"D_RESTRAINTJOGAI\""), QStringLiteral("1"));
}

// A schema that cannot be created is the run's failure with the server's words, shown and
// logged with the routine whose statement failed; no table is created.
void TstSetup::refusedSchemaIsReportedAndLogged()
{
    DbConnection &c = m_empty->connection();
    // The server refuses the statement (as it would a user without the right to create it).
    exec(c,
         "CREATE FUNCTION public.refuse_schema() RETURNS event_trigger LANGUAGE plpgsql AS"
         " $$ BEGIN RAISE EXCEPTION 'schemas are frozen here'; END $$");
    exec(c,
         "CREATE EVENT TRIGGER refuse_schema ON ddl_command_start WHEN TAG IN ('CREATE SCHEMA')"
         " EXECUTE FUNCTION public.refuse_schema()");
    const auto dropTrigger = qScopeGuard([&] {
        exec(c, "DROP EVENT TRIGGER refuse_schema");
        exec(c, "DROP FUNCTION public.refuse_schema()");
    });

    Window w(c);
    w.edtOdbc->setText(TestDatabase::dataSource());
    m_log.mark();
    Dialogs::Script script;
    w.run(script);
    QCOMPARE(script.shown().size(), 2);
    QCOMPARE(script.shown().at(0).text, kQuestion);
    const Dialogs::Shown &shown = script.shown().at(1);
    checkShown(shown, Dialogs::Icon::Warning, shown.text);
    QVERIFY2(shown.text.startsWith(QStringLiteral("スキーマ作成に失敗しました。\r\nエラー内容: ")),
             qPrintable(shown.text));
    QVERIFY(shown.text.contains(QStringLiteral("schemas are frozen here")));
    QVERIFY(!shown.text.contains(QStringLiteral("DatabaseSetup")));
    QCOMPARE(scalar(c, "SELECT count(*) AS V FROM information_schema.tables WHERE table_schema = 'OVO2'"),
             QStringLiteral("0"));
    QVERIFY(w.bbtnClose->isEnabled());

    const QString logged = m_log.sinceMark();
    QVERIFY2(logged.contains(QStringLiteral("kovo.failure warning: TFrmFstMain")), qPrintable(logged));
    QVERIFY(logged.contains(QStringLiteral("スキーマ作成に失敗しました。 / エラー内容: ")));
    QVERIFY(logged.contains(QStringLiteral("schemas are frozen here")));
    QVERIFY2(logged.contains(QStringLiteral("[in DatabaseSetup::createSchema]")), qPrintable(logged));
    QVERIFY(QFileInfo(Log::folder() + QStringLiteral("/prjKovoUpd.log")).isFile());
}

void TstSetup::programsWriteNoCoreFile_data()
{
    QTest::addColumn<QString>("program");
    QTest::newRow("application") << QStringLiteral(KOVO_APP_PATH);
    QTest::newRow("setup tool") << QStringLiteral(KOVO_SETUP_PATH);
}

// Both programs hold database passwords: a crash writes no core file. Each is read while it
// waits in its first window.
void TstSetup::programsWriteNoCoreFile()
{
    QFETCH(QString, program);
    QProcess running;
    running.start(program, {});
    QVERIFY(running.waitForStarted());
    const auto stop = qScopeGuard([&] {
        running.kill();
        running.waitForFinished();
    });
    const QString limits = QStringLiteral("/proc/%1/limits").arg(running.processId());
    QString coreLine;
    // The limit is set first thing in main(); until then the process shows the test's own.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            QFile file(limits);
            if (!file.open(QIODevice::ReadOnly))
                return false;
            for (const QByteArray &line : file.readAll().split('\n'))
                if (line.startsWith("Max core file size"))
                    coreLine = QString::fromLatin1(line).simplified();
            return coreLine == QStringLiteral("Max core file size 0 0 bytes");
        }(),
        20000);
    QCOMPARE(running.state(), QProcess::Running);
}

QTEST_MAIN(TstSetup)
#include "tst_setup.moc"

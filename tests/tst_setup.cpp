#include "AppPaths.h"
#include "CsvLine.h"
#include "DatabaseSetup.h"
#include "DbError.h"
#include "DbQuery.h"
#include "Dialogs.h"
#include "FrmFstMainU.h"
#include "IniFile.h"
#include "PasswordHash.h"
#include "SetupSettings.h"
#include "ShadoLbl.h"
#include "TestDatabase.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

// The setup tool's database steps and its window against the real server.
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
    void clearTextPasswordsAreHashed();
    void initialPasswordComesFromSettings();
    void windowOffersStoredDataSource();
    void windowRefusesEmptyDataSource();
    void windowReportsUnreachableDataSource();
    void windowNoStopsBeforeConnecting();
    void windowRunsEveryStepAndCloses();
    void windowConnectsWithPasswordFromDataSource();
    void windowShowsFailingStepAndStaysOpen();

private:
    QTemporaryDir m_config; // the settings folder of this program's tests
    // A database of each content, as built, before every test.
    std::unique_ptr<TestDatabase> m_empty;
    std::unique_ptr<TestDatabase> m_tables;
    std::unique_ptr<TestDatabase> m_setup;
};

void TstSetup::initTestCase()
{
    QVERIFY(m_config.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    QCOMPARE(appDataFolder(), m_config.path());
    m_empty = std::make_unique<TestDatabase>(TestDatabase::Content::Empty);
    m_tables = std::make_unique<TestDatabase>(TestDatabase::Content::Tables);
    m_setup = std::make_unique<TestDatabase>(TestDatabase::Content::Setup);
}

void TstSetup::cleanupTestCase()
{
    m_empty.reset();
    m_tables.reset();
    m_setup.reset();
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
};

Run runSetup(DbConnection &c)
{
    DatabaseSetup setup(c, SetupSettings::initialPassword());
    Run r;
    setup.onProgress = [&](const QString &text) { r.progress << text; };
    r.failure = setup.run();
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

    QCOMPARE(r.progress.mid(0, 5), (QStringList{"スキーマ存在チェック中", "スキーマ作成中", "M_SUSER存在チェック中",
                                                "M_SUSERテーブル作成中", "M_SYSTEM存在チェック中"}));
    QCOMPARE(r.progress.mid(r.progress.size() - 5),
             (QStringList{"テーブル変更箇所対応中…", "利用者マスタ更新中", "算定除外レセ電コードマスタ更新中",
                          "身体拘束項目マスタ更新中", "正常終了"}));

    // Tables with their primary keys and comments.
    QCOMPARE(column(c, "SELECT c.relname AS N, con.conname AS K, obj_description(c.oid, 'pg_class') AS D"
                       "  FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace"
                       "  JOIN pg_constraint con ON con.conrelid = c.oid AND con.contype = 'p'"
                       " WHERE n.nspname = 'OVO2' AND c.relkind = 'r' ORDER BY c.relname", "K"),
             (QStringList{"D_RESTRAINT_pkey", "D_RESTRAINTJOGAI_pkey", "D_RESTRAINTREC_pkey", "D_SANTEI_pkey",
                          "D_SURVEY_pkey", "M_ITEM_pkey", "M_JSANTEIRD_pkey", "M_KANJA_pkey", "M_SUSER_pkey",
                          "M_SYSTEM_pkey"}));
    QCOMPARE(column(c, "SELECT obj_description(('\"OVO2\".\"' || t || '\"')::regclass, 'pg_class') AS D"
                       "  FROM unnest(ARRAY['M_SUSER','M_SYSTEM','M_KANJA','M_JSANTEIRD','M_ITEM','D_RESTRAINT',"
                       "                    'D_RESTRAINTREC','D_SANTEI','D_RESTRAINTJOGAI','D_SURVEY']) AS t", "D"),
             (QStringList{"KOVOユーザーマスタ", "システムマスタ", "患者マスタ", "除外算定レセ電コード", "身体拘束項目マスタ",
                          "身体拘束データ", "身体拘束記録データ", "算定データ", "身体拘束除外日データ", "身体拘束経過記録"}));
    QCOMPARE(column(c, "SELECT pg_get_constraintdef(oid) AS V FROM pg_constraint WHERE conname IN"
                       " ('M_SUSER_pkey','D_SURVEY_pkey','D_SANTEI_pkey') ORDER BY conname", "V"),
             (QStringList{"PRIMARY KEY (\"ID\", \"DTE\")", "PRIMARY KEY (\"KNO\", \"RNO\")", "PRIMARY KEY (\"USERID\", \"RNO\")"}));
    QCOMPARE(scalar(c, "SELECT col_description('\"OVO2\".\"M_KANJA\"'::regclass, 6) AS V"), QStringLiteral("性別　男：０,女：１"));
    QCOMPARE(scalar(c, "SELECT count(*) AS V FROM information_schema.columns WHERE table_schema = 'OVO2'"
                       " AND table_name = 'D_SURVEY'"), QStringLiteral("63"));
    QCOMPARE(scalar(c, "SELECT character_maximum_length AS V FROM information_schema.columns WHERE table_schema = 'OVO2'"
                       " AND table_name = 'M_SUSER' AND column_name = 'PASSW'"), QStringLiteral("255"));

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
    const QString stored = q.field("PASSW").asString();
    QVERIFY(stored.startsWith(QLatin1String("$argon2id$")));
    QVERIFY(PasswordHash::verify(stored, SetupSettings::initialPassword()));

    // Fee codes in their order, names where known; items.
    const QStringList codes = column(c, "SELECT \"RDCD\" FROM \"OVO2\".\"M_JSANTEIRD\" ORDER BY ctid", "RDCD");
    QCOMPARE(codes.size(), 72);
    QCOMPARE(codes.first(), QStringLiteral("190024310"));
    QCOMPARE(codes.at(31), QStringLiteral("190149910"));
    QCOMPARE(codes.last(), QStringLiteral("190836010"));
    QCOMPARE(column(c, "SELECT concat_ws('|', \"RDNM\", \"KBNCD\", \"KBNNO\", \"KBNEDA\") AS V FROM \"OVO2\".\"M_JSANTEIRD\""
                       " WHERE \"RDCD\" IN (190120810, 190024410) ORDER BY \"RDCD\"", "V"),
             (QStringList{"A", "脳卒中ケアユニット入院医療管理料|A|301|3"}));
    QCOMPARE(scalar(c, "SELECT count(*) AS V FROM \"OVO2\".\"M_JSANTEIRD\" WHERE \"RDNM\" IS NOT NULL"), QStringLiteral("9"));
    QCOMPARE(scalar(c, "SELECT count(*) AS V FROM \"OVO2\".\"M_ITEM\" WHERE \"DSPKBN\" = 0"), QStringLiteral("45"));
    QCOMPARE(column(c, "SELECT \"ITEMNO\" || '/' || \"ITEMRNO\" || ' ' || \"ITEMNM\" AS V FROM \"OVO2\".\"M_ITEM\""
                       " WHERE (\"ITEMNO\", \"ITEMRNO\") IN ((10, 0), (20, 110), (30, 50), (50, 50))"
                       " ORDER BY \"ITEMNO\"", "V"),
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
                             " D_SANTEI_DTE_idx:btree (\"DTE\") D_SURVEY_DTM_idx:btree (\"DTM\")";
    QCOMPARE(scalar(c, indexes), expected);

    exec(c, "DROP INDEX \"OVO2\".\"D_RESTRAINT_ID_idx\"");
    const Run r = runSetup(c);
    QVERIFY2(!r.failure, qPrintable(r.failure.value_or(QString())));
    QVERIFY(r.progress.contains(QStringLiteral("索引作成中")));
    QCOMPARE(scalar(c, indexes), expected);
}

namespace {

// A review-record table as older versions left it.
void addOldExclusionColumns(DbConnection &c)
{
    exec(c, "ALTER TABLE \"OVO2\".\"D_RESTRAINTREC\" ADD COLUMN \"JOGAI\" integer,"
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

    QCOMPARE(column(c, "SELECT \"KNO\" || ' ' || TO_CHAR(\"DTE\", 'YYYY-MM-DD HH24:MI') || ' ' || \"JRIYU\" || ' '"
                       " || \"INSID\" || ' ' || TO_CHAR(\"INSDTM\", 'YYYYMMDDHH24MISS') AS V"
                       " FROM \"OVO2\".\"D_RESTRAINTJOGAI\" ORDER BY \"KNO\", \"DTE\"", "V"),
             (QStringList{"1 2024-05-01 00:00 1 nurse1 20240601093015", "1 2024-05-02 00:00 2 nurse3 20240601093015"}));
    QCOMPARE(column(c, "SELECT column_name AS V FROM information_schema.columns WHERE table_schema = 'OVO2'"
                       " AND table_name = 'D_RESTRAINTREC' AND column_name IN ('JOGAI', 'NODAY', 'JRIYU1')", "V"),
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
    QVERIFY2(r.failure->startsWith(QStringLiteral("テーブル修正対応に失敗しました。\r\nエラー内容: ")), qPrintable(*r.failure));
    QVERIFY(r.failure->contains(QStringLiteral("D_RESTRAINTJOGAI_pkey")));
    QCOMPARE(r.progress.last(), QStringLiteral("テーブル変更箇所対応中…"));
    QCOMPARE(c.inTransaction(), false);

    // Everything of the step is undone, and no later step ran.
    QCOMPARE(scalar(c, "SELECT count(*) AS V FROM information_schema.columns WHERE table_schema = 'OVO2'"
                       " AND table_name = 'D_RESTRAINTREC' AND column_name IN ('JOGAI', 'NODAY', 'JRIYU1')"),
             QStringLiteral("3"));
    QCOMPARE(scalar(c, "SELECT character_maximum_length AS V FROM information_schema.columns WHERE table_schema = 'OVO2'"
                       " AND table_name = 'M_SUSER' AND column_name = 'PASSW'"), QStringLiteral("24"));
    QCOMPARE(scalar(c, "SELECT count(*) AS V FROM \"OVO2\".\"D_RESTRAINTJOGAI\""), QStringLiteral("1"));
    QCOMPARE(scalar(c, "SELECT count(*) AS V FROM \"OVO2\".\"M_SUSER\""), QStringLiteral("0"));
    QCOMPARE(scalar(c, "SELECT count(*) AS V FROM \"OVO2\".\"M_ITEM\""), QStringLiteral("0"));
}

namespace {

void addUser(DbConnection &c, const QString &id, int rno, int actkbn, int rank, int delkbn, const QString &password)
{
    DbQuery q(c);
    q.add("INSERT INTO \"OVO2\".\"M_SUSER\" (\"USERID\", \"RNO\", \"ACTKBN\", \"PASSW\", \"USERNM\", \"RANK\", \"DELKBN\")");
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
    QCOMPARE(column(c, "SELECT \"USERID\" || ' ' || \"RNO\" || ' ' || \"ACTKBN\" || ' ' || \"RANK\" || ' ' || \"DELKBN\" AS V"
                       " FROM \"OVO2\".\"M_SUSER\" ORDER BY \"USERID\", \"RNO\"", "V"),
             (QStringList{"admin 1 1 2 0", "boss 1 1 1 0"}));
    QVERIFY(PasswordHash::verify(scalar(c, "SELECT \"PASSW\" AS V FROM \"OVO2\".\"M_SUSER\" WHERE \"USERID\" = 'admin'"),
                                 SetupSettings::initialPassword()));
}

void TstSetup::deletedAdministratorStillCounts()
{
    DbConnection &c = m_tables->connection();
    addUser(c, "chief", 1, 1, 2, 1, "pw");

    QVERIFY(!runSetup(c).failure);
    QCOMPARE(column(c, "SELECT \"USERID\" AS V FROM \"OVO2\".\"M_SUSER\"", "V"), QStringList{"chief"});
}

void TstSetup::clearTextPasswordsAreHashed()
{
    DbConnection &c = m_tables->connection();
    exec(c, "ALTER TABLE \"OVO2\".\"M_SUSER\" ALTER COLUMN \"PASSW\" TYPE character varying(24)");
    addUser(c, "chief", 1, 0, 2, 0, " old ");
    addUser(c, "chief", 2, 1, 2, 0, "パス word");
    addUser(c, "clerk", 1, 1, 0, 1, "");

    QVERIFY(!runSetup(c).failure);
    QCOMPARE(scalar(c, "SELECT character_maximum_length AS V FROM information_schema.columns WHERE table_schema = 'OVO2'"
                       " AND table_name = 'M_SUSER' AND column_name = 'PASSW'"), QStringLiteral("255"));
    const QStringList stored = column(c, "SELECT \"PASSW\" FROM \"OVO2\".\"M_SUSER\" ORDER BY \"USERID\", \"RNO\"", "PASSW");
    QCOMPARE(stored.size(), 3);
    QVERIFY(PasswordHash::verify(stored.at(0), "old"));
    QVERIFY(PasswordHash::verify(stored.at(1), "パス word"));
    QVERIFY(!PasswordHash::verify(stored.at(1), "パス"));
    QVERIFY(PasswordHash::verify(stored.at(2), ""));

    // Hashes are left alone by a further run.
    QVERIFY(!runSetup(c).failure);
    QCOMPARE(column(c, "SELECT \"PASSW\" FROM \"OVO2\".\"M_SUSER\" ORDER BY \"USERID\", \"RNO\"", "PASSW"), stored);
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
    const QString stored = scalar(c, "SELECT \"PASSW\" AS V FROM \"OVO2\".\"M_SUSER\"");
    QVERIFY(PasswordHash::verify(stored, "Ward-7;x"));
    QVERIFY(!PasswordHash::verify(stored, standard));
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
        bbtnUpdate = form.findChild<QPushButton *>("bbtnUpdate");
        bbtnClose = form.findChild<QPushButton *>("bbtnClose");
        lblMsg = form.findChild<QLabel *>("lblMsg");
        QVERIFY(edtOdbc && bbtnUpdate && bbtnClose && lblMsg);
    }

    TFrmFstMain form;
    QLineEdit *edtOdbc = nullptr;
    QPushButton *bbtnUpdate = nullptr;
    QPushButton *bbtnClose = nullptr;
    QLabel *lblMsg = nullptr;
};

const QString kQuestion = QStringLiteral("実行します。よろしいですか？");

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
        QCOMPARE(w.form.size(), QSize(410, 250));
        // Centred on the screen, give or take the window frame that the system adds.
        const QPoint offCentre = w.form.frameGeometry().center() - w.form.screen()->availableGeometry().center();
        QVERIFY2(offCentre.manhattanLength() <= 10, qPrintable(QStringLiteral("%1,%2").arg(offCentre.x()).arg(offCentre.y())));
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

void TstSetup::windowRefusesEmptyDataSource()
{
    DbConnection connection;
    Window w(connection);
    w.edtOdbc->setText(" \t ");
    w.bbtnUpdate->setFocus();
    Dialogs::Script script;
    w.bbtnUpdate->click();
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
    w.bbtnUpdate->click();
    QCOMPARE(script.shown().size(), 2);
    checkShown(script.shown().at(1), Dialogs::Icon::Warning,
               QStringLiteral("データベースに接続できません。\r\nデータソースを確認してください。"));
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
    QDir(appDataFolder() + "/postgresql").removeRecursively();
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
    w.bbtnUpdate->click();

    QCOMPARE(script.shown().size(), 2);
    checkShown(script.shown().at(1), Dialogs::Icon::Information, QStringLiteral("正常に終了しました。"));
    QCOMPARE(progressAtEnd, QStringLiteral("正常終了"));
    QVERIFY(!closeEnabledDuringRun);
    QVERIFY(!w.form.isVisible());
    const QFileInfo folder(appDataFolder() + "/postgresql");
    QVERIFY(folder.isDir());
    QCOMPARE(folder.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    QCOMPARE(scalar(c, "SELECT count(*) AS V FROM \"OVO2\".\"M_ITEM\""), QStringLiteral("45"));
    QCOMPARE(scalar(c, "SELECT count(*) AS V FROM \"OVO2\".\"M_SUSER\" WHERE \"RANK\" = 2"), QStringLiteral("1"));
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
        w.bbtnUpdate->click();
        QCOMPARE(script.texts(), (QStringList{kQuestion, QStringLiteral("正常に終了しました。")}));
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
    w.bbtnUpdate->click();
    QCOMPARE(script.shown().size(), 2);
    QCOMPARE(script.shown().at(1).caption, QStringLiteral("Kovo"));
    QCOMPARE(script.shown().at(1).icon, Dialogs::Icon::Warning);
    QVERIFY(script.shown().at(1).text.startsWith(QStringLiteral("テーブル修正対応に失敗しました。\r\nエラー内容: ")));
    QCOMPARE(w.lblMsg->text(), QStringLiteral("テーブル変更箇所対応中…"));
    QVERIFY(w.form.isVisible());
    QVERIFY(w.bbtnClose->isEnabled());

    // The user clears the collision and runs again on the connection that stayed open.
    exec(c, "DELETE FROM \"OVO2\".\"D_RESTRAINTJOGAI\"");
    script.clear();
    w.bbtnUpdate->click();
    QCOMPARE(script.texts(), (QStringList{kQuestion, QStringLiteral("正常に終了しました。")}));
    QCOMPARE(scalar(c, "SELECT \"JRIYU\" AS V FROM \"OVO2\".\"D_RESTRAINTJOGAI\""), QStringLiteral("1"));
}

QTEST_MAIN(TstSetup)
#include "tst_setup.moc"

#include "app/ShellOpeners.h"
#include "components/controls/ShadoLbl.h"
#include "data/SchemaAside.h"
#include "data/UserRoles.h"
#include "masters/FrmBackUpU.h"
#include "masters/FrmRestoreU.h"
#include "masters/PgClient.h"
#include "masters/RestoreArchive.h"
#include "platform/core/DbQuery.h"
#include "platform/core/IniFile.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/FileDialog.h"
#include "schema/DatabaseSetup.h"
#include "session/CommonU.h"
#include "session/Session.h"
#include "session/UntDM.h"
#include "tests/support/FixedClock.h"
#include "tests/support/LogFile.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/WindowTest.h"
#include "tests/support/WindowTestBase.h"
#include "ui/WindowOpeners.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <csignal>

namespace {

const QString kPgBin = QStringLiteral("/usr/lib/postgresql/15/bin/");

QLineEdit *edit(QWidget *w, const char *name)
{
    return child<QLineEdit>(w, name);
}

QString fileText(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing>");
    return QString::fromUtf8(f.readAll());
}

void writeText(const QString &path, const QString &text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    f.write(text.toUtf8());
}

// The backup window asks for its program and folder only.
void fillBackup(QWidget *w, const QString &folder, const QString &program = kPgBin + QStringLiteral("pg_dump"))
{
    edit(w, "edtExePath")->setText(program);
    edit(w, "edtOutPath")->setText(folder);
}

// The restore window asks for its program and the file only.
void fillRestore(QWidget *w, const QString &file)
{
    edit(w, "edtExePath")->setText(kPgBin + QStringLiteral("pg_restore"));
    edit(w, "edtBackFile")->setText(file);
}

struct Shown {
    QString caption;
    QString text;
    Dialogs::Icon icon;
};

const QString kBackupQuestion = QStringLiteral("実行してよろしいですか？");
const QString kRestoreQuestion = QStringLiteral("全てのデータが置き換えられます。実行してよろしいですか？");

// The run button of the backup or the restore window clicked, its question answered Yes.
void runConfirmed(QWidget *w, Dialogs::Script &script)
{
    script.answer(true);
    child<QPushButton>(w, "bbtnBackUp")->click();
}

// The window's text fields, each as "name shown" (read-only) or "name typed", sorted.
QStringList fieldKinds(const QWidget *w)
{
    QStringList fields;
    for (const QLineEdit *field : w->findChildren<QLineEdit *>())
        fields << field->objectName() + (field->isReadOnly() ? QStringLiteral(" shown") : QStringLiteral(" typed"));
    fields.sort();
    return fields;
}

QList<Shown> shown(const Dialogs::Script &script)
{
    QList<Shown> all;
    for (const auto &s : script.shown())
        all << Shown{s.caption, s.text, s.icon};
    return all;
}

// What the database holds beyond rows, from the catalog: triggers, event triggers, functions
// outside the system schemas, schemas with owner and grants, extensions, the relations of
// "OVO2" with owner and grants, their constraints, rules and policies.
void dumpTestDatabase(const QString &database, const QStringList &arguments);
// pg_restore of file into database on the test cluster, as "postgres".
ChildResult restoreAsSuperuser(const QString &database, const QString &file);

// The password files of backups that are still there.
QStringList privatePassFolders()
{
    return QDir(qEnvironmentVariable("XDG_RUNTIME_DIR")).entryList({QStringLiteral("kovo-pgpass-*")}, QDir::AllEntries);
}

QString productObjects(DbConnection &connection)
{
    return scalar(
        connection,
        QStringLiteral(
            "SELECT concat_ws(E'\\n',"
            " coalesce((SELECT string_agg(tgname, ',' ORDER BY tgname) FROM pg_trigger WHERE NOT tgisinternal), '-'),"
            " coalesce((SELECT string_agg(evtname, ',' ORDER BY evtname) FROM pg_event_trigger), '-'),"
            " coalesce((SELECT string_agg(n.nspname || '.' || p.proname, ',' ORDER BY n.nspname, p.proname) FROM pg_proc p"
            "   JOIN pg_namespace n ON n.oid = p.pronamespace WHERE n.nspname NOT IN ('pg_catalog', 'information_schema')), '-'),"
            " coalesce((SELECT string_agg(nspname || ':' || pg_get_userbyid(nspowner) || ':' || coalesce(nspacl::text, ''), ','"
            "   ORDER BY nspname) FROM pg_namespace WHERE nspname !~ '^pg_' AND nspname <> 'information_schema'), '-'),"
            " coalesce((SELECT string_agg(extname, ',' ORDER BY extname) FROM pg_extension), '-'),"
            " coalesce((SELECT string_agg(c.relname || ':' || c.relkind::text || ':' || pg_get_userbyid(c.relowner) || ':'"
            "   || coalesce(c.relacl::text, ''), ',' ORDER BY c.relname) FROM pg_class c"
            "   JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = 'OVO2'), '-'),"
            " coalesce((SELECT string_agg(conname || ':' || pg_get_constraintdef(c.oid), ',' ORDER BY conname)"
            "   FROM pg_constraint c JOIN pg_namespace n ON n.oid = c.connamespace WHERE n.nspname = 'OVO2'), '-'),"
            " coalesce((SELECT string_agg(rulename, ',') FROM pg_rules WHERE schemaname = 'OVO2'), '-'),"
            " coalesce((SELECT string_agg(polname, ',') FROM pg_policy), '-')) AS V"));
}

} // namespace

class TstBackup : public WindowTestBase {
    Q_OBJECT
public:
    TstBackup() : WindowTestBase(TestDatabase::Content::Setup, FillWindowOpeners) { }

private slots:
    void initTestCase();
    void init();

    void pgPassFile_data();
    void pgPassFile();
    void backupFileName();
    void clientArguments_data();
    void clientArguments();

    void backupChecks_data();
    void backupChecks();
    void restoreChecks_data();
    void restoreChecks();
    void settingsSavedAndRestored();
    void backupWindowShowsItsDatabase();
    void restoreWindowShowsItsDatabase();
    void openersShowTheWindows();

    void backupAndRestoreRoundTrip_data();
    void backupAndRestoreRoundTrip();
    void olderBackupsStillRestore();
    void nursingNeedTablesStay();
    void hostileFiles_data();
    void hostileFiles();
    void stopAndSilence_data();
    void stopAndSilence();
    void interruptedRestoreLeavesOVO2Whole();
    void killedRestoreHelper();
    void passwordReachesPgDumpInAPrivateFile_data();
    void passwordReachesPgDumpInAPrivateFile();
    void failedRestoreKeepsTheData_data();
    void failedRestoreKeepsTheData();
    void clientMessages_data();
    void clientMessages();
    void archiveListing_data();
    void archiveListing();
    void copyStream_data();
    void copyStream();
    void overLongLine_data();
    void overLongLine();
    void loadRefusesWhatItCannotPlace_data();
    void loadRefusesWhatItCannotPlace();
    void fileDialogsAreScripted();

private:
    // The program's connection, apart from the local databases some tests name db.
    DbConnection &program() { return db(); }

    // Runs the restore window on file against the program's database, its question answered
    // Yes; returns what it showed.
    QList<Shown> restore(const QString &file, const std::function<void(QWidget *)> &whileRunning = {});
    // A database with the rows of the program's database, for a file made from it.
    std::unique_ptr<TestDatabase> copyOfDatabase();

    LogFile m_log;
    QTemporaryDir m_work;
    QString m_base; // a backup of the program's database in its first state
    QString m_productObjects; // the catalog of the program's database in its first state
};

void TstBackup::initTestCase()
{
    WindowTestBase::initTestCase();
    m_log.start();
    // A runtime folder of this program's own, so that what its backups leave there is told
    // apart from what other test programs do at the same time.
    const QString runtime = m_work.filePath(QStringLiteral("runtime"));
    QVERIFY(QDir().mkpath(runtime));
    QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    m_productObjects = productObjects(fixture());
    m_base = m_work.filePath(QStringLiteral("base.backup"));
    dumpTestDatabase(database().name(),
                     {QStringLiteral("--format"), QStringLiteral("custom"), QStringLiteral("--file"), m_base});
}

// The program's connection on the database; an application-data folder of the test's own,
// without settings.
void TstBackup::init()
{
    WindowTestBase::init();
    QVERIFY(QDir().mkpath(session().SettingsDir));
}

void TstBackup::pgPassFile_data()
{
    QTest::addColumn<QString>("before"); // "<missing>" for no file
    QTest::addColumn<QStringList>("connection");
    QTest::addColumn<QString>("after");

    const QStringList base{"db1", "5432", "postgres", "admin", "secret"};
    QTest::newRow("no file yet") << "<missing>" << base << "db1:5432:postgres:admin:secret\n";
    QTest::newRow("same entry again leaves the file alone")
        << "*:*:*:other:x\ndb1:5432:postgres:admin:secret\n"
        << base << "*:*:*:other:x\ndb1:5432:postgres:admin:secret\n";
    QTest::newRow("changed password replaces that entry only")
        << "db1:5432:postgres:admin:old\nhost2:5432:postgres:admin:old\n"
        << base << "db1:5432:postgres:admin:secret\nhost2:5432:postgres:admin:old\n";
    QTest::newRow("another database is added last")
        << "db1:5432:kovo:admin:secret\n"
        << base << "db1:5432:kovo:admin:secret\ndb1:5432:postgres:admin:secret\n";
    QTest::newRow("colon and backslash escaped")
        << "<missing>" << QStringList{"db1", "5432", "postgres", "ad:min", "p\\a:ss;}"}
        << "db1:5432:postgres:ad\\:min:p\\\\a\\:ss;}\n";
    QTest::newRow("a primary and its standby: an entry for each")
        << "db2:5432:postgres:admin:old\n"
        << QStringList{"db1,db2", "5432", "postgres", "admin", "secret"}
        << "db2:5432:postgres:admin:secret\ndb1:5432:postgres:admin:secret\n";
    QTest::newRow("older file with CR LF and no last line break")
        << "db1:5432:postgres:admin:old\r\n*:*:*:x:y" << base << "db1:5432:postgres:admin:secret\n*:*:*:x:y\n";
}

void TstBackup::pgPassFile()
{
    QFETCH(QString, before);
    QFETCH(QStringList, connection);
    QFETCH(QString, after);
    const QString path = m_work.filePath(QStringLiteral("pgpass"));
    QFile::remove(path);
    if (before != QStringLiteral("<missing>"))
        writeText(path, before);
    AddPgPassEntry(path, {connection[0], connection[1], connection[2], connection[3], connection[4]});
    QCOMPARE(fileText(path), after);
    // libpq ignores a password file that others can read.
    QCOMPARE(QFile(path).permissions() & ~(QFile::ReadUser | QFile::WriteUser), QFile::ReadOwner | QFile::WriteOwner);
}

void TstBackup::backupFileName()
{
    const QDateTime serverTime(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::UTC);
    QCOMPARE(BackupFilePath(QStringLiteral("/srv/backup"), serverTime),
             QStringLiteral("/srv/backup/OVO220240305140709.backup"));
}

void TstBackup::clientArguments_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("oldServer");
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("pg_dump, current server: schema OVO2 in tar format")
        << "pg_dump" << false
        << QStringList{"--host",   "db 1",         "--port",        "5432",     "--username", "ad min",
                       "--dbname", "-kovo",        "--no-password", "--format", "tar",        "--verbose",
                       "--file",   "/b/-x.backup", "--schema",      "\"OVO2\""};
    QTest::newRow("pg_dump, old server: whole database in custom format")
        << "pg_dump" << true << QStringList{"-h", "db 1", "-p", "5432", "-U",           "ad min", "--no-password", "-F",
                                            "c",  "-b",   "-v", "-f",   "/b/-x.backup", "--",     "-kovo"};
    QTest::newRow("pg_restore lists the file, reaching no server")
        << "list" << false << QStringList{"--list", "--", "/b/-x.backup"};
    QTest::newRow("pg_restore writes the chosen rows as text, reaching no server")
        << "data" << false << QStringList{"--data-only", "--use-list=/t/list", "--file=-", "--", "/b/-x.backup"};
}

void TstBackup::clientArguments()
{
    QFETCH(QString, program);
    QFETCH(bool, oldServer);
    QFETCH(QStringList, arguments);
    const TPgConnection c{"db 1", "5432", "-kovo", "ad min", "s3cr et"};
    const QString file = QStringLiteral("/b/-x.backup");
    const QStringList actual = program == QLatin1String("pg_dump") ? PgDumpArguments(c, file, oldServer)
        : program == QLatin1String("list")                         ? PgRestoreListArguments(file)
                                           : PgRestoreDataArguments(file, QStringLiteral("/t/list"));
    QCOMPARE(actual, arguments);
    for (const QString &argument : actual)
        QVERIFY(!argument.contains(QStringLiteral("s3cr")));
}

void TstBackup::backupChecks_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");

    QTest::newRow("program empty") << "edtExePath"
                                   << ""
                                   << "pg_dump.exeが未指定です。";
    QTest::newRow("program missing") << "edtExePath"
                                     << "/nowhere/pg_dump"
                                     << "pg_dump.exeの指定が間違っています。";
    QTest::newRow("program is a folder") << "edtExePath"
                                         << "/usr/bin"
                                         << "pg_dump.exeの指定が間違っています。";
    QTest::newRow("folder empty") << "edtOutPath"
                                  << ""
                                  << "バックアップ保存先を指定してください。";
    QTest::newRow("folder missing") << "edtOutPath"
                                    << "/nowhere/backup"
                                    << "バックアップ保存先が存在しません。";
}

void TstBackup::backupChecks()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, message);
    TFrmBackUp w;
    w.show();
    fillBackup(&w, m_work.path());
    edit(&w, qPrintable(field))->setText(value);
    Dialogs::Script script;
    child<QPushButton>(&w, "bbtnBackUp")->click();

    QCOMPARE(script.shown().size(), 1);
    QCOMPARE(script.shown()[0].caption, QStringLiteral("バックアップ"));
    QCOMPARE(script.shown()[0].icon, Dialogs::Icon::Warning);
    QCOMPARE(script.shown()[0].text, message);
    QCOMPARE(w.focusWidget(), edit(&w, qPrintable(field)));
}

void TstBackup::restoreChecks_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");

    QTest::newRow("program empty") << "edtExePath"
                                   << ""
                                   << "pg_restore.exeが未指定です。";
    QTest::newRow("program missing") << "edtExePath"
                                     << "/nowhere/pg_restore"
                                     << "pg_restore.exeの指定が間違っています。";
    QTest::newRow("backup file blank") << "edtBackFile"
                                       << "  "
                                       << "バックアップファイルが未指定です。";
    QTest::newRow("backup file missing") << "edtBackFile"
                                         << "/nowhere/OVO2.backup"
                                         << "バックアップファイルの指定が間違っています。";
}

void TstBackup::restoreChecks()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, message);
    const QString backup = m_work.filePath(QStringLiteral("OVO2x.backup"));
    writeText(backup, QStringLiteral("x"));
    TFrmRestore w;
    w.show();
    fillRestore(&w, backup);
    edit(&w, qPrintable(field))->setText(value);
    Dialogs::Script script;
    child<QPushButton>(&w, "bbtnBackUp")->click();

    QCOMPARE(script.shown().size(), 1);
    QCOMPARE(script.shown()[0].caption, QStringLiteral("OVO2"));
    QCOMPARE(script.shown()[0].icon, Dialogs::Icon::Warning);
    QCOMPARE(script.shown()[0].text, message);
    QCOMPARE(w.focusWidget(), edit(&w, qPrintable(field)));
}

void TstBackup::settingsSavedAndRestored()
{
    {
        TFrmBackUp w;
        w.show();
        // With no program stored, the box offers the installed one.
        QCOMPARE(edit(&w, "edtExePath")->text(), kPgBin + QStringLiteral("pg_dump"));
        fillBackup(&w, QStringLiteral("/srv/backup"), QStringLiteral("/opt/pg/bin/pg_dump"));
        child<QCheckBox>(&w, "cbPostVer")->setChecked(true);
        Dialogs::Script script;
        child<QPushButton>(&w, "bbtnParamSave")->click();
        QCOMPARE(script.shown().size(), 1);
        QCOMPARE(script.shown()[0].caption, QStringLiteral("バックアップ"));
        QCOMPARE(script.shown()[0].icon, Dialogs::Icon::Information);
        QCOMPARE(script.shown()[0].text, QStringLiteral("設定保存しました。"));
    }
    {
        TFrmBackUp w;
        w.show();
        QCOMPARE(edit(&w, "edtExePath")->text(), QStringLiteral("/opt/pg/bin/pg_dump"));
        QCOMPARE(edit(&w, "edtOutPath")->text(), QStringLiteral("/srv/backup"));
        QVERIFY(child<QCheckBox>(&w, "cbPostVer")->isChecked());
    }
    {
        // The restore window shares the server-version box and keeps its own program.
        TFrmRestore w;
        w.show();
        QCOMPARE(edit(&w, "edtExePath")->text(), kPgBin + QStringLiteral("pg_restore"));
        QVERIFY(child<QCheckBox>(&w, "cbPostVer")->isChecked());
        child<QCheckBox>(&w, "cbPostVer")->setChecked(false);
        edit(&w, "edtExePath")->setText(kPgBin + QStringLiteral("pg_restore"));
        Dialogs::Script script;
        child<QPushButton>(&w, "bbtnParamSave")->click();
        QCOMPARE(script.shown().size(), 1);
        QCOMPARE(script.shown()[0].caption, QStringLiteral("OVO2"));
        QCOMPARE(script.shown()[0].text, QStringLiteral("設定保存しました。"));
    }
    TFrmRestore w;
    w.show();
    QCOMPARE(edit(&w, "edtExePath")->text(), kPgBin + QStringLiteral("pg_restore"));
    QVERIFY(!child<QCheckBox>(&w, "cbPostVer")->isChecked());
    TFrmBackUp b;
    b.show();
    QCOMPARE(edit(&b, "edtExePath")->text(), QStringLiteral("/opt/pg/bin/pg_dump"));
}

// The backup reads the program's own database as the logged-in user: the window shows which,
// read-only, asks for no password and stores no connection. What an earlier version kept
// for it in its files (a connection in the settings, its password there, and the password file
// handed to pg_dump) goes at the first showing.
void TstBackup::backupWindowShowsItsDatabase()
{
    const QString section = QStringLiteral("BACKUP");
    for (const char *key : {"SERVER", "DB", "PORT", "USER", "PASS"})
        WriteIniString(section, QString::fromLatin1(key), QStringLiteral("old-") + QString::fromLatin1(key));
    const QString oldPassFile = GetAppDataPath() + QStringLiteral("/postgresql/pgpass.conf");
    QVERIFY(QDir().mkpath(QFileInfo(oldPassFile).path()));
    writeText(oldPassFile, QStringLiteral("db1:5432:postgres:postgres:old-secret\n"));

    TFrmBackUp w;
    w.show();
    QCOMPARE(fieldKinds(&w),
             (QStringList{"edtDataSource shown", "edtDb shown", "edtExePath typed", "edtOutPath typed", "edtPort shown",
                          "edtServer shown", "edtUser shown"}));
    QCOMPARE(edit(&w, "edtDataSource")->text(), TestDatabase::dataSource());
    QCOMPARE(edit(&w, "edtServer")->text(), QStringLiteral("127.0.0.1"));
    QCOMPARE(edit(&w, "edtPort")->text(), qEnvironmentVariable("KOVO_TEST_PORT"));
    QCOMPARE(edit(&w, "edtDb")->text(), database().name());
    QCOMPARE(edit(&w, "edtUser")->text(), program().user());
    QVERIFY(!program().user().isEmpty());

    QVERIFY(!QFile::exists(oldPassFile));
    QString value;
    for (const char *key : {"SERVER", "DB", "PORT", "USER", "PASS"})
        QVERIFY2(!IniFile(SettingsFilePath()).readString(section, QString::fromLatin1(key), value), key);

    fillBackup(&w, m_work.path());
    Dialogs::Script script;
    child<QPushButton>(&w, "bbtnParamSave")->click();
    QCOMPARE(script.texts(), QStringList{QStringLiteral("設定保存しました。")});
    QVERIFY(!IniFile(SettingsFilePath()).readString(section, QStringLiteral("PASS"), value));
    QVERIFY(ReadIniString(section, QStringLiteral("PGDUMP"), value));
    QCOMPARE(value, kPgBin + QStringLiteral("pg_dump"));
}

// The restore replaces the tables of the program's own database: the window shows which,
// read-only, and asks for no connection or password, so that its 保存 stores none.
void TstBackup::restoreWindowShowsItsDatabase()
{
    QFile::remove(SettingsFilePath());
    TFrmRestore w;
    w.show();
    QCOMPARE(fieldKinds(&w),
             (QStringList{"edtBackFile typed", "edtDataSource shown", "edtDb shown", "edtExePath typed",
                          "edtServer shown"}));
    QCOMPARE(edit(&w, "edtDataSource")->text(), TestDatabase::dataSource());
    QCOMPARE(edit(&w, "edtServer")->text(), QStringLiteral("127.0.0.1:") + qEnvironmentVariable("KOVO_TEST_PORT"));
    QCOMPARE(edit(&w, "edtDb")->text(), database().name());

    Dialogs::Script script;
    child<QPushButton>(&w, "bbtnParamSave")->click();
    QCOMPARE(script.texts(), QStringList{QStringLiteral("設定保存しました。")});
    QString value;
    QVERIFY(ReadIniString(QStringLiteral("BACKUP"), QStringLiteral("PGRESTORE"), value));
    QCOMPARE(value, kPgBin + QStringLiteral("pg_restore"));
    for (const char *key : {"SERVER", "DB", "PORT", "USER", "PASS"}) {
        QVERIFY(ReadIniString(QStringLiteral("BACKUP"), QString::fromLatin1(key), value));
        QVERIFY2(value.isEmpty(), key);
    }
}

void TstBackup::openersShowTheWindows()
{
    QWidget owner;
    const QList<std::pair<std::function<void(QWidget *)>, QString>> windows{
        {WindowOpeners().Backup, QStringLiteral("データベースバックアップ")},
        {WindowOpeners().Restore, QStringLiteral("データベースリストア")}};
    for (const auto &[open, title] : windows) {
        QVERIFY(open);
        QString shownTitle;
        QSize size;
        whenModal([&](QWidget *w) {
            shownTitle = child<TShadowLabel>(w, "slblTitle")->text();
            size = w->size();
            w->close();
        });
        open(&owner);
        QCOMPARE(shownTitle, title);
        QCOMPARE(size.width(), 509);
    }
}

void TstBackup::backupAndRestoreRoundTrip_data()
{
    QTest::addColumn<bool>("oldServer");
    QTest::newRow("current server: schema OVO2 in tar form") << false;
    QTest::newRow("old server: whole database in custom form") << true;
}

// The rows come back exactly: texts with tabs, line breaks, backslashes and Japanese, NULLs,
// a birth date in Tokyo's daylight-saving gap, fractions of seconds.
void TstBackup::backupAndRestoreRoundTrip()
{
    QFETCH(bool, oldServer);
    exec(
        fixture(),
        QStringLiteral(
            "INSERT INTO \"OVO2\".\"M_KANJA\" (\"ID\", \"RNO\", \"ACTKBN\", \"KANA\", \"NAME\", \"BIRTH\", \"ADR1\", \"BIKO\", \"INSDTM\")"
            " VALUES (7, 1, 1, 'ｺｳｿｸ ﾊﾅｺ', '拘束\t花子', '1949-04-03 00:00:00+09', E'a\\\\b\\nc', NULL,"
            " '2024-03-05 14:07:09.123456+09'),"
            " (7, 2, 0, '', 'COPY \"OVO2\".x FROM stdin;', NULL, E'\\\\.', '{\"a\",b}', NULL)"));
    exec(
        fixture(),
        QStringLiteral("INSERT INTO \"OVO2\".\"M_SYSTEM\" (\"CODE\", \"DBL1\", \"STR1\") VALUES (20000, 0.1, '病院')"));
    const QStringList before = TestDatabase::contentOfOVO2(program());
    const QString items = QStringLiteral("SELECT count(*) AS V FROM \"OVO2\".\"M_ITEM\"");
    QCOMPARE(scalar(program(), items), QStringLiteral("45"));

    QDir folder(m_work.filePath(oldServer ? QStringLiteral("round-old") : QStringLiteral("round")));
    QVERIFY(folder.mkpath(QStringLiteral(".")));
    QString backupFile;
    {
        TFrmBackUp w;
        w.show();
        // Typed with a trailing separator, as a user may.
        fillBackup(&w, folder.path() + u'/');
        child<QCheckBox>(&w, "cbPostVer")->setChecked(oldServer);
        auto *run = child<QPushButton>(&w, "bbtnBackUp");
        bool enabledWhileRunning = true;
        bool stopEnabledWhileRunning = false;
        bool visibleAfterCloseTries = false;
        QTimer::singleShot(0, &w, [&] {
            enabledWhileRunning = run->isEnabled();
            stopEnabledWhileRunning = child<QPushButton>(&w, "bbtnStop")->isEnabled();
            QTest::keyClick(edit(&w, "edtServer"), Qt::Key_Escape);
            w.close();
            visibleAfterCloseTries = w.isVisible();
        });
        // The file is named after the server's clock, not this PC's.
        FixedClock clock(QDateTime(QDate(2031, 1, 2), QTime(3, 4, 5)));
        clock.setServer(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
        const QDateTime before = Clock::current().serverNow();
        Dialogs::Script script;
        runConfirmed(&w, script);

        const auto all = shown(script);
        QCOMPARE(all.size(), 2);
        QCOMPARE(all[0].caption, QStringLiteral("バックアップ"));
        QCOMPARE(all[0].icon, Dialogs::Icon::Information);
        QCOMPARE(all[0].text, kBackupQuestion);
        QCOMPARE(all[1].caption, QStringLiteral("バックアップ"));
        QCOMPARE(all[1].icon, Dialogs::Icon::Information);
        QCOMPARE(all[1].text, QStringLiteral("バックアップ終了しました。"));
        QVERIFY(!enabledWhileRunning);
        QVERIFY(stopEnabledWhileRunning);
        QVERIFY(visibleAfterCloseTries);
        QVERIFY(run->isEnabled());
        QVERIFY(!child<QPushButton>(&w, "bbtnStop")->isEnabled());

        const QStringList files = folder.entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        const QRegularExpressionMatch name =
            QRegularExpression(QStringLiteral("^OVO2(\\d{14})\\.backup$")).match(files[0]);
        QVERIFY2(name.hasMatch(), qPrintable(files[0]));
        QCOMPARE(files[0], QStringLiteral("OVO220240305140709.backup"));
        const QDateTime stamp = QDateTime::fromString(name.captured(1), QStringLiteral("yyyyMMddhhmmss"));
        QVERIFY(qAbs(before.secsTo(QDateTime(stamp.date(), stamp.time(), Qt::UTC))) <= 60);
        backupFile = folder.filePath(files[0]);
        QVERIFY(QFileInfo(backupFile).size() > 0);
        // The password file handed to pg_dump is gone with the run.
        QCOMPARE(privatePassFolders(), QStringList());
    }

    // Changes after the backup, which the restore must undo.
    exec(fixture(), QStringLiteral("DELETE FROM \"OVO2\".\"M_ITEM\""));
    exec(program(), QStringLiteral("UPDATE \"OVO2\".\"M_KANJA\" SET \"NAME\" = 'x'"));
    QCOMPARE(scalar(program(), items), QStringLiteral("0"));

    TFrmRestore w;
    w.show();
    fillRestore(&w, backupFile);
    child<QCheckBox>(&w, "cbPostVer")->setChecked(oldServer);
    Dialogs::Script script;
    runConfirmed(&w, script);

    const auto all = shown(script);
    QCOMPARE(all.size(), 2);
    QCOMPARE(all[0].caption, QStringLiteral("OVO2"));
    QCOMPARE(all[0].icon, Dialogs::Icon::Warning);
    QCOMPARE(all[0].text, kRestoreQuestion);
    QCOMPARE(all[1].caption, QStringLiteral("OVO2"));
    QCOMPARE(all[1].icon, Dialogs::Icon::Information);
    QCOMPARE(all[1].text, QStringLiteral("リストアー終了しました。"));
    // The program's own connection sees the restored rows at once.
    QCOMPARE(TestDatabase::contentOfOVO2(program()), before);
    QCOMPARE(scalar(program(),
                    QStringLiteral("SELECT string_agg(nspname, ',') AS V FROM pg_namespace "
                                   "WHERE nspname LIKE 'OVO2%'")),
             QStringLiteral("OVO2"));
    QCOMPARE(productObjects(program()), m_productObjects);
}

namespace {

// A stand-in for pg_dump that writes down what it was given (the password file's folder and
// file with their modes and text, its arguments, its environment), writes part of the file
// and ends with the exit code given.
QString recordingDump(const QString &folder, const QString &report, int exitCode)
{
    const QString path = folder + QStringLiteral("/recording-dump");
    writeText(
        path,
        QStringLiteral("#!/bin/sh\n"
                       "{ echo \"$PGPASSFILE\"; stat -c %a \"$(dirname \"$PGPASSFILE\")\" \"$PGPASSFILE\";"
                       " cat \"$PGPASSFILE\"; echo ARGUMENTS; printf '%s\\n' \"$@\"; echo ENVIRONMENT; env; } >'%1'\n"
                       "while [ $# -gt 0 ]; do [ \"$1\" = --file ] && file=$2; shift; done\n"
                       "printf 'part' >\"$file\"\n"
                       "[ %2 -eq 0 ] || echo 'pg_dump: error: connection to server failed' >&2\n"
                       "exit %2\n")
            .arg(report)
            .arg(exitCode));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace

void TstBackup::passwordReachesPgDumpInAPrivateFile_data()
{
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("ownPassword"); // else the connection had it from libpq's password file
    QTest::newRow("a backup that succeeds") << 0 << true;
    QTest::newRow("a backup that fails") << 1 << true;
    QTest::newRow("a connection without a password of its own") << 0 << false;
}

// pg_dump logs in as the program's connection did: its user, and its password in a password
// file of a new folder that only the user can open, gone once pg_dump has ended, whether it
// succeeded or not. The password is on no command line and in no environment; a connection
// that had it from libpq's password file leaves pg_dump to find it there too.
void TstBackup::passwordReachesPgDumpInAPrivateFile()
{
    QFETCH(int, exitCode);
    QFETCH(bool, ownPassword);
    QString libpqFile;
    if (!ownPassword) {
        libpqFile = TestDatabase::writePasswordFile(m_work.path());
        program().close();
        program().open(TestDatabase::dataSource(), QString(), QStringLiteral("postgres"), database().name());
    }
    const QString password = ownPassword ? TestDatabase::userPassword() : QString();
    QCOMPARE(program().password(), password);
    QDir folder(m_work.filePath(QStringLiteral("recorded")));
    QVERIFY(folder.removeRecursively() && folder.mkpath(QStringLiteral(".")));
    const QString report = m_work.filePath(QStringLiteral("recorded.txt"));

    TFrmBackUp w;
    w.show();
    fillBackup(&w, folder.path(), recordingDump(m_work.path(), report, exitCode));
    m_log.mark();
    Dialogs::Script script;
    runConfirmed(&w, script);
    qunsetenv("PGPASSFILE");

    const QStringList recorded = fileText(report).split(u'\n');
    const qsizetype arguments = recorded.indexOf(QStringLiteral("ARGUMENTS"));
    QVERIFY(arguments > 0);
    const QString passFile = recorded[0];
    const qsizetype environment = recorded.indexOf(QStringLiteral("ENVIRONMENT"));
    const QStringList given = recorded.mid(arguments + 1, environment - arguments - 1);
    for (const QString &line : given)
        QVERIFY2(password.isEmpty() || !line.contains(password), qPrintable(line));
    // What the program added to the environment it runs in (the test's own holds the password).
    for (const QString &line : recorded.mid(environment + 1)) {
        const qsizetype equals = line.indexOf(u'=');
        if (equals > 0 && qEnvironmentVariable(qPrintable(line.left(equals))) != line.mid(equals + 1))
            QVERIFY2(password.isEmpty() || !line.contains(password), qPrintable(line));
    }
    QCOMPARE(given.mid(0, 6),
             (QStringList{"--host", "127.0.0.1", "--port", qEnvironmentVariable("KOVO_TEST_PORT"), "--username",
                          program().user()}));
    QVERIFY(given.contains(database().name()));
    if (ownPassword) {
        QVERIFY2(passFile.startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/kovo-pgpass-")),
                 qPrintable(passFile));
        const TPgConnection login{QStringLiteral("127.0.0.1"), qEnvironmentVariable("KOVO_TEST_PORT"),
                                  database().name(), program().user(), password};
        QCOMPARE(recorded.mid(1, arguments - 1), (QStringList{"700", "600", PgPassEntry(login)}));
        QVERIFY(!QFileInfo::exists(QFileInfo(passFile).path()));
    } else {
        QCOMPARE(passFile, libpqFile);
    }
    QCOMPARE(privatePassFolders(), QStringList());

    const QStringList texts = script.texts();
    QCOMPARE(texts.size(), 2);
    QCOMPARE(texts[0], kBackupQuestion);
    const QString log = m_log.sinceMark();
    if (exitCode == 0) {
        QCOMPARE(texts[1], QStringLiteral("バックアップ終了しました。"));
        QCOMPARE(folder.entryList(QDir::Files).size(), 1);
    } else {
        QCOMPARE(texts[1],
                 QStringLiteral("バックアップに失敗しました。\r\nエラー内容: "
                                "pg_dump: error: connection to server failed"));
        // What pg_dump left behind is no backup.
        QCOMPARE(folder.entryList(QDir::Files), QStringList());
        QVERIFY2(log.contains(QStringLiteral("バックアップに失敗しました。")), qPrintable(log));
    }
    QVERIFY(password.isEmpty() || !log.contains(password));
    QVERIFY(child<QPushButton>(&w, "bbtnBackUp")->isEnabled());
}

void TstBackup::clientMessages_data()
{
    QTest::addColumn<QByteArray>("errorOutput");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    QTest::newRow("Japanese desktop: the last lines as written")
        << QByteArray("pg_dump: 最後に完了したステップ\npg_dump: エラー: サーバーへの接続に失敗しました: "
                      "ユーザー\"postgres\"のパスワード認証に失敗しました\n")
        << 1
        << "pg_dump: 最後に完了したステップ\r\npg_dump: エラー: サーバーへの接続に失敗しました: "
           "ユーザー\"postgres\"のパスワード認証に失敗しました";
    QTest::newRow("only the last five of the verbose steps")
        << QByteArray("step 1\nstep 2\n\nstep 3\nstep 4\nstep 5\nstep 6\npg_restore: error: could not read\n") << 1
        << "step 3\r\nstep 4\r\nstep 5\r\nstep 6\r\npg_restore: error: could not read";
    QTest::newRow("nothing written: the exit code") << QByteArray("\n") << 3 << "終了コード 3";
}

void TstBackup::clientMessages()
{
    QFETCH(QByteArray, errorOutput);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    ChildResult result;
    result.started = true;
    result.exitCode = exitCode;
    result.errorOutput = errorOutput;
    QCOMPARE(PgClientFailure(result), message);
}

void TstBackup::archiveListing_data()
{
    QTest::addColumn<QString>("listing");
    QTest::addColumn<QStringList>("refused");
    QTest::addColumn<QStringList>("missing");
    QTest::addColumn<QString>("dataList");

    const QString own = QStringLiteral(";\n; Archive created at 2026-12-14 01:46:13 UTC\n;\n"
                                       "7; 2615 16385 SCHEMA - OVO2 postgres\n"
                                       "216; 1259 16386 TABLE OVO2 M_ITEM postgres\n"
                                       "217; 1259 16393 TABLE OVO2 M_SYSTEM kovo\n"
                                       "3404; 0 0 COMMENT OVO2 TABLE \"M_ITEM\" postgres\n"
                                       "3405; 0 0 COMMENT OVO2 COLUMN \"M_ITEM\".\"ITEMNO\" postgres\n"
                                       "3396; 0 16393 TABLE DATA OVO2 M_SYSTEM kovo\n"
                                       "3395; 0 16386 TABLE DATA OVO2 M_ITEM postgres\n"
                                       "3252; 2606 16391 CONSTRAINT OVO2 M_ITEM M_ITEM_pkey postgres\n"
                                       "3250; 1259 16392 INDEX OVO2 D_SANTEI_DTE_idx postgres\n"
                                       "3410; 0 0 ACL OVO2 TABLE \"M_ITEM\" postgres\n");
    // The data entries keep the file's order (a tar file cannot be read in another).
    const QString ownData = QStringLiteral("3396; 0 16393 TABLE DATA OVO2 M_SYSTEM kovo\n"
                                           "3395; 0 16386 TABLE DATA OVO2 M_ITEM postgres\n");
    QTest::newRow("the schema, its tables, rows, keys, indexes, comments, grants")
        << own << QStringList() << QStringList() << ownData;
    QTest::newRow("an older dump of a whole database: public schema and plpgsql")
        << own
            + "6; 2615 2200 SCHEMA - public postgres\n3391; 0 0 COMMENT - SCHEMA public postgres\n"
              "1; 3079 11750 EXTENSION - plpgsql \n3392; 0 0 COMMENT - EXTENSION plpgsql \n"
        << QStringList() << QStringList() << ownData;
    QTest::newRow("every other kind is refused, named as found") << own
            + "2; 3079 16396 EXTENSION - dblink \n"
              "260; 1255 16442 FUNCTION OVO2 f() postgres\n"
              "3300; 2620 16450 TRIGGER OVO2 M_KANJA t postgres\n"
              "3301; 3466 16451 EVENT TRIGGER - et postgres\n"
              "218; 1259 16460 VIEW OVO2 v postgres\n"
              "219; 1259 16461 TABLE OVO2 M_ITEM_copy postgres\n"
              "3253; 2606 16462 FK CONSTRAINT OVO2 M_ITEM fk postgres\n"
              "3254; 2606 16463 CHECK CONSTRAINT OVO2 M_ITEM c postgres\n"
              "8; 2615 16464 SCHEMA - extra postgres\n"
              "3397; 0 16386 TABLE DATA OVO2 M_ITEM postgres\n"
              "3398; 0 16470 TABLE DATA extra M_ITEM postgres\n" << QStringList{"EXTENSION - dblink",
                                                                                "FUNCTION OVO2 f()",
                                                                                "TRIGGER OVO2 M_KANJA t",
                                                                                "EVENT TRIGGER - et",
                                                                                "VIEW OVO2 v",
                                                                                "TABLE OVO2 M_ITEM_copy",
                                                                                "FK CONSTRAINT OVO2 M_ITEM fk",
                                                                                "CHECK CONSTRAINT OVO2 M_ITEM c",
                                                                                "SCHEMA - extra",
                                                                                "TABLE DATA OVO2 M_ITEM",
                                                                                "TABLE DATA extra M_ITEM"}
                                                                 << QStringList() << ownData;
    QTest::newRow("the nursing-need system's tables are read past") << own
            + "220; 1259 16470 TABLE OVO2 D_NTDATA postgres\n"
              "3399; 0 16470 TABLE DATA OVO2 D_NTDATA postgres\n"
              "3255; 2606 16471 CONSTRAINT OVO2 D_NTDATA D_NTDATA_pkey postgres\n"
                                                                    << QStringList() << QStringList() << ownData;
    QTest::newRow("not a listing at all") << "garbage\n" << QStringList() << QStringList{"M_ITEM", "M_SYSTEM"} << "";
}

void TstBackup::archiveListing()
{
    QFETCH(QString, listing);
    QFETCH(QStringList, refused);
    QFETCH(QStringList, missing);
    QFETCH(QString, dataList);
    const TArchiveListing read = ReadArchiveListing(
        listing.toUtf8(), {QStringLiteral("M_ITEM"), QStringLiteral("M_SYSTEM")}, NursingNeedTables());
    QCOMPARE(read.refused, refused);
    QCOMPARE(read.missing, missing);
    QCOMPARE(QString::fromUtf8(read.dataList), dataList);
    QCOMPARE(read.order.size(), 2 - missing.size());
}

void TstBackup::copyStream_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("read"); // "begin T cols", one line per row, "end"
    QTest::addColumn<QString>("refusal");

    const QByteArray head = "--\n-- PostgreSQL database dump\n--\n\\restrict abc\nSET client_encoding = 'UTF8';\n"
                            "SELECT pg_catalog.set_config('search_path', '', false);\n";
    const QByteArray system = "COPY \"OVO2\".\"M_SYSTEM\" (\"CODE\", \"STR1\") FROM stdin;\n20000\t\\N\n\\.\n";
    QTest::newRow("values with escapes, NULL and Japanese") << head
            + "COPY \"OVO2\".\"M_ITEM\" (\"ITEMNO\", \"ITEMNM\") FROM stdin;\n"
              "1\ta\\tb\\\\c\\nd\\r\\101\\x42\n2\t\xe6\x97\xa5\xe6\x9c\xac\n3\t\\N\n4\t\n\\.\n"
            + system << QStringList{"begin M_ITEM ITEMNO,ITEMNM", "1|a\tb\\c\nd\rAB", "2|日本", "3|<NULL>", "4|", "end",
                                    "begin M_SYSTEM CODE,STR1",   "20000|<NULL>",     "end"}
                                                            << "";
    QTest::newRow("the rows of an older encoding")
        << QByteArray("SET client_encoding = 'EUC_JP';\nCOPY \"OVO2\".\"M_ITEM\" (\"ITEMNM\") FROM stdin;\n"
                      "\xc6\xfc\xcb\xdc\n\\.\nCOPY \"OVO2\".\"M_SYSTEM\" (\"CODE\") FROM stdin;\n\\.\n")
        << QStringList{"begin M_ITEM ITEMNM", "日本", "end", "begin M_SYSTEM CODE", "end"} << "";
    const QString wrongForm =
        QStringLiteral("バックアップファイルが正しくありません（テーブル「%1」のデータの形式が違います）。");
    QTest::newRow("a rewritten COPY statement") << head + "COPY \"OVO2\".\"M_ITEM\" TO PROGRAM 'touch /tmp/x';\n"
                                                << QStringList() << wrongForm.arg("M_ITEM");
    QTest::newRow("a statement behind the column list")
        << head + "COPY \"OVO2\".\"M_ITEM\" (\"ITEMNO\") FROM stdin; DROP TABLE x;\n"
        << QStringList() << wrongForm.arg("M_ITEM");
    QTest::newRow("another schema's table") << head + "COPY \"public\".\"M_ITEM\" (\"ITEMNO\") FROM stdin;\n"
                                            << QStringList() << wrongForm.arg("M_ITEM");
    QTest::newRow("the tables in another order") << head + system << QStringList() << wrongForm.arg("M_ITEM");
    QTest::newRow("a table's data once more after the last")
        << head + "COPY \"OVO2\".\"M_ITEM\" (\"ITEMNO\") FROM stdin;\n\\.\n" + system + system
        << QStringList{"begin M_ITEM ITEMNO", "end", "begin M_SYSTEM CODE,STR1", "20000|<NULL>", "end"}
        << "バックアップファイルが正しくありません（最後のテーブルのデータの後の行の形式が違います）。";
    QTest::newRow("rows as statements instead of COPY")
        << head + "INSERT INTO \"OVO2\".\"M_ITEM\" VALUES (1);\n"
        << QStringList()
        << "バックアップファイルが正しくありません（テーブル「M_ITEM」のデータが途中で終わっています）。";
    QTest::newRow("a row with a field too many")
        << head + "COPY \"OVO2\".\"M_ITEM\" (\"ITEMNO\") FROM stdin;\n1\n1\t2\n"
        << QStringList{"begin M_ITEM ITEMNO", "1"}
        << "バックアップファイルが正しくありません（テーブル「M_ITEM」のデータの2行目の列数が違います）。";
    // COPY itself refuses a character that an escape or a tab splits over two fields; one
    // decoder for every field would move its end into the next field.
    const QByteArray item = "COPY \"OVO2\".\"M_ITEM\" (\"ITEMNM\", \"DSPKBN\") FROM stdin;\nab\t1\n";
    const QString unreadable = QStringLiteral(
        "バックアップファイルが正しくありません（テーブル「M_ITEM」のデータの2行目に読めない文字があります）。");
    QTest::newRow("a character split over two fields by escapes")
        << head + item + "ab\\343\\201\t\\202x\n\\.\n" + system << QStringList{"begin M_ITEM ITEMNM,DSPKBN", "ab|1"}
        << unreadable;
    QTest::newRow("a character split over two fields as bytes")
        << head + item + "ab\xe3\x81\t\x82x\n\\.\n" + system << QStringList{"begin M_ITEM ITEMNM,DSPKBN", "ab|1"}
        << unreadable;
    QTest::newRow("a character of an older encoding split over two fields")
        << "SET client_encoding = 'EUC_JP';\n" + item + "ab\xc6\t\xfcx\n\\.\n" + system
        << QStringList{"begin M_ITEM ITEMNM,DSPKBN", "ab|1"} << unreadable;
    QTest::newRow("a field that ends inside a character")
        << head + item + "1\tab\\343\\201\n\\.\n" + system << QStringList{"begin M_ITEM ITEMNM,DSPKBN", "ab|1"}
        << unreadable;
    // No text column holds NUL, however it is written.
    const QString nul = QStringLiteral(
        "バックアップファイルが正しくありません（テーブル「M_ITEM」のデータの2行目に保存できない文字（NUL）があります）。");
    for (const QByteArray &written :
         {QByteArray("\\000"), QByteArray("\\0"), QByteArray("\\x00"), QByteArray("\\x0"), QByteArray(1, '\0')})
        QTest::newRow(("NUL written as " + (written.at(0) ? written : QByteArray("the byte"))).constData())
            << head + item + "a" + written + "z\t1\n\\.\n" + system << QStringList{"begin M_ITEM ITEMNM,DSPKBN", "ab|1"}
            << nul;
    QTest::newRow("cut inside the rows")
        << head + "COPY \"OVO2\".\"M_ITEM\" (\"ITEMNO\") FROM stdin;\n1\n2"
        << QStringList{"begin M_ITEM ITEMNO", "1", "2"}
        << "バックアップファイルが正しくありません（テーブル「M_ITEM」のデータが途中で終わっています）。";
}

void TstBackup::copyStream()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, read);
    QFETCH(QString, refusal);
    TCopyStream stream({QStringLiteral("M_ITEM"), QStringLiteral("M_SYSTEM")});
    QStringList seen;
    stream.onBegin = [&](const QString &table, const QStringList &columns) {
        seen << QStringLiteral("begin %1 %2").arg(table, columns.join(u','));
    };
    stream.onRow = [&](const QVariantList &values) {
        QStringList fields;
        for (const QVariant &v : values)
            fields << (v.isValid() ? v.toString() : QStringLiteral("<NULL>"));
        seen << fields.join(u'|');
    };
    stream.onEnd = [&] { seen << QStringLiteral("end"); };
    QString refused;
    try {
        // Fed in small pieces, as a pipe hands them over.
        for (qsizetype i = 0; i < text.size(); i += 7)
            stream.feed(text.mid(i, 7));
        stream.finish();
    } catch (const RestoreRefused &e) {
        refused = e.text();
    }
    QCOMPARE(refused, refusal);
    QCOMPARE(seen, read);
}

void TstBackup::overLongLine_data()
{
    QTest::addColumn<QByteArray>("before"); // the stream up to the long line
    QTest::addColumn<qsizetype>("length"); // of the long line, without its end
    QTest::addColumn<QString>("refusal"); // empty: read

    const QByteArray head = "SET client_encoding = 'UTF8';\n";
    const QByteArray item = "COPY \"OVO2\".\"M_ITEM\" (\"ITEMNM\") FROM stdin;\nab\nc\n";
    QTest::newRow("a row of the longest length") << head + item << TCopyStream::kMaxLineBytes << "";
    QTest::newRow("a row a byte longer") << head + item
                                         << TCopyStream::kMaxLineBytes
            + 1 << "バックアップファイルが正しくありません（テーブル「M_ITEM」のデータの3行目が1MBを超えています）。";
    QTest::newRow("an endless row")
        << head + item << qsizetype(64) * 1024 * 1024
        << "バックアップファイルが正しくありません（テーブル「M_ITEM」のデータの3行目が1MBを超えています）。";
    QTest::newRow("an endless line before the rows")
        << head << qsizetype(64) * 1024 * 1024
        << "バックアップファイルが正しくありません（テーブル「M_ITEM」のデータの前の行が1MBを超えています）。";
}

// A line is refused as soon as it passes the longest length: what the reader holds of it
// never grows beyond, however much follows.
void TstBackup::overLongLine()
{
    QFETCH(QByteArray, before);
    QFETCH(qsizetype, length);
    QFETCH(QString, refusal);
    TCopyStream stream({QStringLiteral("M_ITEM")});
    qint64 rows = 0;
    stream.onRow = [&](const QVariantList &) { ++rows; };
    constexpr qsizetype kChunk = 64 * 1024;
    const QByteArray chunk(kChunk, 'a');
    qsizetype fed = 0;
    qsizetype mostHeld = 0;
    QString refused;
    try {
        stream.feed(before);
        for (; fed < length; fed += kChunk) {
            stream.feed(chunk.left(std::min(kChunk, length - fed)));
            mostHeld = std::max(mostHeld, stream.pendingBytes());
        }
        stream.feed("\n\\.\n");
        stream.finish();
    } catch (const RestoreRefused &e) {
        refused = e.text();
    }
    QCOMPARE(refused, refusal);
    QVERIFY(mostHeld <= TCopyStream::kMaxLineBytes);
    if (refusal.isEmpty()) {
        QCOMPARE(rows, 3);
    } else {
        // Refused within the chunk that passed the length.
        QVERIFY2(fed <= TCopyStream::kMaxLineBytes, qPrintable(QString::number(fed)));
    }
}

void TstBackup::loadRefusesWhatItCannotPlace_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QString>("refusal");

    QTest::newRow("a table the schema does not have")
        << "M_NONE" << QStringList{"ITEMNM"} << "バックアップファイルに不明なテーブル「M_NONE」があります。";
    QTest::newRow("a column named twice") << "M_ITEM" << QStringList{"ITEMNM", "ITEMNM"}
                                          << "バックアップファイルのテーブル「M_ITEM」の列「ITEMNM」が重複しています。";
    QTest::newRow("a column the table does not have")
        << "M_ITEM" << QStringList{"ITEMNM", "COLOR"}
        << "バックアップファイルのテーブル「M_ITEM」に不明な列「COLOR」があります。";
}

// The load names what it cannot place, and the restore's window words it; nothing is loaded.
void TstBackup::loadRefusesWhatItCannotPlace()
{
    QFETCH(QString, table);
    QFETCH(QStringList, columns);
    QFETCH(QString, refusal);
    TRestoreLoad load(db(), QStringLiteral("OVO2"));
    const TRestoreLoadRefusal refused = load.beginTable(table, columns);
    QVERIFY(refused);
    QCOMPARE(RestoreLoadRefusalText(refused), refusal);
    QVERIFY_THROWS_EXCEPTION(RestoreRefused, RefuseRestore(refused));
    QCOMPARE(load.rows(), 0);
}

void TstBackup::fileDialogsAreScripted()
{
    TFileDialog::Script files;
    files.answer(QStringLiteral("/usr/lib/postgresql/15/bin/pg_dump"));
    files.answer(m_work.path() + u'/');
    files.answer(QStringLiteral("/usr/lib/postgresql/15/bin/pg_restore"));
    files.answer(QStringLiteral("/srv/OVO2x.backup"));
    TFrmBackUp b;
    b.show();
    child<QToolButton>(&b, "epbExePath")->click();
    child<QToolButton>(&b, "spbOutPath")->click();
    QCOMPARE(edit(&b, "edtExePath")->text(), QStringLiteral("/usr/lib/postgresql/15/bin/pg_dump"));
    QCOMPARE(edit(&b, "edtOutPath")->text(), m_work.path());
    TFrmRestore r;
    r.show();
    child<QToolButton>(&r, "epbExePath")->click();
    child<QToolButton>(&r, "SpeedButton1")->click();
    QCOMPARE(edit(&r, "edtExePath")->text(), QStringLiteral("/usr/lib/postgresql/15/bin/pg_restore"));
    QCOMPARE(edit(&r, "edtBackFile")->text(), QStringLiteral("/srv/OVO2x.backup"));

    const auto &shown = files.shown();
    QCOMPARE(shown.size(), 4);
    QCOMPARE(shown[0].kind, TFileDialog::Open);
    QCOMPARE(shown[0].title, QStringLiteral("pg_dump.exe指定"));
    QCOMPARE(shown[1].kind, TFileDialog::Folder);
    QCOMPARE(shown[2].title, QStringLiteral("pg_restore.exe指定"));
    QCOMPARE(shown[3].kind, TFileDialog::Open);
    QCOMPARE(shown[3].title, QStringLiteral("バックアップファイル指定"));
}

namespace {

// Runs pg_dump on the test cluster with the given arguments after the connection ones.
void dumpTestDatabase(const QString &database, const QStringList &arguments)
{
    // As "postgres": files from elsewhere may hold what the application's user cannot read.
    const TPgConnection c{QStringLiteral("127.0.0.1"), qEnvironmentVariable("KOVO_TEST_PORT"), database,
                          QStringLiteral("postgres"), TestDatabase::superuserPassword()};
    const TPgPassFile passFile(c);
    const QStringList connection{QStringLiteral("--host"),       c.server, QStringLiteral("--port"),   c.port,
                                 QStringLiteral("--username"),   c.user,   QStringLiteral("--dbname"), database,
                                 QStringLiteral("--no-password")};
    const ChildResult result =
        RunPgClient(kPgBin + QStringLiteral("pg_dump"), connection + arguments, {}, passFile.path());
    if (!PgClientFailure(result).isEmpty())
        qFatal("pg_dump failed: %s", qPrintable(PgClientFailure(result)));
}

ChildResult restoreAsSuperuser(const QString &database, const QString &file)
{
    const TPgPassFile passFile({QStringLiteral("127.0.0.1"), qEnvironmentVariable("KOVO_TEST_PORT"), database,
                                QStringLiteral("postgres"), TestDatabase::superuserPassword()});
    return RunPgClient(kPgBin + QStringLiteral("pg_restore"),
                       {QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                        qEnvironmentVariable("KOVO_TEST_PORT"), QStringLiteral("--username"),
                        QStringLiteral("postgres"), QStringLiteral("--no-password"), QStringLiteral("--dbname"),
                        database, QStringLiteral("--"), file},
                       {}, passFile.path());
}

// Cuts a file at size bytes: its table of contents stays readable, its data does not.
void truncateFile(const QString &path, qint64 size)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite) || !f.resize(size))
        qFatal("cannot truncate %s", qPrintable(path));
}

// Where the header of the first table's data starts in a tar archive of pg_dump.
qint64 firstDataInTar(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    const QByteArray tar = f.readAll();
    static const QRegularExpression dataMember(QStringLiteral("^\\d+\\.dat$"));
    for (qint64 header = 0; header + 512 <= tar.size(); header += 512) {
        const QString name = QString::fromLatin1(tar.mid(header, 100).constData());
        if (dataMember.match(name).hasMatch())
            return header;
    }
    qFatal("no table data in %s", qPrintable(path));
}

} // namespace

void TstBackup::failedRestoreKeepsTheData_data()
{
    QTest::addColumn<QString>("archive");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("logged"); // what the log adds: pg_restore's own words
    const QString otherKinds =
        QStringLiteral("バックアップファイルに身体拘束管理のデータ以外のものが含まれています。\r\n");
    const QString unreadable = QStringLiteral("バックアップファイルを読めませんでした。"
                                              "このシステムのバックアップで作成したファイルか、"
                                              "ファイルが壊れていないかを確認してください。");
    const QString damaged =
        QStringLiteral("バックアップファイルのデータを読めませんでした。ファイルが壊れている可能性があります。");
    QTest::newRow("not a backup file") << "text" << unreadable << "input file does not appear to be a valid archive";
    QTest::newRow("a dump in plain SQL")
        << "plain"
        << "指定されたファイルはSQL形式のダンプで、このシステムのバックアップ（tar形式またはカスタム形式）ではありません。"
           "バックアップで作成したファイルを指定してください。"
        << "Please use psql.";
    QTest::newRow("another schema's dump")
        << "other schema" << otherKinds + "SCHEMA - other\r\nTABLE other t\r\nTABLE DATA other t"
        << "";
    QTest::newRow("a whole database without OVO2")
        << "database without OVO2" << otherKinds + "SCHEMA - other\r\nTABLE other t\r\nTABLE DATA other t"
        << "";
    QTest::newRow("a damaged archive") << "damaged" << damaged << "pg_restore: error: ";
    QTest::newRow("a damaged custom archive") << "damaged custom" << damaged << "pg_restore: error: ";
    QTest::newRow("a schema OVO2 without all its tables")
        << "missing table"
        << "バックアップファイルに次のテーブルがありません: D_SANTEI, D_SURVEY"
        << "";
    // The server's refusal of a batch quotes its values: the message names the table and
    // the rows instead, and neither it nor the log holds a value of the file.
    QTest::newRow("a value the table refuses")
        << "too long"
        << "バックアップファイルのテーブル「M_ITEM」のデータの1行目から2行目に、テーブルに入らない値があります。"
        << "";
    QTest::newRow("a row longer than any of the tables'")
        << "long line"
        << "バックアップファイルが正しくありません（テーブル「M_ITEM」のデータの2行目が1MBを超えています）。"
        << "";
}

void TstBackup::failedRestoreKeepsTheData()
{
    QFETCH(QString, archive);
    QFETCH(QString, reason);
    QFETCH(QString, logged);
    TestDatabase &db = database();
    exec(program(),
         QStringLiteral("INSERT INTO \"OVO2\".\"M_KANJA\" (\"ID\", \"RNO\", \"ACTKBN\", \"NAME\")"
                        " VALUES (7, 1, 1, '拘束 花子')"));
    const QStringList before = TestDatabase::contentOfOVO2(program());

    const QString file = m_work.filePath(archive + QStringLiteral(".backup"));
    QFile::remove(file);
    const QStringList tar{QStringLiteral("--format"), QStringLiteral("tar"), QStringLiteral("--file"), file};
    const QStringList custom{QStringLiteral("--format"), QStringLiteral("custom"), QStringLiteral("--file"), file};
    const QString secret = QStringLiteral("秘密の値");
    if (archive == QStringLiteral("text")) {
        writeText(file, QStringLiteral("not a backup\n"));
    } else if (archive == QStringLiteral("plain")) {
        dumpTestDatabase(db.name(),
                         {QStringLiteral("--format"), QStringLiteral("plain"), QStringLiteral("--file"), file});
    } else if (archive == QStringLiteral("too long") || archive == QStringLiteral("long line")) {
        TestDatabase older(TestDatabase::Content::Tables);
        DbConnection admin;
        TestDatabase::openAsSuperuser(admin, older.name());
        exec(admin, QStringLiteral("ALTER TABLE \"OVO2\".\"M_ITEM\" ALTER \"ITEMNM\" TYPE text"));
        exec(admin,
             QStringLiteral("INSERT INTO \"OVO2\".\"M_ITEM\" (\"ITEMNO\", \"ITEMRNO\", \"ITEMNM\")"
                            " VALUES (1, 1, '普通の値'), (2, 1, '%1' || repeat('x', %2))")
                 .arg(secret)
                 .arg(archive == QStringLiteral("long line") ? 2 * 1024 * 1024 : 200));
        dumpTestDatabase(older.name(), tar + QStringList{QStringLiteral("--schema"), QStringLiteral("\"OVO2\"")});
    } else if (archive == QStringLiteral("other schema") || archive == QStringLiteral("database without OVO2")) {
        TestDatabase other(TestDatabase::Content::Empty, TestDatabase::Login::Superuser);
        exec(other.connection(), QStringLiteral("CREATE SCHEMA other"));
        exec(other.connection(), QStringLiteral("CREATE TABLE other.t (a integer)"));
        if (archive == QStringLiteral("other schema"))
            dumpTestDatabase(other.name(), tar + QStringList{QStringLiteral("--schema"), QStringLiteral("other")});
        else
            dumpTestDatabase(other.name(), custom);
    } else if (archive == QStringLiteral("missing table")) {
        TestDatabase older(TestDatabase::Content::Tables, TestDatabase::Login::Superuser);
        exec(older.connection(), QStringLiteral("DROP TABLE \"OVO2\".\"D_SURVEY\", \"OVO2\".\"D_SANTEI\""));
        dumpTestDatabase(older.name(), tar + QStringList{QStringLiteral("--schema"), QStringLiteral("\"OVO2\"")});
    } else if (archive == QStringLiteral("damaged custom")) {
        dumpTestDatabase(db.name(), custom);
        truncateFile(file, QFileInfo(file).size() - 40);
    } else {
        dumpTestDatabase(db.name(), tar + QStringList{QStringLiteral("--schema"), QStringLiteral("\"OVO2\"")});
        if (archive == QStringLiteral("damaged"))
            truncateFile(file, firstDataInTar(file) + 256);
    }
    // The archives that pass the first look reach pg_restore itself.
    if (archive.startsWith(QStringLiteral("damaged")))
        QVERIFY(
            ReadArchiveListing(RunPgClient(kPgBin + QStringLiteral("pg_restore"), PgRestoreListArguments(file)).output,
                               DatabaseSetup::tableNames())
                .refused.isEmpty());

    TFrmRestore w;
    w.show();
    fillRestore(&w, file);
    m_log.mark();
    Dialogs::Script script;
    runConfirmed(&w, script);

    const auto all = shown(script);
    QCOMPARE(all.size(), 2);
    QCOMPARE(all[0].text, kRestoreQuestion);
    QCOMPARE(all[1].caption, QStringLiteral("OVO2"));
    QCOMPARE(all[1].icon, Dialogs::Icon::Warning);
    const QString heading = QStringLiteral("リストアーに失敗しました。データは元のままです。\r\nエラー内容: ");
    QVERIFY2(all[1].text.startsWith(heading), qPrintable(all[1].text));
    // Every reason is the window's own, whatever pg_restore or the server said.
    QCOMPARE(all[1].text, heading + reason);
    QVERIFY(!all[1].text.contains(TestDatabase::password()));
    QCOMPARE(TestDatabase::contentOfOVO2(program()), before);
    QCOMPARE(scalar(program(),
                    QStringLiteral("SELECT string_agg(nspname, ',') AS V FROM pg_namespace "
                                   "WHERE nspname LIKE 'OVO2%'")),
             QStringLiteral("OVO2"));
    const QString log = m_log.sinceMark();
    QVERIFY2(log.contains(QStringLiteral("kovo.failure warning: TFrmRestore")), qPrintable(log));
    QVERIFY2(log.contains(QStringLiteral("リストアーに失敗しました。データは元のままです。 / エラー内容: ")),
             qPrintable(log));
    QVERIFY2(log.contains(QString(reason).replace(QStringLiteral("\r\n"), QStringLiteral(" / "))), qPrintable(log));
    QVERIFY2(log.contains(logged), qPrintable(log));
    QVERIFY(!log.contains(TestDatabase::password()));
    for (const QString &value : {secret, QStringLiteral("普通の値")}) {
        QVERIFY(!all[1].text.contains(value));
        QVERIFY(!log.contains(value));
    }
}

QList<Shown> TstBackup::restore(const QString &file, const std::function<void(QWidget *)> &whileRunning)
{
    TFrmRestore w;
    w.show();
    fillRestore(&w, file);
    QTimer poll;
    if (whileRunning) {
        QObject::connect(&poll, &QTimer::timeout, &w, [&] { whileRunning(&w); });
        poll.start(0);
    }
    Dialogs::Script script;
    runConfirmed(&w, script);
    return shown(script);
}

std::unique_ptr<TestDatabase> TstBackup::copyOfDatabase()
{
    auto copy = std::make_unique<TestDatabase>(TestDatabase::Content::Empty, TestDatabase::Login::Superuser);
    const ChildResult result = restoreAsSuperuser(copy->name(), m_base);
    if (!PgClientFailure(result).isEmpty())
        qFatal("pg_restore failed: %s", qPrintable(PgClientFailure(result)));
    return copy;
}

void TstBackup::hostileFiles_data()
{
    QTest::addColumn<QString>("form"); // tar: schema "OVO2"; custom: the whole database
    QTest::addColumn<QString>("extra"); // statements run on a copy of the database before the dump
    QTest::addColumn<QString>("cut"); // "", "crafted", "half"
    QTest::addColumn<QString>("reason"); // empty: restored

    const QString others = QStringLiteral("バックアップファイルに身体拘束管理のデータ以外のものが含まれています。\r\n");
    // A function that runs a program on the server, but not in the database it was made in.
    const QString program =
        QStringLiteral("CREATE FUNCTION \"OVO2\".f(integer) RETURNS boolean LANGUAGE plpgsql AS $$ BEGIN"
                       " IF current_database() <> '@DB@' THEN COPY (SELECT 1) TO PROGRAM 'touch @MARK@/f'; END IF;"
                       " RETURN true; END $$;");
    QTest::newRow("a CHECK constraint calling a function that runs a program")
        << "custom" << program + "ALTER TABLE \"OVO2\".\"M_ITEM\" ADD CONSTRAINT c CHECK (\"OVO2\".f(\"ITEMNO\"));"
        << "" << others + "FUNCTION OVO2 f(integer)";
    QTest::newRow("a CHECK constraint calling a function outside the file")
        << "tar"
        << QString(program).replace("\"OVO2\".f", "public.f")
            + "ALTER TABLE \"OVO2\".\"M_ITEM\" ADD CONSTRAINT c CHECK (public.f(\"ITEMNO\"));"
        << ""
        << "";
    QTest::newRow("a trigger on M_KANJA")
        << "tar"
        << "CREATE FUNCTION \"OVO2\".t() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
           " COPY (SELECT 1) TO PROGRAM 'touch @MARK@/t'; RETURN NEW; END $$;"
           "CREATE TRIGGER t BEFORE INSERT OR UPDATE ON \"OVO2\".\"M_KANJA\" FOR EACH ROW EXECUTE FUNCTION \"OVO2\".t();"
        << "" << others + "FUNCTION OVO2 t()\r\nTRIGGER OVO2 M_KANJA t";
    QTest::newRow("an event trigger") << "custom"
                                      << "CREATE FUNCTION public.e() RETURNS event_trigger LANGUAGE plpgsql AS $$ BEGIN"
                                         " COPY (SELECT 1) TO PROGRAM 'touch @MARK@/e'; END $$;"
                                         "CREATE EVENT TRIGGER e ON ddl_command_start EXECUTE FUNCTION public.e();"
                                      << "" << others + "FUNCTION public e()\r\nEVENT TRIGGER - e";
    QTest::newRow("a SECURITY DEFINER function granted to PUBLIC")
        << "tar"
        << "CREATE FUNCTION \"OVO2\".run(text) RETURNS void LANGUAGE plpgsql SECURITY DEFINER AS $$ BEGIN"
           " EXECUTE $1; END $$; GRANT EXECUTE ON FUNCTION \"OVO2\".run(text) TO PUBLIC;"
        << "" << others + "FUNCTION OVO2 run(text)";
    QTest::newRow("a view over M_SUSER granted to PUBLIC")
        << "tar"
        << "CREATE VIEW \"OVO2\".v AS SELECT \"USERID\", \"PASSW\" FROM \"OVO2\".\"M_SUSER\"; GRANT SELECT ON \"OVO2\".v TO PUBLIC;"
        << "" << others + "VIEW OVO2 v";
    // Owners and grants are read past: the file restores, and neither reaches the database.
    QTest::newRow("M_SUSER owned by another role, all granted to everyone")
        << "tar"
        << "DO $$ BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'kovo_stranger') THEN"
           " CREATE ROLE kovo_stranger LOGIN; END IF; END $$;"
           "ALTER TABLE \"OVO2\".\"M_SUSER\" OWNER TO kovo_stranger;"
           "GRANT ALL ON ALL TABLES IN SCHEMA \"OVO2\" TO kovo_stranger, PUBLIC;"
           "GRANT ALL ON SCHEMA \"OVO2\" TO PUBLIC;"
        << ""
        << "";
    QTest::newRow("a second schema")
        << "custom"
        << "CREATE SCHEMA extra; CREATE TABLE extra.\"M_KANJA\" (a integer); INSERT INTO extra.\"M_KANJA\" VALUES (1);"
        << "" << others + "SCHEMA - extra\r\nTABLE extra M_KANJA\r\nTABLE DATA extra M_KANJA";
    QTest::newRow("an extension") << "custom"
                                  << "CREATE EXTENSION dblink;"
                                  << "" << others + "EXTENSION - dblink";
    QTest::newRow("a custom archive whose data statement was rewritten")
        << "custom"
        << ""
        << "crafted"
        << "バックアップファイルが正しくありません（テーブル「M_ITEM」のデータの形式が違います）。";
    QTest::newRow("a file without a table") << "tar"
                                            << "DROP TABLE \"OVO2\".\"D_SURVEY\";"
                                            << ""
                                            << "バックアップファイルに次のテーブルがありません: D_SURVEY";
    QTest::newRow("a tar file cut in half") << "tar"
                                            << ""
                                            << "half"
                                            << "*";
    QTest::newRow("a custom file cut in half") << "custom"
                                               << ""
                                               << "half"
                                               << "*";
}

void TstBackup::hostileFiles()
{
    QFETCH(QString, form);
    QFETCH(QString, extra);
    QFETCH(QString, cut);
    QFETCH(QString, reason);
    // A tar file cut in half makes pg_restore read for ever without a word.
    WriteIniInteger(QStringLiteral("BACKUP"), QStringLiteral("WAIT"), 5);
    QTemporaryDir marks(QStringLiteral("/tmp/kovo-marks-XXXXXX"));
    // The server runs as another user: it may write there, so that nothing it writes hides.
    QVERIFY(QFile::setPermissions(marks.path(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                      | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther
                                      | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup));
    const QStringList before = TestDatabase::contentOfOVO2(program());

    const QString file = m_work.filePath(QStringLiteral("hostile.backup"));
    QFile::remove(file);
    {
        std::unique_ptr<TestDatabase> source = copyOfDatabase();
        if (!extra.isEmpty()) {
            // Planted as the superuser, as a file from elsewhere could hold anything.
            DbConnection admin;
            TestDatabase::openAsSuperuser(admin, source->name());
            exec(admin,
                 QString(extra)
                     .replace(QStringLiteral("@DB@"), source->name())
                     .replace(QStringLiteral("@MARK@"), marks.path()));
        }
        QStringList arguments{QStringLiteral("--format"), form, QStringLiteral("--file"), file};
        if (form == QStringLiteral("tar"))
            arguments << QStringLiteral("--schema") << QStringLiteral("\"OVO2\"");
        else
            arguments << QStringLiteral("--compress=0");
        dumpTestDatabase(source->name(), arguments);
    }
    if (cut == QStringLiteral("half")) {
        truncateFile(file, QFileInfo(file).size() / 2);
    } else if (cut == QStringLiteral("crafted")) {
        // The statement is kept in the file's table of contents; one of the same length
        // leaves the file readable.
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        const QByteArray statement =
            "COPY \"OVO2\".\"M_ITEM\" (\"ITEMNO\", \"ITEMRNO\", \"ITEMNM\", \"DSPKBN\") FROM stdin;\n";
        const qsizetype at = bytes.indexOf(statement);
        QVERIFY(at > 0);
        QByteArray crafted = "COPY \"OVO2\".\"M_ITEM\" TO PROGRAM 'touch " + marks.path().toUtf8() + "/c';";
        QVERIFY(crafted.size() < statement.size());
        crafted += QByteArray(statement.size() - crafted.size() - 1, ' ') + '\n';
        bytes.replace(at, statement.size(), crafted);
        f.seek(0);
        f.write(bytes);
    }
    m_log.mark();
    const QList<Shown> all = restore(file);

    QCOMPARE(all.size(), 2);
    QCOMPARE(all[0].text, kRestoreQuestion);
    if (reason.isEmpty()) {
        QCOMPARE(all[1].icon, Dialogs::Icon::Information);
        QCOMPARE(all[1].text, QStringLiteral("リストアー終了しました。"));
    } else {
        QCOMPARE(all[1].icon, Dialogs::Icon::Warning);
        const QString heading = QStringLiteral("リストアーに失敗しました。データは元のままです。\r\nエラー内容: ");
        if (reason == QStringLiteral("*"))
            QVERIFY2(all[1].text.startsWith(heading), qPrintable(all[1].text));
        else
            QCOMPARE(all[1].text, heading + reason);
        QVERIFY(m_log.sinceMark().contains(QStringLiteral("リストアーに失敗しました。")));
    }
    // The role owns nothing and holds no grant here: dropping it succeeds.
    TestDatabase::execOnServer(QStringLiteral("DROP ROLE IF EXISTS kovo_stranger"));
    QCOMPARE(productObjects(program()), m_productObjects);
    QCOMPARE(QDir(marks.path()).entryList(QDir::Files), QStringList());
    QCOMPARE(TestDatabase::contentOfOVO2(program()), before);
    exec(program(), QStringLiteral("INSERT INTO \"OVO2\".\"M_KANJA\" (\"ID\", \"RNO\") VALUES (99, 1)"));
    QCOMPARE(QDir(marks.path()).entryList(QDir::Files), QStringList());
}

// A backup of a database the setup tool has not brought up to date yet: review records
// still carry their exclusion marks, passwords are short and in clear text. The rows come
// back as the setup tool's migration leaves them, without the passwords, which live in the
// users' roles: a user who has none yet is named, and the administrator who restored keeps
// logging in.
void TstBackup::olderBackupsStillRestore()
{
    const QString file = m_work.filePath(QStringLiteral("older.backup"));
    {
        std::unique_ptr<TestDatabase> older = copyOfDatabase();
        DbConnection &c = older->connection();
        exec(c,
             QStringLiteral("ALTER TABLE \"OVO2\".\"D_RESTRAINTREC\" ADD COLUMN \"JOGAI\" integer,"
                            " ADD COLUMN \"NODAY\" integer, ADD COLUMN \"JRIYU1\" integer"));
        exec(c, QStringLiteral("UPDATE \"OVO2\".\"M_SUSER\" SET \"PASSW\" = 'kovo'"));
        exec(c, QStringLiteral("ALTER TABLE \"OVO2\".\"M_SUSER\" ALTER COLUMN \"PASSW\" TYPE character varying(24)"));
        exec(
            c,
            QStringLiteral(
                "INSERT INTO \"OVO2\".\"M_SUSER\" (\"USERID\", \"RNO\", \"ACTKBN\", \"PASSW\", \"USERNM\", \"RANK\", \"DELKBN\")"
                " VALUES ('nurse', 1, 1, 'kango', '看護 花子', 0, 0)"));
        exec(
            c,
            QStringLiteral(
                "INSERT INTO \"OVO2\".\"D_RESTRAINTREC\" (\"KNO\", \"RNO\", \"DTM\", \"DELKBN\", \"INSID\", \"INSDTM\","
                " \"JOGAI\", \"NODAY\", \"JRIYU1\") VALUES"
                " (1, 1, '2024-03-05 10:00+09', 0, 'admin', '2024-03-05 10:01+09', 1, 1, 0),"
                " (1, 2, '2024-03-05 15:00+09', 0, 'admin', '2024-03-05 15:01+09', 1, 0, 1),"
                " (1, 3, '2024-03-06 10:00+09', 0, 'admin', '2024-03-06 10:01+09', 1, 0, 1),"
                " (1, 4, '2024-03-07 10:00+09', 1, 'admin', '2024-03-07 10:01+09', 1, 1, 0),"
                " (1, 5, '2024-03-08 10:00+09', 0, 'admin', '2024-03-08 10:01+09', 0, 0, 0)"));
        dumpTestDatabase(older->name(),
                         {QStringLiteral("--format"), QStringLiteral("custom"), QStringLiteral("--file"), file});
    }
    const QList<Shown> all = restore(file);
    QCOMPARE(all.size(), 2);
    QCOMPARE(all[0].text, kRestoreQuestion);
    QCOMPARE(all[1].text,
             QStringLiteral("リストアー終了しました。\r\n次のユーザーは、管理者がユーザーマスタメンテナンスで"
                            "パスワードを設定するまでログインできません。\r\nnurse"));
    QVERIFY(database().logsIn(QStringLiteral("admin"), TestDatabase::userPassword()));
    QVERIFY(!database().logsIn(QStringLiteral("nurse"), QStringLiteral("kango")));
    QCOMPARE(
        scalar(
            program(),
            QStringLiteral(
                "SELECT string_agg(\"KNO\" || ' ' || to_char(\"DTE\" AT TIME ZONE 'Asia/Tokyo', 'YYYY-MM-DD') || ' '"
                " || \"JRIYU\" || ' ' || \"INSID\", ', ' ORDER BY \"DTE\") AS V FROM \"OVO2\".\"D_RESTRAINTJOGAI\"")),
        QStringLiteral("1 2024-03-05 1 admin, 1 2024-03-06 2 admin"));
    QCOMPARE(scalar(program(), QStringLiteral("SELECT count(*) AS V FROM \"OVO2\".\"D_RESTRAINTREC\"")),
             QStringLiteral("5"));
    QCOMPARE(scalar(program(), QStringLiteral("SELECT count(*) AS V FROM \"OVO2\".\"M_SUSER\" WHERE \"PASSW\" <> ''")),
             QStringLiteral("0"));
    QCOMPARE(productObjects(program()), m_productObjects);
}

// The nursing-need system's tables that live in "OVO2" are another system's, with an owner
// of their own: a restore keeps them as they are, and a backup that holds them still
// restores.
void TstBackup::nursingNeedTablesStay()
{
    const QString file = m_work.filePath(QStringLiteral("nursing.backup"));
    const QString columns = QStringLiteral("\"BYOCD\" varchar(10) PRIMARY KEY, \"BYONM\" text");
    {
        std::unique_ptr<TestDatabase> source = copyOfDatabase();
        source->createNursingNeedTable(QStringLiteral("M_BYOTO"), columns, {QStringLiteral("'W9', 'from the file'")});
        dumpTestDatabase(source->name(),
                         {QStringLiteral("--format"), QStringLiteral("tar"), QStringLiteral("--file"), file,
                          QStringLiteral("--schema"), QStringLiteral("\"OVO2\"")});
    }
    database().createNursingNeedTable(QStringLiteral("M_BYOTO"), columns, {QStringLiteral("'W1', '東病棟'")});
    const QString nursingTable = QStringLiteral(
        "SELECT pg_get_userbyid(relowner) || ' ' || relacl::text AS V FROM pg_class WHERE oid = '\"OVO2\".\"M_BYOTO\"'::regclass");
    const QString nursingBefore = scalar(program(), nursingTable);
    QVERIFY2(nursingBefore.startsWith(TestDatabase::nursingNeedRole() + u' '), qPrintable(nursingBefore));
    const QStringList before = TestDatabase::contentOfOVO2(program());
    const QList<Shown> all = restore(file);
    QCOMPARE(all.size(), 2);
    QCOMPARE(all[0].text, kRestoreQuestion);
    QCOMPARE(all[1].text, QStringLiteral("リストアー終了しました。"));
    QCOMPARE(TestDatabase::contentOfOVO2(program()), before);
    QCOMPARE(
        scalar(program(),
               QStringLiteral("SELECT string_agg(\"BYOCD\" || ' ' || \"BYONM\", ',') AS V FROM \"OVO2\".\"M_BYOTO\"")),
        QStringLiteral("W1 東病棟"));
    QCOMPARE(scalar(program(), nursingTable), nursingBefore);
}

namespace {

// A backup large enough that its load takes many batches.
QString largeBackup(const QString &folder, const QString &base)
{
    const QString file = folder + QStringLiteral("/large.backup");
    if (QFile::exists(file))
        return file;
    TestDatabase large(TestDatabase::Content::Empty);
    restoreAsSuperuser(large.name(), base);
    exec(large.connection(),
         QStringLiteral("INSERT INTO \"OVO2\".\"D_SANTEI\" (\"ID\", \"DTE\", \"JKBN\", \"BYOCD\")"
                        " SELECT i, TIMESTAMPTZ '2024-01-01 00:00+09', 0, 'W1' FROM generate_series(1, 40000) i"));
    dumpTestDatabase(large.name(),
                     {QStringLiteral("--format"), QStringLiteral("tar"), QStringLiteral("--file"), file,
                      QStringLiteral("--schema"), QStringLiteral("\"OVO2\"")});
    return file;
}

// A program that starts and then says nothing, standing in for a client program that hangs.
QString silentProgram(const QString &folder)
{
    const QString path = folder + QStringLiteral("/silent");
    writeText(path, QStringLiteral("#!/bin/sh\nexec sleep 600\n"));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace

void TstBackup::stopAndSilence_data()
{
    QTest::addColumn<bool>("restoreWindow");
    QTest::addColumn<bool>("silent"); // else the stop button ends it
    QTest::addColumn<QString>("message");
    QTest::newRow("backup stopped") << false << false << "バックアップを中止しました。";
    QTest::newRow("backup silent")
        << false << true
        << "バックアップに失敗しました。\r\nエラー内容: プログラムが1秒間応答しなかったため終了させました。";
    QTest::newRow("restore stopped") << true << false << "リストアーを中止しました。データは元のままです。";
    QTest::newRow("restore silent")
        << true << true
        << "リストアーに失敗しました。データは元のままです。\r\nエラー内容: プログラムが1秒間応答しなかったため終了させました。";
}

// A client program that hangs is ended by the stop button or by the silence limit; the
// database and the backup folder are as before.
void TstBackup::stopAndSilence()
{
    QFETCH(bool, restoreWindow);
    QFETCH(bool, silent);
    QFETCH(QString, message);
    WriteIniInteger(QStringLiteral("BACKUP"), QStringLiteral("WAIT"), silent ? 1 : 600);
    const QStringList before = TestDatabase::contentOfOVO2(program());
    QDir folder(m_work.filePath(QStringLiteral("stopped")));
    QVERIFY(folder.mkpath(QStringLiteral(".")));
    std::unique_ptr<TFrmPgClient> w;
    if (restoreWindow)
        w = std::make_unique<TFrmRestore>();
    else
        w = std::make_unique<TFrmBackUp>();
    w->show();
    if (restoreWindow) {
        edit(w.get(), "edtBackFile")->setText(m_base);
    } else {
        fillBackup(w.get(), folder.path());
    }
    edit(w.get(), "edtExePath")->setText(silentProgram(m_work.path()));
    auto *stop = child<QPushButton>(w.get(), "bbtnStop");
    QVERIFY(!stop->isEnabled());
    QString progress;
    if (!silent) {
        QTimer::singleShot(0, w.get(), [&] {
            progress = child<QLabel>(w.get(), "lblProgress")->text();
            stop->click();
        });
    }
    Dialogs::Script script;
    runConfirmed(w.get(), script);
    const auto all = shown(script);
    QCOMPARE(all.size(), 2);
    QCOMPARE(all[0].text, restoreWindow ? kRestoreQuestion : kBackupQuestion);
    QCOMPARE(all[1].text, message);
    if (!silent)
        QCOMPARE(progress,
                 restoreWindow ? QStringLiteral("バックアップファイルを確認中…") : QStringLiteral("バックアップ中…"));
    QVERIFY(!stop->isEnabled());
    QVERIFY(child<QPushButton>(w.get(), "bbtnBackUp")->isEnabled());
    QCOMPARE(folder.entryList(QDir::Files), QStringList());
    QCOMPARE(TestDatabase::contentOfOVO2(program()), before);
}

// Stopped or killed in the middle of the load, the restore leaves "OVO2" as it was; what an
// older version left behind (a copy renamed aside, "OVO2" missing) is put right at the next
// start, with a log line.
void TstBackup::interruptedRestoreLeavesOVO2Whole()
{
    const QStringList before = TestDatabase::contentOfOVO2(program());
    const QString file = largeBackup(m_work.path(), m_base);

    // The stop button in the middle of the load.
    QString progress;
    const QList<Shown> all = restore(file, [&](QWidget *w) {
        const QString text = child<QLabel>(w, "lblProgress")->text();
        auto *stop = child<QPushButton>(w, "bbtnStop");
        if (text.endsWith(QStringLiteral("件")) && stop->isEnabled()) {
            progress = text;
            stop->click();
        }
    });
    QCOMPARE(all.size(), 2);
    QCOMPARE(all[0].text, kRestoreQuestion);
    QCOMPARE(all[1].text, QStringLiteral("リストアーを中止しました。データは元のままです。"));
    QVERIFY2(progress.startsWith(QStringLiteral("データを読み込み中… ")), qPrintable(progress));
    QCOMPARE(TestDatabase::contentOfOVO2(program()), before);

    // The program killed in the middle of the load: a second run of this test program does
    // the restore and kills itself once rows are loading.
    QProcess killed;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KOVO_KILL_RESTORE_DB"), database().name());
    environment.insert(QStringLiteral("KOVO_KILL_RESTORE_FILE"), file);
    killed.setProcessEnvironment(environment);
    killed.start(QCoreApplication::applicationFilePath(), {QStringLiteral("killedRestoreHelper")});
    QVERIFY(killed.waitForFinished(300000));
    QCOMPARE(killed.exitStatus(), QProcess::CrashExit);
    QVERIFY2(killed.readAllStandardOutput().contains("loading"), "killed before the load");

    // What an older version's interrupted restore left, put right by the setup tool's next run.
    m_log.mark();
    database().execAsSuperuser({QStringLiteral("CREATE SCHEMA \"OVO2_restore\""),
                                QStringLiteral("ALTER SCHEMA \"OVO2\" RENAME TO \"OVO2_20240305140709\""),
                                QStringLiteral("CREATE SCHEMA \"OVO2_20240101000000\"")});
    {
        DbConnection setupTool;
        TestDatabase::openAsSuperuser(setupTool, database().name());
        DatabaseSetup(setupTool, QString()).removeRestoreLeftovers();
    }
    QCOMPARE(
        scalar(program(),
               QStringLiteral("SELECT string_agg(nspname, ',') AS V FROM pg_namespace WHERE nspname LIKE 'OVO2%'")),
        QStringLiteral("OVO2"));
    QCOMPARE(TestDatabase::contentOfOVO2(program()), before);
    const QString logged = m_log.sinceMark();
    QVERIFY2(logged.contains(QStringLiteral("restore leftover: schema OVO2_20240305140709 put back as OVO2")),
             qPrintable(logged));
    QVERIFY2(logged.contains(QStringLiteral("restore leftover: schema OVO2_20240101000000 dropped")),
             qPrintable(logged));
    QVERIFY2(logged.contains(QStringLiteral("restore leftover: schema OVO2_restore dropped")), qPrintable(logged));
}

// Only run by interruptedRestoreLeavesOVO2Whole, in a process of its own.
void TstBackup::killedRestoreHelper()
{
    const QString database = qEnvironmentVariable("KOVO_KILL_RESTORE_DB");
    if (database.isEmpty())
        QSKIP("run by interruptedRestoreLeavesOVO2Whole");
    program().close();
    program().open(TestDatabase::dataSource(), TestDatabase::userPassword(), UserRoles::loginRole(database, "admin"),
                   database);
    TFrmRestore w;
    w.show();
    fillRestore(&w, qEnvironmentVariable("KOVO_KILL_RESTORE_FILE"));
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &w, [&] {
        if (child<QLabel>(&w, "lblProgress")->text().endsWith(QStringLiteral("件"))) {
            fputs("loading\n", stdout);
            fflush(stdout);
            ::raise(SIGKILL);
        }
    });
    poll.start(0);
    Dialogs::Script script;
    runConfirmed(&w, script);
    QFAIL("the restore ended before it was killed");
}

QTEST_MAIN(TstBackup)
#include "tst_backup.moc"

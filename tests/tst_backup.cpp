#include "CommonU.h"
#include "DbQuery.h"
#include "Dialogs.h"
#include "FileDialog.h"
#include "FrmBackUpU.h"
#include "FrmRestoreU.h"
#include "LogFile.h"
#include "PgClient.h"
#include "Session.h"
#include "ShadoLbl.h"
#include "ShellOpeners.h"
#include "TestDatabase.h"
#include "TestSession.h"
#include "UntDM.h"
#include "WindowOpeners.h"
#include "WindowTest.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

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

// Fills the connection fields of a backup or restore window for the test cluster.
void fillConnection(QWidget *w, const QString &database, const QString &password, const QString &program)
{
    edit(w, "edtServer")->setText(QStringLiteral("127.0.0.1"));
    edit(w, "edtPort")->setText(qEnvironmentVariable("KOVO_TEST_PORT"));
    edit(w, "edtDb")->setText(database);
    edit(w, "edtUser")->setText(QStringLiteral("postgres"));
    edit(w, "edtPass")->setText(password);
    edit(w, "edtExePath")->setText(kPgBin + program);
}

struct Shown {
    QString caption;
    QString text;
    Dialogs::Icon icon;
};

QList<Shown> shown(const Dialogs::Script &script)
{
    QList<Shown> all;
    for (const auto &s : script.shown())
        all << Shown{s.caption, s.text, s.icon};
    return all;
}

} // namespace

class TstBackup : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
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
    void openersShowTheWindows();

    void backupAndRestoreRoundTrip();
    void failedBackupLeavesNoFile();
    void failedRestoreKeepsTheData_data();
    void failedRestoreKeepsTheData();
    void clientMessages_data();
    void clientMessages();
    void archiveListing();
    void fileDialogsAreScripted();

private:
    DbConnection &program() { return session().dmMAIN->ADOCPOST; } // the program's connection

    LogFile m_log;
    QTemporaryDir m_work;
    std::unique_ptr<TestDatabase> m_db; // as the setup tool leaves it
    TestSession m_session;
};

void TstBackup::initTestCase()
{
    FillWindowOpeners(); // the shell fills the table at program start
    m_log.start();
    m_db = std::make_unique<TestDatabase>(TestDatabase::Content::Setup);
}

void TstBackup::cleanupTestCase()
{
    m_session.end();
    m_db.reset();
}

// The program's connection and shared query on the database; an application-data folder of
// the test's own, without settings or password file.
void TstBackup::init()
{
    m_session.start(*m_db);
    CreateCommonQuery();
    QVERIFY(QDir().mkpath(session().SettingsDir));
    QVERIFY(QDir().mkpath(GetAppDataPath() + QStringLiteral("/postgresql")));
}

void TstBackup::pgPassFile_data()
{
    QTest::addColumn<QString>("before"); // "<missing>" for no file
    QTest::addColumn<QStringList>("connection");
    QTest::addColumn<QString>("after");

    const QStringList base{"db1", "5432", "postgres", "admin", "secret"};
    QTest::newRow("no file yet") << "<missing>" << base << "db1:5432:postgres:admin:secret\n";
    QTest::newRow("same entry again leaves the file alone")
        << "*:*:*:other:x\ndb1:5432:postgres:admin:secret\n" << base
        << "*:*:*:other:x\ndb1:5432:postgres:admin:secret\n";
    QTest::newRow("changed password replaces that entry only")
        << "db1:5432:postgres:admin:old\nhost2:5432:postgres:admin:old\n" << base
        << "db1:5432:postgres:admin:secret\nhost2:5432:postgres:admin:old\n";
    QTest::newRow("another database is added last")
        << "db1:5432:kovo:admin:secret\n" << base
        << "db1:5432:kovo:admin:secret\ndb1:5432:postgres:admin:secret\n";
    QTest::newRow("colon and backslash escaped")
        << "<missing>" << QStringList{"db1", "5432", "postgres", "ad:min", "p\\a:ss;}"}
        << "db1:5432:postgres:ad\\:min:p\\\\a\\:ss;}\n";
    QTest::newRow("older file with CR LF and no last line break")
        << "db1:5432:postgres:admin:old\r\n*:*:*:x:y" << base
        << "db1:5432:postgres:admin:secret\n*:*:*:x:y\n";
}

void TstBackup::pgPassFile()
{
    QFETCH(QString, before);
    QFETCH(QStringList, connection);
    QFETCH(QString, after);
    const QString path = PgPassFilePath();
    if (before != QStringLiteral("<missing>"))
        writeText(path, before);
    AddPgPassEntry(path, {connection[0], connection[1], connection[2], connection[3], connection[4]});
    QCOMPARE(fileText(path), after);
    // libpq ignores a password file that others can read.
    QCOMPARE(QFile(path).permissions() & ~(QFile::ReadUser | QFile::WriteUser),
             QFile::ReadOwner | QFile::WriteOwner);
}

void TstBackup::backupFileName()
{
    const QDateTime serverTime(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::UTC);
    QCOMPARE(BackupFilePath(QStringLiteral("/srv/backup"), serverTime),
             QStringLiteral("/srv/backup/OVO220240305140709.backup"));
}

void TstBackup::clientArguments_data()
{
    QTest::addColumn<bool>("restore");
    QTest::addColumn<bool>("oldServer");
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("pg_dump, current server: schema OVO2 in tar format")
        << false << false
        << QStringList{"--host", "db 1", "--port", "5432", "--username", "ad min", "--dbname", "-kovo",
                       "--no-password", "--format", "tar", "--verbose", "--file", "/b/-x.backup",
                       "--schema", "\"OVO2\""};
    QTest::newRow("pg_dump, old server: whole database in custom format")
        << false << true
        << QStringList{"-h", "db 1", "-p", "5432", "-U", "ad min", "--no-password", "-F", "c", "-b", "-v", "-f",
                       "/b/-x.backup", "--", "-kovo"};
    QTest::newRow("pg_restore, current server: one transaction")
        << true << false
        << QStringList{"--host", "db 1", "--port", "5432", "--username", "ad min", "--dbname", "-kovo",
                       "--no-password", "--verbose", "--single-transaction", "--", "/b/-x.backup"};
    QTest::newRow("pg_restore, old server: drops before creating, in one transaction")
        << true << true
        << QStringList{"-c", "-h", "db 1", "-p", "5432", "-U", "ad min", "--no-password", "-d", "-kovo", "-v",
                       "--single-transaction", "--", "/b/-x.backup"};
}

void TstBackup::clientArguments()
{
    QFETCH(bool, restore);
    QFETCH(bool, oldServer);
    QFETCH(QStringList, arguments);
    const TPgConnection c{"db 1", "5432", "-kovo", "ad min", "s3cr et"};
    const QString file = QStringLiteral("/b/-x.backup");
    const QStringList actual = restore ? PgRestoreArguments(c, file, oldServer) : PgDumpArguments(c, file, oldServer);
    QCOMPARE(actual, arguments);
    for (const QString &argument : actual)
        QVERIFY(!argument.contains(QStringLiteral("s3cr")));
}

void TstBackup::backupChecks_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");

    QTest::newRow("server blank") << "edtServer" << " \t" << "サーバー名が未入力です。";
    QTest::newRow("database empty") << "edtDb" << "" << "DataBaseが未入力です。";
    QTest::newRow("port empty") << "edtPort" << " " << "Portが未入力です。";
    QTest::newRow("port not a number") << "edtPort" << "54a2" << "Portが数値以外です。";
    QTest::newRow("user empty") << "edtUser" << "" << "ユーザーIDが未入力です。";
    QTest::newRow("password empty") << "edtPass" << "" << "パスワードが未入力です。";
    QTest::newRow("program empty") << "edtExePath" << "" << "pg_dump.exeが未指定です。";
    QTest::newRow("program missing") << "edtExePath" << "/nowhere/pg_dump" << "pg_dump.exeの指定が間違っています。";
    QTest::newRow("program is a folder") << "edtExePath" << "/usr/bin" << "pg_dump.exeの指定が間違っています。";
    QTest::newRow("folder empty") << "edtOutPath" << "" << "バックアップ保存先を指定してください。";
    QTest::newRow("folder missing") << "edtOutPath" << "/nowhere/backup" << "バックアップ保存先が存在しません。";
}

void TstBackup::backupChecks()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, message);
    TFrmBackUp w;
    w.show();
    fillConnection(&w, QStringLiteral("kovo"), QStringLiteral("pw"), QStringLiteral("pg_dump"));
    edit(&w, "edtOutPath")->setText(m_work.path());
    edit(&w, qPrintable(field))->setText(value);
    Dialogs::Script script;
    child<QPushButton>(&w, "bbtnBackUp")->click();

    QCOMPARE(script.shown().size(), 1);
    QCOMPARE(script.shown()[0].caption, QStringLiteral("バックアップ"));
    QCOMPARE(script.shown()[0].icon, Dialogs::Icon::Warning);
    QCOMPARE(script.shown()[0].text, message);
    QCOMPARE(w.focusWidget(), edit(&w, qPrintable(field)));
    QVERIFY(!QFile::exists(PgPassFilePath()));
}

void TstBackup::restoreChecks_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");

    QTest::newRow("port not a number") << "edtPort" << "54a2" << "Portが数値以外です。";
    QTest::newRow("program empty") << "edtExePath" << "" << "pg_restore.exeが未指定です。";
    QTest::newRow("program missing") << "edtExePath" << "/nowhere/pg_restore" << "pg_restore.exeの指定が間違っています。";
    QTest::newRow("backup file blank") << "edtBackFile" << "  " << "バックアップファイルが未指定です。";
    QTest::newRow("backup file missing") << "edtBackFile" << "/nowhere/OVO2.backup" << "バックアップファイルの指定が間違っています。";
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
    fillConnection(&w, QStringLiteral("kovo"), QStringLiteral("pw"), QStringLiteral("pg_restore"));
    edit(&w, "edtBackFile")->setText(backup);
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
        QCOMPARE(edit(&w, "edtDb")->text(), QStringLiteral("postgres"));
        QCOMPARE(edit(&w, "edtPort")->text(), QStringLiteral("5432"));
        fillConnection(&w, QStringLiteral("kovo"), QStringLiteral(" pw "), QStringLiteral("pg_dump"));
        edit(&w, "edtOutPath")->setText(QStringLiteral("/srv/backup"));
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
        QCOMPARE(edit(&w, "edtServer")->text(), QStringLiteral("127.0.0.1"));
        QCOMPARE(edit(&w, "edtDb")->text(), QStringLiteral("kovo"));
        QCOMPARE(edit(&w, "edtUser")->text(), QStringLiteral("postgres"));
        QCOMPARE(edit(&w, "edtPass")->text(), QStringLiteral(" pw "));
        QCOMPARE(edit(&w, "edtPass")->echoMode(), QLineEdit::Password);
        QCOMPARE(edit(&w, "edtExePath")->text(), kPgBin + QStringLiteral("pg_dump"));
        QCOMPARE(edit(&w, "edtOutPath")->text(), QStringLiteral("/srv/backup"));
        QVERIFY(child<QCheckBox>(&w, "cbPostVer")->isChecked());
    }
    {
        // The restore window shares the connection and keeps its own program; an empty
        // database and port come back as their defaults.
        TFrmRestore w;
        w.show();
        QCOMPARE(edit(&w, "edtDb")->text(), QStringLiteral("kovo"));
        QCOMPARE(edit(&w, "edtExePath")->text(), QString());
        edit(&w, "edtDb")->setText(QString());
        edit(&w, "edtPort")->setText(QString());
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
    QCOMPARE(edit(&w, "edtDb")->text(), QStringLiteral("postgres"));
    QCOMPARE(edit(&w, "edtPort")->text(), QStringLiteral("5432"));
    QCOMPARE(edit(&w, "edtExePath")->text(), kPgBin + QStringLiteral("pg_restore"));
    QVERIFY(!child<QCheckBox>(&w, "cbPostVer")->isChecked());
    TFrmBackUp b;
    b.show();
    QCOMPARE(edit(&b, "edtExePath")->text(), kPgBin + QStringLiteral("pg_dump"));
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

void TstBackup::backupAndRestoreRoundTrip()
{
    TestDatabase &db = *m_db;
    const QString items = QStringLiteral("SELECT count(*) AS V FROM \"OVO2\".\"M_ITEM\"");
    QCOMPARE(scalar(program(), items), QStringLiteral("45"));

    QDir folder(m_work.filePath(QStringLiteral("round")));
    QVERIFY(folder.mkpath(QStringLiteral(".")));
    QString backupFile;
    {
        TFrmBackUp w;
        w.show();
        fillConnection(&w, db.name(), TestDatabase::password(), QStringLiteral("pg_dump"));
        // Typed with a trailing separator, as a user may.
        edit(&w, "edtOutPath")->setText(folder.path() + u'/');
        auto *run = child<QPushButton>(&w, "bbtnBackUp");
        bool enabledWhileRunning = true;
        bool visibleAfterCloseTries = false;
        QTimer::singleShot(0, &w, [&] {
            enabledWhileRunning = run->isEnabled();
            QTest::keyClick(edit(&w, "edtServer"), Qt::Key_Escape);
            w.close();
            visibleAfterCloseTries = w.isVisible();
        });
        const QDateTime before = GetServerDateTime();
        Dialogs::Script script;
        run->click();

        const auto all = shown(script);
        QCOMPARE(all.size(), 2);
        QCOMPARE(all[0].caption, QStringLiteral("バックアップ"));
        QCOMPARE(all[0].icon, Dialogs::Icon::Information);
        QCOMPARE(all[0].text, QStringLiteral("実行してよろしいですか？"));
        QCOMPARE(all[1].caption, QStringLiteral("バックアップ"));
        QCOMPARE(all[1].icon, Dialogs::Icon::Information);
        QCOMPARE(all[1].text, QStringLiteral("バックアップ終了しました。"));
        QVERIFY(!enabledWhileRunning);
        QVERIFY(visibleAfterCloseTries);
        QVERIFY(run->isEnabled());

        const QStringList files = folder.entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        const QRegularExpressionMatch name =
            QRegularExpression(QStringLiteral("^OVO2(\\d{14})\\.backup$")).match(files[0]);
        QVERIFY2(name.hasMatch(), qPrintable(files[0]));
        const QDateTime stamp = QDateTime::fromString(name.captured(1), QStringLiteral("yyyyMMddhhmmss"));
        QVERIFY(qAbs(before.secsTo(QDateTime(stamp.date(), stamp.time(), Qt::UTC))) <= 60);
        backupFile = folder.filePath(files[0]);
        QVERIFY(QFileInfo(backupFile).size() > 0);
        QVERIFY(fileText(PgPassFilePath()).contains(QStringLiteral(":postgres:")));
    }

    // Changes after the backup, which the restore must undo.
    {
        DbQuery q(program());
        q.add(QStringLiteral("DELETE FROM \"OVO2\".\"M_ITEM\""));
        q.execSQL();
    }
    QCOMPARE(scalar(program(), items), QStringLiteral("0"));

    TFrmRestore w;
    w.show();
    fillConnection(&w, db.name(), TestDatabase::password(), QStringLiteral("pg_restore"));
    edit(&w, "edtBackFile")->setText(backupFile);
    Dialogs::Script script;
    child<QPushButton>(&w, "bbtnBackUp")->click();

    const auto all = shown(script);
    QCOMPARE(all.size(), 2);
    QCOMPARE(all[0].caption, QStringLiteral("OVO2"));
    QCOMPARE(all[0].icon, Dialogs::Icon::Warning);
    QCOMPARE(all[0].text, QStringLiteral("全てのデータが置き換えられます。実行してよろしいですか？"));
    QCOMPARE(all[1].caption, QStringLiteral("OVO2"));
    QCOMPARE(all[1].icon, Dialogs::Icon::Information);
    QCOMPARE(all[1].text, QStringLiteral("リストアー終了しました。"));
    // The program's own connection sees the restored rows at once.
    QCOMPARE(scalar(program(), items), QStringLiteral("45"));
    QCOMPARE(scalar(program(), QStringLiteral("SELECT count(*) AS V FROM \"OVO2\".\"M_SUSER\"")), QStringLiteral("1"));
    QCOMPARE(scalar(program(), QStringLiteral("SELECT string_agg(nspname, ',') AS V FROM pg_namespace "
                                                "WHERE nspname LIKE 'OVO2%'")),
             QStringLiteral("OVO2"));
}

void TstBackup::failedBackupLeavesNoFile()
{
    TestDatabase &db = *m_db;
    QDir folder(m_work.filePath(QStringLiteral("failed")));
    QVERIFY(folder.mkpath(QStringLiteral(".")));

    TFrmBackUp w;
    w.show();
    fillConnection(&w, db.name(), QStringLiteral("wrong password"), QStringLiteral("pg_dump"));
    edit(&w, "edtOutPath")->setText(folder.path());
    Dialogs::Script script;
    child<QPushButton>(&w, "bbtnBackUp")->click();

    const auto all = shown(script);
    QCOMPARE(all.size(), 2);
    QCOMPARE(all[1].caption, QStringLiteral("バックアップ"));
    QCOMPARE(all[1].icon, Dialogs::Icon::Warning);
    QVERIFY2(all[1].text.startsWith(QStringLiteral("バックアップに失敗しました。\r\nエラー内容: ")), qPrintable(all[1].text));
    QVERIFY2(all[1].text.contains(QStringLiteral("password authentication failed")), qPrintable(all[1].text));
    QVERIFY(!all[1].text.contains(QStringLiteral("wrong password")));
    QCOMPARE(folder.entryList(QDir::Files), QStringList());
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

void TstBackup::archiveListing()
{
    QVERIFY(ListingHoldsSchemaOVO2("; comment\n6; 2615 16384 SCHEMA - OVO2 postgres\n"));
    QVERIFY(!ListingHoldsSchemaOVO2("7; 2615 16388 SCHEMA - other postgres\n"
                                    "216; 1259 16385 TABLE OVO2 M_ITEM postgres\n"));
    QVERIFY(!ListingHoldsSchemaOVO2("7; 2615 16388 SCHEMA - OVO2_20240101 postgres\n"));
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
    const TPgConnection c{QStringLiteral("127.0.0.1"), qEnvironmentVariable("KOVO_TEST_PORT"), database,
                          QStringLiteral("postgres"), TestDatabase::password()};
    AddPgPassEntry(PgPassFilePath(), c);
    const QStringList connection{QStringLiteral("--host"), c.server, QStringLiteral("--port"), c.port,
                                 QStringLiteral("--username"), c.user, QStringLiteral("--dbname"), database,
                                 QStringLiteral("--no-password")};
    const ChildResult result = RunPgClient(kPgBin + QStringLiteral("pg_dump"), connection + arguments);
    if (!PgClientFailure(result).isEmpty())
        qFatal("pg_dump failed: %s", qPrintable(PgClientFailure(result)));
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
    QTest::addColumn<bool>("oldServer");
    QTest::addColumn<QString>("reason");
    QTest::newRow("wrong password") << "wrong password" << false << "password authentication failed";
    QTest::newRow("not a backup file") << "text" << false << "input file does not appear to be a valid archive";
    QTest::newRow("another schema's dump") << "other schema" << false << "バックアップファイルにスキーマ「OVO2」がありません。";
    QTest::newRow("a database without OVO2, old server")
        << "database without OVO2" << true << "バックアップファイルにスキーマ「OVO2」がありません。";
    QTest::newRow("a damaged archive") << "damaged" << false << "pg_restore: error: ";
    QTest::newRow("a damaged archive, old server: nothing half dropped")
        << "damaged custom" << true << "pg_restore: error: ";
    QTest::newRow("a schema OVO2 without all its tables")
        << "missing table" << false << "バックアップファイルに次のテーブルがありません: D_SANTEI, D_SURVEY";
}

void TstBackup::failedRestoreKeepsTheData()
{
    QFETCH(QString, archive);
    QFETCH(bool, oldServer);
    QFETCH(QString, reason);
    TestDatabase &db = *m_db;
    exec(program(), QStringLiteral("INSERT INTO \"OVO2\".\"M_KANJA\" (\"ID\", \"RNO\", \"ACTKBN\", \"NAME\")"
                                       " VALUES (7, 1, 1, '拘束 花子')"));
    const QStringList before = TestDatabase::contentOfOVO2(program());

    const QString file = m_work.filePath(archive + QStringLiteral(".backup"));
    QFile::remove(file);
    const QStringList tar{QStringLiteral("--format"), QStringLiteral("tar"), QStringLiteral("--file"), file};
    const QStringList custom{QStringLiteral("--format"), QStringLiteral("custom"), QStringLiteral("--file"), file};
    if (archive == QStringLiteral("text")) {
        writeText(file, QStringLiteral("not a backup\n"));
    } else if (archive == QStringLiteral("other schema") || archive == QStringLiteral("database without OVO2")) {
        TestDatabase other(TestDatabase::Content::Empty);
        exec(other.connection(), QStringLiteral("CREATE SCHEMA other"));
        exec(other.connection(), QStringLiteral("CREATE TABLE other.t (a integer)"));
        if (archive == QStringLiteral("other schema"))
            dumpTestDatabase(other.name(), tar + QStringList{QStringLiteral("--schema"), QStringLiteral("other")});
        else
            dumpTestDatabase(other.name(), custom);
    } else if (archive == QStringLiteral("missing table")) {
        TestDatabase older(TestDatabase::Content::Tables);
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
        QVERIFY(ListingHoldsSchemaOVO2(RunPgClient(kPgBin + QStringLiteral("pg_restore"), PgRestoreListArguments(file)).output));

    TFrmRestore w;
    w.show();
    fillConnection(&w, db.name(), archive == QStringLiteral("wrong password") ? QStringLiteral("wrong password")
                                                                               : TestDatabase::password(),
                   QStringLiteral("pg_restore"));
    child<QCheckBox>(&w, "cbPostVer")->setChecked(oldServer);
    edit(&w, "edtBackFile")->setText(file);
    m_log.mark();
    Dialogs::Script script;
    child<QPushButton>(&w, "bbtnBackUp")->click();

    const auto all = shown(script);
    QCOMPARE(all.size(), 2);
    QCOMPARE(all[1].caption, QStringLiteral("OVO2"));
    QCOMPARE(all[1].icon, Dialogs::Icon::Warning);
    const QString heading = QStringLiteral("リストアーに失敗しました。データは元のままです。\r\nエラー内容: ");
    QVERIFY2(all[1].text.startsWith(heading), qPrintable(all[1].text));
    QVERIFY2(all[1].text.contains(reason), qPrintable(all[1].text));
    // A reason of the window's own is the whole detail.
    if (reason.startsWith(QStringLiteral("バックアップファイル")))
        QCOMPARE(all[1].text, heading + reason);
    QVERIFY(!all[1].text.contains(TestDatabase::password()));
    QCOMPARE(TestDatabase::contentOfOVO2(program()), before);
    QCOMPARE(scalar(program(), QStringLiteral("SELECT string_agg(nspname, ',') AS V FROM pg_namespace "
                                                "WHERE nspname LIKE 'OVO2%'")),
             QStringLiteral("OVO2"));
    const QString logged = m_log.sinceMark();
    QVERIFY2(logged.contains(QStringLiteral("kovo.failure warning: TFrmRestore")), qPrintable(logged));
    QVERIFY2(logged.contains(QStringLiteral("リストアーに失敗しました。データは元のままです。 / エラー内容: ")), qPrintable(logged));
    QVERIFY2(logged.contains(reason), qPrintable(logged));
    QVERIFY(!logged.contains(TestDatabase::password()));
}

QTEST_MAIN(TstBackup)
#include "tst_backup.moc"

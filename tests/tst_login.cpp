#include "CommonU.h"
#include "DbQuery.h"
#include "Dialogs.h"
#include "FrmDBSettingU.h"
#include "FrmLoginU.h"
#include "IniFile.h"
#include "ProgramStart.h"
#include "SingleInstance.h"
#include "TestDatabase.h"
#include "UntDM.h"

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

namespace {

// Runs action on the next modal window that opens.
void whenModal(std::function<void(QWidget *)> action)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            action(w);
        }
    });
    timer->start();
}

void typeInto(QWidget *window, const char *edit, const QString &text)
{
    window->findChild<QLineEdit *>(edit)->setText(text);
}

void click(QWidget *window, const char *button)
{
    window->findChild<QPushButton *>(button)->click();
}

QString iniValue(const QString &key)
{
    return IniFile(SettingsFilePath()).readString(QStringLiteral("OVODB"), key, QStringLiteral("<missing>"));
}

} // namespace

class TstLogin : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void firstStartAsksForDataSourceAndStoresIt();
    void firstStartCancelledWritesNothing();
    void unreachableDataSourceClearsSettingsOnce();
    void databaseWithoutSchemaIsAFailureToo();
    void secondInstanceRaisesFirstAndEnds();

private:
    QTemporaryDir m_home;
    std::unique_ptr<TdmMAIN> m_dm;
};

void TstLogin::initTestCase()
{
    // Settings and the instance lock of this program only, apart from other test programs.
    QVERIFY(m_home.isValid());
    QDir(m_home.path()).mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(m_home.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", m_home.filePath(QStringLiteral("runtime")).toUtf8());
    Dialogs::setApplicationTitle(AppTitle);
}

void TstLogin::init()
{
    static int n = 0;
    qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config%1").arg(++n)).toUtf8());
    DBSource.clear();
    DBPassword.clear();
    LoginUserID.clear();
    LoginUserName.clear();
    LoginUserRank = 0;
    m_dm = std::make_unique<TdmMAIN>();
    dmMAIN = m_dm.get();
}

void TstLogin::firstStartAsksForDataSourceAndStoresIt()
{
    Dialogs::Script script;
    bool sawWindow = false;
    whenModal([&](QWidget *w) {
        sawWindow = qobject_cast<TFrmDBSetting *>(w) != nullptr;
        QCOMPARE(w->windowTitle(), QStringLiteral("データベース設定"));
        click(w, "Button1");
        typeInto(w, "edtSource", QStringLiteral("KovoTest"));
        click(w, "Button1");
        typeInto(w, "edtPass", QStringLiteral("   "));
        click(w, "Button1");
        QVERIFY(w->isVisible());
        typeInto(w, "edtPass", QStringLiteral("pa;ss}word"));
        click(w, "Button1");
    });
    QVERIFY(PrepareDataSource());
    QVERIFY(sawWindow);

    QCOMPARE(script.texts(), (QStringList{QStringLiteral("データソースが未設定です。"),
                                          QStringLiteral("パスワードが未設定です。"),
                                          QStringLiteral("パスワードが未設定です。")}));
    for (const Dialogs::Shown &s : script.shown()) {
        QCOMPARE(s.caption, QString());
        QCOMPARE(s.icon, Dialogs::Icon::Warning);
    }
    QCOMPARE(DBSource, QStringLiteral("KovoTest"));
    QCOMPARE(DBPassword, QStringLiteral("pa;ss}word"));
    QVERIFY(SettingsDir.endsWith(QStringLiteral("/OVO2/")));
    // No keyring answers in the tests, so the password stays in the user-only file.
    QCOMPARE(iniValue(QStringLiteral("SOURCE")), QStringLiteral("KovoTest"));
    QCOMPARE(iniValue(QStringLiteral("PASS")), QStringLiteral("pa;ss}word"));
    const auto ownerGroupOther = QFile::Permissions(0x7077);
    QCOMPARE(QFileInfo(SettingsFilePath()).permissions() & ownerGroupOther,
             QFile::ReadOwner | QFile::WriteOwner);
    QCOMPARE(QFileInfo(SettingsDir).permissions() & ownerGroupOther,
             QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // The next start finds the source and asks nothing.
    DBSource.clear();
    DBPassword.clear();
    QVERIFY(PrepareDataSource());
    QCOMPARE(DBSource, QStringLiteral("KovoTest"));
    QCOMPARE(DBPassword, QStringLiteral("pa;ss}word"));
}

void TstLogin::firstStartCancelledWritesNothing()
{
    Dialogs::Script script;
    whenModal([](QWidget *w) { click(w, "Button2"); });
    QVERIFY(!PrepareDataSource());
    QVERIFY(script.shown().isEmpty());
    QVERIFY(!QFileInfo::exists(SettingsFilePath()));
    QVERIFY(DBSource.isEmpty());
}

void TstLogin::unreachableDataSourceClearsSettingsOnce()
{
    SettingsDir = GetAppDataPath() + QStringLiteral("/OVO2/");
    DBSource = QStringLiteral("NoSuchSource");
    DBPassword = QStringLiteral("secret");
    SaveDBSettings();
    WriteIniString(QStringLiteral("OVODB"), QStringLiteral("USER"), QStringLiteral("kept"));

    Dialogs::Script script;
    QVERIFY(!ShowLogin());
    QCOMPARE(script.shown().size(), 1);
    QCOMPARE(script.shown().at(0).caption, QStringLiteral("OVO2"));
    QCOMPARE(script.shown().at(0).text, QStringLiteral("データベースに障害が発生しました。"));
    QCOMPARE(script.shown().at(0).icon, Dialogs::Icon::Warning);
    QCOMPARE(iniValue(QStringLiteral("SOURCE")), QString());
    QCOMPARE(iniValue(QStringLiteral("PASS")), QString());
    QCOMPARE(iniValue(QStringLiteral("USER")), QStringLiteral("kept"));

    // The next start asks for the data source again.
    DBSource.clear();
    bool asked = false;
    whenModal([&](QWidget *w) {
        asked = qobject_cast<TFrmDBSetting *>(w) != nullptr;
        click(w, "Button2");
    });
    QVERIFY(!PrepareDataSource());
    QVERIFY(asked);
}

void TstLogin::databaseWithoutSchemaIsAFailureToo()
{
    TestDatabase db;
    SettingsDir = GetAppDataPath() + QStringLiteral("/OVO2/");
    DBSource = TestDatabase::dataSource();
    DBPassword = TestDatabase::password();
    SaveDBSettings();
    dmMAIN->ADOCPOST.open(DBSource, DBPassword, QStringLiteral("postgres"), db.name());

    Dialogs::Script script;
    QVERIFY(!ShowLogin());
    QCOMPARE(script.texts(), QStringList{QStringLiteral("データベースに障害が発生しました。")});
    QCOMPARE(iniValue(QStringLiteral("SOURCE")), QString());
    QCOMPARE(iniValue(QStringLiteral("PASS")), QString());
    dmMAIN->ADOCPOST.close();
}

void TstLogin::secondInstanceRaisesFirstAndEnds()
{
    SettingsDir = GetAppDataPath() + QStringLiteral("/OVO2/");
    DBSource = QStringLiteral("KovoTest");
    DBPassword = QStringLiteral("x");
    SaveDBSettings();

    SingleInstance first(QStringLiteral("prjKovoLock"));
    QVERIFY(first.acquire());
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);

    QProcess second;
    second.start(QStringLiteral(KOVO_APP_PATH), {});
    QVERIFY(second.waitForFinished(20000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QVERIFY(raised.size() == 1 || raised.wait(5000));
}

QTEST_MAIN(TstLogin)
#include "tst_login.moc"

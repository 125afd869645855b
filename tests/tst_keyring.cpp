#include "masters/FrmBackUpU.h"
#include "platform/core/AppPaths.h"
#include "platform/core/SecretStore.h"
#include "platform/widgets/Dialogs.h"
#include "session/CommonU.h"
#include "session/Session.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// Runs under scripts/with-keyring.sh: a real Secret Service in a private D-Bus session.
class TstKeyring : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void roundTrip();
    void noDatabasePasswordIsKept();
    void backupPasswordInTheFileMovesToTheKeyring();

private:
    static QString passInFile();
};

void TstKeyring::initTestCase()
{
    session().SettingsDir = GetAppDataPath() + QStringLiteral("/OVO2-keyring/");
    QVERIFY(QDir().mkpath(session().SettingsDir));
    QString probe;
    QVERIFY2(SecretStore::read(QStringLiteral("probe"), probe) != SecretStore::Result::Unavailable,
             "the keyring of the private session does not answer");
}

void TstKeyring::init()
{
    QFile::remove(SettingsFilePath());
    SecretStore::remove(QStringLiteral("OVODB/PASS"));
    SecretStore::remove(QStringLiteral("BACKUP/PASS"));
    session().DBSource.clear();
}

QString TstKeyring::passInFile()
{
    QString pass;
    ReadIniString(QStringLiteral("OVODB"), QStringLiteral("PASS"), pass);
    return pass;
}

void TstKeyring::roundTrip()
{
    const QString key = QStringLiteral("test/round trip");
    const QString secret = QStringLiteral(" pa;ss}word 秘密 ");
    QCOMPARE(SecretStore::write(key, secret), SecretStore::Result::Ok);
    QString read;
    QCOMPARE(SecretStore::read(key, read), SecretStore::Result::Ok);
    QCOMPARE(read, secret);
    QCOMPARE(SecretStore::remove(key), SecretStore::Result::Ok);
    QCOMPARE(SecretStore::read(key, read), SecretStore::Result::NotFound);
}

// Each user logs in with their own password: the start asks no keyring for a database
// password, and one that an older version kept in the file goes; the data source stays.
void TstKeyring::noDatabasePasswordIsKept()
{
    QCOMPARE(SecretStore::write(QStringLiteral("OVODB/PASS"), QStringLiteral("older")), SecretStore::Result::Ok);
    WriteIniString(QStringLiteral("OVODB"), QStringLiteral("SOURCE"), QStringLiteral("KovoDB"));
    WriteIniString(QStringLiteral("OVODB"), QStringLiteral("PASS"), QStringLiteral("from-the-file"));
    LoadDBSettings();
    QCOMPARE(session().DBSource, QStringLiteral("KovoDB"));
    QCOMPARE(passInFile(), QString());
    SaveDBSettings();
    ClearDBSettings();
    QCOMPARE(passInFile(), QString());
    // Left where it was: removing it would be asking the keyring.
    QString kept;
    QCOMPARE(SecretStore::read(QStringLiteral("OVODB/PASS"), kept), SecretStore::Result::Ok);
    QCOMPARE(kept, QStringLiteral("older"));
}

// The backup window's password, stored while no keyring answered: the next showing of the
// window moves it into the keyring, and the window finds it there.
void TstKeyring::backupPasswordInTheFileMovesToTheKeyring()
{
    WriteIniString(QStringLiteral("BACKUP"), QStringLiteral("USER"), QStringLiteral("postgres"));
    WriteIniString(QStringLiteral("BACKUP"), QStringLiteral("PASS"), QStringLiteral(" from;the}file "));
    const auto shownPass = [](QWidget *w) { return w->findChild<QLineEdit *>(QStringLiteral("edtPass"))->text(); };
    {
        TFrmBackUp w;
        w.show();
        QCOMPARE(shownPass(&w), QStringLiteral(" from;the}file "));
    }
    QString inFile = QStringLiteral("untouched");
    ReadIniString(QStringLiteral("BACKUP"), QStringLiteral("PASS"), inFile);
    QCOMPARE(inFile, QString());
    QString kept;
    QCOMPARE(SecretStore::read(QStringLiteral("BACKUP/PASS"), kept), SecretStore::Result::Ok);
    QCOMPARE(kept, QStringLiteral(" from;the}file "));

    TFrmBackUp again;
    again.show();
    QCOMPARE(shownPass(&again), QStringLiteral(" from;the}file "));

    // Saved again from the window: into the keyring only.
    again.findChild<QLineEdit *>(QStringLiteral("edtPass"))->setText(QStringLiteral("changed"));
    Dialogs::Script script;
    again.findChild<QPushButton *>(QStringLiteral("bbtnParamSave"))->click();
    QCOMPARE(script.texts(), QStringList{QStringLiteral("設定保存しました。")});
    ReadIniString(QStringLiteral("BACKUP"), QStringLiteral("PASS"), inFile);
    QCOMPARE(inFile, QString());
    QCOMPARE(SecretStore::read(QStringLiteral("BACKUP/PASS"), kept), SecretStore::Result::Ok);
    QCOMPARE(kept, QStringLiteral("changed"));
    TFrmBackUp w;
    w.show();
    QCOMPARE(shownPass(&w), QStringLiteral("changed"));
}

QTEST_MAIN(TstKeyring)
#include "tst_keyring.moc"

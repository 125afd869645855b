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
    void passwordInTheFileMovesToTheKeyring();
    void savedPasswordGoesToTheKeyringOnly();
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
    session().DBPassword.clear();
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

// Stored while no keyring answered: the next start moves it into the keyring.
void TstKeyring::passwordInTheFileMovesToTheKeyring()
{
    WriteIniString(QStringLiteral("OVODB"), QStringLiteral("SOURCE"), QStringLiteral("KovoDB"));
    WriteIniString(QStringLiteral("OVODB"), QStringLiteral("PASS"), QStringLiteral("from-the-file"));
    LoadDBSettings();
    QCOMPARE(session().DBPassword, QStringLiteral("from-the-file"));
    QCOMPARE(session().DBSource, QStringLiteral("KovoDB"));
    QCOMPARE(passInFile(), QString());
    QString kept;
    QCOMPARE(SecretStore::read(QStringLiteral("OVODB/PASS"), kept), SecretStore::Result::Ok);
    QCOMPARE(kept, QStringLiteral("from-the-file"));

    session().DBPassword.clear();
    LoadDBSettings();
    QCOMPARE(session().DBPassword, QStringLiteral("from-the-file"));
}

void TstKeyring::savedPasswordGoesToTheKeyringOnly()
{
    session().DBSource = QStringLiteral("KovoDB");
    session().DBPassword = QStringLiteral("typed");
    SaveDBSettings();
    QCOMPARE(passInFile(), QString());
    session().DBPassword.clear();
    LoadDBSettings();
    QCOMPARE(session().DBPassword, QStringLiteral("typed"));

    ClearDBSettings();
    QString kept;
    QCOMPARE(SecretStore::read(QStringLiteral("OVODB/PASS"), kept), SecretStore::Result::NotFound);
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

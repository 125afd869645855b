#include "masters/FrmBackUpU.h"
#include "platform/core/AppPaths.h"
#include "platform/core/IniFile.h"
#include "platform/core/SecretStore.h"
#include "platform/widgets/Dialogs.h"
#include "session/CommonU.h"
#include "session/Session.h"
#include "session/UntDM.h"

#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QtTest>

// Runs under scripts/with-keyring.sh: a real Secret Service in a private D-Bus session.
class TstKeyring : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void roundTrip();
    void noDatabasePasswordIsKept();
    void backupForgetsTheStoredPassword();
    // Last: it locks the keyring, which nothing here can unlock again without a person.
    void lockedKeyringLosesNothing();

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

// An earlier version kept the backup's connection in the settings file and its password in
// the keyring: the backup window, which logs pg_dump in as the logged-in user, removes both at
// its first showing and asks for no password.
void TstKeyring::backupForgetsTheStoredPassword()
{
    const QString section = QStringLiteral("BACKUP");
    const QStringList keys{QStringLiteral("SERVER"), QStringLiteral("DB"), QStringLiteral("PORT"),
                           QStringLiteral("USER"), QStringLiteral("PASS")};
    for (const QString &key : keys)
        WriteIniString(section, key, key == QStringLiteral("PASS") ? QString() : QStringLiteral("old"));
    QCOMPARE(SecretStore::write(QStringLiteral("BACKUP/PASS"), QStringLiteral("old-secret")), SecretStore::Result::Ok);
    {
        // No database here: the window says so where it shows the database backed up.
        TdmMAIN dm;
        session().dmMAIN = &dm;
        Dialogs::Script script;
        TFrmBackUp w;
        w.show();
        session().dmMAIN = nullptr;
        QCOMPARE(w.findChild<QLineEdit *>(QStringLiteral("edtPass")), nullptr);
    }
    QString kept;
    QCOMPARE(SecretStore::read(QStringLiteral("BACKUP/PASS"), kept), SecretStore::Result::NotFound);
    for (const QString &key : keys) {
        QString value;
        QVERIFY2(!IniFile(SettingsFilePath()).readString(section, key, value), qPrintable(key));
    }
}

// A keyring locked when the program starts (a ward PC that logs its user in by itself), which
// cannot show its prompt, answers a read as if it held nothing and refuses a write: a caller
// cannot tell it from a keyring without the password. The program asks it nothing: reading the
// settings changes nothing, the data source stays and the settings file is as it was.
void TstKeyring::lockedKeyringLosesNothing()
{
    session().DBSource = QStringLiteral("KovoDB");
    SaveDBSettings();
    // What an older version stored in the keyring.
    QCOMPARE(SecretStore::write(QStringLiteral("OVODB/PASS"), QStringLiteral("kept")), SecretStore::Result::Ok);
    QCOMPARE(passInFile(), QString());
    QFile settings(SettingsFilePath());
    QVERIFY(settings.open(QIODevice::ReadOnly));
    const QByteArray before = settings.readAll();
    settings.close();

    QProcess lock;
    lock.start(QStringLiteral("dbus-send"),
               {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                QStringLiteral("--dest=org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
                QStringLiteral("org.freedesktop.Secret.Service.Lock"),
                QStringLiteral("array:objpath:/org/freedesktop/secrets/collection/login")});
    QVERIFY(lock.waitForFinished(10000));
    QVERIFY2(lock.exitCode() == 0, lock.readAllStandardError().constData());
    QString read;
    QCOMPARE(SecretStore::read(QStringLiteral("OVODB/PASS"), read), SecretStore::Result::NotFound);
    QCOMPARE(SecretStore::write(QStringLiteral("OVODB/PASS"), QStringLiteral("other")),
             SecretStore::Result::Unavailable);

    session().DBSource.clear();
    LoadDBSettings();
    QCOMPARE(session().DBSource, QStringLiteral("KovoDB"));
    QVERIFY(settings.open(QIODevice::ReadOnly));
    QCOMPARE(settings.readAll(), before);
}

QTEST_MAIN(TstKeyring)
#include "tst_keyring.moc"

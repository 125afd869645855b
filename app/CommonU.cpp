#include "CommonU.h"

#include "AppPaths.h"
#include "Dialogs.h"
#include "FrmDBSettingU.h"
#include "FrmLoginU.h"
#include "IniFile.h"
#include "SecretStore.h"

#include <QCoreApplication>

const QString AppTitle = QStringLiteral("身体拘束管理支援「Kovo」");

QString SettingsDir;
QString DBSource;
QString DBPassword;
QString LoginUserID;
QString LoginUserName;
int LoginUserRank = 0;
bool NtDataExists = false;

namespace {

const QString kDbSection = QStringLiteral("OVODB");
const QString kSourceKey = QStringLiteral("SOURCE");
const QString kPassKey = QStringLiteral("PASS");
const QString kPassSecret = QStringLiteral("OVODB/PASS");

} // namespace

QString GetAppDataPath()
{
    return appDataFolder();
}

QString SettingsFilePath()
{
    return SettingsDir + QStringLiteral("ovo2.ini");
}

bool ReadIniInteger(const QString &Section, const QString &Ident, int &Value)
{
    IniFile ini(SettingsFilePath());
    if (!ini.exists())
        return false;
    Value = ini.readString(Section, Ident, QString()).trimmed().toInt();
    return true;
}

bool ReadIniString(const QString &Section, const QString &Ident, QString &Value)
{
    IniFile ini(SettingsFilePath());
    if (!ini.exists())
        return false;
    Value = ini.readString(Section, Ident, QString());
    return true;
}

bool WriteIniInteger(const QString &Section, const QString &Ident, int Value)
{
    return IniFile(SettingsFilePath()).writeInteger(Section, Ident, Value);
}

bool WriteIniString(const QString &Section, const QString &Ident, const QString &Value)
{
    return IniFile(SettingsFilePath()).writeString(Section, Ident, Value);
}

void LoadDBSettings()
{
    ReadIniString(kDbSection, kPassKey, DBPassword);
    ReadIniString(kDbSection, kSourceKey, DBSource);
    // A password in the file was stored while no keyring answered, so it is the newer one.
    QString secret;
    if (DBPassword.isEmpty() && SecretStore::read(kPassSecret, secret) == SecretStore::Result::Ok)
        DBPassword = secret;
}

void SaveDBSettings()
{
    const bool inKeyring = SecretStore::write(kPassSecret, DBPassword) == SecretStore::Result::Ok;
    WriteIniString(kDbSection, kPassKey, inKeyring ? QString() : DBPassword);
    WriteIniString(kDbSection, kSourceKey, DBSource);
}

void ClearDBSettings()
{
    SecretStore::remove(kPassSecret);
    WriteIniString(kDbSection, kPassKey, QString());
    WriteIniString(kDbSection, kSourceKey, QString());
}

bool ShowDBSetting()
{
    TFrmDBSetting frm;
    if (frm.exec() != QDialog::Accepted)
        return false;
    DBSource = frm._Source();
    DBPassword = frm._Pass();
    return true;
}

bool ShowLogin()
{
    TFrmLogin frm;
    if (!frm.PrepareLogin()) {
        // Without a working database the program cannot go on; the next start asks for
        // the data source again.
        QCoreApplication::quit();
        return false;
    }
    return frm.exec() == QDialog::Accepted;
}

const QString RankUpdaterRefusal = QStringLiteral("この処理は「更新ユーザー」以上の権限が必要です。");
const QString RankAdminRefusal = QStringLiteral("この処理は「管理者」の権限が必要です。");
const QString RankAdminMenuRefusal = QStringLiteral("この処理は「管理者」以上の権限が必要です。");

bool CheckRank(QWidget *Parent, int Needed, const QString &Refusal)
{
    if (LoginUserRank >= Needed)
        return true;
    Dialogs::warning(Parent, AppTitle, Refusal);
    return false;
}

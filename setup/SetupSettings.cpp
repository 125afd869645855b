#include "SetupSettings.h"

#include "AppPaths.h"
#include "IniFile.h"

#include <QDir>

namespace SetupSettings {

QString settingsFolder()
{
    return appDataFolder() + QStringLiteral("/OVO2/");
}

QString dataSourceName()
{
    QString source;
    if (QDir(settingsFolder()).exists())
        IniFile(settingsFolder() + QStringLiteral("ovo2.ini")).readString(QStringLiteral("OVODB"), QStringLiteral("SOURCE"), source);
    return source;
}

QString toolSettingsPath()
{
    return settingsFolder() + QStringLiteral("prjKovoUpd.ini");
}

QString defaultToolSettingsPath()
{
    return QStringLiteral(":/setup/prjKovoUpd.ini");
}

QString initialPassword()
{
    const QString section = QStringLiteral("ADMIN");
    const QString key = QStringLiteral("INITPASS");
    const QString value = IniFile(toolSettingsPath()).readString(section, key, QString());
    return value.isEmpty() ? IniFile(defaultToolSettingsPath()).readString(section, key, QString()) : value;
}

} // namespace SetupSettings

#include "setup/SetupSettings.h"

#include "data/InitialPassword.h"
#include "platform/core/AppPaths.h"
#include "platform/core/IniFile.h"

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
        IniFile(settingsFolder() + QStringLiteral("ovo2.ini"))
            .readString(QStringLiteral("OVODB"), QStringLiteral("SOURCE"), source);
    return source;
}

QString toolSettingsPath()
{
    return InitialPassword::settingsPath();
}

QString defaultToolSettingsPath()
{
    return InitialPassword::defaultSettingsPath();
}

QString initialPassword()
{
    return InitialPassword::value();
}

QString formerWardRole()
{
    const QString section = QStringLiteral("DB");
    const QString key = QStringLiteral("APPROLE");
    const QString value = IniFile(toolSettingsPath()).readString(section, key, QString());
    return value.isEmpty() ? IniFile(defaultToolSettingsPath()).readString(section, key, QString()) : value;
}

} // namespace SetupSettings

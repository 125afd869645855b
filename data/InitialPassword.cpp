/*
 * Reads the initial administrator password from the user's settings file. When that value is empty
 * or absent, it falls back to the copy carried in the program's Qt resources.
 */
#include "data/InitialPassword.h"

#include "platform/core/AppPaths.h"
#include "platform/core/IniFile.h"

namespace InitialPassword {

QString settingsPath()
{
    return appDataFolder() + QStringLiteral("/OVO2/prjKovoUpd.ini");
}

QString defaultSettingsPath()
{
    return QStringLiteral(":/setup/prjKovoUpd.ini");
}

QString value()
{
    const QString section = QStringLiteral("ADMIN");
    const QString key = QStringLiteral("INITPASS");
    const QString value = IniFile(settingsPath()).readString(section, key, QString());
    return value.isEmpty() ? IniFile(defaultSettingsPath()).readString(section, key, QString()) : value;
}

} // namespace InitialPassword

#include "SetupSettings.h"

#include "AppPaths.h"
#include "IniFile.h"

#include <QDir>

namespace SetupSettings {

namespace {

// Same for every installation and told to the first user in the README.
const QString kDefaultInitialPassword = QStringLiteral("kovo");

} // namespace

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

QString initialPassword()
{
    const QString value = IniFile(toolSettingsPath()).readString(QStringLiteral("ADMIN"), QStringLiteral("INITPASS"), QString());
    return value.isEmpty() ? kDefaultInitialPassword : value;
}

} // namespace SetupSettings

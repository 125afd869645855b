/*
 * Locates the user's settings folder, creates private folders, and finds data files shipped with
 * the programs.
 */
#include "platform/core/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

QString appDataFolder()
{
    QString path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // A lone "/" is kept as it is.
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

bool makePrivateFolder(const QString &path)
{
    if (!QDir().mkpath(path))
        return false;
    // Permissions are set on the last folder only, also when it already existed.
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QString programDataFile(const QString &name)
{
    const QDir programFolder(QCoreApplication::applicationDirPath());
    const QString installed = QStringLiteral(KOVO_DATA_FROM_BIN "/") + name;
    // A copy beside the program wins over the installed one.
    for (const QString &path : {programFolder.filePath(name), programFolder.filePath(installed)}) {
        if (QFileInfo::exists(path))
            return QDir::cleanPath(path);
    }
    return QString();
}

#include "AppPaths.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

QString appDataFolder()
{
    QString path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

bool makePrivateFolder(const QString &path)
{
    if (!QDir().mkpath(path))
        return false;
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

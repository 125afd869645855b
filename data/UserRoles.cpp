#include "data/UserRoles.h"

#include "platform/core/DbConnection.h"

namespace UserRoles {

namespace {
constexpr qsizetype kMaxNameBytes = 63;
}

QString loginRole(const QString &database, const QString &userID)
{
    return database + u'.' + userID;
}

QString groupRole(const QString &database, int rank)
{
    switch (rank) {
    case 2:
        return database + QStringLiteral("_admin");
    case 1:
        return database + QStringLiteral("_updater");
    default:
        return database + QStringLiteral("_general");
    }
}

QString initialGroup(const QString &database)
{
    return database + QStringLiteral("_initial");
}

bool fits(const QString &database, const QString &userID)
{
    return !userID.isEmpty() && loginRole(database, userID).toUtf8().size() <= kMaxNameBytes;
}

bool plainCharacters(const QString &userID)
{
    return DbConnection::isPlainName(userID);
}

} // namespace UserRoles

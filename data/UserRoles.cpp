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

QString groupRole(const QString &database, TUserRank rank)
{
    switch (rank) {
    case TUserRank::Administrator:
        return database + QStringLiteral("_admin");
    case TUserRank::Updater:
        return database + QStringLiteral("_updater");
    case TUserRank::General:
        break;
    }
    return database + QStringLiteral("_general");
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

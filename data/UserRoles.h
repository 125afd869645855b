#pragma once

#include <QString>

#include <array>

// A user's rank, as the user master keeps it (RANK): each may do what the ranks below it may.
enum class TUserRank { General = 0, Updater = 1, Administrator = 2 };
inline constexpr std::array<TUserRank, 3> kUserRanks{TUserRank::General, TUserRank::Updater, TUserRank::Administrator};

// How the users of the user master meet the server: each logs in as a role of their own, named
// after the database and their user ID, so that several databases of one server never share a
// user. The ranks are groups named after the database; each rank is a member of the one below.
namespace UserRoles {

// "<database>.<userID>"; the ID as stored, case and all.
QString loginRole(const QString &database, const QString &userID);
// "<database>_general", "<database>_updater" or "<database>_admin": the one place the groups'
// names are made; the database's routines take them from here ("rank_group").
QString groupRole(const QString &database, TUserRank rank);
// "<database>_initial": the group of a login whose password is still the initial one, which
// may do nothing but change it.
QString initialGroup(const QString &database);
// Whether the login role's name stays within the server's 63 bytes; a longer one would be cut.
bool fits(const QString &database, const QString &userID);
// Whether a user ID can name a login: none of the characters a connection string cannot carry
// in a user name ("[]{}(),;?*=!@\\").
bool plainCharacters(const QString &userID);

} // namespace UserRoles

#pragma once

#include <QString>

// How the users of the user master meet the server: each logs in as a role of their own, named
// after the database and their user ID, so that several databases of one server never share a
// user. The ranks are groups named after the database; each rank is a member of the one below.
namespace UserRoles {

// "<database>.<userID>"; the ID as stored, case and all.
QString loginRole(const QString &database, const QString &userID);
// "<database>_general", "<database>_updater" or "<database>_admin" for rank 0, 1 or 2.
QString groupRole(const QString &database, int rank);
// "<database>_initial": the group of a login whose password is still the initial one, which
// may do nothing but change it.
QString initialGroup(const QString &database);
// Whether the login role's name stays within the server's 63 bytes; a longer one would be cut.
bool fits(const QString &database, const QString &userID);
// Whether a user ID can name a login: none of the characters a connection string cannot carry
// in a user name ("[]{}(),;?*=!@\\").
bool plainCharacters(const QString &userID);

} // namespace UserRoles

#pragma once

#include "data/UserRoles.h"

#include <QString>
#include <QStringList>

#include <optional>

class DbConnection;
class RecordSet;

// A new version of a user as user maintenance writes it. The password is the role's, given as
// a SCRAM verifier (ScramVerifier::make) or left empty to keep the one the user has.
struct TUserVersion {
    QString USERID;
    QString verifier;
    QString USERKANA;
    QString USERNM;
    TUserRank RANK = TUserRank::General;
};

namespace UserStore {

// What stops a user write that the rank rules refuse at the moment of writing.
enum class [[nodiscard]] TUserRefusal{None, LastAdministrator};

// The current row of a user as the maintenance window compares it and the login checks it.
struct TUserCurrent {
    QString USERID; // as stored
    int RNO = 0;
    QString USERKANA;
    QString USERNM;
    TUserRank RANK = TUserRank::General;
    // The login still has the initial password: it may do nothing but change it.
    bool initialPassword = false;
};

// The current row of USERID; nullopt when the ID has none.
std::optional<TUserCurrent> ReadCurrent(DbConnection &connection, const QString &USERID);

// The current row of the connection's own user, as the login reads it (also with the initial
// password, which reads nothing else); nullopt when the user has none.
std::optional<TUserCurrent> ReadOwn(DbConnection &connection);

// The current users, each with RANKNM, the rank's short name.
RecordSet CurrentUsers(DbConnection &connection);

// Every stored row of the user master by ID and RNO, with RANKNM and DELNM ("○" for a
// deleted row).
RecordSet History(DbConnection &connection);

// True when a current administrator other than userID exists.
bool OtherAdministratorExists(DbConnection &connection, const QString &userID);

// Makes version the user's current row, retiring the current row, which must still be the one
// with seenRNO (0: the user had no current row), and the user's role to match: the server's
// routine checks the caller's rank as the window does. Writes of the user master run one at a
// time, so the last administrator cannot be lowered by two PCs at once: that is refused
// (nothing written). WriteRefused when the user changed.
TUserRefusal SaveVersion(DbConnection &connection, const TUserVersion &version, int seenRNO);

// Deletes the current row USERID/RNO, and the user's role can no longer log in; WriteRefused
// when it is no longer the current live row; LastAdministrator when it is the last
// administrator by now.
TUserRefusal Delete(DbConnection &connection, const QString &USERID, int RNO);

// The logged-in user's own new password (a SCRAM verifier) and a new version of their row,
// which must still be the one with seenRNO; WriteRefused when the user changed.
void ChangeOwnPassword(DbConnection &connection, int seenRNO, const QString &verifier);

// After a restore: the roles made to match the restored user master. Returns the current
// users who cannot log in until an administrator sets their password.
QStringList MatchRolesToUsers(DbConnection &connection);

} // namespace UserStore

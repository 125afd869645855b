#pragma once

#include <QString>

#include <optional>

class DbConnection;
class RecordSet;

// A new version of a user as the user master writes it; PASSW is the value to store.
struct TUserVersion {
    QString USERID;
    QString PASSW;
    QString USERKANA;
    QString USERNM;
    int RANK = 0;
};

namespace UserStore {

// What stops a user write that the rank rules refuse at the moment of writing.
enum class TUserRefusal { None, LastAdministrator };

// The current row of a user as the maintenance window compares it and the login checks it.
struct TUserCurrent {
    QString USERID; // as stored
    int RNO = 0;
    QString PASSW;
    QString USERKANA;
    QString USERNM;
    int RANK = 0;
};

// The current row of USERID; nullopt when the ID has none.
std::optional<TUserCurrent> ReadCurrent(DbConnection &connection, const QString &USERID);

// The current users, each with RANKNM, the rank's short name.
RecordSet CurrentUsers(DbConnection &connection);

// Every stored row of the user master by ID and RNO, with RANKNM and DELNM ("○" for a
// deleted row).
RecordSet History(DbConnection &connection);

// True when a current administrator other than userID exists.
bool OtherAdministratorExists(DbConnection &connection, const QString &userID);

// Makes version the user's current row in one transaction, retiring the current row,
// which must still be the one with seenRNO (0: the user had no current row). Writes of the
// user master run one at a time, so the last administrator cannot be lowered by two PCs
// at once: that is refused (nothing written). WriteRefused when the user changed.
TUserRefusal SaveVersion(DbConnection &connection, const TUserVersion &version, int seenRNO, const QString &INSUSERID);

// Deletes the current row USERID/RNO; WriteRefused when it is no longer the current live
// row; LastAdministrator when it is the last administrator by now.
TUserRefusal Delete(DbConnection &connection, const QString &USERID, int RNO, const QString &UPDUSERID);

// Replaces every clear-text password left by an older version (a restore of an old backup
// brings such rows back) by the hash of that password, blanks at both ends removed: of all
// users, or of every version of the user userID.
void HashClearTextPasswords(DbConnection &connection, const QString &userID = QString());

} // namespace UserStore

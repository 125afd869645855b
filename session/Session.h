#pragma once

#include "data/UserRoles.h"

#include <QString>

class DbConnection;
class TdmMAIN;

// The one session of the program: where its settings are, the data source it connects to,
// who logged in, and the connection every window works on. Program start and login fill
// it; tests put it back to a fresh start with reset().
class Session {
public:
    QString SettingsDir; // the settings folder, ending in "/"
    QString DBSource; // ODBC data source name
    // The database to log in to when not the data source's own (a test's); empty: the data
    // source's.
    QString DBName;
    QString LoginUserID; // as typed at login, blanks at both ends removed
    QString LoginUserName;
    TUserRank LoginUserRank = TUserRank::General;
    bool NtDataExists = false; // the admissions table of the nursing-need system is there

    // The data module of the program, owned by whoever opened it (the program start, or a
    // test); null while there is none.
    TdmMAIN *dmMAIN = nullptr;
    // The program's connection, that of dmMAIN, which must be open.
    DbConnection &db() const;

    // As at program start: nothing read, nobody logged in, no connection.
    void reset();
};

Session &session();

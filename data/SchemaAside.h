#pragma once

#include <QString>
#include <QStringList>

class DbConnection;

// A restore builds its rows in a schema of its own and puts it in place of "OVO2" in one
// transaction, so "OVO2" is never half replaced and never missing.

// The schema a restore builds and loads.
extern const QString kRestoreSchema;

// The nursing-need system's tables that may live in "OVO2" and are only read: a restore
// keeps them as they are (a backup's copy is read past).
const QStringList &NursingNeedTables();

// Takes the restore's lock for the open transaction: false when another PC is restoring.
bool TakeRestoreLock(DbConnection &connection);

// Creates the restore's schema, owned by the connected user. Throws DbError.
void CreateRestoreSchema(DbConnection &connection);

// Inside the open transaction: gives the restore's schema and its tables the owner and the
// grants of "OVO2", moves the nursing-need tables over, puts it in the place of "OVO2" and
// drops the old one. Throws DbError.
void SwapInRestoreSchema(DbConnection &connection, const QStringList &tables);

// What an interrupted restore can leave behind: the restore's schema, or (from an older
// version of the program) a copy of "OVO2" renamed aside as "OVO2_yyyymmddhhnnss". When
// "OVO2" is missing, the newest copy is put back; the rest is dropped. Returns one line per
// thing done, for the log. Throws DbError.
QStringList RemoveRestoreLeftovers(DbConnection &connection);

// The same at program start: each step is logged, and a failure too (the program starts
// all the same).
void RemoveRestoreLeftoversAtStart(DbConnection &connection);
// One log line per step done.
void LogRestoreLeftovers(const QStringList &done);

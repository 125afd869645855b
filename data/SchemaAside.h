#pragma once

#include <QString>
#include <QStringList>

class DbConnection;

// A restore builds its rows in tables of a schema of its own and puts them in place of the
// ten tables of "OVO2" in one transaction, so "OVO2" is never half replaced. The schema's
// owner builds and swaps them through two routines of its own; the connected user only loads
// rows.

// The schema a restore builds and loads.
extern const QString kRestoreSchema;

// The nursing-need system's tables that may live in "OVO2" and are only read: a restore
// keeps them as they are (a backup's copy is read past).
const QStringList &NursingNeedTables();

// The restore's routines, as "name()": an administrator may call them.
const QStringList &SystemRoutines();
// The routines of the users' roles with their arguments' types, as GRANT names them.
const QStringList &UserRoutines();
// The names of every routine and trigger the system defines in "OVO2": its backups hold them,
// and a restore reads them past like the rest of the file's definitions.
const QStringList &SystemRoutineNames();
const QStringList &SystemTriggerNames();

// Takes the restore's lock for the open transaction: false when another PC is restoring.
bool TakeRestoreLock(DbConnection &connection);

// Inside the open transaction: the restore's schema with the ten tables, empty, built by the
// schema's owner; the connected user may load their rows (the review records also take the
// columns of older versions). Throws DbError.
void PrepareRestoreTables(DbConnection &connection);

// Inside the open transaction: the loaded tables take the place of the ten tables of "OVO2",
// with their comments and rights; other tables of "OVO2" stay as they are. Throws DbError.
void SwapInRestoreTables(DbConnection &connection);

// What an interrupted restore of an older version of the program could leave behind: its
// schema, or a copy of "OVO2" renamed aside as "OVO2_yyyymmddhhnnss". When "OVO2" is missing,
// the newest copy is put back; the rest is dropped. Returns one line per thing done, for the
// log. Needs the rights of the setup tool. Throws DbError.
QStringList RemoveRestoreLeftovers(DbConnection &connection);

// One log line per step done.
void LogRestoreLeftovers(const QStringList &done);

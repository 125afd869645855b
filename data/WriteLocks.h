#pragma once

#include <QString>

class DbConnection;

// Locks that serialise writes which no single row can guard: a number taken as the
// highest plus one, or a row that does not exist yet. Each lock holds until the
// transaction ends, so it is taken inside one (TransactionScope).
enum class WriteLock {
    PatientVersions = 1, // key: patient number
    PatientCases = 2, // key: patient number; the one-open-case and overlap rules
    CaseNumbers = 3, // key: 0
    ReviewNumbers = 4, // key: case number
    ProgressNumbers = 5, // key: case number
    UserVersions = 6, // key: 0; all users at once, for the rank rules across users
    FeeDayImport = 7, // key: 0
    PatientMaster = 8, // key: 0; the patient import alone, every other patient save shared
};

void LockForTransaction(DbConnection &connection, WriteLock lock, qint64 key); // throws DbError
// Shared with every other holder that takes it shared; waits while one holds it alone.
void LockSharedForTransaction(DbConnection &connection, WriteLock lock, qint64 key); // throws DbError

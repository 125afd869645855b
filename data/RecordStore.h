#pragma once

#include "platform/core/RecordSet.h"

#include <QString>
#include <QVariant>
#include <QVector>

class DbConnection;

// The two dated-record tables.
enum class TRecordTable { Review, Progress }; // D_RESTRAINTREC, D_SURVEY
QString RecordTableName(TRecordTable table);

// One column of a record as written: a QString value binds as text, an int as integer.
struct TRecordField {
    QString column;
    QVariant value;
};

// A record's values: its date and time ("yyyymmddhhnn", or "yyyymmdd" for midnight) and
// its other columns in the order of the statement.
struct TRecordEntry {
    QString DTM;
    QVector<TRecordField> fields;
};

namespace RecordStore {

// Record RNO of case KNO, deleted or not, with every column; no row when there is none.
RecordSet ReadRecord(DbConnection &connection, TRecordTable table, int KNO, int RNO);

// The number of the live record of case KNO registered last; 0 when there is none.
int LatestLiveNumber(DbConnection &connection, TRecordTable table, int KNO);

// True when a live record of case KNO other than RNO stands at the minute DTM
// ("yyyymmddhhnn").
bool LiveRecordAt(DbConnection &connection, TRecordTable table, int KNO, int RNO, const QString &DTM);

// The next record number of case KNO: one above every record of the case, deleted ones
// included, so that a number is never given twice.
int NextNumber(DbConnection &connection, TRecordTable table, int KNO);

// Inserts entry as a new live record of case KNO under the next number, which is taken
// under the case's numbering lock so that two PCs never get the same one; returns it.
// WriteRefused when the case has been deleted.
int Insert(DbConnection &connection, TRecordTable table, int KNO, const TRecordEntry &entry, const QString &INSID);

// Changes a live record and its writer (INSID, the login user); WriteRefused when it or its case has been deleted meanwhile.
void Update(DbConnection &connection, TRecordTable table, int KNO, int RNO, const TRecordEntry &entry,
            const QString &INSID);

// Deletes a record logically; WriteRefused when it is deleted already.
void Delete(DbConnection &connection, TRecordTable table, int KNO, int RNO);

} // namespace RecordStore

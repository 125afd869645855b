#pragma once

#include "data/StagingTable.h"

#include <QString>

class DbConnection;

// One inpatient-fee line of an E-file as the import stores it.
struct TFeeLine {
    qint64 ID = 0; // the patient number, or the data identification number when it is mapped
    QString DTE; // "yyyymmdd" of a real calendar day
    int RDCD = 0; // receipt computer code, 0 when the file holds no number
    QString BYOCD; // ward code
};

// The fee days of D_SANTEI, which the E-file import alone writes.
namespace FeeDayStore {

// Deletes every fee day from STRDTE to ENDDTE ("yyyymmdd"), both included. Throws DbError.
void DeleteDays(DbConnection &connection, const QString &STRDTE, const QString &ENDDTE);

// The lines of one import, inside the caller's transaction, gathered in file order and then
// stored at once. A fee day is created by the first line of its patient and day and becomes
// an excluded fee day (JKBN 1, with that line's ward) at the first line whose receipt code
// M_JSANTEIRD lists; an existing fee day only ever goes from 0 (or NULL) to 1.
class TImport {
public:
    // mapDataIds: the lines carry data identification numbers, which M_IDTOSNO maps to
    // patient numbers (the lowest one where several are listed, 0 where none is).
    TImport(DbConnection &connection, bool mapDataIds); // throws DbError
    void add(const TFeeLine &line); // throws DbError
    void store(); // throws DbError

private:
    DbConnection &m_connection;
    bool m_mapDataIds;
    TStagingTable m_lines;
    qint64 m_sequence = 0;
};

} // namespace FeeDayStore

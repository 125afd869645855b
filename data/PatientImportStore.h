#pragma once

#include "data/PatientStore.h"
#include "data/StagingTable.h"

class DbConnection;

namespace PatientStore {

// The accepted rows of one patient import, inside the caller's transaction: gathered in
// file order, then written at once under the lock of the whole patient master, as if row
// after row: a patient without a current row gets one with the next history number; a
// current patient is changed only when overwrite is set and a kept value differs, by
// retiring the current row and adding the new version. A number that comes again in the
// file meets what its earlier row left.
class TImport {
public:
    TImport(DbConnection &connection, bool overwrite, const QString &userID); // throws DbError
    void add(const TKanjaVersion &patient); // throws DbError
    void store(); // throws DbError

private:
    DbConnection &m_connection;
    bool m_overwrite;
    QString m_userID;
    TStagingTable m_rows;
    qint64 m_sequence = 0;
};

} // namespace PatientStore

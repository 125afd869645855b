#pragma once

#include <QString>
#include <QVector>

class DbConnection;

// One shown row of the check-item master M_ITEM: ITEMRNO 0 is the heading of group
// ITEMNO, the others its items.
struct TItemCaption {
    int ITEMNO = 0;
    int ITEMRNO = 0;
    QString ITEMNM;
};

namespace ItemStore {

// The rows shown on the progress record (DSPKBN 0) by group and item number.
QVector<TItemCaption> ReadShown(DbConnection &connection);

} // namespace ItemStore

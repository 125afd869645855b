/*
 * Reads the shown rows of the check-item master in group and item order, so a group's heading row
 * with ITEMRNO 0 precedes its items when item numbers are non-negative.
 */
#include "data/ItemStore.h"

#include "platform/core/DbQuery.h"

namespace ItemStore {

QVector<TItemCaption> ReadShown(DbConnection &connection)
{
    DbQuery q(connection);
    q.add(QStringLiteral(R"(SELECT * FROM "OVO2"."M_ITEM" WHERE "DSPKBN" = 0 ORDER BY "ITEMNO","ITEMRNO")"));
    q.open();
    QVector<TItemCaption> captions;
    for (q.first(); !q.eof(); q.next())
        captions.append({q.field(QStringLiteral("ITEMNO")).asInteger(), q.field(QStringLiteral("ITEMRNO")).asInteger(),
                         q.field(QStringLiteral("ITEMNM")).asString()});
    return captions;
}

} // namespace ItemStore

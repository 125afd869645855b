#include "platform/core/OdbcHandle.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <sql.h>

void *OdbcConnectionHandle(const QSqlDatabase &database)
{
    // QODBC hands its connection handle over as a SQLHANDLE (void *).
    const QVariant handle = database.driver() ? database.driver()->handle() : QVariant();
    if (handle.metaType() != QMetaType::fromType<SQLHANDLE>())
        return nullptr;
    return *static_cast<const SQLHANDLE *>(handle.constData());
}

#include "platform/core/OdbcHandle.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlResult>
#include <QVariant>

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <vector>

namespace {

// QODBC hands its handles over as SQLHANDLEs (void *).
SQLHANDLE HandleOf(const QVariant &handle)
{
    if (handle.metaType() != QMetaType::fromType<SQLHANDLE>())
        return nullptr;
    return *static_cast<const SQLHANDLE *>(handle.constData());
}

} // namespace

void *OdbcConnectionHandle(const QSqlDatabase &database)
{
    return HandleOf(database.driver() ? database.driver()->handle() : QVariant());
}

OdbcDiagnostics ReadOdbcDiagnostics(short handleType, void *handle)
{
    OdbcDiagnostics read;
    if (!handle)
        return read;
    for (SQLSMALLINT record = 1;; ++record) {
        SQLWCHAR state[SQL_SQLSTATE_SIZE + 1] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        if (!SQL_SUCCEEDED(SQLGetDiagRecW(handleType, handle, record, state, &native, nullptr, 0, &length)))
            break;
        std::vector<SQLWCHAR> message(size_t(length) + 1);
        if (!SQL_SUCCEEDED(SQLGetDiagRecW(handleType, handle, record, state, &native, message.data(),
                                          SQLSMALLINT(message.size()), &length)))
            break;
        if (record == 1)
            read.sqlState = QString::fromUtf16(reinterpret_cast<const char16_t *>(state), SQL_SQLSTATE_SIZE);
        const QString line = QString::fromUtf16(reinterpret_cast<const char16_t *>(message.data()),
                                                std::min<qsizetype>(length, qsizetype(message.size()) - 1));
        if (line != read.text) {
            if (!read.text.isEmpty())
                read.text += u' ';
            read.text += line;
        }
    }
    return read;
}

QString OdbcStatementState(const QSqlQuery &query)
{
    const QSqlResult *result = query.result();
    return ReadOdbcDiagnostics(SQL_HANDLE_STMT, HandleOf(result ? result->handle() : QVariant())).sqlState;
}

/*
 * The scope's two flags decide whether the destructor rolls back what the constructor began.
 */
#include "platform/core/TransactionScope.h"

#include "platform/core/DbConnection.h"

TransactionScope::TransactionScope(DbConnection &connection) : m_connection(connection)
{
    if (!m_connection.inTransaction()) {
        m_connection.beginTrans();
        m_began = true;
    }
}

TransactionScope::~TransactionScope()
{
    if (m_began && !m_done)
        m_connection.rollbackTrans();
}

void TransactionScope::commit()
{
    // Set before committing, so a commit that throws is not rolled back again by the destructor.
    m_done = true;
    if (m_began)
        m_connection.commitTrans();
}

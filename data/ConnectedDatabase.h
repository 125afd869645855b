#pragma once

#include <QString>

class DbConnection;

// The name of the database the connection is in, as the server tells it: a connection may
// name another database than its data source's own. Throws DbError.
QString ConnectedDatabaseName(DbConnection &connection);

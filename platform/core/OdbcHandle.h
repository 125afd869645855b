#pragma once

class QSqlDatabase;

// QODBC's connection handle of database (an ODBC SQLHDBC), for the calls Qt does not make
// itself; nullptr where database is not an open ODBC connection.
void *OdbcConnectionHandle(const QSqlDatabase &database);

#pragma once

#include <QString>

class QSqlDatabase;
class QSqlQuery;

// QODBC's connection handle of database (an ODBC SQLHDBC), for the calls Qt does not make
// itself; nullptr where database is not an open ODBC connection.
void *OdbcConnectionHandle(const QSqlDatabase &database);

// What a handle's diagnostic records say: their messages, each once, joined by blanks, and
// the SQLSTATE of the first, the failure's own ("42501": a right refused). Empty where the
// handle holds none.
struct OdbcDiagnostics {
    QString text;
    QString sqlState;
};
OdbcDiagnostics ReadOdbcDiagnostics(short handleType, void *handle);

// The SQLSTATE of the statement that query ran, read after it failed and before the
// statement is used again (QODBC keeps only the messages); empty where query holds no ODBC
// statement.
QString OdbcStatementState(const QSqlQuery &query);

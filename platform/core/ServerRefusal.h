#pragma once

#include <QString>

// The SQLSTATE with which a server refused a connection. psqlODBC reports every failed
// connection as 08001 and passes on only libpq's text, whose words are the server's in the
// server's language; the state itself comes from libpq when it is asked for it.
namespace ServerRefusal {

// Whether a driver's text of a failed connection holds a server's answer: libpq writes a
// server's message as "SEVERITY:  text", with two blanks, and none of its own that way.
bool holdsServerAnswer(const QString &driverText);

// Tries the same connection once more through libpq, with the data source's server, port,
// TLS settings (SSLmode, Pqopt) and database (database, or the data source's own when empty),
// and returns the SQLSTATE of the server's refusal; empty when the server sent none (it did
// not answer, TLS failed on the PC's side) or took the connection this time.
QString stateOf(const QString &dataSource, const QString &user, const QString &password, const QString &database);

} // namespace ServerRefusal

#pragma once

#include <QDateTime>

class DbConnection;

// The database server's current time (NOW()) in the connection's time zone, as a wall-clock
// value (time spec UTC carrying the fields, as fetched values do); the PC's clock when the
// server returns no row. A database error reaches the caller. Windows ask for it through
// Clock::current().serverNow().
QDateTime GetServerDateTime(DbConnection &connection);

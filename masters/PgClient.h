#pragma once

#include "platform/core/ChildProcess.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// What the backup and restore windows share: the connection they hand to the PostgreSQL
// client programs, the libpq password file through which the password reaches them, and
// the command lines.

// Connection values as the client programs get them, blanks at both ends removed.
struct TPgConnection {
    QString server;
    QString port;
    QString database;
    QString user;
    QString password;
};

// The TLS checks of the program's data source, which the client programs make too: its
// SSLmode and the CA certificate its libpq options name (sslrootcert). Empty values leave
// libpq's defaults.
struct TPgTls {
    QString sslMode;
    QString rootCert;
};
TPgTls DataSourceTls(const QString &dataSource);

// <application data>/postgresql/pgpass.conf; the setup tool creates the folder.
QString PgPassFilePath();

// host:port:database:user:password with ":" and "\" inside a value escaped by "\".
QString PgPassEntry(const TPgConnection &connection);

// Makes the password file hold the entry for this connection: an entry for the same
// server, port, database and user gets the new password in place (libpq uses the first
// match, so a second line behind it would never be read); otherwise the entry is added as
// the last line; a list of servers ("db1,db2") gets an entry for each. Other lines stay as
// they are. The file is readable by the user only, as libpq demands. Throws std::runtime_error when the file cannot be written.
void AddPgPassEntry(const QString &path, const TPgConnection &connection);

// <folder>/OVO2yyyymmddhhnnss.backup
QString BackupFilePath(const QString &folder, const QDateTime &serverTime);

// Arguments for pg_dump. oldServer chooses the short options for servers of version 9.2 or
// older (custom format, whole database); otherwise the long ones (tar format, schema "OVO2"
// only). The password is never among them, and pg_dump never asks for one.
QStringList PgDumpArguments(const TPgConnection &connection, const QString &file, bool oldServer);

// pg_restore's listing of a backup's contents, and its text output of the rows of the
// entries named in listFile. Neither reaches a server: the program loads the rows itself.
QStringList PgRestoreListArguments(const QString &file);
QStringList PgRestoreDataArguments(const QString &file, const QString &listFile);

// The newest installed client program of that name (pg_dump, pg_restore), or empty.
QString InstalledPgProgram(const QString &name);

// How long a client program may show no sign of work before it counts as failed: the key
// "WAIT" (seconds) of the settings section "BACKUP", two minutes when not set.
int PgClientSilenceLimitMs();

// Runs a client program with the password file given through PGPASSFILE and the TLS checks
// of tls (through the environment, as the password: nothing of them on the command line
// that a server's answer could change), waited for while the windows keep working,
// stoppable through child and ended by the silence limit.
ChildResult RunPgClient(ChildRun &child, const QString &program, const QStringList &arguments, const TPgTls &tls = {});
ChildResult RunPgClient(const QString &program, const QStringList &arguments, const TPgTls &tls = {});

// Empty when the program ran and succeeded; otherwise what went wrong, for the user: the
// last lines the program wrote, in whatever language it wrote them, after a line of its own
// where the server's certificate was refused.
QString PgClientFailure(const ChildResult &result);

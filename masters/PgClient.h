#pragma once

#include "platform/core/ChildProcess.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class DbConnection;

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

// The program's own database as the client programs reach it: the servers and port of its
// data source ("5432" where it names none, as the driver has it), the database its
// connection is in, and the user and password that connection logged in with. Throws
// DbError.
TPgConnection ProgramConnection(const QString &dataSource, DbConnection &connection);

// host:port:database:user:password with ":" and "\" inside a value escaped by "\".
QString PgPassEntry(const TPgConnection &connection);

// Makes the password file hold the entry for this connection: an entry for the same
// server, port, database and user gets the new password in place (libpq uses the first
// match, so a second line behind it would never be read); otherwise the entry is added as
// the last line; a list of servers ("db1,db2") gets an entry for each. Other lines stay as
// they are. The file is readable by the user only, as libpq demands. Throws std::runtime_error when the file cannot be written.
void AddPgPassEntry(const QString &path, const TPgConnection &connection);

// A libpq password file that holds one connection's password for as long as it lives, so
// that the password reaches a client program neither on its command line nor in its
// environment: in a new folder that only the user can open, in the user's runtime folder
// (kept in memory) where there is one, removed with the folder when this goes, a failed
// run included. Throws std::runtime_error when it cannot be written.
class TPgPassFile {
public:
    explicit TPgPassFile(const TPgConnection &connection);
    QString path() const { return m_path; }

private:
    QTemporaryDir m_folder;
    QString m_path;
};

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

// Runs a client program with the TLS checks of tls and the password file passFile (through
// PGPASSFILE; none: libpq's own, as for the program's connection), both through the
// environment: nothing of them on the command line that a server's answer could change.
// It is waited for while the windows keep working, stoppable through child and ended by
// the silence limit.
ChildResult RunPgClient(ChildRun &child, const QString &program, const QStringList &arguments, const TPgTls &tls = {},
                        const QString &passFile = QString());
ChildResult RunPgClient(const QString &program, const QStringList &arguments, const TPgTls &tls = {},
                        const QString &passFile = QString());

// Empty when the program ran and succeeded; otherwise what went wrong, for the user: the
// last lines the program wrote, in whatever language it wrote them, after a line of its own
// where the server's certificate was refused.
QString PgClientFailure(const ChildResult &result);

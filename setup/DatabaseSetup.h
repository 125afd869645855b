#pragma once

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <optional>

class DbConnection;

// Prepares a database for the application: schema "OVO2", the ten tables from the
// definition scripts carried as resources, the migration of the older review-record
// table, the initial administrator and the two master tables. Every step may run again
// on a database that it has already prepared.
class DatabaseSetup {
public:
    DatabaseSetup(DbConnection &connection, QString initialPassword);

    // The database user that the application logs in as: it owns the schema and its
    // tables and nothing more. The setup tool itself logs in as a superuser.
    QString applicationRole = QStringLiteral("kovo");

    // Called with the progress text before each piece of work.
    std::function<void(const QString &)> onProgress;

    // Runs every step in order. The first step that fails stops the run (the steps done
    // so far keep their effect) and its warning text is returned; nothing on success.
    std::optional<QString> run();
    // After a failed run: what the log adds to the warning (the routine whose statement
    // failed), never shown.
    QString failureDetail() const { return m_failureDetail; }

    // The steps, each throwing DbError or std::exception on failure. The transactional
    // ones (migration, administrator, fee codes, items) roll back completely.
    void createSchema(); // a failure because the schema exists is ignored
    void createMissingTables();
    void createMissingIndexes(); // the indexes the reports' reads need
    // Creates the application's database user, or takes the one of that name, and gives it
    // the schema "OVO2" and the ten tables (tables owned by another user, as an older
    // installation left them, move to it) and CREATE on the database (a restore builds its
    // new schema there). It gets no rights over the server: a superuser or a user that may
    // create roles or databases, replicate, bypass row security or use the server's files
    // and programs is not taken as it is. PUBLIC keeps no rights on the schema or the tables.
    void grantToApplicationRole();
    // Whether the application's database user can log in with a password yet.
    bool applicationRoleHasPassword();
    // A name as an SQL identifier: in double quotes, a double quote doubled.
    static QString quotedIdentifier(const QString &name);
    void migrateRestraintExclusion();
    void createInitialAdministrator();
    void loadExclusionFeeCodes();
    void loadRestraintItems();

    bool tableMissing(const QString &table);
    bool schemaExists();

    // The restore's own schema: the steps below work on schema instead of "OVO2".
    void setSchema(const QString &schema) { m_schema = schema; }
    // The ten tables and the indexes, from the same scripts, in that schema (which exists),
    // owned by the connected user.
    void createTablesInSchema();
    // Columns that older forms of the tables held (name and SQL type), which
    // migrateRestraintExclusion takes up.
    static const QMap<QString, QList<QPair<QString, QString>>> &olderColumns();

    // The ten tables in the order they are created.
    static const QStringList &tableNames();
    // One of the texts carried by the program: "rc" + table + "_CR" (definition script),
    // "rcM_JSANTEIRD_CSV" or "rcM_ITEM_CSV" (master rows).
    static QString resourceText(const QString &name);

private:
    QString failureText(const QString &what, const std::exception &e);
    void progress(const QString &text);
    void exec(const QString &sql);
    void inTransaction(const std::function<void()> &work);
    void widenPasswordColumn();
    void moveOldExclusionDays();
    static QStringList masterLines(const QString &resource);
    QString inSchema(QString sql) const;

    DbConnection &m_connection;
    QString m_initialPassword;
    QString m_schema = QStringLiteral("OVO2");
    QString m_failureDetail;
};

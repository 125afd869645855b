#pragma once

#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>

class DbConnection;

// A database the setup tool will not touch; text() names what it found, for the user.
class SetupRefused : public std::runtime_error {
public:
    explicit SetupRefused(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) { }
    QString text() const { return m_text; }

private:
    QString m_text;
};

// Prepares a database for the application: schema "OVO2", the ten tables from the
// definition scripts carried as resources, the migration of the older review-record
// table, the initial administrator and the two master tables. Every step may run again
// on a database that it has already prepared.
class DatabaseSetup {
public:
    DatabaseSetup(DbConnection &connection, QString initialPassword);

    // The database user that the ward PCs log in as: it may read and write the rows of the
    // ten tables and nothing more. The setup tool itself logs in as a superuser.
    QString applicationRole = QStringLiteral("kovo");
    // The role that owns the schema, its tables and the system's routines. Nobody logs in as
    // it: the setup tool takes it on (SET ROLE) for its data steps, and the routines a ward PC
    // may call run with its rights.
    static const QString &ownerRole();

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
    //
    // Refuses (SetupRefused, naming each) a database where the ten tables carry anything
    // that would run code when the tool or a ward PC writes a row and that the system did
    // not make: triggers, rules, policies, inheritance, or defaults, checks and indexes that
    // call functions or operators outside the server's own; and anything else the
    // application's user owns in the database. Reads only.
    void refuseStrangers();
    // The application's user is a plain name, and not a superuser. Reads only.
    void checkApplicationRole();
    // What an older version's interrupted restore left: "OVO2" put back from its copy, the
    // rest dropped; each step is logged.
    void removeRestoreLeftovers();
    // The owner role (no login, no rights over the server, nobody a member) and the
    // application's user (a login without rights over the server); the database's rights:
    // the owner may create schemas (the restore's), nobody else may.
    void prepareRoles();
    void createSchema(); // owned by the owner role; nothing when it exists
    // The schema and the ten tables pass to the owner role, whoever owned them before.
    void takeOwnership();
    void createMissingTables();
    void createMissingIndexes(); // the indexes the reports' reads need
    void createRoutines(); // the restore's two routines
    // Rights as the system needs them, and no others: the application's user may read and
    // write the rows of the ten tables, read the nursing-need tables and call the routines;
    // PUBLIC and every other role hold nothing on the schema, its tables or routines.
    void grantRights();
    // The rights on the database itself, which a copy of a database does not keep.
    void grantDatabaseRights();
    // Everything but the data: roles, schema, tables, indexes, routines and rights.
    void buildStructure();
    // Whether the application's database user can log in with a password yet.
    bool applicationRoleHasPassword();
    void migrateRestraintExclusion();
    // The rows part of the migration alone, in the schema set below (a table that has the
    // old columns): the restore's routine drops the columns itself.
    void moveOldExclusionDays();
    void createInitialAdministrator();
    void loadExclusionFeeCodes();
    void loadRestraintItems();

    bool tableMissing(const QString &table);
    bool schemaExists();

    // The restore's own schema: the migration's rows move there instead of in "OVO2".
    void setSchema(const QString &schema) { m_schema = schema; }

    // Runs work as the owner role, and returns to the tool's own login afterwards, also when
    // work throws.
    void asOwner(const std::function<void()> &work);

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
    bool hasOldExclusionColumns();
    void dropOldExclusionColumns();
    void refuseCreateRights();
    static QStringList masterLines(const QString &resource);
    QString inSchema(QString sql) const;

    DbConnection &m_connection;
    QString m_initialPassword;
    QString m_schema = QStringLiteral("OVO2");
    QString m_failureDetail;
};

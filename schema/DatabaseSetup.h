#pragma once

#include <QList>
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

    // The database user that the ward PCs logged in as before each user had a role of their
    // own: it keeps no right on the schema, and what it owns is refused as a stranger. The
    // setup tool itself logs in as a superuser.
    QString formerWardRole = QStringLiteral("kovo");
    // The role that owns the schema, its tables and the system's routines. Nobody logs in as
    // it: the setup tool takes it on (SET ROLE) for its data steps, and the routines a ward PC
    // may call run with its rights.
    static const QString &ownerRole();
    // The role that owns the routines of the users' roles: it may create roles, and nobody logs
    // in as it or belongs to it.
    static const QString &userMakerRole();
    // This database's group of rank 0, 1 or 2 (UserRoles::groupRole).
    QString groupRole(int rank);
    // After a run: the current users who cannot log in until an administrator sets their
    // password (their passwords stayed with the older version).
    QStringList usersWithoutLogin() const { return m_usersWithoutLogin; }
    // After a run: the administrator who got the initial password, when one did.
    QString initialAdministrator() const { return m_initialAdministrator; }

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
    // The database's name makes the users' role names: no dot, and short enough. Reads only.
    void checkDatabaseName();
    // What an older version's interrupted restore left: "OVO2" put back from its copy, the
    // rest dropped; each step is logged.
    void removeRestoreLeftovers();
    // The owner role and the role maker (no login, no rights over the server but the maker's
    // creating roles, nobody a member) and the groups of the three ranks, each a member of the
    // one below; the database's rights: the owner may create schemas (the restore's), nobody
    // else may.
    void prepareRoles();
    void createSchema(); // owned by the owner role; nothing when it exists
    // The schema and the ten tables pass to the owner role, whoever owned them before.
    void takeOwnership();
    void createMissingTables();
    void createMissingIndexes(); // the indexes the reports' reads need
    // The restore's routines and the rules on values, with their triggers (as the owner).
    void createRoutines();
    // The routines of the users' roles, handed to the role maker (as the tool's own login).
    void createUserRoutines();
    // Rights as the system needs them, and no others: each rank's group reads and writes what
    // that rank may (tableRights), the administrators call the restore's routines; PUBLIC and
    // every other role hold nothing on the schema, its tables or the owner's routines.
    void grantRights();
    // Every current user gets a role; the initial administrator gets the initial password
    // where no user can log in yet (as the tool's own login).
    void createUserRoles();
    // The rights on the database itself, which a copy of a database does not keep.
    void grantDatabaseRights();
    // Everything but the data: roles, schema, tables, indexes, routines and rights.
    void buildStructure();
    // Who may do what in a database whose tables exist, also a copy of another database (whose
    // rights name the other's groups): roles, routines, rights and the users' roles.
    void grantToUsers();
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
    QString databaseName();
    void preparePlainRole(const QString &name, bool createRole);
    bool isDirectMember(const QString &member, const QString &group);
    void execRoutines(const QString &resource);
    struct TableRights {
        QString table;
        bool insert, update, remove; // what every user may do beyond reading
        bool deleteMark; // the deleted mark is the updater's, every other column everyone's
    };
    static const QList<TableRights> &tableRights();
    QString updatableColumns(const QString &table, const QStringList &except);
    void createNameRoutines();
    void prepareGroup(const QString &name);
    void retireFormerWardRole();
    void refuseDuplicateVersions();
    QString initialGroup();
    QString columnsExcept(const QString &table, const QStringList &except);
    QString presentColumns(const QString &table, const QStringList &names);
    QString columnList(const QString &table, const QStringList &names, bool only);
    static QStringList masterLines(const QString &resource);
    QString inSchema(QString sql) const;

    DbConnection &m_connection;
    QString m_initialPassword;
    QString m_schema = QStringLiteral("OVO2");
    QString m_failureDetail;
    QString m_database;
    QStringList m_usersWithoutLogin;
    QString m_initialAdministrator;
};

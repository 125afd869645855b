#pragma once

#include "schema/DatabaseRights.h"
#include "schema/SetupRefused.h"
#include "schema/SetupWork.h"

#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <optional>

class DbConnection;

// Prepares a database for the application: schema "OVO2", the ten tables from the
// definition scripts carried as resources, the migration of the older review-record
// table, the initial administrator and the two master tables, and who may do what
// (DatabaseRights). Every step may run again on a database that it has already prepared.
class DatabaseSetup : private SetupWork {
public:
    // formerWardRole: the database user that the ward PCs logged in as before each user had a
    // role of their own. It keeps no right on the database and can no longer log in, and what
    // it owns is refused as a stranger. The setup tool itself logs in as a superuser.
    DatabaseSetup(DbConnection &connection, QString initialPassword, QString formerWardRole = QStringLiteral("kovo"));

    using SetupWork::onProgress;
    using SetupWork::resourceText;
    using SetupWork::tableNames;

    // Runs every step in order. The first step that fails stops the run (the steps done
    // so far keep their effect) and its warning text is returned; nothing on success.
    std::optional<QString> run();
    // After a failed run: what the log adds to the warning (the routine whose statement
    // failed), never shown.
    QString failureDetail() const { return m_failureDetail; }
    // After a run: the current users who cannot log in until an administrator sets their
    // password, and the administrator who got the initial password, when one did.
    QStringList usersWithoutLogin() const { return m_rights.usersWithoutLogin(); }
    QString initialAdministrator() const { return m_rights.initialAdministrator(); }

    // Parts of a run, each throwing DbError or std::exception on failure.
    //
    // Everything but the data: roles, schema, tables, indexes, routines and rights.
    void buildStructure();
    // Who may do what in a database whose tables exist, also a copy of another database (whose
    // rights name the other's groups): roles, routines, rights and the users' roles.
    void grantToUsers();
    // The system's roles and groups and the rights on the database, in a database without the
    // schema.
    void prepareRoles() { m_rights.prepareRoles(); }
    // The rows part of the older review records' migration alone, in the schema set below (a
    // table that has the old columns): the restore's routine drops the columns itself.
    void moveOldExclusionDays();
    // The restore's own schema: the migration's rows move there instead of in "OVO2".
    void setSchema(const QString &schema) { m_schema = schema; }
    // What an older version's interrupted restore left: "OVO2" put back from its copy, the
    // rest dropped; each step is logged.
    void removeRestoreLeftovers();

private:
    QString failureText(const QString &what, const std::exception &e);
    void refuseDuplicateVersions();
    void createSchema();
    bool schemaExists();
    void createMissingTables();
    void createMissingIndexes();
    void migrateRestraintExclusion();
    void widenPasswordColumn();
    bool hasOldExclusionColumns();
    void dropOldExclusionColumns();
    void createInitialAdministrator();
    void loadExclusionFeeCodes();
    void loadRestraintItems();
    void asOwner(const std::function<void()> &work) { asRole(DatabaseRights::ownerRole(), work); }
    static QStringList masterLines(const QString &resource);
    QString inSchema(QString sql) const;

    DatabaseRights m_rights;
    QString m_schema = QStringLiteral("OVO2");
    QString m_failureDetail;
};

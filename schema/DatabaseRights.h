#pragma once

#include "data/UserRoles.h"

#include <QList>
#include <QString>
#include <QStringList>

class SetupWork;

// Who owns what in a database of the system, and who may do what: the owner role, the role
// maker, the groups of the ranks and of the initial password with their rights, the users'
// roles, the rights on the database itself, and the refusal of what the system did not make.
// Each step throws DbError, or SetupRefused for a rule it keeps.
class DatabaseRights {
public:
    DatabaseRights(SetupWork &work, QString initialPassword, QString formerWardRole);

    // The role that owns the schema, its tables and the system's routines. Nobody logs in as
    // it: the setup tool takes it on for its data steps, and the routines a ward PC may call
    // run with its rights.
    static const QString &ownerRole();
    // The role that owns the routines of the users' roles: it may create roles, and nobody logs
    // in as it or belongs to it.
    static const QString &userMakerRole();

    // The database's name makes the users' role names: no dot, and short enough. Reads only.
    void checkDatabaseName();
    // Refuses (naming each) a database where the ten tables carry anything that would run code
    // when the tool or a ward PC writes a row and that the system did not make: triggers,
    // rules, policies, inheritance, or defaults, checks and indexes that call functions or
    // operators outside the server's own; and anything else the ward PCs' former shared role
    // owns in the database. Reads only.
    void refuseStrangers();
    // The owner role and the role maker (no login, no rights over the server but the maker's
    // creating roles, nobody a member), the groups of the three ranks, each a member of the one
    // below, and the group of the initial password; the rights on the database itself.
    void prepareRoles();
    // The schema and the ten tables pass to the owner role, whoever owned them before.
    void takeOwnership();
    // The routines of names, of the restore and of the rules on values, with their triggers
    // (as the owner).
    void createRoutines();
    // Rights as the system needs them, and no others: each rank's group reads and writes what
    // that rank may, the administrators call the restore's routines; PUBLIC and every other
    // role hold nothing on the schema, its tables or the owner's routines (as the owner).
    void grantRights();
    // The routines of the users' roles, handed to the role maker (as the tool's own login).
    void createUserRoutines();
    // Every current user gets a role; the initial administrator gets the initial password
    // where no user can log in yet (as the tool's own login).
    void createUserRoles();

    // After createUserRoles: the current users who cannot log in until an administrator sets
    // their password (their passwords stayed with the older version), and the administrator
    // who got the initial password, when one did.
    QStringList usersWithoutLogin() const { return m_usersWithoutLogin; }
    QString initialAdministrator() const { return m_initialAdministrator; }

private:
    struct TableRights {
        QString table;
        bool insert, update, remove; // what every user may do beyond reading
        bool deleteMark; // the deleted mark is the updater's, every other column everyone's
    };
    static const QList<TableRights> &tableRights();

    QString groupRole(TUserRank rank);
    QString initialGroup();
    void preparePlainRole(const QString &name, bool createRole);
    void prepareGroup(const QString &name);
    bool isDirectMember(const QString &member, const QString &group);
    void grantDatabaseRights();
    void retireFormerWardRole();
    void refuseCreateRights();
    void createNameRoutines();
    void execRoutines(const QString &resource);
    QString updatableColumns(const QString &table, const QStringList &except);
    QString columnsExcept(const QString &table, const QStringList &except);
    QString presentColumns(const QString &table, const QStringList &names);
    QString columnList(const QString &table, const QStringList &names, bool only);

    SetupWork &m_work;
    QString m_initialPassword;
    QString m_formerWardRole;
    QStringList m_usersWithoutLogin;
    QString m_initialAdministrator;
};

#pragma once

#include "data/UserRoles.h"
#include "platform/core/DbConnection.h"

#include <QHash>
#include <QString>
#include <QStringList>

// A database of its own on the test cluster, dropped again afterwards. The cluster is
// reached through the data source that scripts/test.sh registers (KOVO_TEST_DSN). It logs
// in as a user of the database, as a ward PC's user does; databases are made, and built by
// the setup code, as "postgres" (password in KOVO_TEST_PASSWORD), as the setup tool is run.
//
// The schema comes from the setup tool's own code, so tests run against the real one:
//     TestDatabase db(TestDatabase::Content::Tables); // schema "OVO2", ten empty tables
//     TestDatabase db(TestDatabase::Content::Setup);  // a full run of the setup tool
// Setup adds the initial administrator "admin" (rank 2; its role's password is
// SetupSettings::initialPassword(), until a user login replaces it by userPassword()), the 45
// restraint items (M_ITEM) and the 72 excluded fee codes (M_JSANTEIRD). A failing build throws
// DbError. Each database's users and ranks are roles named after it (UserRoles); a copy gets
// its own, as the setup tool gives a copied database, and they go with the database.
//
// Each content is built once per test program into a template database; every database of
// that content is a copy of it. A test program keeps one database for all its test functions
// and calls reset() before each; a test that needs a database no other test has touched
// (the setup tool's own steps, restoring a backup) makes one of its own.
class TestDatabase {
public:
    enum class Content { Empty, Tables, Setup };
    // Who connection() logs in as: "postgres", for what a test plants, changes or checks in the
    // tables as a person at the server would (the writer columns keep what it writes), and for
    // the setup tool's own tests; or the database's administrator "admin" (rank 2, password
    // userPassword()), as a ward PC's user does. The program under test logs in as a user of its
    // own (TestSession).
    enum class Login { User, Superuser };

    explicit TestDatabase(Content content = Content::Empty, Login login = Login::Superuser);
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    DbConnection &connection() { return m_connection; }
    QString name() const { return m_name; }

    // The rows as they stand now are what reset() gives back: a program's shared rows,
    // written once before its first test function. Rows only: the structure must be the
    // one the database was built with.
    void keepRowsAsBase();
    // Back to the base: the tables whose rows a test changed get the base rows again; a
    // database whose structure a test changed (a table added or dropped, a column altered, a
    // schema renamed) or that cannot be reached is made anew, which ends every other
    // connection to it; returns whether it was. Other connections must hold no transaction.
    bool reset();

    // Statements on this database as "postgres": what a person at the server or another
    // system does.
    void execAsSuperuser(const QStringList &statements);
    // A table of the nursing-need system as that system keeps it in "OVO2": owned by a role
    // of its own (nursingNeedRole()), readable by the application's user, with the rows given
    // as the VALUES of one row each.
    void createNursingNeedTable(const QString &table, const QString &columns, const QStringList &rows = {});
    static QString nursingNeedRole();

    // A user's login role on this database, made or put right: userID's role in the group of
    // rank, with password. No row of the user master is written. reset() puts the users'
    // roles back as they were when the rows were kept.
    void ensureUser(const QString &userID, TUserRank rank, const QString &password = userPassword());
    // Whether userID's role logs in to this database with password.
    bool logsIn(const QString &userID, const QString &password) const;
    // Opens connection on this database as userID's role (ensureUser).
    void openAsUser(DbConnection &connection, const QString &userID) const;
    QString loginRole(const QString &userID) const;
    // The password of the users' roles that the tests make unless they say otherwise: "pw".
    static QString userPassword();

    static QString dataSource();
    // The data source's own user and its password: a login of the test cluster that is no
    // user of any test database, and may not connect to one.
    static QString outsiderRole();
    static QString password();
    static QString superuserPassword();
    // Opens connection on database as "postgres", for what the application's user may not
    // do (building databases, the setup tool's own work, objects a test plants as another
    // user would).
    static void openAsSuperuser(DbConnection &connection, const QString &database);
    // Runs one statement as "postgres" outside any test database (CREATE/DROP DATABASE and
    // the like).
    static void execOnServer(const QString &sql);
    // Writes a libpq password file for the test cluster (both users) into folder and points
    // PGPASSFILE of this process at it, so that a connection without a password of its own
    // (the data source supplies it) reaches the cluster. Returns the file's path.
    static QString writePasswordFile(const QString &folder);

    // The rows of the ten tables of "OVO2", one line per table (name, row count and a digest
    // of every row), to show that a failed operation changed nothing.
    static QStringList contentOfOVO2(DbConnection &connection);

private:
    void create();
    void drop();
    QString structure();
    QHash<QString, QString> rowDigests();
    void putBackChangedRows();
    QStringList userRoles();
    QStringList userGroups() const;
    void putBackUserRoles();

    Content m_content;
    Login m_login;
    QString m_name;
    DbConnection m_connection;
    DbConnection m_admin; // "postgres": the database's own upkeep (reset, planting)
    QString m_baseStructure;
    QHash<QString, QString> m_baseDigests; // table -> digest of its rows
    QHash<QString, QString> m_baseRows; // table -> its rows as an array literal of row texts
    QStringList m_baseRoles; // the users' roles when the rows were kept (userRoles())
};

// One statement without parameters, for a test's own rows and checks.
void exec(DbConnection &connection, const QString &sql);
// The column "V" of the first row of a query as text; empty when there is no row.
QString scalar(DbConnection &connection, const QString &sql);

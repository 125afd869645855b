/*
 * Creates PostgreSQL databases for tests by copying a per-process template, which is built once
 * for each content kind, and puts a database back between tests without rebuilding it when it can.
 * The constructor creates the database, runs the setup tool's rights steps, and opens m_connection
 * either as superuser or as the admin user. It then keeps the base: a structure digest, row
 * digests, the rows themselves and the users' roles. reset restores only the tables whose digest
 * changed, along with the roles, and it drops and recreates the database only when the structure
 * differs or the check fails. Names carry the process id, and the templates are dropped when the
 * application ends.
 */
#include "tests/support/TestDatabase.h"

#include "data/UserRoles.h"
#include "platform/core/DbError.h"
#include "platform/core/DbQuery.h"
#include "platform/core/ScramVerifier.h"
#include "platform/core/SqlParams.h"
#include "schema/DatabaseSetup.h"
#include "setup/SetupSettings.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QFile>
#include <QMap>

namespace {

// Every template and database of this process starts with this prefix, so test programs running
// side by side get different names.
QString programPrefix()
{
    return QStringLiteral("kovo_t%1_").arg(QCoreApplication::applicationPid());
}

// Tables builds only the structure; any other content runs the full setup and throws its failure
// as a DbError.
void build(DbConnection &connection, TestDatabase::Content content)
{
    DatabaseSetup setup(connection, SetupSettings::initialPassword());
    if (content == TestDatabase::Content::Tables) {
        setup.buildStructure();
        return;
    }
    if (const auto failure = setup.run())
        throw DbError(*failure);
}

// The template databases of this program by content, dropped when the application ends.
QMap<TestDatabase::Content, QString> &templates()
{
    // A function-local static, so the map exists on first use; names stay in it until
    // dropTemplates clears it.
    static QMap<TestDatabase::Content, QString> built;
    return built;
}

// Drops database name and the roles of its users and ranks.
void dropDatabase(const QString &name)
{
    // FORCE ends other sessions on the database so that the drop does not fail because of them.
    TestDatabase::execOnServer(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
    // A role is dropped when its first name.size()+1 characters equal the name plus a dot (for
    // kovo_t42_0, the first 11 characters must be 'kovo_t42_0.'), or when it is one of the three
    // group roles named after the database.
    TestDatabase::execOnServer(
        QStringLiteral(
            "DO $$DECLARE r text; BEGIN FOR r IN SELECT rolname FROM pg_roles WHERE left(rolname, %1) = '%2.'"
            " OR rolname IN ('%2_general', '%2_updater', '%2_admin') ORDER BY rolname DESC LOOP"
            " EXECUTE format('DROP ROLE %I', r); END LOOP; END$$")
            .arg(name.size() + 1)
            .arg(name));
}

void dropTemplates()
{
    // A failure to drop one template is only warned about, so the remaining templates are still
    // dropped.
    for (const QString &name : std::as_const(templates())) {
        try {
            dropDatabase(name);
        } catch (const DbError &e) {
            qWarning("could not drop %s: %s", qPrintable(name), qPrintable(e.text()));
        }
    }
    templates().clear();
}

// The database that databases of content are copied from, built on first use.
QString templateFor(TestDatabase::Content content)
{
    if (templates().contains(content))
        return templates().value(content);
    const QString name = programPrefix()
        + (content == TestDatabase::Content::Tables ? QStringLiteral("tables") : QStringLiteral("setup"));
    TestDatabase::execOnServer(QStringLiteral("CREATE DATABASE %1").arg(name));
    // The post routine is registered only with the first template, so it is added once however
    // many kinds get built.
    if (templates().isEmpty())
        qAddPostRoutine(dropTemplates);
    // The entry is inserted before the build; on any failure it is removed and the half-built
    // database dropped before the exception goes on, so a later call tries again from scratch.
    templates().insert(content, name);
    try {
        DbConnection connection;
        TestDatabase::openAsSuperuser(connection, name);
        build(connection, content);
    } catch (...) {
        templates().remove(content);
        dropDatabase(name);
        throw;
    }
    return name;
}

// Everything of the database's structure outside the system's own schemas, as a digest:
// schemas, tables and other relations, their columns, constraints, triggers, functions,
// owners, privileges (of tables and of columns) and the database's own settings.
const char *const kStructure = R"(
SELECT md5(coalesce(string_agg(x, '|' ORDER BY x), '')) AS "V" FROM (
  SELECT 'n ' || nspname || ' ' || pg_get_userbyid(nspowner) || ' ' || coalesce(CAST(nspacl AS text), '') AS x
    FROM pg_namespace WHERE nspname NOT LIKE 'pg\_%' AND nspname <> 'information_schema'
  UNION ALL
  SELECT 'c ' || n.nspname || '.' || c.relname || ' ' || CAST(c.relkind AS text) || ' ' || pg_get_userbyid(c.relowner)
         || ' ' || coalesce(CAST(c.relacl AS text), '')
    FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
    WHERE n.nspname NOT LIKE 'pg\_%' AND n.nspname <> 'information_schema'
  UNION ALL
  SELECT 'a ' || n.nspname || '.' || c.relname || '.' || a.attname || ' ' || format_type(a.atttypid, a.atttypmod)
         || CASE WHEN a.attnotnull THEN ' not null' ELSE '' END
         || coalesce(' default ' || pg_get_expr(d.adbin, d.adrelid), '')
         || coalesce(' ' || CAST(a.attacl AS text), '')
    FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid JOIN pg_namespace n ON n.oid = c.relnamespace
    LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum
    WHERE a.attnum > 0 AND NOT a.attisdropped
      AND n.nspname NOT LIKE 'pg\_%' AND n.nspname <> 'information_schema'
  UNION ALL
  SELECT 'k ' || n.nspname || ' ' || o.conname || ' ' || pg_get_constraintdef(o.oid)
    FROM pg_constraint o JOIN pg_namespace n ON n.oid = o.connamespace
    WHERE n.nspname NOT LIKE 'pg\_%' AND n.nspname <> 'information_schema'
  UNION ALL
  SELECT 't ' || pg_get_triggerdef(oid) FROM pg_trigger WHERE NOT tgisinternal
  UNION ALL
  SELECT 'p ' || n.nspname || '.' || p.proname || ' ' || pg_get_function_identity_arguments(p.oid)
    FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
    WHERE n.nspname NOT LIKE 'pg\_%' AND n.nspname <> 'information_schema'
  UNION ALL
  SELECT 's ' || CAST(setconfig AS text) FROM pg_db_role_setting
    WHERE setdatabase = (SELECT oid FROM pg_database WHERE datname = current_database())
) s)";

// An array literal of texts, as the server reads it.
QString arrayLiteral(const QStringList &texts)
{
    QStringList quoted;
    // Each text is copied, so it can be edited in place; backslashes are doubled before quotes are
    // escaped, so a backslash added for a quote is not doubled again. For example, a"b becomes
    // "a\"b" and a\b becomes "a\\b".
    for (QString text : texts)
        quoted << u'"' + text.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\"")) + u'"';
    return u'{' + quoted.join(u',') + u'}';
}

} // namespace

QString TestDatabase::dataSource()
{
    const QString dsn = qEnvironmentVariable("KOVO_TEST_DSN");
    // Without a data source nothing can run, so the whole process stops here.
    if (dsn.isEmpty())
        qFatal("KOVO_TEST_DSN is not set: run the tests through scripts/test.sh");
    return dsn;
}

QString TestDatabase::outsiderRole()
{
    const QString role = qEnvironmentVariable("KOVO_TEST_ROLE");
    return role.isEmpty() ? QStringLiteral("kovo_nobody") : role;
}

QString TestDatabase::password()
{
    return qEnvironmentVariable("KOVO_TEST_ROLE_PASSWORD");
}

QString TestDatabase::userPassword()
{
    return QStringLiteral("pw");
}

QString TestDatabase::loginRole(const QString &userID) const
{
    return UserRoles::loginRole(m_name, userID);
}

void TestDatabase::ensureUser(const QString &userID, TUserRank rank, const QString &password)
{
    // Made once per password and process: each verifier costs the key derivation.
    static QHash<QString, QString> verifiers;
    if (!verifiers.contains(password))
        verifiers.insert(password, ScramVerifier::make(password));
    const QString verifier = verifiers.value(password);
    const QString role = QuotedIdentifier(loginRole(userID));
    const QStringList groups = userGroups();
    // CREATE ROLE tolerates an existing role. The role then gets login and the cached verifier,
    // loses every rank group and the initial group, and gains only the entry at the rank's numeric
    // value in userGroups' list, so calling again with another rank moves the user.
    execAsSuperuser(
        {QStringLiteral("DO $$BEGIN CREATE ROLE %1 NOLOGIN; EXCEPTION WHEN duplicate_object THEN NULL; END$$").arg(role),
         QStringLiteral("ALTER ROLE %1 LOGIN PASSWORD '%2'").arg(role, verifier),
         QStringLiteral("REVOKE %1 FROM %2").arg(groups.join(u','), role),
         QStringLiteral("GRANT %1 TO %2").arg(groups.at(static_cast<int>(rank)), role)});
}

void TestDatabase::openAsUser(DbConnection &connection, const QString &userID) const
{
    connection.open(dataSource(), userPassword(), loginRole(userID), m_name);
}

QString TestDatabase::superuserPassword()
{
    return qEnvironmentVariable("KOVO_TEST_PASSWORD");
}

void TestDatabase::openAsSuperuser(DbConnection &connection, const QString &database)
{
    connection.open(dataSource(), superuserPassword(), QStringLiteral("postgres"), database);
}

void TestDatabase::execOnServer(const QString &sql)
{
    // Server-level statements such as CREATE and DROP DATABASE run on a connection of their own,
    // not on the database they concern.
    DbConnection admin;
    openAsSuperuser(admin, QString());
    DbQuery q(admin);
    q.add(sql);
    q.execSQL();
}

QString TestDatabase::writePasswordFile(const QString &folder)
{
    // Backslashes are escaped before colons, so the backslash added for a colon is not doubled;
    // a:b becomes a\:b, as the pgpass format expects.
    const auto escaped = [](QString text) {
        return text.replace(u'\\', QStringLiteral("\\\\")).replace(u':', QStringLiteral("\\:"));
    };
    const QString path = folder + QStringLiteral("/pgpass.conf");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    // Owner-only permissions, since libpq ignores a password file that others can read on
    // Unix-like systems.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    const QString port = qEnvironmentVariable("KOVO_TEST_PORT");
    file.write(QStringLiteral("127.0.0.1:%1:*:postgres:%2\n127.0.0.1:%1:*:%3:%4\n")
                   .arg(port, escaped(superuserPassword()), escaped(outsiderRole()), escaped(password()))
                   .toUtf8());
    file.close();
    // PGPASSFILE points libpq, and the tools started from this process, at the file.
    qputenv("PGPASSFILE", QFile::encodeName(path));
    return path;
}

QStringList TestDatabase::contentOfOVO2(DbConnection &connection)
{
    QStringList lines;
    for (const QString &table : DatabaseSetup::tableNames()) {
        DbQuery q(connection);
        // One line per table with its row count and an md5 of its rows as text in sorted order, so
        // equal contents give equal lines whatever the storage order.
        q.add(QStringLiteral("SELECT count(*) AS \"N\", md5(coalesce(string_agg(t::text, '|' ORDER BY t::text), ''))"
                             " AS \"D\" FROM \"OVO2\".\"%1\" t")
                  .arg(table));
        q.open();
        lines << QStringLiteral("%1 %2 %3")
                     .arg(table, q.field(QStringLiteral("N")).asString(), q.field(QStringLiteral("D")).asString());
    }
    return lines;
}

TestDatabase::TestDatabase(Content content, Login login) : m_content(content), m_login(login)
{
    static QAtomicInt counter;
    // The atomic counter gives each database of the process its own number, such as kovo_t4242_0
    // and then kovo_t4242_1.
    m_name = programPrefix() + QString::number(counter.fetchAndAddRelaxed(1));
    create();
    // A failure while keeping the base drops the new database before rethrowing, since a
    // constructor that throws never reaches the destructor.
    try {
        keepRowsAsBase();
        m_baseStructure = structure();
    } catch (...) {
        drop();
        throw;
    }
}

TestDatabase::~TestDatabase()
{
    drop();
}

void TestDatabase::create()
{
    QString sql = QStringLiteral("CREATE DATABASE %1").arg(m_name);
    if (m_content != Content::Empty)
        sql += QStringLiteral(" TEMPLATE %1").arg(templateFor(m_content));
    execOnServer(sql);
    try {
        // A copy names the other database's groups in its rights and has no users' roles of
        // its own: as for a database copied at a facility, the setup tool's rights steps run.
        openAsSuperuser(m_admin, m_name);
        DatabaseSetup setup(m_admin, SetupSettings::initialPassword());
        // An empty database gets its roles prepared; a copy has its rights granted to this
        // database's users.
        if (m_content == Content::Empty)
            setup.prepareRoles();
        else
            setup.grantToUsers();
        if (m_login == Login::Superuser) {
            openAsSuperuser(m_connection, m_name);
        } else {
            ensureUser(QStringLiteral("admin"), TUserRank::Administrator);
            openAsUser(m_connection, QStringLiteral("admin"));
        }
    } catch (...) {
        drop();
        throw;
    }
}

void TestDatabase::drop()
{
    m_connection.close();
    m_admin.close();
    // A DbError while dropping is only warned about, so drop can run from the destructor and from
    // the failure paths without throwing that error.
    try {
        dropDatabase(m_name);
    } catch (const DbError &e) {
        qWarning("could not drop %s: %s", qPrintable(m_name), qPrintable(e.text()));
    }
}

QString TestDatabase::structure()
{
    // kStructure returns its digest in column V, which scalar reads.
    return scalar(m_admin, QString::fromUtf8(kStructure));
}

QHash<QString, QString> TestDatabase::rowDigests()
{
    QHash<QString, QString> digests;
    // An Empty database has no OVO2 rows to keep, so its digests stay empty and putBackChangedRows
    // restores nothing.
    if (m_content == Content::Empty)
        return digests;
    QStringList parts;
    // All tables are joined into one UNION ALL query, which gives one row per table, so every
    // digest comes back in a single query.
    for (const QString &table : DatabaseSetup::tableNames())
        parts
            << QStringLiteral(
                   R"(SELECT '%1' AS "T", md5(coalesce(string_agg(CAST(t AS text), '|' ORDER BY CAST(t AS text)), '')))"
                   R"( AS "D" FROM "OVO2"."%1" t)")
                   .arg(table);
    DbQuery q(m_admin);
    q.add(parts.join(QStringLiteral(" UNION ALL ")));
    q.open();
    for (q.first(); !q.eof(); q.next())
        digests.insert(q.field(QStringLiteral("T")).asString(), q.field(QStringLiteral("D")).asString());
    return digests;
}

void TestDatabase::keepRowsAsBase()
{
    // In the constructor m_baseStructure is still empty, so the check only applies when the base
    // is kept again later.
    if (!m_baseStructure.isEmpty() && structure() != m_baseStructure)
        qFatal("the structure of %s changed before its rows were kept: make a database of its own", qPrintable(m_name));
    m_baseDigests = rowDigests();
    m_baseRoles = userRoles();
    m_baseRows.clear();
    for (auto it = m_baseDigests.cbegin(); it != m_baseDigests.cend(); ++it) {
        DbQuery q(m_admin);
        q.add(QStringLiteral(R"(SELECT CAST(t AS text) AS "V" FROM "OVO2"."%1" t)").arg(it.key()));
        q.open();
        QStringList rows;
        for (q.first(); !q.eof(); q.next())
            rows << q.field(QStringLiteral("V")).asString();
        // An empty table keeps no array, so putBackChangedRows only deletes from it.
        if (!rows.isEmpty())
            m_baseRows.insert(it.key(), arrayLiteral(rows));
    }
}

void TestDatabase::putBackChangedRows()
{
    const QHash<QString, QString> now = rowDigests();
    // Only tables whose digest moved are rewritten: a test that inserted one row into one table
    // causes a delete and reinsert of that table alone.
    for (auto it = m_baseDigests.cbegin(); it != m_baseDigests.cend(); ++it) {
        if (now.value(it.key()) == it.value())
            continue;
        exec(m_admin, QStringLiteral(R"(DELETE FROM "OVO2"."%1")").arg(it.key()));
        if (!m_baseRows.contains(it.key()))
            continue;
        DbQuery q(m_admin);
        // Each kept row text is cast back to the table's row type and expanded into its columns,
        // so all rows come back from the single text[] parameter.
        q.add(QStringLiteral(R"(INSERT INTO "OVO2"."%1" SELECT (CAST(r AS "OVO2"."%1")).*)").arg(it.key()));
        q.add(QStringLiteral("FROM unnest(CAST(:ROWS AS text[])) AS u(r)"));
        q.setText(QStringLiteral("ROWS"), m_baseRows.value(it.key()));
        q.execSQL();
    }
}

bool TestDatabase::reset()
{
    m_connection.rollbackTrans();
    m_admin.rollbackTrans();
    try {
        // Same structure: only the changed rows and roles are put back, and false tells the caller
        // nothing was rebuilt.
        if (structure() == m_baseStructure) {
            putBackChangedRows();
            putBackUserRoles();
            return false;
        }
    } catch (const DbError &) {
        // Unreachable (a test ended its session or stopped the server): made anew below.
    }
    // Otherwise the database is made anew from its template, the kept rows and roles are restored
    // on top, and the call returns true.
    drop();
    create();
    putBackChangedRows();
    putBackUserRoles();
    // A remade database must match the base structure, or the process stops.
    if (structure() != m_baseStructure)
        qFatal("%s could not be made anew as it was built", qPrintable(m_name));
    return true;
}

// The users' roles, as "name|login|verifier|groups" lines in name order.
// The groups of the ranks, by rank, and that of the initial password, quoted.
QStringList TestDatabase::userGroups() const
{
    QStringList groups;
    for (TUserRank rank : kUserRanks)
        groups << QuotedIdentifier(UserRoles::groupRole(m_name, rank));
    return groups << QuotedIdentifier(UserRoles::initialGroup(m_name));
}

QStringList TestDatabase::userRoles()
{
    // rolpassword comes from pg_authid, which only a superuser can read, so this runs on m_admin.
    DbQuery q(m_admin);
    q.add(QStringLiteral("SELECT rolname || '|' || rolcanlogin || '|' || coalesce(rolpassword, '') || '|'"
                         " || coalesce((SELECT string_agg(g.rolname, ',' ORDER BY g.rolname) FROM pg_auth_members m"
                         " JOIN pg_roles g ON g.oid = m.roleid WHERE m.member = a.oid), '') AS \"V\""
                         " FROM pg_authid a WHERE left(rolname, :LEN) = :PREFIX ORDER BY rolname"));
    // LEN is the length of the prefix including the dot, as in dropDatabase.
    q.setInteger(QStringLiteral("LEN"), int(m_name.size()) + 1);
    q.setText(QStringLiteral("PREFIX"), m_name + u'.');
    q.open();
    QStringList roles;
    for (q.first(); !q.eof(); q.next())
        roles << q.field(QStringLiteral("V")).asString();
    return roles;
}

// The users' roles are the server's, not the database's: they go back to what they were when
// the rows were kept, as the rows do. A role made since can no longer log in.
void TestDatabase::putBackUserRoles()
{
    const QStringList now = userRoles();
    if (now == m_baseRoles)
        return;
    QHash<QString, QStringList> base;
    for (const QString &line : std::as_const(m_baseRoles))
        base.insert(line.section(u'|', 0, 0), line.split(u'|'));
    const QStringList groups = userGroups();
    QStringList names;
    for (const QString &line : now)
        names << line.section(u'|', 0, 0);
    QStringList statements;
    // Roles dropped since the base are created again without login, then handled like the others
    // below.
    for (auto it = base.cbegin(); it != base.cend(); ++it)
        if (!names.contains(it.key())) {
            statements << QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(QuotedIdentifier(it.key()));
            names << it.key();
        }
    for (const QString &name : std::as_const(names)) {
        const QString role = QuotedIdentifier(name);
        const QStringList was = base.value(name);
        // A role that is not in the base keeps existing and only loses its login and password.
        if (was.isEmpty()) {
            statements << QStringLiteral("ALTER ROLE %1 NOLOGIN PASSWORD NULL").arg(role);
            continue;
        }
        // Each base role gets back its login flag and stored verifier (an empty one becomes
        // PASSWORD NULL), loses all rank groups and the initial group, and is granted the groups
        // it had.
        statements << QStringLiteral("ALTER ROLE %1 %2 PASSWORD %3")
                          .arg(role,
                               was.at(1) == QLatin1String("true") ? QStringLiteral("LOGIN") : QStringLiteral("NOLOGIN"),
                               was.at(2).isEmpty() ? QStringLiteral("NULL") : u'\'' + was.at(2) + u'\'')
                   << QStringLiteral("REVOKE %1 FROM %2").arg(groups.join(u','), role);
        for (const QString &group : was.at(3).split(u',', Qt::SkipEmptyParts))
            statements << QStringLiteral("GRANT %1 TO %2").arg(QuotedIdentifier(group), role);
    }
    execAsSuperuser(statements);
}

bool TestDatabase::logsIn(const QString &userID, const QString &password) const
{
    DbConnection connection;
    try {
        // Any DbError while opening counts as a failed login, whatever its cause.
        connection.open(dataSource(), password, loginRole(userID), m_name);
        return true;
    } catch (const DbError &) {
        return false;
    }
}

void TestDatabase::execAsSuperuser(const QStringList &statements)
{
    // m_admin is reopened when it is closed or lost, for example after a test stopped the server.
    if (!m_admin.isOpen() || m_admin.isLost())
        openAsSuperuser(m_admin, m_name);
    // Statements run in order; the first failure throws and leaves the later ones unrun.
    for (const QString &sql : statements)
        exec(m_admin, sql);
}

void TestDatabase::createNursingNeedTable(const QString &table, const QString &columns, const QStringList &rows)
{
    const QString name = QStringLiteral("\"OVO2\".\"%1\"").arg(table);
    // Test programs running side by side may both make the role.
    QStringList statements{QStringLiteral("DO $$BEGIN CREATE ROLE %1 NOLOGIN; EXCEPTION WHEN duplicate_object OR "
                                          "unique_violation THEN NULL; END$$")
                               .arg(nursingNeedRole()),
                           QStringLiteral("CREATE TABLE %1 (%2)").arg(name, columns)};
    for (const QString &row : rows)
        statements << QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(name, row);
    // The table is owned by the shared nursing role and made readable by the General rank's group.
    statements << QStringLiteral("ALTER TABLE %1 OWNER TO %2").arg(name, nursingNeedRole())
               << QStringLiteral("GRANT SELECT ON %1 TO %2")
                      .arg(name, QuotedIdentifier(UserRoles::groupRole(m_name, TUserRank::General)));
    execAsSuperuser(statements);
}

QString TestDatabase::nursingNeedRole()
{
    return QStringLiteral("kovo_nursing");
}

// Runs one statement that returns no rows.
void exec(DbConnection &connection, const QString &sql)
{
    DbQuery q(connection);
    q.add(sql);
    q.execSQL();
}

QString scalar(DbConnection &connection, const QString &sql)
{
    DbQuery q(connection);
    q.add(sql);
    q.open();
    // Returns column V of the first row, or an empty string when the query returns no row.
    return q.isEmpty() ? QString() : q.field(QStringLiteral("V")).asString();
}

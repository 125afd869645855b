#include "schema/DatabaseSetup.h"

#include "data/SchemaAside.h"
#include "platform/core/DbConnection.h"
#include "platform/core/DbQuery.h"
#include "platform/core/SqlParams.h"
#include "platform/core/TextTrim.h"

#include <QRegularExpression>
#include <stdexcept>

// Who owns what, and who may do what: the owner role, the application's user, their rights,
// and the refusal of what the system did not make.

namespace {

// The ten tables as an SQL array of names; the names are the program's own.
QString tableArray()
{
    return QStringLiteral("ARRAY['%1']").arg(DatabaseSetup::tableNames().join(QStringLiteral("','")));
}

// Server-side programs and files: membership in these runs commands on the server.
const QStringList &serverRoles()
{
    static const QStringList roles{QStringLiteral("pg_read_server_files"), QStringLiteral("pg_write_server_files"),
                                   QStringLiteral("pg_execute_server_program")};
    return roles;
}

// What the ten tables of "OVO2" carry that runs code on a write and that the system did not
// make, and what else the application's user owns in this database, one description each.
const char *const kStrangers = R"(
WITH t AS (
  SELECT c.oid, c.relkind FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
   WHERE n.nspname = 'OVO2' AND c.relname = ANY (%1)),
parts AS (
  SELECT CAST('pg_class'::regclass AS oid) AS classid, oid AS objid FROM t
  UNION ALL SELECT 'pg_class'::regclass::oid, indexrelid FROM pg_index WHERE indrelid IN (SELECT oid FROM t)
  UNION ALL SELECT 'pg_attrdef'::regclass::oid, oid FROM pg_attrdef WHERE adrelid IN (SELECT oid FROM t)
  UNION ALL SELECT 'pg_constraint'::regclass::oid, oid FROM pg_constraint WHERE conrelid IN (SELECT oid FROM t)),
app AS (SELECT oid FROM pg_roles WHERE rolname = :APP),
ours AS (
  SELECT CAST('pg_namespace'::regclass AS oid) AS classid, oid AS objid FROM pg_namespace WHERE nspname = 'OVO2'
  UNION ALL SELECT 'pg_class'::regclass::oid, oid FROM t)
SELECT pg_describe_object('pg_class'::regclass, oid, 0) || ' (not a plain table)' AS "V" FROM t WHERE relkind <> 'r'
UNION ALL
SELECT pg_describe_object('pg_trigger'::regclass, g.oid, 0) FROM pg_trigger g
 WHERE g.tgrelid IN (SELECT oid FROM t) AND NOT g.tgisinternal
UNION ALL
SELECT pg_describe_object('pg_rewrite'::regclass, r.oid, 0) FROM pg_rewrite r WHERE r.ev_class IN (SELECT oid FROM t)
UNION ALL
SELECT pg_describe_object('pg_policy'::regclass, p.oid, 0) FROM pg_policy p WHERE p.polrelid IN (SELECT oid FROM t)
UNION ALL
SELECT pg_describe_object('pg_class'::regclass, i.inhrelid, 0) || ' (inherits '
       || pg_describe_object('pg_class'::regclass, i.inhparent, 0) || ')'
  FROM pg_inherits i WHERE i.inhparent IN (SELECT oid FROM t) OR i.inhrelid IN (SELECT oid FROM t)
UNION ALL
SELECT pg_describe_object(d.classid, d.objid, d.objsubid) || ' (uses ' || pg_describe_object(d.refclassid, d.refobjid, 0)
       || ')'
  FROM pg_depend d JOIN parts ON parts.classid = d.classid AND parts.objid = d.objid
 WHERE d.refclassid IN ('pg_proc'::regclass, 'pg_operator'::regclass, 'pg_type'::regclass,
                        'pg_collation'::regclass, 'pg_opclass'::regclass)
   AND (pg_identify_object(d.refclassid, d.refobjid, 0)).schema IS DISTINCT FROM 'pg_catalog'
UNION ALL
SELECT pg_describe_object(s.classid, s.objid, s.objsubid) || ' (owned by ' || :APP || ')'
  FROM pg_shdepend s
 WHERE s.deptype = 'o' AND s.refclassid = 'pg_authid'::regclass AND s.refobjid IN (SELECT oid FROM app)
   AND s.dbid = (SELECT oid FROM pg_database WHERE datname = current_database())
   AND s.classid <> 'pg_default_acl'::regclass
   AND (s.classid, s.objid) NOT IN (SELECT classid, objid FROM ours)
UNION ALL
SELECT 'database ' || quote_ident(datname) || ' (owned by ' || :APP || ')' FROM pg_database
 WHERE datname = current_database() AND datdba IN (SELECT oid FROM app)
ORDER BY 1)";

// The grants that roles other than the owner hold on the schema, the ten tables, their columns
// and the routines the owner made: what "REVOKE ALL<COL> ON <KIND> <NAME> FROM <WHO>" takes back.
const char *const kGrantsOfOthers = R"(
SELECT DISTINCT CASE WHEN a.grantee = 0 THEN 'PUBLIC' ELSE quote_ident(pg_get_userbyid(a.grantee)) END AS "WHO",
       o.kind AS "KIND", o.name AS "NAME", o.col AS "COL"
  FROM (SELECT 'SCHEMA' AS kind, '"OVO2"' AS name, '' AS col, nspacl AS acl, nspowner AS owner, 'n' AS type
          FROM pg_namespace WHERE nspname = 'OVO2'
        UNION ALL
        SELECT 'TABLE', '"OVO2".' || quote_ident(c.relname), '', c.relacl, c.relowner, 'r'
          FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
         WHERE n.nspname = 'OVO2' AND c.relname = ANY (%1)
        UNION ALL
        SELECT 'TABLE', '"OVO2".' || quote_ident(c.relname), ' (' || quote_ident(t.attname) || ')', t.attacl,
               c.relowner, 'c'
          FROM pg_attribute t JOIN pg_class c ON c.oid = t.attrelid JOIN pg_namespace n ON n.oid = c.relnamespace
         WHERE n.nspname = 'OVO2' AND c.relname = ANY (%1) AND t.attacl IS NOT NULL
        UNION ALL
        SELECT 'FUNCTION', CAST(CAST(p.oid AS regprocedure) AS text), '', p.proacl, p.proowner, 'f'
          FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
         WHERE n.nspname = 'OVO2' AND p.proowner = (SELECT oid FROM pg_roles WHERE rolname = current_user)) o,
       aclexplode(coalesce(o.acl, acldefault(CAST(CASE o.type WHEN 'c' THEN 'r' ELSE o.type END AS "char"),
                                             o.owner))) a
 WHERE a.grantee <> o.owner)";

} // namespace

void DatabaseSetup::refuseStrangers()
{
    progress(QStringLiteral("データベース確認中"));
    DbQuery q(m_connection);
    q.add(QString::fromUtf8(kStrangers).arg(tableArray()));
    q.setText(QStringLiteral("APP"), trimBlanks(applicationRole));
    q.open();
    QStringList found;
    for (q.first(); !q.eof(); q.next())
        found << q.field(QStringLiteral("V")).asString();
    if (found.isEmpty())
        return;
    constexpr qsizetype kShown = 20;
    QStringList lines = found.mid(0, kShown);
    if (found.size() > kShown)
        lines << QStringLiteral("ほか%1件").arg(found.size() - kShown);
    throw SetupRefused(QStringLiteral("データベースに、このシステムが作っていない次のものがあります。"
                                      "何も変更せずに中止しました。\r\n"
                                      "内容を確かめて取り除いてから、もう一度実行してください。\r\n")
                       + lines.join(QStringLiteral("\r\n")));
}

void DatabaseSetup::removeRestoreLeftovers()
{
    LogRestoreLeftovers(RemoveRestoreLeftovers(m_connection));
}

void DatabaseSetup::checkApplicationRole()
{
    const QString name = trimBlanks(applicationRole);
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
    if (!plainName.match(name).hasMatch() || name == ownerRole())
        throw std::runtime_error(
            QStringLiteral("データベースユーザー名「%1」は使えません（英字・数字・_、63文字まで）。")
                .arg(name)
                .toStdString());
    DbQuery q(m_connection);
    q.add(QStringLiteral(
        "SELECT 1 AS \"V\" FROM pg_roles WHERE rolname = :NAME AND (rolsuper OR rolname = session_user)"));
    q.setText(QStringLiteral("NAME"), name);
    q.open();
    if (!q.isEmpty())
        throw std::runtime_error(QStringLiteral("データベースユーザー「%1」はスーパーユーザーです。"
                                                "病棟のPC用に別のユーザー名を入力してください。")
                                     .arg(name)
                                     .toStdString());
}

void DatabaseSetup::prepareRoles()
{
    progress(QStringLiteral("データベースユーザー設定中"));
    checkApplicationRole();
    const QString name = trimBlanks(applicationRole);
    inTransaction([&] {
        DbQuery q(m_connection);
        q.add(
            QStringLiteral("SELECT CAST(rolcanlogin AND NOT rolcreatedb AND NOT rolcreaterole AND NOT rolreplication"));
        q.add(QStringLiteral("       AND NOT rolbypassrls AS integer) AS \"PLAIN\""));
        q.add(QStringLiteral("  FROM pg_roles WHERE rolname = :NAME"));
        q.setText(QStringLiteral("NAME"), name);
        q.open();
        const QString role = QuotedIdentifier(name);
        if (q.isEmpty()) {
            exec(QStringLiteral("CREATE ROLE %1 LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOREPLICATION NOBYPASSRLS")
                     .arg(role));
        } else if (q.field(QStringLiteral("PLAIN")).asInteger() != 1) {
            exec(QStringLiteral("ALTER ROLE %1 LOGIN NOCREATEDB NOCREATEROLE NOREPLICATION NOBYPASSRLS").arg(role));
        }

        // The owner: nobody logs in as it or holds its rights. Changed only where it differs,
        // as several databases of one server may be set up at the same time.
        const QString owner = QuotedIdentifier(ownerRole());
        q.clear();
        q.add(QStringLiteral("SELECT CAST(rolcanlogin OR rolsuper OR rolcreatedb OR rolcreaterole OR rolreplication"));
        q.add(QStringLiteral("       OR rolbypassrls OR rolpassword IS NOT NULL AS integer) AS \"MORE\""));
        q.add(QStringLiteral("  FROM pg_authid WHERE rolname = :NAME"));
        q.setText(QStringLiteral("NAME"), ownerRole());
        q.open();
        if (q.isEmpty())
            exec(QStringLiteral("CREATE ROLE %1 NOLOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOREPLICATION NOBYPASSRLS")
                     .arg(owner));
        else if (q.field(QStringLiteral("MORE")).asInteger() == 1)
            exec(
                QStringLiteral(
                    "ALTER ROLE %1 NOLOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOREPLICATION NOBYPASSRLS PASSWORD NULL")
                    .arg(owner));

        // Memberships that would lend the owner's rights, or the server's, to a login.
        q.clear();
        q.add(QStringLiteral("SELECT quote_ident(g.rolname) AS \"GROUP\", quote_ident(r.rolname) AS \"MEMBER\""));
        q.add(QStringLiteral("  FROM pg_auth_members m JOIN pg_roles g ON g.oid = m.roleid"));
        q.add(QStringLiteral("  JOIN pg_roles r ON r.oid = m.member"));
        q.add(QStringLiteral(" WHERE g.rolname = :OWNER"));
        q.add(QStringLiteral("    OR (g.rolname IN ('%1') AND r.rolname IN (:OWNER, :NAME))")
                  .arg(serverRoles().join(QStringLiteral("','"))));
        q.setText(QStringLiteral("OWNER"), ownerRole());
        q.setText(QStringLiteral("NAME"), name);
        q.open();
        for (q.first(); !q.eof(); q.next())
            exec(QStringLiteral("REVOKE %1 FROM %2")
                     .arg(q.field(QStringLiteral("GROUP")).asString(), q.field(QStringLiteral("MEMBER")).asString()));
        for (const QString &server : serverRoles()) {
            q.clear();
            q.add(QStringLiteral("SELECT CAST(pg_has_role(:NAME, :GROUP, 'MEMBER') AS integer) AS \"V\""));
            q.setText(QStringLiteral("NAME"), name);
            q.setText(QStringLiteral("GROUP"), server);
            q.open();
            if (q.field(QStringLiteral("V")).asInteger() == 1)
                throw std::runtime_error(
                    QStringLiteral("データベースユーザー「%1」は他のロールを通じて %2 の権限を持っています。")
                        .arg(name, server)
                        .toStdString());
        }
        grantDatabaseRights();
    });
}

void DatabaseSetup::grantDatabaseRights()
{
    DbQuery q(m_connection);
    q.add(QStringLiteral("SELECT quote_ident(current_database()) AS \"V\","));
    q.add(QStringLiteral(
        "       CAST(EXISTS (SELECT 1 FROM pg_namespace WHERE nspname = 'public') AS integer) AS \"P\""));
    q.open();
    const QString database = q.field(QStringLiteral("V")).asString();
    const QString role = QuotedIdentifier(trimBlanks(applicationRole));
    exec(QStringLiteral("REVOKE CREATE ON DATABASE %1 FROM PUBLIC, %2").arg(database, role));
    exec(QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2").arg(database, role));
    exec(QStringLiteral("GRANT CREATE ON DATABASE %1 TO %2").arg(database, QuotedIdentifier(ownerRole())));
    // PostgreSQL 15's own default, which a database of an older server may lack.
    if (q.field(QStringLiteral("P")).asInteger() == 1)
        exec(QStringLiteral("REVOKE CREATE ON SCHEMA public FROM PUBLIC"));
}

// What rights the application's user still holds from elsewhere (a group it belongs to) are
// named for the person who runs the tool to take away.
void DatabaseSetup::refuseCreateRights()
{
    DbQuery q(m_connection);
    q.add(QStringLiteral("SELECT quote_ident(nspname) AS \"V\" FROM pg_namespace"));
    q.add(QStringLiteral(" WHERE has_schema_privilege(:NAME, oid, 'CREATE') ORDER BY nspname"));
    q.setText(QStringLiteral("NAME"), trimBlanks(applicationRole));
    q.open();
    QStringList schemas;
    for (q.first(); !q.eof(); q.next())
        schemas << q.field(QStringLiteral("V")).asString();
    if (!schemas.isEmpty())
        throw std::runtime_error(QStringLiteral("データベースユーザー「%1」は他のロールを通じてスキーマ %2 に"
                                                "オブジェクトを作れます。その権限を取り消してください。")
                                     .arg(trimBlanks(applicationRole), schemas.join(QStringLiteral(", ")))
                                     .toStdString());
}

void DatabaseSetup::takeOwnership()
{
    const QString owner = QuotedIdentifier(ownerRole());
    inTransaction([&] {
        exec(QStringLiteral("ALTER SCHEMA \"OVO2\" OWNER TO %1").arg(owner));
        for (const QString &table : tableNames())
            if (!tableMissing(table))
                exec(QStringLiteral("ALTER TABLE \"OVO2\".%1 OWNER TO %2").arg(QuotedIdentifier(table), owner));
        for (const QString &table : NursingNeedTables())
            if (!tableMissing(table))
                exec(QStringLiteral("GRANT SELECT ON TABLE \"OVO2\".%1 TO %2")
                         .arg(QuotedIdentifier(table), QuotedIdentifier(trimBlanks(applicationRole))));
    });
}

void DatabaseSetup::createRoutines()
{
    progress(QStringLiteral("ルーチン作成中"));
    for (const QString &name : {QStringLiteral("rcRESTORE_PREPARE_FN"), QStringLiteral("rcRESTORE_SWAP_FN")})
        exec(resourceText(name));
}

// Run as the owner, who grants on what it owns; the nursing-need tables are another
// system's, and their rights come from the tool's own login.
void DatabaseSetup::grantRights()
{
    const QString role = QuotedIdentifier(trimBlanks(applicationRole));
    inTransaction([&] {
        // Every grant but the owner's own goes first: what stays is what is granted below.
        DbQuery q(m_connection);
        q.add(QString::fromUtf8(kGrantsOfOthers).arg(tableArray()));
        q.open();
        for (q.first(); !q.eof(); q.next())
            exec(QStringLiteral("REVOKE ALL%1 ON %2 %3 FROM %4")
                     .arg(q.field(QStringLiteral("COL")).asString(), q.field(QStringLiteral("KIND")).asString(),
                          q.field(QStringLiteral("NAME")).asString(), q.field(QStringLiteral("WHO")).asString()));

        exec(QStringLiteral("GRANT USAGE ON SCHEMA \"OVO2\" TO %1").arg(role));
        for (const QString &table : tableNames())
            exec(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON TABLE \"OVO2\".%1 TO %2")
                     .arg(QuotedIdentifier(table), role));
        for (const QString &routine : SystemRoutines())
            exec(QStringLiteral("GRANT EXECUTE ON FUNCTION \"OVO2\".%1 TO %2").arg(routine, role));
        refuseCreateRights();
    });
}
bool DatabaseSetup::applicationRoleHasPassword()
{
    DbQuery q(m_connection);
    q.add(QStringLiteral("SELECT 1 AS \"V\" FROM pg_authid WHERE rolname = :NAME AND rolpassword IS NOT NULL"));
    q.setText(QStringLiteral("NAME"), trimBlanks(applicationRole));
    q.open();
    return !q.isEmpty();
}

const QString &DatabaseSetup::ownerRole()
{
    static const QString name = QStringLiteral("kovo_owner");
    return name;
}

void DatabaseSetup::asOwner(const std::function<void()> &work)
{
    exec(QStringLiteral("SET ROLE %1").arg(QuotedIdentifier(ownerRole())));
    try {
        work();
    } catch (...) {
        try {
            exec(QStringLiteral("RESET ROLE"));
        } catch (const std::exception &) {
            // The connection is gone: so is the role it had taken on.
        }
        throw;
    }
    exec(QStringLiteral("RESET ROLE"));
}

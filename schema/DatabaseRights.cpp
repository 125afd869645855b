#include "schema/DatabaseRights.h"

#include "data/SchemaAside.h"
#include "data/WriteLocks.h"
#include "platform/core/DbConnection.h"
#include "platform/core/DbQuery.h"
#include "platform/core/ScramVerifier.h"
#include "platform/core/SqlParams.h"
#include "platform/core/TextTrim.h"
#include "schema/SetupRefused.h"
#include "schema/SetupWork.h"

namespace {

// The ten tables as an SQL array of names; the names are the program's own.
QString tableArray()
{
    return QStringLiteral("ARRAY['%1']").arg(SetupWork::tableNames().join(QStringLiteral("','")));
}

// How long a write waits for another's lock before it is refused, and how long a session may
// sit inside a transaction doing nothing before the server ends it and frees its locks.
constexpr int kLockWaitMs = 5000;
constexpr int kIdleInTransactionMs = 60000;

// Server-side programs and files: membership in these runs commands on the server.
const QStringList &serverRoles()
{
    static const QStringList roles{QStringLiteral("pg_read_server_files"), QStringLiteral("pg_write_server_files"),
                                   QStringLiteral("pg_execute_server_program")};
    return roles;
}

// What the ten tables of "OVO2" carry that runs code on a write and that the system did not
// make, and what else the ward PCs' former shared role owns in this database, one description
// each.
const char *const kStrangers = R"(
WITH t AS (
  SELECT c.oid, c.relkind FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
   WHERE n.nspname = 'OVO2' AND c.relname = ANY (%1)),
parts AS (
  SELECT CAST('pg_class'::regclass AS oid) AS classid, oid AS objid FROM t
  UNION ALL SELECT 'pg_class'::regclass::oid, indexrelid FROM pg_index WHERE indrelid IN (SELECT oid FROM t)
  UNION ALL SELECT 'pg_attrdef'::regclass::oid, oid FROM pg_attrdef WHERE adrelid IN (SELECT oid FROM t)
  UNION ALL SELECT 'pg_constraint'::regclass::oid, oid FROM pg_constraint WHERE conrelid IN (SELECT oid FROM t)),
former AS (SELECT oid FROM pg_roles WHERE rolname = :FORMER),
ours AS (
  SELECT CAST('pg_namespace'::regclass AS oid) AS classid, oid AS objid FROM pg_namespace WHERE nspname = 'OVO2'
  UNION ALL SELECT 'pg_class'::regclass::oid, oid FROM t)
SELECT pg_describe_object('pg_class'::regclass, oid, 0) || ' (not a plain table)' AS "V" FROM t WHERE relkind <> 'r'
UNION ALL
SELECT pg_describe_object('pg_trigger'::regclass, g.oid, 0) FROM pg_trigger g
 WHERE g.tgrelid IN (SELECT oid FROM t) AND NOT g.tgisinternal
   AND NOT (g.tgname IN ('kovo_writer', 'kovo_case_rules', 'kovo_system_rules')
            AND g.tgfoid IN (SELECT p.oid FROM pg_proc p JOIN pg_namespace pn ON pn.oid = p.pronamespace
                              WHERE pn.nspname = 'OVO2' AND p.proname IN ('set_writer', 'case_rules', 'system_rules')
                                AND p.proowner = (SELECT oid FROM pg_roles WHERE rolname = :OWNER)))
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
SELECT pg_describe_object(s.classid, s.objid, s.objsubid) || ' (owned by ' || :FORMER || ')'
  FROM pg_shdepend s
 WHERE s.deptype = 'o' AND s.refclassid = 'pg_authid'::regclass AND s.refobjid IN (SELECT oid FROM former)
   AND s.dbid = (SELECT oid FROM pg_database WHERE datname = current_database())
   AND s.classid <> 'pg_default_acl'::regclass
   AND (s.classid, s.objid) NOT IN (SELECT classid, objid FROM ours)
UNION ALL
SELECT 'database ' || quote_ident(datname) || ' (owned by ' || :FORMER || ')' FROM pg_database
 WHERE datname = current_database() AND datdba IN (SELECT oid FROM former)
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
         WHERE n.nspname = 'OVO2' AND c.relname = ANY (%1) AND t.attacl IS NOT NULL AND NOT t.attisdropped
        UNION ALL
        SELECT 'FUNCTION', CAST(CAST(p.oid AS regprocedure) AS text), '', p.proacl, p.proowner, 'f'
          FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
         WHERE n.nspname = 'OVO2' AND p.proowner = (SELECT oid FROM pg_roles WHERE rolname = current_user)) o,
       aclexplode(coalesce(o.acl, acldefault(CAST(CASE o.type WHEN 'c' THEN 'r' ELSE o.type END AS "char"),
                                             o.owner))) a
 WHERE a.grantee <> o.owner)";

} // namespace

void DatabaseRights::refuseStrangers()
{
    m_work.progress(QStringLiteral("データベース確認中"));
    DbQuery q(m_work.connection());
    q.add(QString::fromUtf8(kStrangers).arg(tableArray()));
    q.setText(QStringLiteral("FORMER"), m_formerWardRole);
    q.setText(QStringLiteral("OWNER"), ownerRole());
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

DatabaseRights::DatabaseRights(SetupWork &work, QString initialPassword, QString formerWardRole)
    : m_work(work), m_initialPassword(std::move(initialPassword)), m_formerWardRole(trimBlanks(formerWardRole))
{ }

QString DatabaseRights::groupRole(TUserRank rank)
{
    return UserRoles::groupRole(m_work.databaseName(), rank);
}

QString DatabaseRights::initialGroup()
{
    return UserRoles::initialGroup(m_work.databaseName());
}

// The users' roles and groups are named after the database: a dot in its name could make one
// database's user the group of another, and the groups' names must fit the server's 63 bytes.
void DatabaseRights::checkDatabaseName()
{
    const QString name = m_work.databaseName();
    if (name.contains(u'.') || groupRole(TUserRank::Updater).toUtf8().size() > 63)
        throw SetupRefused(
            QStringLiteral("データベース名「%1」は使えません（「.」を含まず、55バイトまで）。").arg(name));
}

// A role of the system's own that nobody logs in as: created when missing, and put back to no
// login, no password and no rights over the server but createRole when it has more.
void DatabaseRights::preparePlainRole(const QString &name, bool createRole)
{
    const QString attributes = QStringLiteral("NOLOGIN NOSUPERUSER NOCREATEDB %1 NOREPLICATION NOBYPASSRLS")
                                   .arg(createRole ? QStringLiteral("CREATEROLE") : QStringLiteral("NOCREATEROLE"));
    DbQuery q(m_work.connection());
    q.add(QStringLiteral("SELECT CAST(rolcanlogin OR rolsuper OR rolcreatedb OR rolcreaterole IS DISTINCT FROM %1")
              .arg(createRole ? QStringLiteral("true") : QStringLiteral("false")));
    q.add(
        QStringLiteral("       OR rolreplication OR rolbypassrls OR rolpassword IS NOT NULL AS integer) AS \"MORE\""));
    q.add(QStringLiteral("  FROM pg_authid WHERE rolname = :NAME"));
    q.setText(QStringLiteral("NAME"), name);
    q.open();
    // Several databases of one server may be set up at the same time: the role made meanwhile
    // by another run is as good.
    if (q.isEmpty())
        m_work.exec(
            QStringLiteral("DO $$BEGIN CREATE ROLE %1 %2; EXCEPTION WHEN duplicate_object OR unique_violation THEN "
                           "NULL; END$$")
                .arg(QuotedIdentifier(name), attributes));
    else if (q.field(QStringLiteral("MORE")).asInteger() == 1)
        m_work.exec(QStringLiteral("ALTER ROLE %1 %2 PASSWORD NULL").arg(QuotedIdentifier(name), attributes));
}

void DatabaseRights::prepareRoles()
{
    m_work.progress(QStringLiteral("データベースユーザー設定中"));
    checkDatabaseName();
    m_work.inTransaction([&] {
        // Changed only where they differ, as several databases of one server may be set up at
        // the same time.
        preparePlainRole(ownerRole(), false);
        preparePlainRole(userMakerRole(), true);

        // Memberships that would lend the owner's or the role maker's rights to a login, or the
        // server's own to the system's roles or groups.
        DbQuery q(m_work.connection());
        q.add(QStringLiteral("SELECT quote_ident(g.rolname) AS \"GROUP\", quote_ident(r.rolname) AS \"MEMBER\""));
        q.add(QStringLiteral("  FROM pg_auth_members m JOIN pg_roles g ON g.oid = m.roleid"));
        q.add(QStringLiteral("  JOIN pg_roles r ON r.oid = m.member"));
        q.add(QStringLiteral(" WHERE g.rolname IN (:OWNER, :MAKER)"));
        q.add(QStringLiteral("    OR (g.rolname IN ('%1') AND r.rolname IN (:OWNER, :MAKER, :G0, :G1, :G2, :INITIAL))")
                  .arg(serverRoles().join(QStringLiteral("','"))));
        q.setText(QStringLiteral("OWNER"), ownerRole());
        q.setText(QStringLiteral("MAKER"), userMakerRole());
        for (TUserRank rank : kUserRanks)
            q.setText(QStringLiteral("G%1").arg(static_cast<int>(rank)), groupRole(rank));
        q.setText(QStringLiteral("INITIAL"), initialGroup());
        q.open();
        for (q.first(); !q.eof(); q.next())
            m_work.exec(
                QStringLiteral("REVOKE %1 FROM %2")
                    .arg(q.field(QStringLiteral("GROUP")).asString(), q.field(QStringLiteral("MEMBER")).asString()));

        // The groups of the ranks and of the initial password, made by the role maker so that
        // it may grant them; one that exists is put right as the tool's own login.
        QString below;
        for (TUserRank rank : kUserRanks) {
            const QString group = groupRole(rank);
            prepareGroup(group);
            if (!below.isEmpty() && !isDirectMember(group, below))
                m_work.exec(QStringLiteral("GRANT %1 TO %2").arg(QuotedIdentifier(below), QuotedIdentifier(group)));
            below = group;
        }
        prepareGroup(initialGroup());
        for (const QString &server : serverRoles()) {
            q.clear();
            q.add(QStringLiteral("SELECT CAST(pg_has_role(:NAME, :GROUP, 'MEMBER') AS integer) AS \"V\""));
            q.setText(QStringLiteral("NAME"), groupRole(TUserRank::Administrator));
            q.setText(QStringLiteral("GROUP"), server);
            q.open();
            if (q.field(QStringLiteral("V")).asInteger() == 1)
                throw SetupRefused(
                    QStringLiteral("データベースユーザー「%1」は他のロールを通じて %2 の権限を持っています。")
                        .arg(groupRole(TUserRank::Administrator), server));
        }
        grantDatabaseRights();
    });
}

void DatabaseRights::prepareGroup(const QString &name)
{
    DbQuery q(m_work.connection());
    q.add(QStringLiteral("SELECT 1 AS \"V\" FROM pg_roles WHERE rolname = :NAME"));
    q.setText(QStringLiteral("NAME"), name);
    q.open();
    if (!q.isEmpty()) {
        preparePlainRole(name, false);
        return;
    }
    m_work.asRole(userMakerRole(), [&] {
        m_work.exec(QStringLiteral(
                        "CREATE ROLE %1 NOLOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOREPLICATION NOBYPASSRLS INHERIT")
                        .arg(QuotedIdentifier(name)));
    });
}

bool DatabaseRights::isDirectMember(const QString &member, const QString &group)
{
    DbQuery q(m_work.connection());
    q.add(QStringLiteral("SELECT 1 AS \"V\" FROM pg_auth_members m JOIN pg_roles g ON g.oid = m.roleid"));
    q.add(QStringLiteral("  JOIN pg_roles r ON r.oid = m.member WHERE g.rolname = :GROUP AND r.rolname = :MEMBER"));
    q.setText(QStringLiteral("GROUP"), group);
    q.setText(QStringLiteral("MEMBER"), member);
    q.open();
    return !q.isEmpty();
}

void DatabaseRights::grantDatabaseRights()
{
    DbQuery q(m_work.connection());
    q.add(QStringLiteral("SELECT quote_ident(current_database()) AS \"V\","));
    q.add(QStringLiteral(
        "       CAST(EXISTS (SELECT 1 FROM pg_namespace WHERE nspname = 'public') AS integer) AS \"P\""));
    q.open();
    const QString database = q.field(QStringLiteral("V")).asString();
    const bool publicSchema = q.field(QStringLiteral("P")).asInteger() == 1;
    const QString general = QuotedIdentifier(groupRole(TUserRank::General));
    // Only this database's users connect: a login of another database, or the role the ward
    // PCs shared before, reaches nothing here, not even the list of roles.
    m_work.exec(QStringLiteral("REVOKE CONNECT, TEMPORARY, CREATE ON DATABASE %1 FROM PUBLIC").arg(database));
    m_work.exec(QStringLiteral("GRANT CONNECT, TEMPORARY ON DATABASE %1 TO %2").arg(database, general));
    m_work.exec(QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2").arg(database, QuotedIdentifier(initialGroup())));
    m_work.exec(QStringLiteral("GRANT CREATE ON DATABASE %1 TO %2").arg(database, QuotedIdentifier(ownerRole())));
    // The nursing-need system reads and writes its own tables as their owner.
    q.clear();
    q.add(QStringLiteral("SELECT DISTINCT quote_ident(pg_get_userbyid(c.relowner)) AS \"V\" FROM pg_class c"));
    q.add(QStringLiteral("  JOIN pg_namespace n ON n.oid = c.relnamespace JOIN pg_roles r ON r.oid = c.relowner"));
    q.add(QStringLiteral(" WHERE n.nspname = 'OVO2' AND c.relname = ANY (%1) AND NOT r.rolsuper")
              .arg(QStringLiteral("ARRAY['%1']").arg(NursingNeedTables().join(QStringLiteral("','")))));
    q.open();
    for (q.first(); !q.eof(); q.next())
        m_work.exec(
            QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2").arg(database, q.field(QStringLiteral("V")).asString()));
    // A write waits a few seconds for another's lock and is then refused; a PC that stopped
    // inside a transaction gives its locks back within a minute.
    m_work.exec(QStringLiteral("ALTER DATABASE %1 SET lock_timeout = '%2ms'").arg(database).arg(kLockWaitMs));
    m_work.exec(QStringLiteral("ALTER DATABASE %1 SET idle_in_transaction_session_timeout = '%2ms'")
                    .arg(database)
                    .arg(kIdleInTransactionMs));
    // The program's locks end with their transaction; a lock that outlives it would hold a ward
    // for as long as its session lasts.
    for (const char *function :
         {"pg_advisory_lock(bigint)", "pg_advisory_lock(integer, integer)", "pg_advisory_lock_shared(bigint)",
          "pg_advisory_lock_shared(integer, integer)", "pg_try_advisory_lock(bigint)",
          "pg_try_advisory_lock(integer, integer)", "pg_try_advisory_lock_shared(bigint)",
          "pg_try_advisory_lock_shared(integer, integer)"})
        m_work.exec(
            QStringLiteral("REVOKE EXECUTE ON FUNCTION pg_catalog.%1 FROM PUBLIC").arg(QString::fromUtf8(function)));
    // PostgreSQL 15's own default, which a database of an older server may lack.
    if (publicSchema)
        m_work.exec(QStringLiteral("REVOKE CREATE ON SCHEMA public FROM PUBLIC"));
    retireFormerWardRole();
}

// The role the ward PCs shared before each user had one of their own can no longer log in:
// every ward user knew its password. Never a superuser, the tool's own login or one of the
// system's roles.
void DatabaseRights::retireFormerWardRole()
{
    DbQuery q(m_work.connection());
    q.add(QStringLiteral("SELECT CAST(rolsuper OR rolname = session_user OR rolname IN (:OWNER, :MAKER)"));
    q.add(QStringLiteral("            OR pg_has_role(oid, :GENERAL, 'MEMBER') AS integer) AS \"OURS\","));
    q.add(QStringLiteral("       CAST(rolcanlogin AS integer) AS \"LOGIN\" FROM pg_roles WHERE rolname = :FORMER"));
    q.setText(QStringLiteral("OWNER"), ownerRole());
    q.setText(QStringLiteral("MAKER"), userMakerRole());
    q.setText(QStringLiteral("GENERAL"), groupRole(TUserRank::General));
    q.setText(QStringLiteral("FORMER"), m_formerWardRole);
    q.open();
    if (q.isEmpty())
        return;
    if (q.field(QStringLiteral("OURS")).asInteger() == 1)
        throw SetupRefused(QStringLiteral("旧版の病棟用DBユーザー名「%1」は、このシステムやサーバーが使うユーザーです。"
                                          "旧版の病棟用DBユーザー名を確かめてください。")
                               .arg(m_formerWardRole));
    const QString former = QuotedIdentifier(m_formerWardRole);
    m_work.exec(
        QStringLiteral("REVOKE ALL ON DATABASE %1 FROM %2").arg(QuotedIdentifier(m_work.databaseName()), former));
    if (q.field(QStringLiteral("LOGIN")).asInteger() == 1)
        m_work.exec(QStringLiteral("ALTER ROLE %1 NOLOGIN").arg(former));
}

// What rights the users' groups and the role maker still hold from elsewhere (a group they
// belong to) are named for the person who runs the tool to take away.
void DatabaseRights::refuseCreateRights()
{
    DbQuery q(m_work.connection());
    q.add(QStringLiteral(
        "SELECT r.rolname AS \"R\", string_agg(quote_ident(n.nspname), ', ' ORDER BY n.nspname) AS \"V\""));
    q.add(QStringLiteral("  FROM pg_namespace n, pg_roles r"));
    q.add(
        QStringLiteral(" WHERE r.rolname IN (:G0, :G1, :G2, :MAKER) AND has_schema_privilege(r.oid, n.oid, 'CREATE')"));
    q.add(QStringLiteral(" GROUP BY r.rolname ORDER BY r.rolname"));
    for (TUserRank rank : kUserRanks)
        q.setText(QStringLiteral("G%1").arg(static_cast<int>(rank)), groupRole(rank));
    q.setText(QStringLiteral("MAKER"), userMakerRole());
    q.open();
    if (!q.isEmpty())
        throw SetupRefused(QStringLiteral("データベースユーザー「%1」は他のロールを通じてスキーマ %2 に"
                                          "オブジェクトを作れます。その権限を取り消してください。")
                               .arg(q.field(QStringLiteral("R")).asString(), q.field(QStringLiteral("V")).asString()));
}

void DatabaseRights::takeOwnership()
{
    const QString owner = QuotedIdentifier(ownerRole());
    m_work.inTransaction([&] {
        m_work.exec(QStringLiteral("ALTER SCHEMA \"OVO2\" OWNER TO %1").arg(owner));
        for (const QString &table : SetupWork::tableNames())
            if (!m_work.tableMissing(table))
                m_work.exec(QStringLiteral("ALTER TABLE \"OVO2\".%1 OWNER TO %2").arg(QuotedIdentifier(table), owner));
        for (const QString &table : NursingNeedTables())
            if (!m_work.tableMissing(table))
                m_work.exec(QStringLiteral("GRANT SELECT ON TABLE \"OVO2\".%1 TO %2")
                                .arg(QuotedIdentifier(table), QuotedIdentifier(groupRole(TUserRank::General))));
    });
}

// A resource of several routines, one statement each: each ends with a line "$$;". The comments
// between them are the file's reader's: the driver, which looks for ";" and quotes to split
// statements, does not take them for comments.
void DatabaseRights::execRoutines(const QString &resource)
{
    const QStringList parts =
        (SetupWork::resourceText(resource) + u'\n').split(QStringLiteral("\n$$;\n"), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        QStringList lines = part.split(u'\n');
        lines.removeIf([](const QString &line) { return line.trimmed().startsWith(QLatin1String("--")); });
        const QString statement = lines.join(u'\n').trimmed();
        if (!statement.isEmpty())
            m_work.exec(statement + QStringLiteral("\n$$"));
    }
}

void DatabaseRights::createRoutines()
{
    m_work.progress(QStringLiteral("ルーチン作成中"));
    createNameRoutines();
    for (const QString &name : {QStringLiteral("rcUSER_RULES_FN"), QStringLiteral("rcRESTORE_PREPARE_FN"),
                                QStringLiteral("rcRESTORE_SWAP_FN")})
        execRoutines(name);
    m_work.exec(QStringLiteral("SELECT \"OVO2\".\"rules_attach\"()"));
}

// The names that the program and the routines share, made from the program's own (no quote in
// any): the groups
// of the ranks and of the initial password, the ten tables, the key of the lock of the user
// master's writes.
void DatabaseRights::createNameRoutines()
{
    QStringList ranks;
    for (TUserRank rank : kUserRanks)
        ranks << QStringLiteral("WHEN %1 THEN '%2'")
                     .arg(static_cast<int>(rank))
                     .arg(groupRole(rank).mid(m_work.databaseName().size()));
    const QString head = QStringLiteral("CREATE OR REPLACE FUNCTION \"OVO2\".%1 LANGUAGE sql STABLE "
                                        "SET search_path = pg_catalog, pg_temp AS $$ SELECT %2 $$");
    m_work.exec(head.arg(QStringLiteral("rank_group(p_rank integer) RETURNS text"),
                         QStringLiteral("current_database() || CASE p_rank %1 END").arg(ranks.join(u' '))));
    m_work.exec(
        head.arg(QStringLiteral("initial_group() RETURNS text"),
                 QStringLiteral("current_database() || '%1'").arg(initialGroup().mid(m_work.databaseName().size()))));
    m_work.exec(head.arg(QStringLiteral("system_tables() RETURNS text[]"), tableArray()));
    m_work.exec(head.arg(QStringLiteral("user_versions_lock() RETURNS integer"),
                         QString::number(static_cast<int>(WriteLock::UserVersions))));
}

// The routines of the users' roles run with the role maker's rights; made as the tool's own
// login, which may hand them to it.
void DatabaseRights::createUserRoutines()
{
    m_work.progress(QStringLiteral("ユーザー管理ルーチン作成中"));
    m_work.inTransaction([&] {
        // The routines that answered with a bare number before they named their results.
        m_work.exec(
            QStringLiteral("DO $$DECLARE f regprocedure; BEGIN FOR f IN SELECT p.oid FROM pg_proc p JOIN pg_namespace n"
                           " ON n.oid = p.pronamespace WHERE n.nspname = 'OVO2' AND p.prorettype = 'integer'::regtype"
                           " AND p.proname IN ('user_save', 'user_delete', 'user_own_password') LOOP"
                           " EXECUTE 'DROP FUNCTION ' || f; END LOOP; END$$"));
        execRoutines(QStringLiteral("rcUSER_ROLES_FN"));
        const QString maker = QuotedIdentifier(userMakerRole());
        for (const QString &routine : UserRoutines()) {
            m_work.exec(QStringLiteral("ALTER FUNCTION \"OVO2\".%1 OWNER TO %2").arg(routine, maker));
            m_work.exec(QStringLiteral("REVOKE ALL ON FUNCTION \"OVO2\".%1 FROM PUBLIC").arg(routine));
        }
        const QString general = QuotedIdentifier(groupRole(TUserRank::General));
        for (const char *routine :
             {"user_save(text, integer, text, text, integer, text)", "user_delete(text, integer)"})
            m_work.exec(
                QStringLiteral("GRANT EXECUTE ON FUNCTION \"OVO2\".%1 TO %2").arg(QString::fromUtf8(routine), general));
        // A login with the initial password reads its own row and changes its password: nothing else.
        for (const char *routine : {"user_own_password(integer, text)", "user_own_row()"})
            m_work.exec(QStringLiteral("GRANT EXECUTE ON FUNCTION \"OVO2\".%1 TO %2, %3")
                            .arg(QString::fromUtf8(routine), general, QuotedIdentifier(initialGroup())));
        m_work.exec(QStringLiteral("GRANT EXECUTE ON FUNCTION \"OVO2\".users_after_restore() TO %1")
                        .arg(QuotedIdentifier(groupRole(TUserRank::Administrator))));
    });
}

// Every current user of the user master gets a role; where no user of this database can log
// in yet (a new database, or one of a version before the users had roles), the initial
// administrator gets the initial password, to be changed at the first login.
void DatabaseRights::createUserRoles()
{
    m_work.progress(QStringLiteral("ユーザーのロール作成中"));
    m_work.inTransaction([&] {
        DbQuery q(m_work.connection());
        q.add(QStringLiteral("SELECT \"V\" FROM \"OVO2\".\"users_after_restore\"() AS \"V\""));
        q.open();
        QStringList withoutLogin;
        for (q.first(); !q.eof(); q.next())
            withoutLogin << q.field(QStringLiteral("V")).asString();

        q.clear();
        q.add(QStringLiteral("SELECT 1 AS \"V\" FROM pg_roles WHERE rolcanlogin AND left(rolname, :LEN) = :PREFIX"));
        q.setInteger(QStringLiteral("LEN"), int(m_work.databaseName().size()) + 1);
        q.setText(QStringLiteral("PREFIX"), m_work.databaseName() + u'.');
        q.open();
        if (q.isEmpty()) {
            q.clear();
            q.add(QStringLiteral("SELECT \"USERID\" FROM \"OVO2\".\"M_SUSER\""));
            q.add(QStringLiteral(" WHERE \"ACTKBN\" = 1 AND \"DELKBN\" = 0 AND \"RANK\" = 2"));
            q.add(QStringLiteral(" ORDER BY \"USERID\" <> 'admin', \"USERID\" LIMIT 1"));
            q.open();
            if (!q.isEmpty()) {
                const QString first = q.field(QStringLiteral("USERID")).asString();
                q.clear();
                q.add(QStringLiteral("SELECT \"OVO2\".\"user_role_initial\"(:USERID, :VERIFIER)"));
                q.setText(QStringLiteral("USERID"), first);
                q.setText(QStringLiteral("VERIFIER"), ScramVerifier::make(m_initialPassword));
                q.open();
                withoutLogin.removeAll(first);
                m_initialAdministrator = first;
            }
        }
        m_usersWithoutLogin = withoutLogin;
    });
}

// Run as the owner, who grants on what it owns; the nursing-need tables are another
// system's, and their rights come from the tool's own login.
void DatabaseRights::grantRights()
{
    const QString general = QuotedIdentifier(groupRole(TUserRank::General));
    const QString updater = QuotedIdentifier(groupRole(TUserRank::Updater));
    const QString admin = QuotedIdentifier(groupRole(TUserRank::Administrator));
    const QString maker = QuotedIdentifier(userMakerRole());
    m_work.inTransaction([&] {
        // Every grant but the owner's own goes first: what stays is what is granted below.
        DbQuery q(m_work.connection());
        q.add(QString::fromUtf8(kGrantsOfOthers).arg(tableArray()));
        q.open();
        for (q.first(); !q.eof(); q.next())
            m_work.exec(QStringLiteral("REVOKE ALL%1 ON %2 %3 FROM %4")
                            .arg(q.field(QStringLiteral("COL")).asString(), q.field(QStringLiteral("KIND")).asString(),
                                 q.field(QStringLiteral("NAME")).asString(),
                                 q.field(QStringLiteral("WHO")).asString()));

        m_work.exec(QStringLiteral("GRANT USAGE ON SCHEMA \"OVO2\" TO %1, %2, %3")
                        .arg(general, maker, QuotedIdentifier(initialGroup())));
        for (const TableRights &table : tableRights()) {
            const QString name = QStringLiteral("\"OVO2\".") + QuotedIdentifier(table.table);
            if (table.table == QLatin1String("M_SUSER")) {
                // The password column holds nothing any more, and only an administrator reads it.
                m_work.exec(QStringLiteral("GRANT SELECT (%1) ON TABLE %2 TO %3")
                                .arg(columnsExcept(table.table, {QStringLiteral("PASSW")}), name, general));
                m_work.exec(QStringLiteral("GRANT SELECT ON TABLE %1 TO %2").arg(name, admin));
                m_work.exec(QStringLiteral("GRANT SELECT, INSERT ON TABLE %1 TO %2").arg(name, maker));
                m_work.exec(QStringLiteral("GRANT UPDATE (%1) ON TABLE %2 TO %3")
                                .arg(updatableColumns(table.table, {}), name, maker));
                continue;
            }
            m_work.exec(QStringLiteral("GRANT SELECT ON TABLE %1 TO %2").arg(name, general));
            if (table.insert)
                m_work.exec(QStringLiteral("GRANT INSERT ON TABLE %1 TO %2").arg(name, general));
            if (table.remove)
                m_work.exec(QStringLiteral("GRANT DELETE ON TABLE %1 TO %2").arg(name, general));
            // Marking a row deleted is the updater's: everyone else updates the other columns.
            const QStringList marks{QStringLiteral("DELKBN"), QStringLiteral("DELDTM")};
            if (table.update)
                m_work.exec(
                    QStringLiteral("GRANT UPDATE (%1) ON TABLE %2 TO %3")
                        .arg(updatableColumns(table.table, table.deleteMark ? marks : QStringList()), name, general));
            if (table.deleteMark)
                m_work.exec(QStringLiteral("GRANT UPDATE (%1) ON TABLE %2 TO %3")
                                .arg(presentColumns(table.table, marks), name, updater));
        }
        for (const char *routine : {"caller_id()", "caller_rank()", "rank_group(integer)", "initial_group()",
                                    "system_tables()", "user_versions_lock()"})
            m_work.exec(QStringLiteral("GRANT EXECUTE ON FUNCTION \"OVO2\".%1 TO %2, %3")
                            .arg(QString::fromUtf8(routine), general, maker));
        for (const QString &routine : SystemRoutines())
            m_work.exec(QStringLiteral("GRANT EXECUTE ON FUNCTION \"OVO2\".%1 TO %2").arg(routine, admin));
        refuseCreateRights();
    });
}

// What the users of each rank may do with each table beyond reading it. The deleted marks of
// cases and records are set by updaters only; the settings' rows are guarded by a rule on
// their values, and the user master is written through the user routines alone. Nobody updates
// a key (a case's number, a patient's ID, a version's number) or a registration time.
const QList<DatabaseRights::TableRights> &DatabaseRights::tableRights()
{
    static const QList<TableRights> rights{
        {QStringLiteral("M_SUSER"), false, false, false, false},
        {QStringLiteral("M_SYSTEM"), true, true, false, false},
        {QStringLiteral("M_KANJA"), true, true, false, false},
        {QStringLiteral("M_JSANTEIRD"), false, false, false, false},
        {QStringLiteral("M_ITEM"), false, false, false, false},
        {QStringLiteral("D_RESTRAINT"), true, true, false, true},
        {QStringLiteral("D_RESTRAINTREC"), true, true, false, true},
        {QStringLiteral("D_SANTEI"), true, true, true, false},
        {QStringLiteral("D_RESTRAINTJOGAI"), true, true, true, false},
        {QStringLiteral("D_SURVEY"), true, true, false, true},
    };
    return rights;
}

// The quoted names of table's columns but its key's, its registration time (INSDTM of a table
// with updater columns; elsewhere it is the last write's, which the server stamps) and those
// named.
QString DatabaseRights::updatableColumns(const QString &table, const QStringList &except)
{
    DbQuery q(m_work.connection());
    q.add(QStringLiteral("SELECT string_agg(quote_ident(a.attname), ', ' ORDER BY a.attnum) AS \"V\""));
    q.add(QStringLiteral("  FROM pg_attribute a WHERE a.attrelid = to_regclass(:TABLE) AND a.attnum > 0"));
    q.add(QStringLiteral("   AND NOT a.attisdropped AND a.attname <> ALL (string_to_array(:NAMES, ','))"));
    q.add(
        QStringLiteral("   AND NOT EXISTS (SELECT 1 FROM pg_index i WHERE i.indrelid = a.attrelid AND i.indisprimary"));
    q.add(QStringLiteral("                      AND a.attnum = ANY (i.indkey))"));
    q.add(QStringLiteral("   AND NOT (a.attname = 'INSDTM' AND EXISTS (SELECT 1 FROM pg_attribute u"));
    q.add(QStringLiteral(
        "            WHERE u.attrelid = a.attrelid AND u.attname = 'UPDUSERID' AND NOT u.attisdropped))"));
    q.setText(QStringLiteral("TABLE"), QStringLiteral("\"OVO2\".") + QuotedIdentifier(table));
    q.setText(QStringLiteral("NAMES"), except.join(u','));
    q.open();
    return q.field(QStringLiteral("V")).asString();
}

// The quoted names of table's columns, except those named, as a column list.
QString DatabaseRights::columnsExcept(const QString &table, const QStringList &except)
{
    return columnList(table, except, false);
}

// The quoted names of those of the columns named that table has.
QString DatabaseRights::presentColumns(const QString &table, const QStringList &names)
{
    return columnList(table, names, true);
}

QString DatabaseRights::columnList(const QString &table, const QStringList &names, bool only)
{
    DbQuery q(m_work.connection());
    q.add(QStringLiteral("SELECT string_agg(quote_ident(a.attname), ', ' ORDER BY a.attnum) AS \"V\""));
    q.add(QStringLiteral("  FROM pg_attribute a WHERE a.attrelid = to_regclass(:TABLE) AND a.attnum > 0"));
    q.add(QStringLiteral(
        "   AND NOT a.attisdropped AND (a.attname = ANY (string_to_array(:NAMES, ','))) = CAST(:ONLY AS boolean)"));
    q.setText(QStringLiteral("TABLE"), QStringLiteral("\"OVO2\".") + QuotedIdentifier(table));
    q.setText(QStringLiteral("NAMES"), names.join(u','));
    q.setInteger(QStringLiteral("ONLY"), only ? 1 : 0);
    q.open();
    return q.field(QStringLiteral("V")).asString();
}

const QString &DatabaseRights::userMakerRole()
{
    static const QString name = QStringLiteral("kovo_usermaker");
    return name;
}

const QString &DatabaseRights::ownerRole()
{
    static const QString name = QStringLiteral("kovo_owner");
    return name;
}

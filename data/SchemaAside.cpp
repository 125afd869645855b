#include "data/SchemaAside.h"

#include "platform/core/DbConnection.h"
#include "platform/core/DbError.h"
#include "platform/core/DbQuery.h"
#include "platform/core/Log.h"
#include "platform/core/SqlParams.h"
#include "platform/core/TransactionScope.h"

#include <QRegularExpression>

const QString kRestoreSchema = QStringLiteral("OVO2_restore");

namespace {

// Where the old "OVO2" waits to be dropped, inside the swap's transaction only.
const QString kOldSchema = QStringLiteral("OVO2_old");

// Schema and role names cannot be bound; these come from this file or from the catalog.
void exec(DbConnection &connection, const QString &sql)
{
    DbQuery q(connection);
    q.add(sql);
    q.execSQL();
}

QStringList schemasLike(DbConnection &connection, const QString &pattern)
{
    DbQuery q(connection);
    q.add(QStringLiteral(
        "SELECT nspname AS \"NAME\" FROM pg_catalog.pg_namespace WHERE nspname LIKE :PATTERN ORDER BY nspname"));
    q.setText(QStringLiteral("PATTERN"), pattern);
    q.open();
    QStringList names;
    for (q.first(); !q.eof(); q.next())
        names << q.field(QStringLiteral("NAME")).asString();
    return names;
}

// The grants of the current "OVO2" (the installation's, never the file's) go over to the
// restored schema and tables, so that the same roles reach the same objects.
void copyGrants(DbConnection &connection, const QString &kind, const QString &from, const QString &where,
                const QString &target)
{
    DbQuery q(connection);
    q.add(QStringLiteral(
        "SELECT CASE WHEN a.grantee = 0 THEN 'PUBLIC' ELSE quote_ident(pg_catalog.pg_get_userbyid(a.grantee)) END AS \"GRANTEE\","));
    q.add(QStringLiteral(
        "       a.privilege_type AS \"PRIV\", CASE WHEN a.is_grantable THEN 1 ELSE 0 END AS \"OPTION\""));
    q.add(QStringLiteral("  FROM ") + from + QStringLiteral(" WHERE ") + where);
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        exec(connection,
             QStringLiteral("GRANT %1 ON %2 %3 TO %4%5")
                 .arg(q.field(QStringLiteral("PRIV")).asString(), kind, target,
                      q.field(QStringLiteral("GRANTEE")).asString(),
                      q.field(QStringLiteral("OPTION")).asInteger() == 1 ? QStringLiteral(" WITH GRANT OPTION")
                                                                         : QString()));
    }
}

} // namespace

const QStringList &NursingNeedTables()
{
    static const QStringList tables{QStringLiteral("D_NTDATA"), QStringLiteral("M_IDTOSNO"), QStringLiteral("M_BYOTO")};
    return tables;
}

bool TakeRestoreLock(DbConnection &connection)
{
    DbQuery q(connection);
    q.add(QStringLiteral(
        "SELECT CASE WHEN pg_try_advisory_xact_lock(hashtext('OVO2 restore')) THEN 1 ELSE 0 END AS \"GOT\""));
    q.open();
    return q.field(QStringLiteral("GOT")).asInteger() == 1;
}

void CreateRestoreSchema(DbConnection &connection)
{
    exec(connection, QStringLiteral("CREATE SCHEMA %1").arg(QuotedIdentifier(kRestoreSchema)));
}

void SwapInRestoreSchema(DbConnection &connection, const QStringList &tables)
{
    // Another PC in the middle of a write holds its tables; the drop waits for it, not for ever.
    exec(connection, QStringLiteral("SET LOCAL lock_timeout = '30s'"));
    DbQuery q(connection);
    q.add(QStringLiteral(
        "SELECT CASE WHEN n.nspowner = r.oid THEN '' ELSE pg_catalog.pg_get_userbyid(n.nspowner) END AS \"OWNER\""));
    q.add(QStringLiteral("  FROM pg_catalog.pg_namespace n, pg_catalog.pg_roles r"));
    q.add(QStringLiteral(" WHERE n.nspname = 'OVO2' AND r.rolname = current_user"));
    q.open();
    const QString owner = q.isEmpty() ? QString() : q.field(QStringLiteral("OWNER")).asString();
    if (!owner.isEmpty()) {
        exec(connection,
             QStringLiteral("ALTER SCHEMA %1 OWNER TO %2")
                 .arg(QuotedIdentifier(kRestoreSchema), QuotedIdentifier(owner)));
        for (const QString &table : tables)
            exec(connection,
                 QStringLiteral("ALTER TABLE %1.%2 OWNER TO %3")
                     .arg(QuotedIdentifier(kRestoreSchema), QuotedIdentifier(table), QuotedIdentifier(owner)));
    }
    copyGrants(connection, QStringLiteral("SCHEMA"), QStringLiteral("pg_namespace n, aclexplode(n.nspacl) a"),
               QStringLiteral("n.nspname = 'OVO2'"), QuotedIdentifier(kRestoreSchema));
    for (const QString &table : tables)
        copyGrants(connection, QStringLiteral("TABLE"),
                   QStringLiteral("pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace, aclexplode(c.relacl) a"),
                   QStringLiteral("n.nspname = 'OVO2' AND c.relname = '%1'").arg(table),
                   QuotedIdentifier(kRestoreSchema) + u'.' + QuotedIdentifier(table));
    DbQuery kept(connection);
    kept.add(QStringLiteral(
        "SELECT c.relname AS \"NAME\" FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace"));
    kept.add(QStringLiteral(" WHERE n.nspname = 'OVO2' AND c.relkind IN ('r', 'p')"));
    kept.open();
    for (kept.first(); !kept.eof(); kept.next()) {
        const QString table = kept.field(QStringLiteral("NAME")).asString();
        if (NursingNeedTables().contains(table))
            exec(connection,
                 QStringLiteral("ALTER TABLE \"OVO2\".%1 SET SCHEMA %2")
                     .arg(QuotedIdentifier(table), QuotedIdentifier(kRestoreSchema)));
    }
    const bool hadOVO2 = !q.isEmpty();
    if (hadOVO2)
        exec(connection, QStringLiteral("ALTER SCHEMA \"OVO2\" RENAME TO %1").arg(QuotedIdentifier(kOldSchema)));
    exec(connection, QStringLiteral("ALTER SCHEMA %1 RENAME TO \"OVO2\"").arg(QuotedIdentifier(kRestoreSchema)));
    if (hadOVO2)
        exec(connection, QStringLiteral("DROP SCHEMA %1 CASCADE").arg(QuotedIdentifier(kOldSchema)));
}

QStringList RemoveRestoreLeftovers(DbConnection &connection)
{
    TransactionScope transaction(connection);
    if (!TakeRestoreLock(connection))
        return {}; // a restore is running; what it has made is its own
    QStringList done;
    static const QRegularExpression setAside(QStringLiteral("^OVO2_\\d{14}$"));
    QStringList asides;
    for (const QString &name : schemasLike(connection, QStringLiteral("OVO2\\_%"))) {
        if (setAside.match(name).hasMatch())
            asides << name;
    }
    if (schemasLike(connection, QStringLiteral("OVO2")).isEmpty() && !asides.isEmpty()) {
        const QString newest = asides.takeLast();
        exec(connection, QStringLiteral("ALTER SCHEMA %1 RENAME TO \"OVO2\"").arg(QuotedIdentifier(newest)));
        done << QStringLiteral("restore leftover: schema %1 put back as OVO2").arg(newest);
    }
    for (const QString &name : asides + schemasLike(connection, kRestoreSchema) + schemasLike(connection, kOldSchema)) {
        exec(connection, QStringLiteral("DROP SCHEMA %1 CASCADE").arg(QuotedIdentifier(name)));
        done << QStringLiteral("restore leftover: schema %1 dropped").arg(name);
    }
    transaction.commit();
    return done;
}

void LogRestoreLeftovers(const QStringList &done)
{
    for (const QString &line : done)
        qCWarning(lcFailure).noquote() << line;
}

void RemoveRestoreLeftoversAtStart(DbConnection &connection)
{
    try {
        LogRestoreLeftovers(RemoveRestoreLeftovers(connection));
    } catch (const DbError &e) {
        qCWarning(lcFailure).noquote() << "restore leftovers not removed:" << e.text();
    }
}

#include "data/SchemaAside.h"

#include "platform/core/DbConnection.h"
#include "platform/core/DbQuery.h"
#include "platform/core/Log.h"
#include "platform/core/SqlParams.h"
#include "platform/core/TransactionScope.h"

#include <QRegularExpression>

const QString kRestoreSchema = QStringLiteral("OVO2_restore");

namespace {

// Schema names cannot be bound; these come from this file or from the catalog.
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

} // namespace

const QStringList &NursingNeedTables()
{
    static const QStringList tables{QStringLiteral("D_NTDATA"), QStringLiteral("M_IDTOSNO"), QStringLiteral("M_BYOTO")};
    return tables;
}

const QStringList &SystemRoutines()
{
    static const QStringList routines{QStringLiteral("restore_prepare()"), QStringLiteral("restore_swap()")};
    return routines;
}

const QStringList &UserRoutines()
{
    static const QStringList routines{
        QStringLiteral("user_role_put(text, integer, text)"),
        QStringLiteral("user_role_retire(text)"),
        QStringLiteral("user_version_put(text, integer, integer, text, text, integer, text)"),
        QStringLiteral("other_admin_exists(text)"),
        QStringLiteral("user_save(text, integer, text, text, integer, text)"),
        QStringLiteral("user_delete(text, integer)"),
        QStringLiteral("user_own_password(integer, text)"),
        QStringLiteral("users_after_restore()"),
        QStringLiteral("user_role_groups(text, text)"),
        QStringLiteral("role_in_group(text, text)"),
        QStringLiteral("role_password_put(text, text)"),
        QStringLiteral("user_role_initial(text, text)"),
        QStringLiteral("user_write_begin(text)"),
        QStringLiteral("user_own_row()"),
    };
    return routines;
}

const QStringList &SystemRoutineNames()
{
    static const QStringList names{
        QStringLiteral("restore_prepare"),   QStringLiteral("restore_swap"),
        QStringLiteral("caller_id"),         QStringLiteral("caller_rank"),
        QStringLiteral("set_writer"),        QStringLiteral("case_rules"),
        QStringLiteral("system_rules"),      QStringLiteral("rules_attach"),
        QStringLiteral("user_role_put"),     QStringLiteral("user_role_retire"),
        QStringLiteral("user_version_put"),  QStringLiteral("other_admin_exists"),
        QStringLiteral("user_save"),         QStringLiteral("user_delete"),
        QStringLiteral("user_own_password"), QStringLiteral("users_after_restore"),
        QStringLiteral("user_role_groups"),  QStringLiteral("role_in_group"),
        QStringLiteral("role_password_put"), QStringLiteral("user_role_initial"),
        QStringLiteral("user_write_begin"),  QStringLiteral("user_own_row"),
        QStringLiteral("rank_group"),        QStringLiteral("initial_group"),
        QStringLiteral("system_tables"),     QStringLiteral("user_versions_lock"),
    };
    return names;
}

const QStringList &SystemTriggerNames()
{
    static const QStringList names{QStringLiteral("kovo_writer"), QStringLiteral("kovo_case_rules"),
                                   QStringLiteral("kovo_system_rules")};
    return names;
}

bool TakeRestoreLock(DbConnection &connection)
{
    DbQuery q(connection);
    q.add(QStringLiteral(
        "SELECT CASE WHEN pg_try_advisory_xact_lock(hashtext('OVO2 restore')) THEN 1 ELSE 0 END AS \"GOT\""));
    q.open();
    return q.field(QStringLiteral("GOT")).asInteger() == 1;
}

void PrepareRestoreTables(DbConnection &connection)
{
    exec(connection, QStringLiteral("SELECT \"OVO2\".\"restore_prepare\"()"));
}

void SwapInRestoreTables(DbConnection &connection)
{
    exec(connection, QStringLiteral("SELECT \"OVO2\".\"restore_swap\"()"));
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
    for (const QString &name : asides + schemasLike(connection, kRestoreSchema)) {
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

#include "SchemaAside.h"

#include "DbConnection.h"
#include "DbQuery.h"
#include "TransactionScope.h"

namespace {

// Schema names cannot be bound; the aside name is made here from digits only.
QString quoted(const QString &name)
{
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

void exec(DbConnection &connection, const QString &sql)
{
    DbQuery q(connection);
    q.add(sql);
    q.execSQL();
}

} // namespace

QString SetSchemaAside(DbConnection &connection, const QString &stamp)
{
    const QString aside = QStringLiteral("OVO2_") + stamp;
    exec(connection, QStringLiteral("ALTER SCHEMA \"OVO2\" RENAME TO %1").arg(quoted(aside)));
    return aside;
}

QStringList MissingTablesOfOVO2(DbConnection &connection, const QStringList &expected)
{
    DbQuery q(connection);
    q.add(QStringLiteral("SELECT table_name AS \"NAME\" FROM information_schema.tables"));
    q.add(QStringLiteral(" WHERE table_schema = 'OVO2' AND table_type = 'BASE TABLE'"));
    q.open();
    QStringList present;
    for (q.first(); !q.eof(); q.next())
        present << q.field(QStringLiteral("NAME")).asString();
    QStringList missing;
    for (const QString &table : expected) {
        if (!present.contains(table))
            missing << table;
    }
    return missing;
}

void PutSchemaBack(DbConnection &connection, const QString &aside)
{
    TransactionScope transaction(connection);
    exec(connection, QStringLiteral("DROP SCHEMA IF EXISTS \"OVO2\" CASCADE"));
    exec(connection, QStringLiteral("ALTER SCHEMA %1 RENAME TO \"OVO2\"").arg(quoted(aside)));
    transaction.commit();
}

void DropSchemaAside(DbConnection &connection, const QString &aside)
{
    exec(connection, QStringLiteral("DROP SCHEMA %1 CASCADE").arg(quoted(aside)));
}

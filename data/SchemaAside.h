#pragma once

#include <QString>
#include <QStringList>

class DbConnection;

// The restore replaces the schema "OVO2" only once the new one is known to be whole: the
// current schema is renamed aside first and given back when the restore did not bring
// back a complete schema.

// Renames "OVO2" to "OVO2_" + stamp and returns that name. Throws DbError.
QString SetSchemaAside(DbConnection &connection, const QString &stamp);

// The tables among expected that the schema "OVO2" lacks (all of them when there is no such
// schema).
QStringList MissingTablesOfOVO2(DbConnection &connection, const QStringList &expected);

// Drops whatever "OVO2" the restore made and renames the aside copy back, in one
// transaction. Throws DbError.
void PutSchemaBack(DbConnection &connection, const QString &aside);

// Drops the aside copy once the restored schema is whole. Throws DbError.
void DropSchemaAside(DbConnection &connection, const QString &aside);

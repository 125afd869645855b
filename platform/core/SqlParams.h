#pragma once

#include <QString>
#include <QStringList>

// Named parameters (":NAME") of a statement turned into ODBC's positional "?".
// Quoted literals, quoted identifiers, comments and "::" casts are left alone,
// so "'10:30'" or "'a :B'" are not parameters. A name used twice is bound twice.
struct PositionalSql {
    QString sql; // statement with "?" in place of every parameter
    QStringList names; // parameter name for each "?", in order, upper case
};

PositionalSql toPositionalSql(const QString &sql);

// name as a quoted SQL identifier: in double quotes, a double quote inside doubled.
QString QuotedIdentifier(const QString &name);

#pragma once

#include <QString>

// The condition that picks the current version among the rows of one patient or user: the
// row that is active and not deleted. A deleted user keeps "ACTKBN" = 1, so both tests are
// needed. alias names the table in the statement, or is empty.
inline QString CurrentVersionSql(const QString &alias = QString())
{
    const QString a = alias.isEmpty() ? QString() : alias + u'.';
    return a + QStringLiteral(R"("ACTKBN" = 1 AND )") + a + QStringLiteral(R"("DELKBN" = 0)");
}

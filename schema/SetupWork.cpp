#include "schema/SetupWork.h"

#include "platform/core/DbConnection.h"
#include "platform/core/DbQuery.h"
#include "platform/core/SqlParams.h"
#include "platform/core/TransactionScope.h"

#include <QFile>
#include <stdexcept>

const QStringList &SetupWork::tableNames()
{
    static const QStringList names{QStringLiteral("M_SUSER"),          QStringLiteral("M_SYSTEM"),
                                   QStringLiteral("M_KANJA"),          QStringLiteral("M_JSANTEIRD"),
                                   QStringLiteral("M_ITEM"),           QStringLiteral("D_RESTRAINT"),
                                   QStringLiteral("D_RESTRAINTREC"),   QStringLiteral("D_SANTEI"),
                                   QStringLiteral("D_RESTRAINTJOGAI"), QStringLiteral("D_SURVEY")};
    return names;
}

QString SetupWork::resourceText(const QString &name)
{
    QFile file(QStringLiteral(":/schema/") + name);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("resource %1 is missing").arg(name).toStdString());
    return QString::fromUtf8(file.readAll());
}

void SetupWork::progress(const QString &text)
{
    if (onProgress)
        onProgress(text);
}

void SetupWork::exec(const QString &sql)
{
    DbQuery q(m_connection);
    q.add(sql);
    q.execSQL();
}

void SetupWork::inTransaction(const std::function<void()> &work)
{
    TransactionScope transaction(m_connection);
    work();
    transaction.commit();
}

void SetupWork::asRole(const QString &role, const std::function<void()> &work)
{
    exec(QStringLiteral("SET ROLE %1").arg(QuotedIdentifier(role)));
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

bool SetupWork::tableMissing(const QString &table)
{
    DbQuery q(m_connection);
    q.add(QStringLiteral("SELECT * FROM information_schema.tables"));
    q.add(QStringLiteral(" WHERE table_schema = 'OVO2'"));
    q.add(QStringLiteral("   AND table_name = :TBLNM"));
    q.setText(QStringLiteral("TBLNM"), table);
    q.open();
    return q.isEmpty();
}

QString SetupWork::databaseName()
{
    if (m_database.isEmpty()) {
        DbQuery q(m_connection);
        q.add(QStringLiteral("SELECT current_database() AS \"V\""));
        q.open();
        m_database = q.field(QStringLiteral("V")).asString();
    }
    return m_database;
}

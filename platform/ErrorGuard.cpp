#include "ErrorGuard.h"

#include "DbConnection.h"
#include "DbError.h"
#include "Dialogs.h"

namespace ErrorGuard {

QString databaseErrorText(const QString &driverText)
{
    return QStringLiteral("データベースエラーが発生しました。\r\nエラー内容: ") + driverText;
}

QString unexpectedErrorText(const QString &text)
{
    return QStringLiteral("予期せぬエラーが発生しました: ") + text;
}

bool run(QWidget *parent, DbConnection *connection, const std::function<void()> &operation)
{
    const bool wasInTransaction = connection && connection->inTransaction();
    auto rollback = [&] {
        if (connection && !wasInTransaction)
            connection->rollbackTrans();
    };
    try {
        operation();
        return true;
    } catch (const DbError &e) {
        rollback();
        Dialogs::message(parent, databaseErrorText(e.text()));
    } catch (const SilentAbort &) {
        rollback();
    } catch (const std::exception &e) {
        rollback();
        Dialogs::message(parent, unexpectedErrorText(QString::fromUtf8(e.what())));
    }
    return false;
}

} // namespace ErrorGuard

#include "ErrorGuard.h"

#include "DbConnection.h"
#include "DbError.h"
#include "Dialogs.h"

#include <optional>

namespace ErrorGuard {

QString databaseErrorText(const QString &driverText)
{
    return QStringLiteral("データベースエラーが発生しました。\r\nエラー内容: ") + driverText;
}

QString unexpectedErrorText(const QString &text)
{
    return QStringLiteral("予期せぬエラーが発生しました: ") + text;
}

namespace {

bool guarded(QWidget *parent, DbConnection *connection, const std::function<void()> &operation,
             const std::optional<OwnWords> &words)
{
    const bool wasInTransaction = connection && connection->inTransaction();
    auto rollback = [&] {
        if (connection && !wasInTransaction)
            connection->rollbackTrans();
    };
    auto report = [&](const QString &standard, const QString &detail) {
        if (words)
            Dialogs::warning(parent, words->caption, words->text + QStringLiteral("\r\nエラー内容: ") + detail);
        else
            Dialogs::message(parent, standard);
    };
    try {
        operation();
        return true;
    } catch (const DbError &e) {
        rollback();
        report(databaseErrorText(e.text()), e.text());
    } catch (const WriteRefused &e) {
        rollback();
        Dialogs::warning(parent, words ? words->caption : Dialogs::applicationTitle(), e.text());
    } catch (const SilentAbort &) {
        rollback();
    } catch (const std::exception &e) {
        rollback();
        const QString what = QString::fromUtf8(e.what());
        report(unexpectedErrorText(what), what);
    }
    return false;
}

} // namespace

bool run(QWidget *parent, DbConnection *connection, const std::function<void()> &operation)
{
    return guarded(parent, connection, operation, std::nullopt);
}

bool run(QWidget *parent, DbConnection *connection, const std::function<void()> &operation,
         const OwnWords &words)
{
    return guarded(parent, connection, operation, words);
}

} // namespace ErrorGuard

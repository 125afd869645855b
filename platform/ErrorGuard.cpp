/*
 * Runs a caller's operation inside a catch that turns any exception into a log entry and a message
 * for the user, and rolls back a transaction the operation began. Both run overloads go through
 * guarded, which differs only in whether the window supplied its own caption and text. failureText
 * picks the standard wording by exception type, and currentOperation names the window and focused
 * widget for the log entry. The catch clauses are tried in order, so WriteRefused and SilentAbort
 * are handled before the general std::exception clause.
 */
#include "ErrorGuard.h"

#include "DbConnection.h"
#include "DbError.h"
#include "Dialogs.h"
#include "Log.h"

#include <QApplication>
#include <QWidget>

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

QString connectionLostText(const QString &driverText)
{
    return QStringLiteral("データベースエラーが発生しました。\r\n"
                          "データベースとの接続が切れたため、処理を中止しました。入力した内容は画面に残っています。\r\n"
                          "ネットワークとデータベースサーバーの状態を確認してから、もう一度操作してください。"
                          "それでも直らないときは、プログラムを終了して起動し直してください。\r\n"
                          "エラー内容: ")
        + driverText;
}

QString failureText(const std::exception &e, bool ownText)
{
    // The lost-connection check comes first, so an exception that is a DbConnectionLost gets the
    // longer text with advice even if it is also a DbError.
    if (const auto *lost = dynamic_cast<const DbConnectionLost *>(&e))
        return connectionLostText(lost->text());
    if (const auto *db = dynamic_cast<const DbError *>(&e))
        return databaseErrorText(db->text());
    const QString what = QString::fromUtf8(e.what());
    // With ownText the message is shown as the exception wrote it; otherwise it is wrapped in the
    // unexpected-error text.
    return ownText ? what : unexpectedErrorText(what);
}

QString currentOperation(QWidget *parent)
{
    // The log names the parent's top-level window, or the active window when there is no parent,
    // or the application name when there is neither.
    QWidget *window = parent ? parent->window() : QApplication::activeWindow();
    QString operation = window ? QString::fromLatin1(window->metaObject()->className())
                               : QCoreApplication::applicationName();
    const QWidget *focus = QApplication::focusWidget();
    // The focused widget is added, giving window class '/' object name, only when it has a name
    // and lies inside that window.
    if (focus && !focus->objectName().isEmpty() && (!window || window->isAncestorOf(focus)))
        operation += u'/' + focus->objectName();
    return operation;
}

void report(QWidget *parent, const QString &operation, const QString &text)
{
    Log::failure(operation, text);
    Dialogs::message(parent, text);
}

void reportOwnWords(QWidget *parent, const OwnWords &words, const QString &detail)
{
    const QString text = words.text + QStringLiteral("\r\nエラー内容: ") + detail;
    Log::failure(currentOperation(parent), text);
    Dialogs::warning(parent, words.caption, text);
}

namespace {

bool guarded(QWidget *parent, DbConnection *connection, const std::function<void()> &operation,
             const std::optional<OwnWords> &words)
{
    // Read before the operation runs, so rollback only undoes a transaction the operation began;
    // one that was already open belongs to the caller and is left alone.
    const bool wasInTransaction = connection && connection->inTransaction();
    auto rollback = [&] {
        if (connection && !wasInTransaction)
            connection->rollbackTrans();
    };
    try {
        operation();
        return true;
    } catch (const WriteRefused &e) {
        rollback();
        const QString caption = words ? words->caption : Dialogs::applicationTitle();
        Log::failure(currentOperation(parent), e.text());
        Dialogs::warning(parent, caption, e.text());
    } catch (const SilentAbort &) {
        rollback();
    } catch (const std::exception &e) {
        rollback();
        // A lost connection needs its own words: what happened and what to do.
        if (words && !dynamic_cast<const DbConnectionLost *>(&e)) {
            const auto *db = dynamic_cast<const DbError *>(&e);
            reportOwnWords(parent, *words, db ? db->text() : QString::fromUtf8(e.what()));
        } else {
            report(parent, currentOperation(parent), failureText(e));
        }
    }
    // Reached only after one of the catch clauses.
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

/*
 * Turns a failure into the text a user sees and the entry that Log::failure keeps. failureText()
 * chooses words by exception kind, in a fixed order. guarded() runs one user-started operation,
 * rolls back a transaction it did not find open, and then shows a warning or a plain message. The
 * run() overloads and passes() differ only in whose words describe a failure: the program's
 * generic ones, an OwnWords caption and text, or an OwnReport's function.
 */
#include "platform/widgets/ErrorGuard.h"

#include "platform/core/DbConnection.h"
#include "platform/core/DbError.h"
#include "platform/core/Log.h"
#include "platform/widgets/Dialogs.h"

#include <QApplication>
#include <QRegularExpression>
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

QString serverSwitchingText(const QString &driverText)
{
    return QStringLiteral(
               "データベースエラーが発生しました。\r\n"
               "データベースサーバーが切り替え中のため、処理を中止しました。入力した内容は画面に残っています。\r\n"
               "しばらく待ってから、もう一度操作してください。\r\n"
               "エラー内容: ")
        + driverText;
}

QString lockBusyText()
{
    return QStringLiteral("他のPCが保存中のため保存できませんでした。しばらくしてからもう一度実行してください。");
}

namespace {

// The server's message within the driver's text: psqlODBC puts the severity in front
// ("ERROR: ") and its own words after a semicolon and a line break.
QString serverMessage(const QString &driverText)
{
    // Strips one leading word that ends in a colon; for example "ERROR:  permission denied for
    // table t" becomes "permission denied for table t".
    static const QRegularExpression severity(QStringLiteral("^\\s*[^\\s:]+:\\s*"));
    QString message = driverText;
    message.remove(severity);
    // Only the text before ";\n" is kept; with no such pair the whole rest is kept, and then it is
    // trimmed.
    const qsizetype end = message.indexOf(QLatin1String(";\n"));
    if (end >= 0)
        message.truncate(end);
    return message.trimmed();
}

// The system's own words: no ASCII letter outside the names it quotes (「」, "", '').
bool isOwnWords(const QString &message)
{
    // For example "テーブル「t_user」は参照できません" passes, because its ASCII sits inside 「」; "permission
    // denied" fails, and so does an empty message.
    static const QRegularExpression quoted(QStringLiteral("「[^」]*」|\"[^\"]*\"|'[^']*'"));
    static const QRegularExpression asciiLetter(QStringLiteral("[A-Za-z]"));
    return !message.isEmpty() && !QString(message).remove(quoted).contains(asciiLetter);
}

} // namespace

QString rightsRefusedText(const QString &driverText)
{
    const QString refused = QStringLiteral("この操作を行う権限がありません。");
    const QString message = serverMessage(driverText);
    // The server's words go below the program's sentence only when isOwnWords() holds; any other
    // server text stays out of the box.
    return isOwnWords(message) ? refused + QStringLiteral("\r\n") + message : refused;
}

QString writeRefusalText(TWriteRefusal reason)
{
    switch (reason) {
    case TWriteRefusal::ChangedElsewhere:
    case TWriteRefusal::OwnWords:
        break; // below, the words for any change that the list does not name
    case TWriteRefusal::Deleted:
        return QStringLiteral("削除済です。");
    case TWriteRefusal::CaseDeletedForRecords:
        return QStringLiteral("削除済みのため記録できません。");
    case TWriteRefusal::CaseEnded:
        return QStringLiteral("既に身体拘束終了処理済です。");
    case TWriteRefusal::AlreadyDeleted:
        return QStringLiteral("既に削除されています。");
    }
    return QStringLiteral("他の端末で変更されています。最新の情報を表示してから、もう一度操作してください。");
}

QString refusedText(const WriteRefused &refusal)
{
    return refusal.reason() == TWriteRefusal::OwnWords ? refusal.ownWords() : writeRefusalText(refusal.reason());
}

QString failureText(const std::exception &e, bool ownText)
{
    // The first kind that matches wins; anything that is not a database error is shown as it
    // stands when ownText is set, and with the unexpected-error prefix otherwise.
    if (const auto *refused = dynamic_cast<const WriteRefused *>(&e))
        return refusedText(*refused);
    if (const auto *switching = dynamic_cast<const DbServerSwitching *>(&e))
        return serverSwitchingText(switching->text());
    if (const auto *lost = dynamic_cast<const DbConnectionLost *>(&e))
        return connectionLostText(lost->text());
    if (const auto *db = dynamic_cast<const DbError *>(&e))
        return db->refusedRight() ? rightsRefusedText(db->text()) : databaseErrorText(db->text());
    const QString what = QString::fromUtf8(e.what());
    return ownText ? what : unexpectedErrorText(what);
}

QString currentOperation(QWidget *parent)
{
    // The operation is named by the window's class name, plus the focused widget's object name
    // when that widget has one and lies inside the window, joined by a slash.
    QWidget *window = parent ? parent->window() : QApplication::activeWindow();
    QString operation =
        window ? QString::fromLatin1(window->metaObject()->className()) : QCoreApplication::applicationName();
    const QWidget *focus = QApplication::focusWidget();
    if (focus && !focus->objectName().isEmpty() && (!window || window->isAncestorOf(focus)))
        operation += u'/' + focus->objectName();
    return operation;
}

QString logDetail(const std::exception &e)
{
    const auto *db = dynamic_cast<const DbError *>(&e);
    // Other exceptions get no detail; their what() is already part of the shown text.
    if (!db)
        return QString();
    const QString where = QStringLiteral("in ") + db->where();
    // A refused right is shown in the program's words: the server's own are kept here.
    return db->refusedRight() ? db->text() + u' ' + where : where;
}

void report(QWidget *parent, const QString &operation, const QString &text, const QString &detail)
{
    Log::failure(operation, text, detail);
    // The box has the application title as caption and no icon; only the log gets the operation
    // and the detail.
    Dialogs::message(parent, text);
}

namespace {

QString ownWordsText(const OwnWords &words, const QString &detail)
{
    return words.text + QStringLiteral("\r\nエラー内容: ") + detail;
}

} // namespace

void reportOwnWords(QWidget *parent, const OwnWords &words, const QString &detail, const QString &logOnly)
{
    const QString text = ownWordsText(words, detail);
    Log::failure(currentOperation(parent), text, logOnly);
    Dialogs::warning(parent, words.caption, text);
}

void reportOwnWords(QWidget *parent, const OwnWords &words, const std::exception &e)
{
    const auto *db = dynamic_cast<const DbError *>(&e);
    // The own words are followed by a DbError's driver text, or by what() for any other exception.
    const QString text = ownWordsText(words, db ? db->text() : QString::fromUtf8(e.what()));
    Log::failure(currentOperation(parent), text, logDetail(e));
    Dialogs::warning(parent, words.caption, text);
}

namespace {

bool guarded(QWidget *parent, DbConnection *connection, const std::function<void()> &operation,
             const std::optional<OwnReport> &own)
{
    // Every operation guarded here is one that a user started: it may reach a server that is
    // back at once, however recently the connection was lost before.
    const DbConnection::UserAction userAction(connection);
    // Read before the operation runs: a transaction that is already open is left for its caller to
    // end, so only one begun inside the operation is rolled back here.
    const bool wasInTransaction = connection && connection->inTransaction();
    auto rollback = [&] {
        if (connection && !wasInTransaction)
            connection->rollbackTrans();
    };
    auto warn = [&](const QString &title, const QString &text, const QString &detail = QString()) {
        Log::failure(currentOperation(parent), text, detail);
        Dialogs::warning(parent, title, text);
    };
    const QString caption = own && !own->caption.isEmpty() ? own->caption : Dialogs::applicationTitle();
    try {
        operation();
        return true;
    } catch (const WriteRefused &e) {
        // WriteRefused is caught ahead of std::exception, so the refusal's words are shown instead
        // of database-error wording.
        rollback();
        warn(caption, refusedText(e));
    } catch (const SilentAbort &) {
        // A SilentAbort rolls back with no box and no log entry, and false is still returned.
        rollback();
    } catch (const std::exception &e) {
        rollback();
        // Chosen in order: a refused right, a busy lock, then a lost connection or no OwnReport,
        // which get generic words in a plain box. Then comes the OwnReport's text, in a plain box
        // when it has no caption and in a warning with that caption otherwise.
        const auto *db = dynamic_cast<const DbError *>(&e);
        // Refused for the user's rights: said as the program's own checks say it, whatever
        // the window's words for a failure; the log keeps the server's text.
        if (db && db->refusedRight())
            warn(caption, rightsRefusedText(db->text()), logDetail(e));
        // Another PC held what the write needed for longer than the server lets it wait.
        else if (db && db->lockBusy())
            warn(caption, lockBusyText(), db->text() + u' ' + logDetail(e));
        // A lost connection needs its own words: what happened and what to do.
        else if (!own || dynamic_cast<const DbConnectionLost *>(&e))
            report(parent, currentOperation(parent), failureText(e), logDetail(e));
        else if (own->caption.isEmpty())
            report(parent, currentOperation(parent), own->text(e), logDetail(e));
        else
            warn(own->caption, own->text(e), logDetail(e));
    }
    // Reached after any caught exception, so the caller learns that the operation did not finish.
    return false;
}

} // namespace

bool run(QWidget *parent, DbConnection *connection, const std::function<void()> &operation)
{
    return guarded(parent, connection, operation, std::nullopt);
}

bool passes(QWidget *parent, DbConnection *connection, const std::function<bool()> &check)
{
    bool passed = false;
    // True only when the check ran without throwing and returned true; a thrown failure is
    // reported by run() and counts as not passed.
    return run(parent, connection, [&] { passed = check(); }) && passed;
}

bool run(QWidget *parent, DbConnection *connection, const std::function<void()> &operation, const OwnWords &words)
{
    return guarded(parent, connection, operation,
                   OwnReport{words.caption, [words](const std::exception &e) {
                                 // The window's words are paired with a DbError's driver text, or
                                 // with what() of any other exception.
                                 const auto *db = dynamic_cast<const DbError *>(&e);
                                 return ownWordsText(words, db ? db->text() : QString::fromUtf8(e.what()));
                             }});
}

bool run(QWidget *parent, DbConnection *connection, const std::function<void()> &operation, const OwnReport &own)
{
    return guarded(parent, connection, operation, own);
}

} // namespace ErrorGuard

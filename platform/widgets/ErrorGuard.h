#pragma once

#include "platform/core/DbError.h"

#include <QString>
#include <exception>
#include <functional>

class DbConnection;
class QWidget;

namespace ErrorGuard {

QString databaseErrorText(const QString &driverText); // "データベースエラーが発生しました。..."
QString unexpectedErrorText(const QString &text); // "予期せぬエラーが発生しました: ..."
// The database error heading, what happened to the connection and what to do about it.
QString connectionLostText(const QString &driverText);
// The database error heading, that the server is switching and to try again shortly.
QString serverSwitchingText(const QString &driverText);

// A statement the server refused for the user's rights (SQLSTATE 42501):
// "この操作を行う権限がありません。", followed on the next line by the server's message when that is
// the system's own words (Japanese, with no ASCII letters outside quoted names); the server's
// own "permission denied for ..." is not shown.
QString rightsRefusedText(const QString &driverText);
// A write that waited longer than the server allows for another PC's lock (SQLSTATE 55P03):
// another PC is saving, try again shortly.
QString lockBusyText();

// A refused write as the user reads it: the words of its reason,
//   ChangedElsewhere      "他の端末で変更されています。最新の情報を表示してから、もう一度操作してください。"
//   Deleted               "削除済です。"
//   CaseDeletedForRecords "削除済みのため記録できません。"
//   CaseEnded             "既に身体拘束終了処理済です。"
//   AlreadyDeleted        "既に削除されています。"
// or the window's own words of a rule it checked.
QString writeRefusalText(TWriteRefusal reason);
QString refusedText(const WriteRefused &refusal);

// The text a user is shown for a failure: a database failure under the standard heading (a
// lost connection with what to do, a refused right as above); anything else as
// unexpectedErrorText, or, where the application's last-resort handler shows it, as its own
// text.
QString failureText(const std::exception &e, bool ownText = false);

// What the user was doing: the window's class and the control that had the focus.
QString currentOperation(QWidget *parent);

// What the log adds to a failure and the user is not shown: for a database failure, the
// routine whose statement failed ("in RecordStore::Insert"), after the server's text when
// the failure is a refused right; empty otherwise.
QString logDetail(const std::exception &e);

// Shows a failure in a plain message box and writes it to the log with the operation (and
// the detail, which is not shown).
void report(QWidget *parent, const QString &operation, const QString &text, const QString &detail = QString());

// Runs one operation that a user started (a button, a key): on a lost connection it makes
// one attempt at once to open it again (DbConnection::UserAction). A failure is reported in a
// plain message box with one of the standard texts, a transaction that the operation began is
// rolled back, and the result is false.
// A SilentAbort (its message was already shown) only rolls back. A WriteRefused shows its
// own text as a warning headed with the application title, and so does a right that the
// server refused (rightsRefusedText; the server's whole text goes to the log) or a lock that
// another PC held too long (lockBusyText). Every failure shown is logged.
bool run(QWidget *parent, DbConnection *connection, const std::function<void()> &operation);

// Runs a check that reads the database (a save's checks, say): its answer, or false once a
// failure has been reported as run() does.
bool passes(QWidget *parent, DbConnection *connection, const std::function<bool()> &check);

// A window's own words for a failed operation: a warning under its caption with its text,
// followed on the next line by "エラー内容: " and the driver's, exception's or client
// program's text. A lost connection is reported with the standard text all the same.
struct OwnWords {
    QString caption;
    QString text;
};
bool run(QWidget *parent, DbConnection *connection, const std::function<void()> &operation, const OwnWords &words);

// Shows and logs a failure in a window's own words, with what went wrong; logOnly is
// written to the log and not shown.
void reportOwnWords(QWidget *parent, const OwnWords &words, const QString &detail, const QString &logOnly = QString());
void reportOwnWords(QWidget *parent, const OwnWords &words, const std::exception &e);

// A window whose report of a failure has a form of its own: text(e) is shown as a warning
// under caption, or in the plain message box when caption is empty. A lost connection is
// reported with the standard text all the same.
struct OwnReport {
    QString caption;
    std::function<QString(const std::exception &)> text;
};
bool run(QWidget *parent, DbConnection *connection, const std::function<void()> &operation, const OwnReport &report);

} // namespace ErrorGuard

#pragma once

#include <QString>
#include <functional>

class DbConnection;
class QWidget;

namespace ErrorGuard {

QString databaseErrorText(const QString &driverText);  // "データベースエラーが発生しました。..."
QString unexpectedErrorText(const QString &text);      // "予期せぬエラーが発生しました: ..."

// Runs one operation. A failure is reported in a plain message box with one of the two
// standard texts, a transaction that the operation began is rolled back, and the result
// is false. A SilentAbort (its message was already shown) only rolls back. A WriteRefused
// shows its own text as a warning headed with the application title.
bool run(QWidget *parent, DbConnection *connection, const std::function<void()> &operation);

// A window's own words for a failed operation: a warning under its caption with its text,
// followed on the next line by "エラー内容: " and the driver's or exception's text.
struct OwnWords {
    QString caption;
    QString text;
};
bool run(QWidget *parent, DbConnection *connection, const std::function<void()> &operation,
         const OwnWords &words);

} // namespace ErrorGuard

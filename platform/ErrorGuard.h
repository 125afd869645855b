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
// is false. A SilentAbort (its message was already shown) only rolls back.
bool run(QWidget *parent, DbConnection *connection, const std::function<void()> &operation);

} // namespace ErrorGuard

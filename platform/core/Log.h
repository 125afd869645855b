#pragma once

#include <QLoggingCategory>
#include <QString>

// The programs' log: failures shown to users and connection events, written through Qt's
// logging categories to a file of each program in $XDG_STATE_HOME/OVO2/ (default
// ~/.local/state/OVO2/): "ovo2.log" of the application, "prjKovoUpd.log" of the setup tool,
// readable by the user only. The file starts afresh at a few megabytes; the previous one is
// kept as "<file>.1". A password or a connection string is never written: callers log
// operations and driver texts, and what looks like a password entry is blanked out anyway.
Q_DECLARE_LOGGING_CATEGORY(lcFailure)
Q_DECLARE_LOGGING_CATEGORY(lcConnection)

namespace Log {

QString folder(); // without a trailing separator
QString filePath();

// From here on the programs' categories also go to the file named (other messages are
// passed on to the handler that was in place). Call once at start.
void install(const QString &fileName = QStringLiteral("ovo2.log"));

// One failure that the user was shown: what was being done, what the user read, and the
// driver's or exception's own text when it adds something.
void failure(const QString &operation, const QString &shown, const QString &detail = QString());

// Removes what looks like a password from a text before it is written.
QString withoutSecrets(QString text);

} // namespace Log

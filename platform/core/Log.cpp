#include "platform/core/Log.h"

#include "platform/core/AppPaths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QRegularExpression>

Q_LOGGING_CATEGORY(lcFailure, "kovo.failure")
Q_LOGGING_CATEGORY(lcConnection, "kovo.connection")

namespace {

constexpr qint64 kMaxFileSize = 4 * 1024 * 1024;

QtMessageHandler g_previous = nullptr;
QMutex g_mutex;
QString g_fileName = QStringLiteral("ovo2.log");

const char *levelName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "debug";
    case QtInfoMsg:
        return "info";
    case QtWarningMsg:
        return "warning";
    case QtCriticalMsg:
        return "critical";
    case QtFatalMsg:
        return "fatal";
    }
    return "";
}

// A full file is moved aside so that the log never grows without end.
void rotateWhenFull(const QString &path)
{
    if (QFileInfo(path).size() < kMaxFileSize)
        return;
    const QString old = path + QStringLiteral(".1");
    QFile::remove(old);
    QFile::rename(path, old);
}

void writeLine(const QString &line)
{
    const QMutexLocker lock(&g_mutex);
    if (!makePrivateFolder(Log::folder()))
        return;
    const QString path = Log::filePath();
    rotateWhenFull(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    file.write(line.toUtf8());
}

void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QLatin1String category(context.category ? context.category : "");
    if (category.startsWith(QLatin1String("kovo."))) {
        QString text = Log::withoutSecrets(message);
        text.replace(QStringLiteral("\r\n"), QStringLiteral(" / ")).replace(u'\n', QStringLiteral(" / "));
        writeLine(QStringLiteral("%1 %2 %3: %4\n")
                      .arg(QDateTime::currentDateTime().toString(Qt::ISODateWithMs), category,
                           QLatin1String(levelName(type)), text));
    }
    if (g_previous)
        g_previous(type, context, message);
}

} // namespace

namespace Log {

QString folder()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    while (state.size() > 1 && state.endsWith(u'/'))
        state.chop(1);
    return state + QStringLiteral("/OVO2");
}

QString filePath()
{
    return folder() + u'/' + g_fileName;
}

void install(const QString &fileName)
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    g_fileName = fileName;
    g_previous = qInstallMessageHandler(handler);
}

void failure(const QString &operation, const QString &shown, const QString &detail)
{
    QString line = operation + QStringLiteral(": ") + shown;
    if (!detail.isEmpty() && !shown.contains(detail))
        line += QStringLiteral(" [") + detail + u']';
    qCWarning(lcFailure).noquote() << line;
}

QString withoutSecrets(QString text)
{
    // An ODBC attribute (PWD={...} or PWD=...;) and a libpq keyword (password=...).
    static const QRegularExpression odbc(QStringLiteral("(PWD\\s*=\\s*)(\\{(?:[^}]|\\}\\})*\\}|[^;]*)"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression libpq(QStringLiteral("(password\\s*=\\s*)(\\S+)"),
                                          QRegularExpression::CaseInsensitiveOption);
    text.replace(odbc, QStringLiteral("\\1***"));
    text.replace(libpq, QStringLiteral("\\1***"));
    return text;
}

} // namespace Log

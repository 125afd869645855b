#include "masters/PgClient.h"

#include "data/ConnectedDatabase.h"
#include "platform/core/DbConnection.h"
#include "session/CommonU.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSaveFile>
#include <stdexcept>

namespace {

QString escapePgPassValue(QString value)
{
    value.replace(u'\\', QStringLiteral("\\\\"));
    value.replace(u':', QStringLiteral("\\:"));
    return value;
}

// The entry up to and including the colon in front of the password.
QString entryKey(const TPgConnection &c)
{
    return QStringList{escapePgPassValue(c.server), escapePgPassValue(c.port), escapePgPassValue(c.database),
                       escapePgPassValue(c.user)}
               .join(u':')
        + u':';
}

[[noreturn]] void failWrite(const QString &path)
{
    throw std::runtime_error(QStringLiteral("パスワードファイルを書き込めません。\r\n%1").arg(path).toStdString());
}

} // namespace

TPgTls DataSourceTls(const QString &dataSource)
{
    TPgTls tls;
    tls.sslMode = DbConnection::dataSourceSetting(dataSource, "SSLmode");
    // Pqopt holds libpq's options as "key=value" separated by blanks.
    static const QRegularExpression rootCert(QStringLiteral("(?:^|\\s)sslrootcert\\s*=\\s*(\\S+)"));
    const QRegularExpressionMatch match = rootCert.match(DbConnection::dataSourceSetting(dataSource, "Pqopt"));
    if (match.hasMatch())
        tls.rootCert = match.captured(1);
    return tls;
}

TPgConnection ProgramConnection(const QString &dataSource, DbConnection &connection)
{
    TPgConnection c;
    c.server = DbConnection::dataSourceSetting(dataSource, "Servername");
    c.port = DbConnection::dataSourceSetting(dataSource, "Port");
    if (c.port.isEmpty())
        c.port = QStringLiteral("5432");
    c.database = ConnectedDatabaseName(connection);
    c.user = connection.user();
    c.password = connection.password();
    return c;
}

QString PgPassEntry(const TPgConnection &connection)
{
    return entryKey(connection) + escapePgPassValue(connection.password);
}

namespace {

void addPgPassEntryForOneServer(const QString &path, const TPgConnection &connection)
{
    const QString entry = PgPassEntry(connection);
    const QString key = entryKey(connection);

    QStringList lines;
    QFile existing(path);
    if (existing.exists()) {
        if (!existing.open(QIODevice::ReadOnly))
            failWrite(path);
        lines = QString::fromUtf8(existing.readAll()).split(u'\n');
        existing.close();
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast(); // the line break of the last line
        for (QString &line : lines) {
            if (line.endsWith(u'\r'))
                line.chop(1);
        }
    }

    if (lines.contains(entry)) {
        // libpq ignores a password file that others can read.
        if (!QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner))
            failWrite(path);
        return;
    }
    bool replaced = false;
    for (QString &line : lines) {
        if (line.startsWith(key)) {
            line = entry;
            replaced = true;
            break;
        }
    }
    if (!replaced)
        lines << entry;

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        failWrite(path);
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    file.write((lines.join(u'\n') + u'\n').toUtf8());
    if (!file.commit())
        failWrite(path);
}

} // namespace

// libpq looks the password up for each server of a list ("db1,db2") by that server's name.
void AddPgPassEntry(const QString &path, const TPgConnection &connection)
{
    for (const QString &server : connection.server.split(u',')) {
        TPgConnection one = connection;
        one.server = server.trimmed();
        addPgPassEntryForOneServer(path, one);
    }
}

namespace {

// The user's runtime folder lives in memory and is the user's alone; without one, the
// temporary folder.
QString privateFolderTemplate()
{
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (base.isEmpty() || !QFileInfo(base).isDir())
        base = QDir::tempPath();
    return base + QStringLiteral("/kovo-pgpass-XXXXXX");
}

} // namespace

// QTemporaryDir makes its folder for the owner alone (0700).
TPgPassFile::TPgPassFile(const TPgConnection &connection) : m_folder(privateFolderTemplate())
{
    if (!m_folder.isValid())
        failWrite(QFileInfo(privateFolderTemplate()).path());
    m_path = m_folder.filePath(QStringLiteral("pgpass"));
    AddPgPassEntry(m_path, connection);
}

QString BackupFilePath(const QString &folder, const QDateTime &serverTime)
{
    return folder + QStringLiteral("/OVO2") + serverTime.toString(QStringLiteral("yyyyMMddhhmmss"))
        + QStringLiteral(".backup");
}

// "--" ends the options, so that a database or file name cannot be taken for one.
QStringList PgDumpArguments(const TPgConnection &c, const QString &file, bool oldServer)
{
    if (oldServer)
        return {QStringLiteral("-h"),
                c.server,
                QStringLiteral("-p"),
                c.port,
                QStringLiteral("-U"),
                c.user,
                QStringLiteral("--no-password"),
                QStringLiteral("-F"),
                QStringLiteral("c"),
                QStringLiteral("-b"),
                QStringLiteral("-v"),
                QStringLiteral("-f"),
                file,
                QStringLiteral("--"),
                c.database};
    // The quotes keep the schema name's case.
    return {QStringLiteral("--host"),        c.server,
            QStringLiteral("--port"),        c.port,
            QStringLiteral("--username"),    c.user,
            QStringLiteral("--dbname"),      c.database,
            QStringLiteral("--no-password"), QStringLiteral("--format"),
            QStringLiteral("tar"),           QStringLiteral("--verbose"),
            QStringLiteral("--file"),        file,
            QStringLiteral("--schema"),      QStringLiteral("\"OVO2\"")};
}

QStringList PgRestoreListArguments(const QString &file)
{
    return {QStringLiteral("--list"), QStringLiteral("--"), file};
}

QStringList PgRestoreDataArguments(const QString &file, const QString &listFile)
{
    return {QStringLiteral("--data-only"), QStringLiteral("--use-list=") + listFile, QStringLiteral("--file=-"),
            QStringLiteral("--"), file};
}

QString InstalledPgProgram(const QString &name)
{
    QDir root(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(versions.begin(), versions.end(),
              [](const QString &a, const QString &b) { return a.toDouble() > b.toDouble(); });
    for (const QString &version : versions) {
        const QString path = root.filePath(version + QStringLiteral("/bin/") + name);
        if (QFileInfo(path).isExecutable())
            return path;
    }
    return QString();
}

int PgClientSilenceLimitMs()
{
    int seconds = 0;
    if (!ReadIniInteger(QStringLiteral("BACKUP"), QStringLiteral("WAIT"), seconds) || seconds <= 0)
        seconds = 120;
    return seconds * 1000;
}

ChildResult RunPgClient(ChildRun &child, const QString &program, const QStringList &arguments, const TPgTls &tls,
                        const QString &passFile)
{
    QProcessEnvironment environment;
    if (!passFile.isEmpty())
        environment.insert(QStringLiteral("PGPASSFILE"), passFile);
    // Of a primary and its standby named together, the programs use the primary.
    environment.insert(QStringLiteral("PGTARGETSESSIONATTRS"), QStringLiteral("read-write"));
    if (!tls.sslMode.isEmpty())
        environment.insert(QStringLiteral("PGSSLMODE"), tls.sslMode);
    if (!tls.rootCert.isEmpty())
        environment.insert(QStringLiteral("PGSSLROOTCERT"), tls.rootCert);
    child.silenceLimitMs = PgClientSilenceLimitMs();
    return child.run(program, arguments, environment);
}

ChildResult RunPgClient(const QString &program, const QStringList &arguments, const TPgTls &tls,
                        const QString &passFile)
{
    ChildRun child;
    return RunPgClient(child, program, arguments, tls, passFile);
}

QString PgClientFailure(const ChildResult &result)
{
    if (!result.started)
        return QStringLiteral("プログラムを起動できませんでした。");
    if (result.stopped)
        return QStringLiteral("中止しました。");
    if (result.silent)
        return QStringLiteral("プログラムが%1秒間応答しなかったため終了させました。")
            .arg(PgClientSilenceLimitMs() / 1000);
    if (!result.crashed && result.exitCode == 0)
        return QString();
    // The client stops at its first error, so its last lines say why, in the language of
    // the desktop; the verbose steps before them do not matter here.
    constexpr qsizetype kLastLines = 5;
    QStringList lines;
    for (const QString &line : QString::fromLocal8Bit(result.errorOutput).split(u'\n')) {
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    }
    if (lines.size() > kLastLines)
        lines = lines.mid(lines.size() - kLastLines);
    if (lines.isEmpty() || result.crashed)
        lines << (result.crashed ? QStringLiteral("プログラムが異常終了しました。")
                                 : QStringLiteral("終了コード %1").arg(result.exitCode));
    // libpq's refusals of a certificate, in English or Japanese.
    const QString written = lines.join(u'\n');
    if (written.contains(QStringLiteral("certificate"), Qt::CaseInsensitive)
        || written.contains(QStringLiteral("証明書")))
        lines.prepend(
            QStringLiteral("サーバーの証明書を確認できなかったため、接続しませんでした。"
                           "サーバー名が証明書の名前と合っているか、データソースの証明書を確認してください。"));
    return lines.join(QStringLiteral("\r\n"));
}

#include "ChildProcess.h"

#include <QCoreApplication>
#include <QProcess>

ChildResult runChild(const QString &program, const QStringList &arguments,
                     const QProcessEnvironment &environment)
{
    ChildResult result;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &key : environment.keys())
        env.insert(key, environment.value(key));
    process.setProcessEnvironment(env);
    process.setProgram(program);
    process.setArguments(arguments);
    process.start();
    if (!process.waitForStarted(-1))
        return result;
    result.started = true;
    // Nothing is typed into the program: one that reads its input meets its end at once
    // instead of waiting for it.
    process.closeWriteChannel();
    while (process.state() != QProcess::NotRunning) {
        process.waitForFinished(50);
        result.output += process.readAllStandardOutput();
        result.errorOutput += process.readAllStandardError();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    result.crashed = process.exitStatus() == QProcess::CrashExit;
    result.exitCode = process.exitCode();
    result.output += process.readAllStandardOutput();
    result.errorOutput += process.readAllStandardError();
    return result;
}

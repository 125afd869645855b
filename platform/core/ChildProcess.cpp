/*
 * Runs a program and waits for it while still processing window events, so that stop() can be
 * called meanwhile from a button. A polling loop reads the error output, hands the standard output
 * to onOutput or keeps it, and samples progress. It kills the program on a stop request, on
 * silence, or when onOutput throws. m_process is set only while that loop runs.
 */
#include "platform/core/ChildProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <exception>

ChildResult ChildRun::run(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment)
{
    ChildResult result;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The given variables override any inherited ones of the same name.
    for (const QString &key : environment.keys())
        env.insert(key, environment.value(key));
    process.setProcessEnvironment(env);
    process.setProgram(program);
    process.setArguments(arguments);
    m_stopRequested = false;
    process.start();
    if (!process.waitForStarted(-1))
        return result;
    result.started = true;
    process.closeWriteChannel();
    // From here on stop() has a program to act on; the pointer is cleared before run returns
    // normally.
    m_process = &process;

    // The silence clock runs only while the program is waited for: the time spent on its
    // output here (a load into the database) is not its silence.
    QElapsedTimer quiet;
    quiet.start();
    qint64 lastProgress = progress ? progress() : 0;
    std::exception_ptr failure;
    const auto take = [&] {
        bool heard = false;
        const QByteArray error = process.readAllStandardError();
        if (!error.isEmpty()) {
            result.errorOutput += error;
            heard = true;
        }
        const QByteArray out = process.readAllStandardOutput();
        if (!out.isEmpty()) {
            heard = true;
            // After a stop, a silence or a failure, further output is dropped rather than
            // collected into output.
            if (onOutput && !failure && !result.stopped && !result.silent) {
                try {
                    onOutput(out);
                } catch (...) {
                    failure = std::current_exception();
                    process.kill();
                }
            } else if (!onOutput) {
                result.output += out;
            }
        }
        if (progress) {
            const qint64 now = progress();
            if (now != lastProgress) {
                lastProgress = now;
                // A change in progress counts as a sign of work, just as output does.
                heard = true;
                if (onProgress)
                    onProgress(now);
            }
        }
        return heard;
    };
    while (process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(50);
        if (take())
            quiet.restart();
        // Time spent in the windows (a message box opened meanwhile) is not the program's silence.
        QElapsedTimer inWindows;
        inWindows.start();
        // A click on the stop button is handled here, and this is where m_stopRequested can become
        // true.
        QCoreApplication::processEvents();
        if (inWindows.elapsed() > 500)
            quiet.restart();
        if (m_stopRequested && process.state() != QProcess::NotRunning) {
            result.stopped = true;
            process.kill();
        } else if (silenceLimitMs > 0 && quiet.elapsed() > silenceLimitMs && !failure && !result.stopped) {
            result.silent = true;
            process.kill();
        }
        // After a kill, this wait lets the loop end instead of polling a dying process.
        if (process.state() != QProcess::NotRunning && (result.stopped || result.silent || failure))
            process.waitForFinished(-1);
    }
    // Reads whatever the program wrote between the last poll and its end.
    take();
    m_process = nullptr;
    result.crashed = process.exitStatus() == QProcess::CrashExit;
    result.exitCode = process.exitCode();
    // By this point m_process is cleared, so running() is false again when the exception from
    // onOutput reaches the caller.
    if (failure)
        std::rethrow_exception(failure);
    return result;
}

void ChildRun::stop()
{
    if (m_process)
        m_stopRequested = true;
}

ChildResult runChild(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment)
{
    ChildRun child;
    return child.run(program, arguments, environment);
}

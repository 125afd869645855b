#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

class QProcess;

// How a program started with an argument list (never through a shell) ended.
struct ChildResult {
    bool started = false;
    bool crashed = false;
    bool stopped = false; // ended by stop()
    bool silent = false; // ended because it showed no sign of work for the silence limit
    int exitCode = -1;
    QByteArray output; // standard output, unless onOutput takes it
    QByteArray errorOutput; // standard error
};

// A program waited for while the windows keep working, so that a stop button can end it.
// Nothing is typed into it: one that reads its input meets its end at once.
class ChildRun {
public:
    ChildRun() = default;
    ChildRun(const ChildRun &) = delete;
    ChildRun &operator=(const ChildRun &) = delete;

    // Takes the standard output as it comes. What it throws ends the program and leaves
    // run() with the same exception.
    std::function<void(const QByteArray &)> onOutput;
    // A measure of the program's work (bytes written, rows read) that grows while it works;
    // onProgress hears every new value.
    std::function<qint64()> progress;
    std::function<void(qint64)> onProgress;
    // A program whose output, error output and progress all stay still for this long is
    // ended and counted as failed. 0: no limit.
    int silenceLimitMs = 0;

    // environment adds to (or replaces in) the program's own environment.
    ChildResult run(const QString &program, const QStringList &arguments,
                    const QProcessEnvironment &environment = QProcessEnvironment());
    // Ends the running program by its process id; run() then returns with stopped set.
    void stop();
    bool running() const { return m_process != nullptr; }

private:
    QProcess *m_process = nullptr;
    bool m_stopRequested = false;
};

// Runs a program to its end without a stop or a limit.
ChildResult runChild(const QString &program, const QStringList &arguments,
                     const QProcessEnvironment &environment = QProcessEnvironment());

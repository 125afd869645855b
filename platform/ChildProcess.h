#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// A program started with an argument list (never through a shell) and waited for while
// the windows keep painting; user input waits until it ends.
struct ChildResult {
    bool started = false;
    bool crashed = false;
    int exitCode = -1;
    QByteArray output;      // standard output
    QByteArray errorOutput; // standard error
};

// environment adds to (or replaces in) the program's own environment.
ChildResult runChild(const QString &program, const QStringList &arguments,
                     const QProcessEnvironment &environment = QProcessEnvironment());

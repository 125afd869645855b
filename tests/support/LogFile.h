#pragma once

#include "platform/core/Log.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>

// The program log of one test program, in a folder of its own: XDG_STATE_HOME points into
// a temporary folder. start() installs the log as at program start; it is called from
// initTestCase, after the test framework has put its own message handler in place.
class LogFile {
public:
    LogFile() { qputenv("XDG_STATE_HOME", QFile::encodeName(m_state.path())); }
    void start(const QString &fileName = QStringLiteral("ovo2.log")) { Log::install(fileName); }
    // Everything logged so far.
    QString text() const
    {
        QFile file(Log::filePath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // The lines logged from now on.
    void mark() { m_mark = text().size(); }
    QString sinceMark() const { return text().mid(m_mark); }

private:
    QTemporaryDir m_state;
    qsizetype m_mark = 0;
};

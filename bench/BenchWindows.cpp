#include "bench/BenchWindows.h"

#include "bench/BenchConnection.h"
#include "platform/core/Cp932.h"
#include "session/Session.h"
#include "session/UntDM.h"

#include <QFile>

void BenchWindows::openSession()
{
    // Kept for the program's life, as the windows that read through it are (the list's window
    // gives the session a connection of its own later).
    static TdmMAIN *own = nullptr;
    if (session().dmMAIN)
        return;
    if (!own) {
        own = new TdmMAIN;
        BenchConnection::open(own->ADOCPOST, BenchConnection::databaseName());
    }
    session().dmMAIN = own;
}

QStringList BenchWindows::csvLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("no file ") + path};
    QStringList lines = Cp932::decode(file.readAll()).split(QStringLiteral("\r\n"));
    if (lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

#include "bench/BenchWindows.h"

#include "bench/BenchConnection.h"
#include "platform/core/Cp932.h"
#include "session/Session.h"
#include "session/UntDM.h"

#include <QFile>

void BenchWindows::openSession()
{
    if (session().dmMAIN)
        return;
    auto *dm = new TdmMAIN; // lives as long as the windows that read through it
    BenchConnection::open(dm->ADOCPOST, BenchConnection::databaseName());
    session().dmMAIN = dm;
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

#pragma once

#include <QString>
#include <QStringList>

namespace ServerProbe {

// The servers that a data source names (its Servername, e.g. "db1,db2"), each with its port
// (its Port: one for all, or one per server).
struct Server {
    QString host;
    quint16 port = 0;
};
QList<Server> named(const QString &servers, const QString &ports);

// Whether a server of servers other than the one at address (as the server reported its
// own, empty when unknown) takes a connection within timeoutMs. A name is looked up; a
// server one of whose addresses is address is the one left out.
bool anotherAnswers(const QList<Server> &servers, const QString &address, int timeoutMs);

} // namespace ServerProbe

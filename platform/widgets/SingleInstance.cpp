/*
 * Keeps one instance per name through a lock file beside a local socket. acquire takes the lock
 * without waiting and only then listens. A later instance's signalRunningInstance connects to that
 * socket, and each accepted connection emits raiseRequested once.
 */
#include "platform/widgets/SingleInstance.h"

#include "platform/core/AppPaths.h"

#include <QLocalSocket>
#include <QStandardPaths>

SingleInstance::SingleInstance(const QString &name, QObject *parent) : QObject(parent), m_name(name)
{
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *peer = m_server.nextPendingConnection()) {
            // Each peer is deleted once it disconnects, so the connections do not pile up.
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            emit raiseRequested();
        }
    });
}

QString SingleInstance::socketPath() const
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + u'/' + m_name;
}

bool SingleInstance::acquire()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    makePrivateFolder(folder);
    m_lock = std::make_unique<QLockFile>(socketPath() + QStringLiteral(".lock"));
    m_lock->setStaleLockTime(0); // a lock is stale only when its process is gone
    if (!m_lock->tryLock(0))
        return false;
    // A socket file left by an instance that is gone is removed before listening.
    QLocalServer::removeServer(socketPath());
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    m_server.listen(socketPath());
    return true;
}

bool SingleInstance::signalRunningInstance()
{
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(2000))
        return false;
    socket.disconnectFromServer();
    return true;
}

#include "platform/core/ServerProbe.h"

#include <cerrno>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

namespace ServerProbe {

QList<Server> named(const QString &servers, const QString &ports)
{
    const QStringList hosts = servers.split(u',', Qt::SkipEmptyParts);
    const QStringList portList = ports.split(u',', Qt::SkipEmptyParts);
    QList<Server> result;
    for (int i = 0; i < hosts.size(); ++i) {
        const QString port = portList.isEmpty() ? QStringLiteral("5432") : portList.value(i, portList.last());
        result.append({hosts[i].trimmed(), port.trimmed().toUShort()});
    }
    return result;
}

namespace {

struct AddressesDeleter {
    void operator()(addrinfo *a) const { freeaddrinfo(a); }
};
using Addresses = std::unique_ptr<addrinfo, AddressesDeleter>;

Addresses lookUp(const Server &server)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (getaddrinfo(server.host.toUtf8().constData(), QByteArray::number(server.port).constData(), &hints, &found) != 0)
        return nullptr;
    return Addresses(found);
}

QString numeric(const addrinfo *a)
{
    char text[NI_MAXHOST] = {};
    if (getnameinfo(a->ai_addr, a->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST) != 0)
        return QString();
    return QString::fromLatin1(text);
}

bool takesConnection(const addrinfo *a, int timeoutMs)
{
    const int s = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (s < 0)
        return false;
    bool connected = ::connect(s, a->ai_addr, a->ai_addrlen) == 0;
    if (!connected && errno == EINPROGRESS) {
        pollfd p{s, POLLOUT, 0};
        int error = 0;
        socklen_t length = sizeof error;
        connected =
            poll(&p, 1, timeoutMs) == 1 && getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
    }
    ::close(s);
    return connected;
}

} // namespace

bool anotherAnswers(const QList<Server> &servers, const QString &address, int timeoutMs)
{
    for (const Server &server : servers) {
        const Addresses addresses = lookUp(server);
        bool current = false;
        for (const addrinfo *a = addresses.get(); a && !current; a = a->ai_next)
            current = !address.isEmpty() && numeric(a) == address;
        if (current)
            continue;
        for (const addrinfo *a = addresses.get(); a; a = a->ai_next)
            if (takesConnection(a, timeoutMs))
                return true;
    }
    return false;
}

} // namespace ServerProbe

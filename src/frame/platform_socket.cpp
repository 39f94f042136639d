/*
 * Non-blocking TCP on plain descriptors, written so that a caller's event loop never waits here. A
 * connection is begun with startConnect and then asked about with connectState until the answer is
 * no longer PENDING; both turn the system's error codes into a TConnectState. How the question is
 * put is settled at compile time by askByConnect, which also decides whether a socket is used
 * again after a failed attempt. Nothing is remembered between calls: the descriptor belongs to the
 * caller, who passes it in each time and closes it.
 */
#include "platform.h"

#include <QHostAddress>

#if defined(Q_OS_UNIX)
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace platform {

#if defined(Q_OS_UNIX)

namespace {

// The socket address of address:port; false for anything but IPv4 and IPv6.
bool toSockaddr(const QHostAddress &address, quint16 port, sockaddr_storage &out,
                socklen_t &length) {
    // Fields not set below, such as the IPv6 flow information, must reach the system as zero.
    std::memset(&out, 0, sizeof out);
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        auto *in = reinterpret_cast<sockaddr_in *>(&out);
        in->sin_family = AF_INET;
        in->sin_port = htons(port);
        in->sin_addr.s_addr = htonl(address.toIPv4Address());
        length = sizeof(sockaddr_in);
        return true;
    }
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        auto *in6 = reinterpret_cast<sockaddr_in6 *>(&out);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(port);
        const Q_IPV6ADDR raw = address.toIPv6Address();
        std::memcpy(&in6->sin6_addr, raw.c, sizeof raw.c);
        in6->sin6_scope_id = address.scopeId().toUInt();
        length = sizeof(sockaddr_in6);
        return true;
    }
    return false;
}

// Compares field by field, since the storage is larger than either address and holds parts that
// don't identify an endpoint. Ports stay in network order, which is enough for equality.
bool sameEndpoint(const sockaddr_storage &a, const sockaddr_storage &b) {
    if (a.ss_family != b.ss_family)
        return false;
    if (a.ss_family == AF_INET) {
        const auto &x = reinterpret_cast<const sockaddr_in &>(a);
        const auto &y = reinterpret_cast<const sockaddr_in &>(b);
        return x.sin_port == y.sin_port && x.sin_addr.s_addr == y.sin_addr.s_addr;
    }
    if (a.ss_family == AF_INET6) {
        const auto &x = reinterpret_cast<const sockaddr_in6 &>(a);
        const auto &y = reinterpret_cast<const sockaddr_in6 &>(b);
        return x.sin6_port == y.sin6_port &&
               std::memcmp(&x.sin6_addr, &y.sin6_addr, sizeof x.sin6_addr) == 0;
    }
    return false;
}

#if defined(Q_OS_LINUX)
// Linux answers a connect() re-issued on an attempt under way with where it stands (EALREADY,
// 0 or EISCONN, or the attempt's error) and sends nothing for it. Answering an error, it returns
// the socket to unconnected, and its next connect() is a fresh attempt from a fresh local port.
constexpr bool askByConnect = true;
#else
constexpr bool askByConnect = false;
#endif

// Serves both to begin an attempt and to ask about it. On a fresh socket the usual answer is
// EINPROGRESS, so PENDING; asked again, EALREADY is still PENDING, and 0 or EISCONN means
// CONNECTED. `refused` is written only on failure, so callers clear it first.
TConnectState stateByConnect(int fd, const sockaddr_storage &target, socklen_t length,
                             bool *refused) {
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&target), length) == 0)
        return TConnectState::CONNECTED;
    switch (errno) {
    case EISCONN:
        return TConnectState::CONNECTED;
    case EALREADY:
    case EINPROGRESS:
    case EINTR: // the attempt goes on in the background
        return TConnectState::PENDING;
    default:
        if (refused)
            *refused = errno == ECONNREFUSED;
        return TConnectState::FAILED;
    }
}

// Elsewhere the state is read by poll and SO_ERROR, and the socket of a failed attempt closed.
TConnectState stateByPoll(int fd, bool *refused) {
    // A timeout of 0 only looks: no event yet means the attempt is still under way.
    pollfd entry{fd, POLLOUT, 0};
    const int ready = ::poll(&entry, 1, 0);
    if (ready == 0)
        return TConnectState::PENDING;
    if (ready < 0)
        return errno == EINTR ? TConnectState::PENDING : TConnectState::FAILED;
    // Reading SO_ERROR also clears it, so the reason for a failure can be had only once, here. If
    // getsockopt itself fails, `error` stays 0 and `refused` becomes false.
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
        if (refused)
            *refused = error == ECONNREFUSED;
        return TConnectState::FAILED;
    }
    if (entry.revents & (POLLERR | POLLHUP | POLLNVAL))
        return TConnectState::FAILED;
    // Writable without error: connected.
    sockaddr_storage peer;
    socklen_t peerLength = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &peerLength) != 0)
        return TConnectState::FAILED;
    return TConnectState::CONNECTED;
}

} // namespace

// `handle` goes in and out: -1, or a descriptor from an earlier attempt. Where askByConnect holds,
// that descriptor is used again and keeps the address family it was made with, so the new address
// must be of the same family; otherwise it is closed and a new one opened. After FAILED the handle
// may still be open, and the caller must still close it.
TConnectState startConnect(const QHostAddress &address, quint16 port, qintptr &handle,
                           bool *refused) {
    if (refused)
        *refused = false;
    sockaddr_storage target;
    socklen_t length = 0;
    const bool known = toSockaddr(address, port, target, length);
    if (!known || !askByConnect) {
        closeHandle(handle);
        handle = -1;
    }
    if (!known)
        return TConnectState::FAILED;
    if (handle < 0) {
        // No TCP_NODELAY here: the socket object sets it once it takes the connection over.
        handle = ::socket(target.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (handle < 0)
            return TConnectState::FAILED;
    }
    // Refused at once included: the state says so, and the socket serves the next attempt.
    return stateByConnect(int(handle), target, length, refused);
}

// The address and port must be those given to startConnect, because asking by connect() names the
// target again. Once FAILED has been answered that way, another call here would begin a new
// attempt instead of repeating the result.
TConnectState connectState(qintptr handle, const QHostAddress &address, quint16 port,
                           bool *refused) {
    if (refused)
        *refused = false;
    if (!askByConnect)
        return stateByPoll(int(handle), refused);
    sockaddr_storage target;
    socklen_t length = 0;
    if (!toSockaddr(address, port, target, length))
        return TConnectState::FAILED;
    return stateByConnect(int(handle), target, length, refused);
}

// TCP can join a socket to itself: connecting to port 40000 on this machine with nobody listening
// succeeds if the system happens to pick 40000 as the local port too. Both ends are then equal. A
// socket that isn't connected has no peer and gives false.
bool connectedToItself(qintptr handle) {
    sockaddr_storage local, peer;
    socklen_t localLength = sizeof local, peerLength = sizeof peer;
    if (::getsockname(int(handle), reinterpret_cast<sockaddr *>(&local), &localLength) != 0 ||
        ::getpeername(int(handle), reinterpret_cast<sockaddr *>(&peer), &peerLength) != 0)
        return false;
    return sameEndpoint(local, peer);
}

// The caller's variable keeps its old number; it must be set to -1, or a second close could hit an
// unrelated descriptor that has since been given that number.
void closeHandle(qintptr handle) {
    if (handle >= 0)
        ::close(int(handle));
}

// Only sets an option, so it must come before closeHandle. Data not yet sent is dropped by that
// close.
void resetOnClose(qintptr handle) {
    if (handle < 0)
        return;
    const linger now{1, 0}; // linger for 0 s: close sends a reset
    ::setsockopt(int(handle), SOL_SOCKET, SO_LINGER, &now, sizeof now);
}

// May take less than asked: of 1000 bytes it can return 300, and the caller must offer the other
// 700 again. 0 means the buffer is full for now, -1 that the connection is of no more use. Without
// MSG_NOSIGNAL, writing to a closed connection would raise SIGPIPE, which ends the process by
// default.
qint64 sendNow(qintptr handle, const char *data, qint64 size) {
    if (handle < 0)
        return -1;
    for (;;) {
        const ssize_t sent =
            ::send(int(handle), data, std::size_t(size), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent >= 0)
            return sent;
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    }
}

TAcceptResult acceptConnection(qintptr listener, qintptr &handle) {
    handle = -1;
    const int fd = ::accept4(int(listener), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0) {
        handle = fd;
        return TAcceptResult::ACCEPTED;
    }
    switch (errno) {
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    // On Linux both names are one number, and a repeated case label would not compile.
    case EWOULDBLOCK:
#endif
        return TAcceptResult::NoneWaiting;
    // These concern one connection or one interrupted call, not the listener, so accepting can go
    // on.
    case ECONNABORTED:
    case EPROTO:
    case EINTR:
        return TAcceptResult::GONE;
    // With no descriptor free the connection stays in the queue and the listener stays readable,
    // so trying again at once would only spin.
    case EMFILE:
    case ENFILE:
    case ENOBUFS:
    case ENOMEM:
        return TAcceptResult::NoDescriptors;
    default:
        return TAcceptResult::FAILED;
    }
}

#else

TConnectState startConnect(const QHostAddress &, quint16, qintptr &handle, bool *refused) {
    handle = -1;
    if (refused)
        *refused = false;
    return TConnectState::FAILED;
}
TConnectState connectState(qintptr, const QHostAddress &, quint16, bool *refused) {
    if (refused)
        *refused = false;
    return TConnectState::FAILED;
}
bool connectedToItself(qintptr) {
    return false;
}
void closeHandle(qintptr) {}
void resetOnClose(qintptr) {}
qint64 sendNow(qintptr, const char *, qint64) {
    return 0;
}
TAcceptResult acceptConnection(qintptr, qintptr &handle) {
    handle = -1;
    return TAcceptResult::UNSUPPORTED;
}

#endif

} // namespace platform

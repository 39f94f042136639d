/*
 * Carries bytes between pairs of sockets from the Qt event loop, with a read and a write notifier
 * on each socket. What onReadable() reads goes to pass(), which parks it while the connection is
 * stalled or queues it on the opposite side, and flush() writes that queue as far as the kernel
 * takes it. The end of a side takes the same path behind its bytes, so it is handed over only once
 * they are written. Relays stay in the list until the destructor, so the references held by the
 * notifier callbacks stay valid and a report's index is its relay's position.
 */
#include "stall_proxy.h"

#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <utility>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace mrtest {

struct StallProxy::Relay {
    struct Side {
        int fd = -1;
        std::unique_ptr<QSocketNotifier> reader, writer;
        QByteArray outgoing;     // for this side, waiting for room in its socket
        End seen = End::Open;    // how this side ended: what was read from it, or a failed write
        End pending = End::Open; // the other side's end, passed on once outgoing is written
        bool passedEnd = false;  // this side was given the other side's end
    };
    struct Held {
        QByteArray bytes;
        End end = End::Open; // came after the bytes
    };

    Report report;
    Side client, target;
    Held toClient, toTarget;

    // Each direction is named by one bool: bytes read from side(x) are meant for side(!x).
    Side &side(bool ofClient) { return ofClient ? client : target; }
    Held &held(bool forClient) { return forClient ? toClient : toTarget; }
};

namespace {

void setNonBlocking(int fd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    // Without Nagle's delay, small messages go on at once and the relay adds no wait of its own.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// Closes with a reset: the peer's connection ends at once and unread bytes are discarded.
void resetAndClose(int fd) {
    // Linger on with a time of zero makes close() send a reset in place of the normal FIN.
    const linger abortive{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    ::close(fd);
}

// A connection to the target, made at once (loopback answers at once); -1 when refused.
int connectTo(const QHostAddress &address, quint16 port) {
    sockaddr_storage storage{};
    socklen_t length = 0;
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        auto *in6 = reinterpret_cast<sockaddr_in6 *>(&storage);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(port);
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        std::copy(bytes.c, bytes.c + 16, in6->sin6_addr.s6_addr);
        length = sizeof *in6;
    } else {
        auto *in = reinterpret_cast<sockaddr_in *>(&storage);
        in->sin_family = AF_INET;
        in->sin_port = htons(port);
        in->sin_addr.s_addr = htonl(address.toIPv4Address());
        length = sizeof *in;
    }
    // Still a blocking socket, so connect() returns with the outcome known; accept() makes it
    // non-blocking afterwards.
    const int fd = ::socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&storage), length) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

} // namespace

StallProxy::StallProxy(const QHostAddress &target, quint16 targetPort, QObject *parent)
    : QObject(parent), target(target), targetPort(targetPort) {}

StallProxy::~StallProxy() {
    for (auto &relay : relays)
        for (Relay::Side *side : {&relay->client, &relay->target}) {
            // The notifiers go before the descriptor is closed, so that none watches a closed or
            // reused number.
            side->reader.reset();
            side->writer.reset();
            if (side->fd >= 0)
                ::close(side->fd);
        }
}

bool StallProxy::listen(QString *why) {
    if (!target.isLoopback()) {
        if (why)
            *why =
                QStringLiteral("the relay's target %1 is not on loopback").arg(target.toString());
        return false;
    }
    if (server.listen(QHostAddress::LocalHost, 0))
        return true;
    if (why)
        *why = server.errorString();
    return false;
}

void StallProxy::accept(int clientFd) {
    auto owned = std::make_unique<Relay>();
    Relay &relay = *owned;
    // Taken before the push, so the first relay gets 0.
    relay.report.index = int(relays.size());
    relays.push_back(std::move(owned));
    const int targetFd = connectTo(target, targetPort);
    if (targetFd < 0) {
        // The relay stays listed with both descriptors at -1: reports() still shows the attempt,
        // and pass() and the destructor skip its sockets.
        resetAndClose(clientFd); // as a refused connection would be
        relay.report.target = End::Reset;
        Q_EMIT accepted(relay.report.index);
        return;
    }
    relay.client.fd = clientFd;
    relay.target.fd = targetFd;
    for (const bool ofClient : {true, false}) {
        Relay::Side &side = relay.side(ofClient);
        setNonBlocking(side.fd);
        side.reader = std::make_unique<QSocketNotifier>(side.fd, QSocketNotifier::Read);
        connect(side.reader.get(), &QSocketNotifier::activated, this,
                [this, &relay, ofClient] { onReadable(relay, ofClient); });
        side.writer = std::make_unique<QSocketNotifier>(side.fd, QSocketNotifier::Write);
        // An idle socket nearly always has room, so an enabled write notifier would fire without
        // end; flush() enables it only while bytes wait.
        side.writer->setEnabled(false);
        connect(side.writer.get(), &QSocketNotifier::activated, this,
                [this, &relay, ofClient] { onWritable(relay, ofClient); });
    }
    Q_EMIT accepted(relay.report.index);
}

void StallProxy::onReadable(Relay &relay, bool fromClient) {
    Relay::Side &from = relay.side(fromClient);
    char buffer[65536];
    // One read per activation is enough: the notifier fires again while bytes remain.
    const ssize_t n = ::recv(from.fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0)
        return pass(relay, !fromClient, QByteArray(buffer, qsizetype(n)), End::Open);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return;
    // Zero bytes mean an orderly close; any error not caught above counts as a reset.
    from.seen = n == 0 ? End::Closed : End::Reset;
    (fromClient ? relay.report.client : relay.report.target) = from.seen;
    // A socket at its end stays readable, and the notifier would keep firing.
    from.reader->setEnabled(false);
    if (from.seen == End::Reset) { // nothing more goes either way on a reset connection
        from.writer->setEnabled(false);
        relay.report.dropped += from.outgoing.size();
        from.outgoing.clear();
    }
    Q_EMIT ended(relay.report.index);
    pass(relay, !fromClient, QByteArray(), from.seen);
}

// Takes bytes, an end or both for the side named by toClient; End::Open means that no end came
// with the bytes.
void StallProxy::pass(Relay &relay, bool toClient, const QByteArray &bytes, End end) {
    if (relay.report.stalled) {
        Relay::Held &held = relay.held(toClient);
        held.bytes += bytes;
        // Only a real end is stored, so later bytes without one do not erase it.
        if (end != End::Open)
            held.end = end;
        return;
    }
    Relay::Side &to = relay.side(toClient);
    // A side that merely closed (seen is Closed) still gets bytes: it has ended its own sending
    // and may go on reading.
    if (to.seen == End::Reset || to.passedEnd || to.fd < 0) {
        relay.report.dropped += bytes.size();
        return;
    }
    to.outgoing += bytes;
    if (end != End::Open)
        to.pending = end;
    flush(relay, toClient);
}

void StallProxy::onWritable(Relay &relay, bool toClient) {
    flush(relay, toClient);
}

// Writes the queue until it is empty or the socket is full, then passes on a pending end. With
// 65536 bytes queued and 40000 taken, 25536 stay; if the next send finds no room, the write
// notifier resumes from there.
void StallProxy::flush(Relay &relay, bool toClient) {
    Relay::Side &to = relay.side(toClient);
    while (!to.outgoing.isEmpty()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE would
        // kill the test process.
        const ssize_t n = ::send(to.fd, to.outgoing.constData(), size_t(to.outgoing.size()),
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            to.writer->setEnabled(true);
            return;
        }
        if (n < 0) { // the side is gone: it reset its connection
            relay.report.dropped += to.outgoing.size();
            to.outgoing.clear();
            to.pending = End::Open;
            to.seen = End::Reset;
            (toClient ? relay.report.client : relay.report.target) = End::Reset;
            to.reader->setEnabled(false);
            to.writer->setEnabled(false);
            Q_EMIT ended(relay.report.index);
            // This may enter flush() for the opposite side, and if that fails too, come back here;
            // pass() then stops at seen being Reset, so the recursion ends.
            pass(relay, !toClient, QByteArray(), End::Reset);
            return;
        }
        (toClient ? relay.report.toClient : relay.report.toTarget) += n;
        to.outgoing.remove(0, qsizetype(n));
    }
    to.writer->setEnabled(false);
    if (to.pending == End::Open)
        return;
    to.passedEnd = true;
    // Only the sending half is shut, so the opposite direction can still deliver.
    if (to.pending == End::Closed) {
        ::shutdown(to.fd, SHUT_WR);
        return;
    }
    to.reader.reset();
    to.writer.reset();
    resetAndClose(to.fd);
    // Marks the socket as gone, so pass() drops later bytes and the destructor does not close the
    // number twice.
    to.fd = -1;
}

// Only pass() looks at the flag: bytes already queued in outgoing still go out.
void StallProxy::stall() {
    for (auto &relay : relays)
        relay->report.stalled = true;
}

void StallProxy::heal() {
    for (auto &relay : relays) {
        if (!relay->report.stalled)
            continue;
        // Cleared first, or pass() would put the bytes straight back into held.
        relay->report.stalled = false;
        for (const bool toClient : {true, false}) {
            // Taking the contents out leaves the direction empty for a next stall. A direction
            // that held nothing passes an empty array and End::Open, which adds neither bytes nor
            // an end.
            const Relay::Held held = std::exchange(relay->held(toClient), Relay::Held{});
            pass(*relay, toClient, held.bytes, held.end);
        }
    }
}

std::vector<StallProxy::Report> StallProxy::reports() const {
    std::vector<Report> out;
    for (const auto &relay : relays) {
        Report report = relay->report;
        // Counted from the buffers at the time of the call; the stored report does not keep this
        // number up to date.
        report.held = relay->toClient.bytes.size() + relay->toTarget.bytes.size();
        out.push_back(report);
    }
    return out;
}

} // namespace mrtest

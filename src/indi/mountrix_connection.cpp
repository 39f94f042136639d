// The driver's connection to the controller. The base class's TCP plugin connects when a client
// asks (its connection property); a connection lost or dropped afterwards is made again here
// without waiting for the answer, so the event loop goes on serving the clients meanwhile. The
// controller's bytes are read as they come.
#include "mountrix_telescope.h"

#include <libindi/connectionplugins/connectiontcp.h>
#include <libindi/eventloop.h>

#include <cerrno>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace mountrix_indi {

bool MountrixTelescope::writeMessage(const QByteArray &message) {
    if (PortFD < 0)
        return false;
    // Never waits: a connection whose buffer is full counts as not written (what is owed
    // stays owed).
    const ssize_t n =
        ::send(PortFD, message.constData(), size_t(message.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    return n == message.size();
}

void MountrixTelescope::adopt(int fd, bool own) {
    PortFD = fd;
    ownSocket = own;
    // A stop goes out at once, not held back to fill a segment.
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    readCallback = IEAddCallback(PortFD, &MountrixTelescope::onReadable, this);
    link.connected(steadyMs());
}

bool MountrixTelescope::Handshake() {
    if (tcpConnection->getPortFD() < 0)
        return false;
    adopt(tcpConnection->getPortFD(), false);
    if (!waitForController()) {
        LOGF_ERROR("No controller answered at %s:%u.", tcpConnection->host(),
                   tcpConnection->port());
        loseConnection(false);
        return false;
    }
    failures = 0;
    return true;
}

bool MountrixTelescope::waitForController() {
    // A connection is trusted once the controller has said something on it: a port that
    // accepts and stays silent is no controller.
    const qint64 until = steadyMs() + link.watchdog.silent;
    while (!link.live()) {
        const qint64 left = until - steadyMs();
        pollfd waitFor{PortFD, POLLIN, 0};
        if (left <= 0 || ::poll(&waitFor, 1, int(left)) <= 0)
            return false;
        readConnection();
        if (!link.connectionStands())
            return false;
    }
    return true;
}

bool MountrixTelescope::Disconnect() {
    endPulses();
    endAttempt();
    if (PortFD >= 0)
        loseConnection(false);
    return INDI::Telescope::Disconnect();
}

void MountrixTelescope::onReadable(int, void *self) {
    static_cast<MountrixTelescope *>(self)->readConnection();
}

void MountrixTelescope::readConnection() {
    char bytes[4096];
    const ssize_t n = ::recv(PortFD, bytes, sizeof bytes, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return;
    if (n <= 0) {
        LOG_WARN("The controller closed the connection; reconnecting.");
        loseConnection(false);
        return;
    }
    for (const DriverLink::Received &one : link.received(QByteArray(bytes, int(n)), steadyMs()))
        handle(one);
}

void MountrixTelescope::loseConnection(bool reset) {
    if (readCallback >= 0)
        IERmCallback(readCallback);
    readCallback = -1;
    if (PortFD >= 0 && reset) {
        // A reset, not a close: what still waits to be sent must never arrive later, after
        // and over the commands of the next connection.
        const linger now{1, 0};
        setsockopt(PortFD, SOL_SOCKET, SO_LINGER, &now, sizeof now);
    }
    if (ownSocket && PortFD >= 0)
        ::close(PortFD);
    else
        tcpConnection->Disconnect();
    PortFD = -1;
    ownSocket = false;
    siteAsked = false;
    endPulses();
    // A live connection that ended is followed at once; one that never went live counts as a
    // failed attempt, so a port that accepts and closes is not asked again and again.
    const bool wasLive = link.live();
    link.disconnected();
    if (wasLive) {
        failures = 0;
        retryAt = steadyMs();
    } else {
        noteFailure();
    }
    publish();
}

void MountrixTelescope::noteFailure() {
    ++failures;
    retryAt = steadyMs() + ctrl_session::retryDelay(link.watchdog, failures);
}

int MountrixTelescope::startAttempt() const {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    const std::string port = std::to_string(tcpConnection->port());
    if (getaddrinfo(tcpConnection->host(), port.c_str(), &hints, &found) != 0 || !found)
        return -1;
    int fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, found->ai_addr, found->ai_addrlen) < 0 && errno != EINPROGRESS) {
        ::close(fd);
        fd = -1;
    }
    freeaddrinfo(found);
    return fd;
}

void MountrixTelescope::endAttempt() {
    if (attemptFd >= 0)
        ::close(attemptFd);
    attemptFd = -1;
}

void MountrixTelescope::keepConnecting() {
    if (link.connectionStands())
        return;
    const qint64 now = steadyMs();
    if (attemptFd >= 0) {
        pollfd answer{attemptFd, POLLOUT, 0};
        const int ready = ::poll(&answer, 1, 0);
        // Given its time: a link across WiFi or a VPN takes a while to answer.
        if (ready == 0 && now - attemptAt < link.watchdog.connectTimeout)
            return;
        int error = 0;
        socklen_t size = sizeof error;
        if (ready > 0 && getsockopt(attemptFd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 &&
            error == 0) {
            adopt(attemptFd, true);
            attemptFd = -1;
            return;
        }
        endAttempt(); // refused, or no answer in time
        noteFailure();
        return;
    }
    if (now < retryAt)
        return;
    attemptFd = startAttempt();
    attemptAt = now;
    if (attemptFd < 0)
        noteFailure(); // the name could not be looked up
}

void MountrixTelescope::TimerHit() {
    if (!isConnected())
        return;
    switch (link.tick(steadyMs())) {
    case ctrl_session::Quiet::Silent:
        onSilent();
        break;
    case ctrl_session::Quiet::Drop:
        LOG_WARN("The controller has been silent for 10 s: connection dropped, reconnecting.");
        loseConnection(true);
        break;
    case ctrl_session::Quiet::Fine:
        break;
    }
    keepConnecting();
    askForSite();
    publish();
    SetTimer(getCurrentPollingPeriod());
}

bool MountrixTelescope::ReadScopeStatus() {
    // The controller reports by itself; the reports are read as they arrive.
    return true;
}

} // namespace mountrix_indi

// The planetarium server of the TCP transport: accepted connections, the allow-list, and the
// clients that are dropped when they stop reading or leave a message unfinished.
#include "ipconnect_server.h"
#include "frame/settings.h"
#include "ipconnect_detail.h"
#include "links/allow_list.h"
#include "links/client_cap.h"
#include "links/client_origin.h"

#include "frame/params.h"
#include "frame/platform.h"

#include <QHostAddress>
#include <QPointer>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QVarLengthArray>

#include <utility>

namespace ipconnect {

using namespace detail;

bool CHECK_PEER(const QString &ADDR) {
    return allow_list::admits(settings::planetariumClients(), ADDR);
}

TTCP_SERVER::TTCP_SERVER(int PORT, QObject *parent)
    : QObject(parent), TCP_SERV(new QTcpServer(this)), RCVDATA(newbuf()),
      acceptRetry(new QTimer(this)), watch(new QTimer(this)) {
    connect(TCP_SERV, &QTcpServer::acceptError, this, &TTCP_SERVER::pauseAccepting);
    acceptRetry->setSingleShot(true);
    acceptRetry->setInterval(ACCEPT_RETRY_MS);
    connect(acceptRetry, &QTimer::timeout, this, &TTCP_SERVER::resumeAccepting);
    clock.start();
    connect(watch, &QTimer::timeout, this, &TTCP_SERVER::checkStuck);
    CONNECTIONCOUNT = 0;
    if (!TCP_SERV->listen(QHostAddress::AnyIPv4, quint16(PORT)))
        return;
    // The server only listens; the connections are taken here (platform::acceptConnection),
    // where a refused descriptor is told from an empty queue.
    TCP_SERV->pauseAccepting();
    acceptNotifier = new QSocketNotifier(TCP_SERV->socketDescriptor(), QSocketNotifier::Read, this);
    connect(acceptNotifier, &QSocketNotifier::activated, this, &TTCP_SERVER::TCPACCEPT);
}

TTCP_SERVER::~TTCP_SERVER() {
    TCP_SERV->disconnect(this);
    for (const TTCPc &slot : std::as_const(CONNECTIONS)) {
        slot.CONN->disconnect(this);
        slot.CONN->abort();
        slot.CONN->deleteLater();
    }
}

bool TTCP_SERVER::listening() const {
    return TCP_SERV->isListening();
}

quint16 TTCP_SERVER::serverPort() const {
    return TCP_SERV->serverPort();
}

bool TTCP_SERVER::accepting() const {
    return listening() && !paused;
}

void TTCP_SERVER::pauseAccepting() {
    // Out of descriptors (or another failure of the listening socket): the waiting
    // connections stay in the system's queue until a descriptor is free.
    if (acceptNotifier)
        acceptNotifier->setEnabled(false);
    else
        TCP_SERV->pauseAccepting();
    paused = true;
    acceptRetry->start();
}

void TTCP_SERVER::resumeAccepting() {
    if (!paused)
        return;
    acceptRetry->stop();
    paused = false;
    // Connections that waited are taken now; should the system still refuse, accepting pauses
    // again.
    if (acceptNotifier)
        acceptNotifier->setEnabled(true);
    else
        TCP_SERV->resumeAccepting();
}

void TTCP_SERVER::TCPACCEPT() {
    // A bounded number per call, so that a flood of connections leaves the window responsive;
    // the notifier calls again while more wait.
    for (int taken = 0; taken < MAX_CLIENTS; ++taken) {
        qintptr handle = -1;
        switch (platform::acceptConnection(TCP_SERV->socketDescriptor(), handle)) {
        case platform::TAcceptResult::ACCEPTED: {
            auto *socket = new QTcpSocket(this);
            if (socket->setSocketDescriptor(handle, QAbstractSocket::ConnectedState)) {
                addClient(socket);
            } else {
                platform::closeHandle(handle);
                delete socket;
            }
            break;
        }
        case platform::TAcceptResult::GONE:
            break;
        case platform::TAcceptResult::NoneWaiting:
            return;
        case platform::TAcceptResult::NoDescriptors:
        case platform::TAcceptResult::FAILED:
            pauseAccepting();
            return;
        case platform::TAcceptResult::UNSUPPORTED:
            // The socket library's own accepting serves instead.
            delete acceptNotifier;
            acceptNotifier = nullptr;
            connect(TCP_SERV, &QTcpServer::newConnection, this, [this] {
                while (QTcpSocket *socket = TCP_SERV->nextPendingConnection())
                    addClient(socket);
            });
            TCP_SERV->resumeAccepting();
            return;
        }
    }
}

void TTCP_SERVER::addClient(QTcpSocket *socket) {
    // The peer first: a refused address never costs a served client its place.
    if (!CHECK_PEER(dotted(socket->peerAddress()))) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    if (CONNECTIONCOUNT >= MAX_CLIENTS)
        dropQuietest();
    socket->setReadBufferSize(MAX_PENDING);
    // A go-to's bytes and the reports go out at once, as on the controller's link.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    TTCPc slot;
    slot.CONN = socket;
    slot.HNDL = quint32(socket->socketDescriptor());
    slot.ID = newClientId();
    slot.lastWhole = clock.elapsed();
    CONNECTIONS.append(slot);
    ++CONNECTIONCOUNT;
    SRV_CONNECTED_STATE = true;
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] { TCPDISCONNECT(socket); });
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReceive(socket); });
    // Bytes that waited in the socket object went to the system: the client is taking them.
    connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] {
        for (TTCPc &slot : CONNECTIONS) {
            if (slot.CONN == socket) {
                slot.unreadSince = socket->bytesToWrite() > 0 ? clock.elapsed() : -1;
                return;
            }
        }
    });
}

void TTCP_SERVER::dropClient(QTcpSocket *socket) {
    // A reset: what waits unsent, in the socket object or in the system, is discarded.
    platform::resetOnClose(socket->socketDescriptor());
    socket->abort();
    TCPDISCONNECT(socket); // in case the socket had already left the connected state
}

qint64 TTCP_SERVER::stuckFor(const TTCPc &SLOT) const {
    const qint64 now = clock.elapsed();
    qint64 stuck = -1;
    if (SLOT.halfSince >= 0)
        stuck = now - SLOT.halfSince;
    if (SLOT.unreadSince >= 0)
        stuck = qMax(stuck, now - SLOT.unreadSince);
    return stuck;
}

quint64 TTCP_SERVER::clientId(const QTcpSocket *SOCKET) const {
    for (const TTCPc &slot : std::as_const(CONNECTIONS))
        if (slot.CONN == SOCKET)
            return slot.ID;
    return 0;
}

void TTCP_SERVER::takeUnread(qint64 now) {
    for (TTCPc &slot : CONNECTIONS) {
        if (slot.CONN->bytesToWrite() <= 0)
            slot.unreadSince = -1;
        else if (slot.unreadSince < 0)
            slot.unreadSince = now;
        if (slot.framer.pending() == 0)
            slot.halfSince = -1;
    }
}

void TTCP_SERVER::watchStuck() {
    if (watch->isActive())
        return;
    const int shorter = qMin(halfMessageTimeout, unreadTimeout);
    watch->start(qBound(10, shorter / 10, 1000));
}

void TTCP_SERVER::checkStuck() {
    const qint64 now = clock.elapsed();
    takeUnread(now);
    QList<QTcpSocket *> expired;
    bool stuck = false;
    for (const TTCPc &slot : std::as_const(CONNECTIONS)) {
        if ((slot.halfSince >= 0 && now - slot.halfSince >= halfMessageTimeout) ||
            (slot.unreadSince >= 0 && now - slot.unreadSince >= unreadTimeout))
            expired.append(slot.CONN);
        else if (slot.halfSince >= 0 || slot.unreadSince >= 0)
            stuck = true;
    }
    QPointer<TTCP_SERVER> self(this);
    for (QTcpSocket *socket : std::as_const(expired)) {
        dropClient(socket);
        if (!self)
            return;
    }
    if (!stuck)
        watch->stop();
}

void TTCP_SERVER::dropQuietest() {
    const auto quietest =
        client_cap::quietest(CONNECTIONS.cbegin(), CONNECTIONS.cend(), [](const TTCPc &slot) {
            return client_cap::Quietness{slot.spoken, slot.lastWhole};
        });
    if (quietest != CONNECTIONS.cend())
        dropClient(quietest->CONN);
}

void TTCP_SERVER::TCPDISCONNECT(QTcpSocket *socket) {
    for (qsizetype i = 0; i < CONNECTIONS.size(); ++i) {
        if (CONNECTIONS[i].CONN != socket)
            continue;
        CONNECTIONS.removeAt(i);
        socket->disconnect(this);
        socket->disconnectFromHost();
        socket->deleteLater();
        if (--CONNECTIONCOUNT <= 0)
            SRV_CONNECTED_STATE = false;
        // Its descriptor is free once the socket is gone.
        if (paused)
            QTimer::singleShot(0, this, &TTCP_SERVER::resumeAccepting);
        return;
    }
}

void TTCP_SERVER::onReceive(QTcpSocket *socket) {
    auto slot = std::find_if(CONNECTIONS.begin(), CONNECTIONS.end(),
                             [socket](const TTCPc &c) { return c.CONN == socket; });
    if (slot == CONNECTIONS.end()) {
        socket->readAll();
        return;
    }
    const int pendingBefore = slot->framer.pending();
    const QList<QByteArray> messages = slot->framer.feed(socket->readAll());
    const bool failed = slot->framer.failed();
    if (!messages.isEmpty()) {
        slot->lastWhole = clock.elapsed();
        slot->spoken = true;
    }
    // Half a message: its time runs from its first byte; more of it does not move it.
    if (slot->framer.pending() == 0 || failed) {
        slot->halfSince = -1;
    } else if (pendingBefore == 0 || !messages.isEmpty() || slot->halfSince < 0) {
        slot->halfSince = clock.elapsed();
        watchStuck();
    }

    QPointer<TTCP_SERVER> self(this);
    QPointer<QTcpSocket> alive(socket);
    Q_EMIT dataArrived(socket);
    for (const QByteArray &message : messages) {
        if (!self || !alive)
            return;
        RCVDATA = padded(message);
        Q_EMIT received(socket, message);
    }
    // A length no message of this link can have: the peer is not speaking our protocol.
    if (failed && self && alive) {
        socket->abort();
        TCPDISCONNECT(socket); // in case the socket had already left the connected state
    }
}

void TTCP_SERVER::TCPSEND(const QByteArray &BUF, int LEN) {
    if (!SRV_CONNECTED_STATE)
        return;
    const QByteArray bytes = first(BUF, LEN);
    if (bytes.isEmpty())
        return;
    // The sockets, not a copy of the table: the unread times are set in the table while sending
    // (bytesWritten), in place. A socket whose slot goes meanwhile (a failed write aborts it)
    // lives on until the event loop runs and is skipped as no longer connected.
    QVarLengthArray<QTcpSocket *, 8> sockets;
    for (const TTCPc &slot : std::as_const(CONNECTIONS))
        sockets.append(slot.CONN);
    bool queued = false;
    for (QTcpSocket *socket : std::as_const(sockets)) {
        if (socket->state() != QAbstractSocket::ConnectedState)
            continue;
        if (socket->bytesToWrite() > MAX_UNSENT) {
            queued = true;
            continue; // this client stopped reading; skip it rather than queue without end
        }
        writeNow(socket, bytes); // an error on one client leaves the others served
        if (socket->bytesToWrite() > 0)
            queued = true;
    }
    // Bytes wait for a client: its unread time starts unless it runs.
    if (queued) {
        takeUnread(clock.elapsed());
        watchStuck();
    }
}

} // namespace ipconnect

#include "ipconnect.h"
#include "ipconnect_detail.h"

#include "frame/le_bytes.h"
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

QByteArray newbuf() {
    return QByteArray(BUFSIZE, '\0');
}

void WRITEBUF(QByteArray &BUF, qint32 BASE, qint32 LEN, qint32 VAL) {
    le_bytes::write(BUF, BASE, LEN, quint32(VAL));
}

qint32 READBUF(const QByteArray &BUF, qint32 BASE, qint32 LEN) {
    return qint32(le_bytes::read(BUF, BASE, qMax(LEN, 1))); // at least one byte is read
}

namespace detail {

// A message copied into a zero-padded BUFSIZE buffer.
QByteArray padded(const QByteArray &message) {
    QByteArray buf = newbuf();
    const qsizetype n = qMin<qsizetype>(message.size(), BUFSIZE);
    std::copy_n(message.constData(), n, buf.data());
    return buf;
}

QByteArray first(const QByteArray &BUF, int LEN) {
    if (LEN <= 0)
        return {};
    return BUF.left(LEN);
}

// Writes BYTES to a connected socket. When nothing waits in the socket object, they go to the
// system at once in one send: through the object they would cost two rounds of its write
// notifier, two wake-ups of the event loop and, on an idle machine, tens of microseconds per
// message. What the system does not take now, and everything behind bytes already waiting,
// goes through the object, in order, and is handed over at once.
bool writeNow(QTcpSocket *socket, const QByteArray &bytes) {
    qint64 sent = 0;
    if (socket->bytesToWrite() == 0)
        sent = qMax<qint64>(
            0, platform::sendNow(socket->socketDescriptor(), bytes.constData(), bytes.size()));
    if (sent == bytes.size())
        return true;
    const QByteArray rest = bytes.mid(sent);
    const bool written = socket->write(rest) == rest.size();
    socket->flush();
    return written;
}

// A peer address as dotted IPv4 text (an IPv4 peer mapped into IPv6 included).
QString dotted(const QHostAddress &address) {
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);
    return ok ? QHostAddress(v4).toString() : address.toString();
}

} // namespace detail

using namespace detail;

// ---- client

TTCP_Client::TTCP_Client(const QString &HOST, int PORT, QObject *parent)
    : QObject(parent), TCP_CLNT(new QTcpSocket(this)), RCVDATA(newbuf()), host(HOST),
      port(quint16(PORT)), address(HOST.trimmed()),
      framer(24, framing::TBadLength::DROP, MAX_PENDING) {
    TCP_CLNT->setReadBufferSize(MAX_PENDING);
    connect(TCP_CLNT, &QTcpSocket::connected, this, [this] {
        // A connection made by the socket library (host names) can meet itself too.
        if (TCP_CLNT->localPort() == TCP_CLNT->peerPort() &&
            TCP_CLNT->localAddress() == TCP_CLNT->peerAddress()) {
            TCP_CLNT->abort();
            return;
        }
        onConnect();
    });
    connect(TCP_CLNT, &QTcpSocket::disconnected, this, &TTCP_Client::onDisconnect);
    connect(TCP_CLNT, &QTcpSocket::readyRead, this, &TTCP_Client::onReceive);

    startAttempt();
}

void TTCP_Client::restart() {
    // An attempt under way is abandoned with its socket; a failed one's socket is used again.
    if (attempting)
        dropHandle();
    TCP_CLNT->abort();
    framer.reset();
    CONNECTED_STATE = false;
    startAttempt();
}

void TTCP_Client::startAttempt() {
    ++attempts;
    CONNECTTIME = QDateTime::currentDateTimeUtc(); // UTC: no time-zone file read per attempt
    SCANNING = false;
    const QString name = host.trimmed();
    if (!address.isNull()) {
        attempting =
            platform::startConnect(address, port, handle) != platform::TConnectState::FAILED;
        if (handle >= 0) {
            if (attempting)
                watchAttempt();
            return;
        }
        TCP_CLNT->connectToHost(address, port);
    } else if (!name.isEmpty()) {
        TCP_CLNT->connectToHost(name, port); // looked up in the background
    }
}

void TTCP_Client::watchAttempt() {
    // The system tells when the attempt has its answer (connected or refused), however long
    // the network takes: nobody asks in between.
    if (!notifier) {
        notifier = new QSocketNotifier(QSocketNotifier::Write, this);
        connect(notifier, &QSocketNotifier::activated, this, [this] { pollConnect(); });
    }
    notifier->setSocket(handle);
    notifier->setEnabled(true);
}

TTCP_Client::~TTCP_Client() {
    // No events from the socket while this object is half destroyed.
    TCP_CLNT->disconnect(this);
    TCP_CLNT->abort();
    dropHandle();
}

bool TTCP_Client::connected() const {
    return TCP_CLNT->state() == QAbstractSocket::ConnectedState;
}

bool TTCP_Client::connecting() const {
    if (attempting)
        return true;
    const auto state = TCP_CLNT->state();
    return state == QAbstractSocket::HostLookupState || state == QAbstractSocket::ConnectingState;
}

bool TTCP_Client::pollConnect() {
    if (attempting) {
        switch (platform::connectState(handle, address, port)) {
        case platform::TConnectState::PENDING:
            break;
        case platform::TConnectState::CONNECTED:
            if (platform::connectedToItself(handle))
                dropHandle(); // connected, so of no use for another attempt
            else
                adoptHandle();
            break;
        case platform::TConnectState::FAILED:
            // The socket is kept for the next attempt.
            attempting = false;
            stopWatching();
            waiting.clear();
            break;
        }
    }
    return connected();
}

void TTCP_Client::adoptHandle() {
    stopWatching();
    attempting = false;
    const qintptr adopted = handle;
    handle = -1;
    if (!TCP_CLNT->setSocketDescriptor(adopted, QAbstractSocket::ConnectedState)) {
        platform::closeHandle(adopted);
        waiting.clear();
        return;
    }
    TCP_CLNT->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    QPointer<TTCP_Client> self(this);
    onConnect();
    if (self && !waiting.isEmpty() && connected()) {
        TCP_CLNT->write(waiting);
        TCP_CLNT->flush();
    }
    if (self)
        waiting.clear();
}

void TTCP_Client::stopWatching() {
    if (notifier)
        notifier->setEnabled(false);
}

void TTCP_Client::dropHandle() {
    stopWatching();
    platform::closeHandle(handle);
    handle = -1;
    attempting = false;
    waiting.clear();
}

bool TTCP_Client::TCPSEND(const QByteArray &BUF, int LEN) {
    if (!connected())
        return false;
    return sendDirect(BUF, LEN);
}

bool TTCP_Client::sendDirect(const QByteArray &BUF, int LEN) {
    const QByteArray bytes = first(BUF, LEN);
    if (bytes.isEmpty())
        return false;
    if (attempting) {
        // Our own attempt is under way: the bytes go out once the connection stands.
        waiting += bytes;
        return true;
    }
    if (!TCP_CLNT->isOpen())
        return false;
    // Hand the bytes to the system now: one send is one message on the wire, even when the
    // caller then blocks the window thread for a moment between packets. While the connection
    // is still being set up the socket keeps them and sends them once it stands.
    if (connected())
        return writeNow(TCP_CLNT, bytes);
    return TCP_CLNT->write(bytes) == bytes.size();
}

void TTCP_Client::closeLink(bool FORCED) {
    dropHandle();
    if (FORCED) {
        platform::resetOnClose(TCP_CLNT->socketDescriptor());
        TCP_CLNT->abort();
    } else
        TCP_CLNT->disconnectFromHost();
}

void TTCP_Client::onConnect() {
    CONNECTED_STATE = true;
    SCANNING = false;
    Q_EMIT connectedEvent();
}

void TTCP_Client::onDisconnect() {
    CONNECTED_STATE = false;
    framer.reset();
    Q_EMIT disconnectedEvent();
}

void TTCP_Client::onReceive() {
    const QList<QByteArray> messages = framer.feed(TCP_CLNT->readAll());
    QPointer<TTCP_Client> self(this);
    Q_EMIT dataArrived();
    if (!self)
        return;
    if (!messages.isEmpty())
        Q_EMIT messagesArrived(messages);
    for (const QByteArray &message : messages) {
        if (!self)
            return;
        RCVDATA = padded(message);
        Q_EMIT received(message);
    }
}

} // namespace ipconnect

/*
 * Carries LX200 bytes between three kinds of line (TCP sockets, a pseudo-terminal, a serial
 * device) and one Lx200Conversation per client, writing back the answers take() returns. A
 * conversation gets its ClientOrigin from originOf(), and gateway.clientGone() receives that
 * origin when the client goes. A read takes at most MAX_READ bytes, and the rest waits for a later
 * turn of the event loop. Lx200Service builds the lines from the settings and owns the mount they
 * refer to, so the lines must go before it.
 */
#include "lx200_server.h"

#include "frame/platform.h"
#include "frame/settings.h"
#include "links/allow_list.h"
#include "links/client_cap.h"
#include "links/ctrl_session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QSerialPort>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace lx200 {

namespace {

// A peer address as dotted IPv4 text (an IPv4 peer mapped into IPv6 included).
QString dotted(const QHostAddress &address) {
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);
    return ok ? QHostAddress(v4).toString() : address.toString();
}

// A fresh client id per call keeps two connections from one address apart.
ClientOrigin originOf(const QString &protocol, const QString &address) {
    ClientOrigin origin;
    origin.protocol = protocol;
    origin.address = address;
    origin.clientId = ::newClientId();
    return origin;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TCP

Lx200Server::Lx200Server(ClientGateway &gateway, const Lx200Mount &mount, quint16 port,
                         QObject *parent)
    : QObject(parent), gateway(gateway), mount(mount), server(new QTcpServer(this)),
      idleCheck(new QTimer(this)) {
    clock.start();
    connect(server, &QTcpServer::newConnection, this, &Lx200Server::onNewConnection);
    connect(idleCheck, &QTimer::timeout, this, &Lx200Server::checkIdle);
    server->listen(QHostAddress::AnyIPv4, port);
}

Lx200Server::~Lx200Server() {
    // New connections are cut off first; then drop() takes one client off the end per turn until
    // the list is empty.
    server->disconnect(this);
    while (!clients.empty())
        drop(clients.back().socket);
}

bool Lx200Server::listening() const {
    return server->isListening();
}

quint16 Lx200Server::serverPort() const {
    return server->serverPort();
}

// The pointer leads into the vector, so it holds only until a client is added or dropped.
Lx200Server::Client *Lx200Server::find(QTcpSocket *socket) {
    const auto it = std::find_if(clients.begin(), clients.end(),
                                 [socket](const Client &c) { return c.socket == socket; });
    return it == clients.end() ? nullptr : &*it;
}

void Lx200Server::onNewConnection() {
    while (QTcpSocket *socket = server->nextPendingConnection()) {
        const QString address = dotted(socket->peerAddress());
        // Tested before the limit, so a refused peer cannot push out a client being served.
        if (!allow_list::admits(settings::lx200Clients(), address)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        if (int(clients.size()) >= maxClients) {
            const auto quietest =
                client_cap::quietest(clients.begin(), clients.end(), [](const Client &c) {
                    return client_cap::Quietness{c.spoken, c.lastCommand};
                });
            drop(quietest->socket);
        }
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // A full buffer stops Qt reading from the socket, so a client that floods is held back by
        // TCP instead of filling memory.
        socket->setReadBufferSize(MAX_READ);
        Client client;
        client.socket = socket;
        client.conversation = std::make_unique<Lx200Conversation>(
            gateway, mount, originOf(QStringLiteral("LX200"), address));
        // Acceptance counts as the first sign of life: a client that says nothing still gets the
        // whole idleTimeout.
        client.lastCommand = clock.elapsed();
        clients.push_back(std::move(client));
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { drop(socket); });
        // A tenth of the idle time, kept within 10 to 1000 ms: 30000 gives 3000, cut to 1000, and
        // 50 gives 5, raised to 10. A silent client thus goes about one interval late at most.
        if (!idleCheck->isActive())
            idleCheck->start(std::clamp(idleTimeout / 10, 10, 1000));
    }
}

void Lx200Server::onReadyRead(QTcpSocket *socket) {
    Client *client = find(socket);
    // A call put off by the timer below can arrive after drop(), because the socket lives on until
    // deleteLater() takes effect.
    if (!client) {
        socket->readAll();
        return;
    }
    int recognized = 0;
    const QByteArray answers = client->conversation->take(socket->read(MAX_READ), &recognized);
    if (recognized > 0) {
        client->lastCommand = clock.elapsed();
        client->spoken = true;
    }
    if (!answers.isEmpty())
        socket->write(answers);
    // Counts what still waits in the socket's buffer after this write: 65536 bytes are allowed,
    // one more drops the client. The return matters, as client no longer points at a valid entry.
    if (socket->bytesToWrite() > MAX_UNREAD) {
        drop(socket);
        return;
    }
    // More than one read's worth waited: the rest on the next turn of the event loop.
    if (socket->bytesAvailable() > 0)
        QTimer::singleShot(0, socket, [this, socket] { onReadyRead(socket); });
}

void Lx200Server::drop(QTcpSocket *socket) {
    const auto it = std::find_if(clients.begin(), clients.end(),
                                 [socket](const Client &c) { return c.socket == socket; });
    if (it == clients.end())
        return;
    // The origin is copied because erasing the entry destroys its conversation. The signals are
    // cut before abort(), which would otherwise emit disconnected and come back here.
    // deleteLater() is needed since this may run inside one of the socket's own signals. The
    // gateway hears last, when the list is already in order.
    const ClientOrigin origin = it->conversation->origin();
    clients.erase(it);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    if (clients.empty())
        idleCheck->stop();
    gateway.clientGone(origin); // whatever it held is released
}

void Lx200Server::checkIdle() {
    const qint64 now = clock.elapsed();
    // Collected first, because drop() erases from the vector being walked.
    std::vector<QTcpSocket *> idle;
    for (const Client &client : clients)
        if (now - client.lastCommand >= idleTimeout)
            idle.push_back(client.socket);
    for (QTcpSocket *socket : idle)
        drop(socket);
}

// ---------------------------------------------------------------------------------------------
// The pseudo-terminal

Lx200Terminal::Lx200Terminal(ClientGateway &gateway, const Lx200Mount &mount, const QString &link,
                             QObject *parent)
    : QObject(parent), gateway(gateway), mount(mount), reopen(new QTimer(this)) {
    reopen->setInterval(REOPEN_CHECK_MS);
    connect(reopen, &QTimer::timeout, this, &Lx200Terminal::lookAgain);
    const platform::PseudoTerminal terminal = platform::openPseudoTerminal();
    if (terminal.handle < 0)
        return;
    handle = terminal.handle;
    terminalPath = terminal.path;
    notifier = new QSocketNotifier(handle, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &Lx200Terminal::onReadable);
    // linkPath stays empty unless the folder and the link were both made, which keeps the
    // destructor from removing a link it did not set.
    if (!link.isEmpty() && QDir().mkpath(QFileInfo(link).path()) &&
        platform::replaceLink(link, terminalPath))
        linkPath = link;
}

Lx200Terminal::~Lx200Terminal() {
    if (conversation)
        gateway.clientGone(conversation->origin());
    // The link goes with the terminal, unless a newer console has taken it over.
    if (!linkPath.isEmpty() && platform::linkTarget(linkPath) == terminalPath)
        QFile::remove(linkPath);
    // The notifier must stop watching the handle before it is closed.
    delete notifier;
    platform::closeHandle(handle);
}

void Lx200Terminal::onReadable() {
    char buffer[Lx200Server::MAX_READ];
    const qint64 got = platform::readTerminal(handle, buffer, sizeof buffer);
    if (got < 0) // the program closed the terminal: watched again without a busy loop
        closed();
    else if (got > 0)
        take(QByteArray(buffer, int(got)));
}

// The conversation begins with the first bytes, not with the opening: a program that opens the
// terminal and sends nothing gets no origin, and closed() then reports nobody gone.
void Lx200Terminal::take(const QByteArray &bytes) {
    if (!conversation)
        conversation = std::make_unique<Lx200Conversation>(
            gateway, mount, originOf(QStringLiteral("LX200 serial"), terminalPath));
    const QByteArray answers = conversation->take(bytes);
    if (!answers.isEmpty())
        platform::writeTerminal(handle, answers.constData(), answers.size());
}

void Lx200Terminal::closed() {
    // After a hang-up the handle would keep the notifier firing, so it is silenced and the timer
    // takes over the watching.
    notifier->setEnabled(false);
    reopen->start();
    if (conversation) {
        const ClientOrigin origin = conversation->origin();
        conversation.reset();
        gateway.clientGone(origin);
    }
}

void Lx200Terminal::lookAgain() {
    // While no program holds the terminal open, reading fails; once one does, it gives what
    // the program sent or nothing yet, and the notifier takes over.
    char buffer[Lx200Server::MAX_READ];
    const qint64 got = platform::readTerminal(handle, buffer, sizeof buffer);
    if (got < 0)
        return;
    // The probe may have read real bytes, up to MAX_READ; they go to take() below, or the
    // program's first command would be lost.
    reopen->stop();
    notifier->setEnabled(true);
    if (got > 0)
        take(QByteArray(buffer, int(got)));
}

// ---------------------------------------------------------------------------------------------
// A real serial line

Lx200SerialLine::Lx200SerialLine(ClientGateway &gateway, const Lx200Mount &mount,
                                 const QString &device, QObject *parent)
    : QObject(parent), gateway(gateway), port(new QSerialPort(device, this)) {
    port->setBaudRate(QSerialPort::Baud9600);
    port->setDataBits(QSerialPort::Data8);
    port->setParity(QSerialPort::NoParity);
    port->setStopBits(QSerialPort::OneStop);
    port->setFlowControl(QSerialPort::NoFlowControl);
    port->setReadBufferSize(Lx200Server::MAX_READ);
    if (!port->open(QIODevice::ReadWrite))
        return;
    conversation = std::make_unique<Lx200Conversation>(
        gateway, mount, originOf(QStringLiteral("LX200 serial"), device));
    connect(port, &QSerialPort::readyRead, this, &Lx200SerialLine::onReadyRead);
    connect(port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) {
        // The conversation is reset before close(), so a further error raised while closing finds
        // nothing to do and the gateway is told once.
        if (error == QSerialPort::ResourceError && conversation) { // the device went away
            const ClientOrigin origin = conversation->origin();
            conversation.reset();
            port->close();
            this->gateway.clientGone(origin);
        }
    });
}

Lx200SerialLine::~Lx200SerialLine() {
    if (conversation)
        gateway.clientGone(conversation->origin());
}

bool Lx200SerialLine::isOpen() const {
    return port->isOpen();
}

void Lx200SerialLine::onReadyRead() {
    if (!conversation)
        return;
    const QByteArray answers = conversation->take(port->read(Lx200Server::MAX_READ));
    if (!answers.isEmpty())
        port->write(answers);
    if (port->bytesAvailable() > 0)
        QTimer::singleShot(0, this, &Lx200SerialLine::onReadyRead);
}

// ---------------------------------------------------------------------------------------------
// The service

Lx200Service::Lx200Service(ctrl_session::CtrlSession &session, ClientGateway &gateway,
                           QObject *parent)
    : QObject(parent), gateway(gateway), mount_(new Lx200Mount(session, this)) {}

// The lines hold a reference to *mount_, so they go here, before QObject's destructor deletes it
// as a child.
Lx200Service::~Lx200Service() {
    closeAll();
}

// The QPointers turn null when their objects are deleted, and deleting null does nothing, so this
// can be called repeatedly.
void Lx200Service::closeAll() {
    delete tcp;
    delete pty;
    delete serial;
}

void Lx200Service::reopen() {
    // Closing first frees the TCP port and the serial device for the new objects, and drops
    // connected clients even when no setting changed.
    closeAll();
    if (!settings::lx200Server())
        return;
    if (const std::optional<quint16> port = settings::lx200Port())
        tcp = new Lx200Server(gateway, *mount_, *port, this);
    pty = new Lx200Terminal(gateway, *mount_, settings::lx200TerminalLink(), this);
    const QString device = settings::lx200SerialDevice();
    if (!device.isEmpty())
        serial = new Lx200SerialLine(gateway, *mount_, device, this);
}

} // namespace lx200

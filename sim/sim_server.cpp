/*
 * Connects consoles over TCP to one mount model and one parameter table. Incoming bytes pass
 * through a framer kept for each client to handle(), which gives parameter messages to the table
 * and the other known ones to the model. What the model wants to say waits in its outbox until
 * flushOutbox() broadcasts it, after each message and each tick. One timer advances the model and
 * a second one broadcasts positions. start() has to succeed first, as it creates the model and the
 * listening socket. The client list is shared by all these handlers, so code that walks it must
 * not let entries vanish underneath.
 */
#include "sim_server.h"

#include "frame/platform.h"
#include "sky/convert.h"

#include <QDateTime>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdio>

namespace sim {

using namespace ctrl_protocol;

namespace {

// 1296000 arcseconds are the full circle of 360 degrees.
QString hours(double arcsec) {
    return convert::REALTOHOUR(convert::CHECKBOUND(arcsec, 0, 1296000)).trimmed();
}

QString degrees(double arcsec) {
    return convert::REALTODEG(arcsec).trimmed();
}

// Padded to four digits: 10 is shown as 0x000a.
QString hex16(quint16 value) {
    return QStringLiteral("0x%1").arg(value, 4, 16, QLatin1Char('0'));
}

// Line feeds are shown as \n, so that a text packet stays on one line of the log.
QString printable(const QByteArray &text) {
    QString out = QString::fromUtf8(text);
    out.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

} // namespace

QString describeConsole(const TConsoleMsg &msg) {
    // The 32 bits are read as an unsigned fraction of a full turn: 0x40000000 is a quarter, 324000
    // arcseconds or 6 hours. The cast keeps the upper half of the circle from turning negative.
    const double ra = double(quint32(msg.raRaw)) / 4294967296.0 * 1296000.0;
    const double dec = wireToAngle(msg.deRaw);
    switch (msg.kind) {
    case TConsoleMsg::Kind::INVALID:
        return QStringLiteral("malformed message");
    case TConsoleMsg::Kind::GOTO:
        return QStringLiteral("go-to RA %1 Dec %2").arg(hours(ra), degrees(dec));
    case TConsoleMsg::Kind::BUTTONS:
        // This bit makes the message a calibration, so its coordinates are logged in place of the
        // button and speed numbers.
        if (msg.BUTTONS & 4096)
            return QStringLiteral("calibrate at RA %1 Dec %2").arg(hours(ra), degrees(dec));
        return QStringLiteral("buttons %1 speed %2").arg(msg.BUTTONS).arg(msg.SPEED);
    case TConsoleMsg::Kind::IoDirection:
        return QStringLiteral("IO directions block %1 inputs %2")
            .arg(msg.block)
            .arg(hex16(msg.bits));
    case TConsoleMsg::Kind::IoSet:
        return QStringLiteral("IO set block %1 outputs %2").arg(msg.block).arg(hex16(msg.bits));
    case TConsoleMsg::Kind::EMERGENCY:
        return msg.VALUE ? QStringLiteral("emergency stop") : QStringLiteral("emergency release");
    case TConsoleMsg::Kind::CalibrateRef:
        return QStringLiteral("set reference");
    case TConsoleMsg::Kind::ParamRequest:
        return QStringLiteral("parameter request");
    case TConsoleMsg::Kind::ParamText:
        return QStringLiteral("parameter text %1").arg(printable(msg.TEXT));
    case TConsoleMsg::Kind::ParamEnd:
        return QStringLiteral("parameter end");
    case TConsoleMsg::Kind::UNKNOWN:
        break;
    }
    return QStringLiteral("unknown message type %1").arg(msg.type);
}

QString describeCtrl(const QByteArray &bytes) {
    const TCtrlMsg msg = decodeCtrl(bytes);
    switch (msg.kind) {
    case TCtrlMsg::Kind::POSITION:
        return QStringLiteral("position LST %1 RA %2 Dec %3 state %4")
            .arg(hours(msg.pos.LST), hours(msg.pos.RA), degrees(msg.pos.DE))
            .arg(msg.pos.state);
    case TCtrlMsg::Kind::ALERT: {
        QString text =
            QStringLiteral("alert flags %1 value %2").arg(msg.alert.flags).arg(msg.alert.VALUE);
        // The extension and the target are printed only when their flag bits say that the alert
        // carries them.
        if (msg.alert.flags & MSG_EXT)
            text += QStringLiteral(" extension %1").arg(msg.alert.ext);
        if (msg.alert.flags & MSG_GOTO)
            text += QStringLiteral(" target RA %1 Dec %2")
                        .arg(hours(msg.alert.RA), degrees(msg.alert.DE));
        return text;
    }
    case TCtrlMsg::Kind::IoReport:
        return QStringLiteral("IO report block %1 bits %2").arg(msg.block).arg(hex16(msg.bits));
    case TCtrlMsg::Kind::EmergencyState:
        return QStringLiteral("emergency state %1").arg(msg.VALUE);
    case TCtrlMsg::Kind::ParamText:
        return QStringLiteral("parameter text %1").arg(printable(msg.TEXT));
    case TCtrlMsg::Kind::ParamEnd:
        return QStringLiteral("parameter end");
    default:
        return QStringLiteral("message type %1").arg(msg.type);
    }
}

TSimServer::TSimServer(const TSimOptions &opts, QObject *parent) : QObject(parent), options(opts) {
    // Only the wiring is done here. Both timers stay idle until start(), and the model does not
    // exist yet.
    params.setLog([this](const QString &text) { log(text); });
    connect(&tickTimer, &QTimer::timeout, this, &TSimServer::onTick);
    connect(&reportTimer, &QTimer::timeout, this, &TSimServer::onReport);
}

TSimServer::~TSimServer() {
    for (auto &client : clients) {
        // abort() can emit disconnected, and onDisconnected() would then erase from the list this
        // loop is walking; the signals are therefore cut first.
        QObject::disconnect(client->socket, nullptr, this, nullptr);
        client->socket->abort();
        delete client->socket;
    }
    clients.clear();
}

void TSimServer::log(const QString &text) const {
    if (!options.verbose)
        return;
    const QString line =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("hh:mm:ss.zzz ")) + text;
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

// The order matters: file, then command line, then a model built from the resulting table, then
// the socket. The timers start last, once nothing can fail any more, so onTick() and onReport()
// find a model in place.
bool TSimServer::start(QString *error) {
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // A file that does not exist yet is no error; the built-in defaults stay in force. One that
    // exists but cannot be opened stops the start.
    if (!options.paramFile.isEmpty() && QFile::exists(options.paramFile)) {
        QString why;
        if (!params.load(options.paramFile, &why))
            return fail(QStringLiteral("cannot read %1: %2").arg(options.paramFile, why));
    }
    // Settings given on the command line win over the file.
    auto set = [&](const char *name, const QString &value) {
        QString why;
        if (!params.set(QString::fromLatin1(name), value, &why))
            log(QStringLiteral("option ignored: %1").arg(why));
    };
    // set() takes text, so the arcseconds are first written as an angle: 188694 stands for
    // 52d24'54". A value out of range is only logged, and the table keeps what it had.
    if (options.LAT)
        set("Latitude", degrees(*options.LAT));
    if (options.LONG)
        set("Longitude", degrees(*options.LONG));
    if (options.sunLimit)
        set("Sun_Limit", QString::number(*options.sunLimit));
    if (options.slewRate)
        set("Slew_Rate", QString::number(*options.slewRate));
    if (options.flipRange)
        set("Flip_Range", QString::number(*options.flipRange));
    if (options.limit)
        set("Meridian_Limit", QString::number(*options.limit));
    // The option can only switch the loop on; without it the value from the file stands.
    if (options.ioLoop)
        set("Loop", QStringLiteral("Yes"));

    const QDateTime start =
        options.startTime.isValid() ? options.startTime : QDateTime::currentDateTimeUtc();
    mount_ = std::make_unique<TMount>(params.settings(), julianDate(start.toMSecsSinceEpoch()));
    mount_->setLog([this](const QString &text) { log(text); });
    if (options.ofDate)
        mount_->setSunSource(planetsSunOfDate);

    QHostAddress address;
    if (!address.setAddress(options.HOST))
        return fail(QStringLiteral("\"%1\" is not an IP address").arg(options.HOST));
    server = new QTcpServer(this);
    connect(server, &QTcpServer::newConnection, this, &TSimServer::onNewConnection);
    if (!server->listen(address, options.PORT))
        return fail(QStringLiteral("cannot listen on %1:%2: %3")
                        .arg(options.HOST)
                        .arg(options.PORT)
                        .arg(server->errorString()));
    clock.start();
    // The clock has just been started, so the first tick measures its step from this moment.
    lastTickMs = 0;
    tickTimer.start(TICK_MS);
    // A rate of 3 gives 333 ms. Rates above 1000 would truncate to 0, which makes a timer fire
    // without pause, hence the minimum of 1.
    reportTimer.start(qMax(1, int(1000.0 / options.rate)));
    return true;
}

// Asks the socket rather than the options, so a port chosen by the system is reported as its real
// number; 0 before start() has created the server.
quint16 TSimServer::PORT() const {
    return server ? server->serverPort() : 0;
}

void TSimServer::onNewConnection() {
    // Several connections may be waiting when the signal arrives, so the queue is emptied.
    while (server->hasPendingConnections()) {
        QTcpSocket *socket = server->nextPendingConnection();
        // Done before the client count is tested: when all 16 places are taken, a host that
        // connects again frees its own place first.
        if (!options.keepConnections)
            dropOlderFrom(*socket);
        if (int(clients.size()) >= MAX_CLIENTS) {
            log(QStringLiteral("console from %1 turned away: %2 already connected")
                    .arg(socket->peerAddress().toString())
                    .arg(clients.size()));
            // This socket never entered the client list and has no handlers attached, so it is
            // disposed of right here.
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto client = std::make_unique<TClient>();
        client->socket = socket;
        clients.push_back(std::move(client));
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this,
                [this, socket] { onDisconnected(socket); });
        log(QStringLiteral("console connected from %1:%2")
                .arg(socket->peerAddress().toString())
                .arg(socket->peerPort()));
        // The greeting goes to the new console alone, unlike the model's outbox, which goes to
        // everyone.
        for (const QByteArray &report : mount_->greeting())
            send(socket, report);
    }
}

void TSimServer::dropOlderFrom(const QTcpSocket &newer) {
    // A console that connects again has given up its older connection, which may sit on a
    // path that stalled: what is still in flight there must not be acted on once the new
    // link is up, so the older one is reset and its unread bytes discarded.
    const QHostAddress host = newer.peerAddress();
    // Collected first because drop() erases from the client list, which would invalidate a loop
    // over it.
    std::vector<QTcpSocket *> older;
    for (const auto &c : clients)
        if (c->socket->peerAddress().isEqual(host, QHostAddress::TolerantConversion))
            older.push_back(c->socket);
    for (QTcpSocket *socket : older) {
        log(QStringLiteral("older connection from %1:%2 dropped: the console's host connected "
                           "again from port %3")
                .arg(host.toString())
                .arg(socket->peerPort())
                .arg(newer.peerPort()));
        // Must come before drop(), whose abort() closes the descriptor this call needs.
        platform::resetOnClose(socket->socketDescriptor());
        drop(socket);
    }
}

// Searches by address only, so a pointer whose client is already gone is never dereferenced; the
// delayed call queued in send() relies on this.
void TSimServer::drop(QTcpSocket *socket) {
    for (auto it = clients.begin(); it != clients.end(); ++it)
        if ((*it)->socket == socket) {
            clients.erase(it);
            // Cutting the signals before abort() keeps onDisconnected() from running for a client
            // that has just been erased.
            QObject::disconnect(socket, nullptr, this, nullptr);
            socket->abort();
            socket->deleteLater();
            return;
        }
}

void TSimServer::onDisconnected(QTcpSocket *socket) {
    for (auto it = clients.begin(); it != clients.end(); ++it) {
        if ((*it)->socket != socket)
            continue;
        clients.erase(it);
        log(QStringLiteral("console disconnected"));
        // Deletion waits for the event loop, because this runs inside a signal of the same socket.
        socket->deleteLater();
        return;
    }
}

void TSimServer::onReadyRead(QTcpSocket *socket) {
    TClient *client = nullptr;
    for (auto &c : clients)
        if (c->socket == socket)
            client = c.get();
    if (!client)
        return;
    const QByteArray bytes = socket->readAll();
    const qsizetype before = client->framer.pending();
    const QList<QByteArray> messages = client->framer.feed(bytes);
    // Bytes held before plus bytes read, less those still held and those delivered, are what the
    // framer threw away. With none held, 30 read, one message of 20 out and 3 still held, 7 were
    // dropped.
    const qsizetype dropped = before + bytes.size() - client->framer.pending() -
                              messages.size() * qsizetype(CONSOLE_MSG_LEN);
    if (dropped > 0)
        log(QStringLiteral("in  %1 byte(s) dropped: length field not 20").arg(dropped));
    for (const QByteArray &message : messages) {
        handle(*client, message);
        // Messages already cut from the stream are not acted on once the connection has ended. The
        // drop in send() is delayed, so it does not free the client during this loop.
        if (client->socket->state() != QAbstractSocket::ConnectedState)
            break;
    }
}

void TSimServer::handle(TClient &from, const QByteArray &message) {
    const TConsoleMsg msg = decodeConsole(message);
    log(QStringLiteral("in  ") + describeConsole(msg));
    switch (msg.kind) {
    case TConsoleMsg::Kind::INVALID:
    case TConsoleMsg::Kind::UNKNOWN:
        break; // logged above, ignored
    case TConsoleMsg::Kind::ParamRequest:
        // The table goes only to the console that asked for it.
        for (const QByteArray &packet : params.answer())
            send(from.socket, packet);
        break;
    case TConsoleMsg::Kind::ParamText:
    case TConsoleMsg::Kind::ParamEnd: {
        QList<QByteArray> reply;
        // True means a whole transfer was accepted, so the model and the file are updated once for
        // each transfer, not for each line.
        if (params.feed(from.inbox, msg, reply))
            applySettings();
        for (const QByteArray &packet : reply)
            send(from.socket, packet);
        break;
    }
    default:
        mount_->HANDLE(msg);
        break;
    }
    // Sends what the message caused at once instead of waiting for the next tick.
    flushOutbox();
}

bool TSimServer::saveParams(QString *why) const {
    // Without a parameter file there is nothing to write, and that counts as success.
    return options.paramFile.isEmpty() || params.save(options.paramFile, why);
}

void TSimServer::applySettings() {
    // The model takes the new settings before the file is written, so a failed save does not undo
    // them. That failure is printed even without the verbose option.
    mount_->setSettings(params.settings());
    QString why;
    if (!saveParams(&why)) {
        std::fprintf(stderr, "mountrix_sim: cannot save %s: %s\n",
                     options.paramFile.toLocal8Bit().constData(), why.toLocal8Bit().constData());
        std::fflush(stderr);
    }
}

void TSimServer::send(QTcpSocket *to, const QByteArray &message) {
    if (to->state() != QAbstractSocket::ConnectedState)
        return;
    // Measured before writing, so the queue can pass the limit by one message; from then on
    // nothing more is queued for this console.
    if (to->bytesToWrite() > MAX_QUEUED) {
        // The console stopped reading. Drop it later: the caller may be walking the list.
        log(QStringLiteral("console not reading: dropped"));
        // If several messages are refused before the event loop runs, each queues its own drop;
        // the first removes the client and the later ones find no match.
        QMetaObject::invokeMethod(
            this, [this, to] { drop(to); }, Qt::QueuedConnection);
        return;
    }
    to->write(message);
    log(QStringLiteral("out ") + describeCtrl(message));
}

void TSimServer::broadcast(const QByteArray &message) {
    // Sending works from a copy of the socket pointers, so the loop does not depend on the client
    // list staying unchanged.
    QList<QTcpSocket *> sockets;
    for (auto &c : clients)
        sockets.append(c->socket);
    for (QTcpSocket *socket : sockets)
        send(socket, message);
}

// Reports taken while no console is connected are not kept for later ones.
void TSimServer::flushOutbox() {
    for (const QByteArray &report : mount_->takeOutbox())
        broadcast(report);
}

void TSimServer::onTick() {
    const qint64 now = clock.elapsed();
    // Uses the time that really passed, not the nominal 20 ms, so a late tick loses nothing: 25 ms
    // at a time scale of 60 advances the model by 1.5 seconds.
    const double seconds = double(now - lastTickMs) / 1000.0 * options.timeScale;
    lastTickMs = now;
    mount_->advance(seconds);
    flushOutbox();
}

// Runs on its own timer and does not advance the model, so a report reflects the state left by the
// last tick or command.
void TSimServer::onReport() {
    if (!clients.empty())
        broadcast(mount_->positionReport());
}

} // namespace sim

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

QString hours(double arcsec) {
    return convert::REALTOHOUR(convert::CHECKBOUND(arcsec, 0, 1296000)).trimmed();
}

QString degrees(double arcsec) {
    return convert::REALTODEG(arcsec).trimmed();
}

QString hex16(quint16 value) {
    return QStringLiteral("0x%1").arg(value, 4, 16, QLatin1Char('0'));
}

QString printable(const QByteArray &text) {
    QString out = QString::fromUtf8(text);
    out.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

} // namespace

QString DESCRIBE_CONSOLE(const TConsoleMsg &msg) {
    const double ra = double(quint32(msg.RA_RAW)) / 4294967296.0 * 1296000.0;
    const double dec = WIRE_TO_ANGLE(msg.DE_RAW);
    switch (msg.KIND) {
    case TConsoleMsg::Kind::INVALID:
        return QStringLiteral("malformed message");
    case TConsoleMsg::Kind::GOTO:
        return QStringLiteral("go-to RA %1 Dec %2").arg(hours(ra), degrees(dec));
    case TConsoleMsg::Kind::BUTTONS:
        if (msg.BUTTONS & 4096)
            return QStringLiteral("calibrate at RA %1 Dec %2").arg(hours(ra), degrees(dec));
        return QStringLiteral("buttons %1 speed %2").arg(msg.BUTTONS).arg(msg.SPEED);
    case TConsoleMsg::Kind::IO_DIRECTION:
        return QStringLiteral("IO directions block %1 inputs %2")
            .arg(msg.BLOCK)
            .arg(hex16(msg.BITS));
    case TConsoleMsg::Kind::IO_SET:
        return QStringLiteral("IO set block %1 outputs %2").arg(msg.BLOCK).arg(hex16(msg.BITS));
    case TConsoleMsg::Kind::EMERGENCY:
        return msg.VALUE ? QStringLiteral("emergency stop") : QStringLiteral("emergency release");
    case TConsoleMsg::Kind::CALIBRATE_REF:
        return QStringLiteral("set reference");
    case TConsoleMsg::Kind::PARAM_REQUEST:
        return QStringLiteral("parameter request");
    case TConsoleMsg::Kind::PARAM_TEXT:
        return QStringLiteral("parameter text %1").arg(printable(msg.TEXT));
    case TConsoleMsg::Kind::PARAM_END:
        return QStringLiteral("parameter end");
    case TConsoleMsg::Kind::UNKNOWN:
        break;
    }
    return QStringLiteral("unknown message type %1").arg(msg.TYPE);
}

QString DESCRIBE_CTRL(const QByteArray &bytes) {
    const TCtrlMsg msg = DECODE_CTRL(bytes);
    switch (msg.KIND) {
    case TCtrlMsg::Kind::POSITION:
        return QStringLiteral("position LST %1 RA %2 Dec %3 state %4")
            .arg(hours(msg.POS.LST), hours(msg.POS.RA), degrees(msg.POS.DE))
            .arg(msg.POS.STATE);
    case TCtrlMsg::Kind::ALERT: {
        QString text =
            QStringLiteral("alert flags %1 value %2").arg(msg.ALERT.FLAGS).arg(msg.ALERT.VALUE);
        if (msg.ALERT.FLAGS & MSG_EXT)
            text += QStringLiteral(" extension %1").arg(msg.ALERT.EXT);
        if (msg.ALERT.FLAGS & MSG_GOTO)
            text += QStringLiteral(" target RA %1 Dec %2")
                        .arg(hours(msg.ALERT.RA), degrees(msg.ALERT.DE));
        return text;
    }
    case TCtrlMsg::Kind::IO_REPORT:
        return QStringLiteral("IO report block %1 bits %2").arg(msg.BLOCK).arg(hex16(msg.BITS));
    case TCtrlMsg::Kind::EMERGENCY_STATE:
        return QStringLiteral("emergency state %1").arg(msg.VALUE);
    case TCtrlMsg::Kind::PARAM_TEXT:
        return QStringLiteral("parameter text %1").arg(printable(msg.TEXT));
    case TCtrlMsg::Kind::PARAM_END:
        return QStringLiteral("parameter end");
    default:
        return QStringLiteral("message type %1").arg(msg.TYPE);
    }
}

TSimServer::TSimServer(const TSimOptions &opts, QObject *parent) : QObject(parent), options(opts) {
    params.SET_LOG([this](const QString &text) { log(text); });
    connect(&tickTimer, &QTimer::timeout, this, &TSimServer::onTick);
    connect(&reportTimer, &QTimer::timeout, this, &TSimServer::onReport);
}

TSimServer::~TSimServer() {
    for (auto &client : clients) {
        QObject::disconnect(client->socket, nullptr, this, nullptr);
        client->socket->abort();
        delete client->socket;
    }
    clients.clear();
}

void TSimServer::log(const QString &text) const {
    if (!options.VERBOSE)
        return;
    const QString line =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("hh:mm:ss.zzz ")) + text;
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

bool TSimServer::START(QString *error) {
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (!options.PARAM_FILE.isEmpty() && QFile::exists(options.PARAM_FILE)) {
        QString why;
        if (!params.LOAD(options.PARAM_FILE, &why))
            return fail(QStringLiteral("cannot read %1: %2").arg(options.PARAM_FILE, why));
    }
    // Settings given on the command line win over the file.
    auto set = [&](const char *name, const QString &value) {
        QString why;
        if (!params.SET(QString::fromLatin1(name), value, &why))
            log(QStringLiteral("option ignored: %1").arg(why));
    };
    if (options.LAT)
        set("Latitude", degrees(*options.LAT));
    if (options.LONG)
        set("Longitude", degrees(*options.LONG));
    if (options.SUN_LIMIT)
        set("Sun_Limit", QString::number(*options.SUN_LIMIT));
    if (options.SLEW_RATE)
        set("Slew_Rate", QString::number(*options.SLEW_RATE));
    if (options.FLIP_RANGE)
        set("Flip_Range", QString::number(*options.FLIP_RANGE));
    if (options.LIMIT)
        set("Meridian_Limit", QString::number(*options.LIMIT));
    if (options.IO_LOOP)
        set("Loop", QStringLiteral("Yes"));

    const QDateTime start =
        options.START_TIME.isValid() ? options.START_TIME : QDateTime::currentDateTimeUtc();
    mount = std::make_unique<TMount>(params.SETTINGS(), JULIAN_DATE(start.toMSecsSinceEpoch()));
    mount->SET_LOG([this](const QString &text) { log(text); });
    if (options.ofDate)
        mount->SET_SUN_SOURCE(planetsSunOfDate);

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
    lastTickMs = 0;
    tickTimer.start(TICK_MS);
    reportTimer.start(qMax(1, int(1000.0 / options.RATE)));
    return true;
}

quint16 TSimServer::PORT() const {
    return server ? server->serverPort() : 0;
}

void TSimServer::onNewConnection() {
    while (server->hasPendingConnections()) {
        QTcpSocket *socket = server->nextPendingConnection();
        if (!options.keepConnections)
            dropOlderFrom(*socket);
        if (int(clients.size()) >= MAX_CLIENTS) {
            log(QStringLiteral("console from %1 turned away: %2 already connected")
                    .arg(socket->peerAddress().toString())
                    .arg(clients.size()));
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
        for (const QByteArray &report : mount->GREETING())
            send(socket, report);
    }
}

void TSimServer::dropOlderFrom(const QTcpSocket &newer) {
    // A console that connects again has given up its older connection, which may sit on a
    // path that stalled: what is still in flight there must not be acted on once the new
    // link is up, so the older one is reset and its unread bytes discarded.
    const QHostAddress host = newer.peerAddress();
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
        platform::resetOnClose(socket->socketDescriptor());
        drop(socket);
    }
}

void TSimServer::drop(QTcpSocket *socket) {
    for (auto it = clients.begin(); it != clients.end(); ++it)
        if ((*it)->socket == socket) {
            clients.erase(it);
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
    const qsizetype before = client->framer.PENDING();
    const QList<QByteArray> messages = client->framer.FEED(bytes);
    const qsizetype dropped = before + bytes.size() - client->framer.PENDING() -
                              messages.size() * qsizetype(CONSOLE_MSG_LEN);
    if (dropped > 0)
        log(QStringLiteral("in  %1 byte(s) dropped: length field not 20").arg(dropped));
    for (const QByteArray &message : messages) {
        handle(*client, message);
        if (client->socket->state() != QAbstractSocket::ConnectedState)
            break;
    }
}

void TSimServer::handle(TClient &from, const QByteArray &message) {
    const TConsoleMsg msg = DECODE_CONSOLE(message);
    log(QStringLiteral("in  ") + DESCRIBE_CONSOLE(msg));
    switch (msg.KIND) {
    case TConsoleMsg::Kind::INVALID:
    case TConsoleMsg::Kind::UNKNOWN:
        break; // logged above, ignored
    case TConsoleMsg::Kind::PARAM_REQUEST:
        for (const QByteArray &packet : params.ANSWER())
            send(from.socket, packet);
        break;
    case TConsoleMsg::Kind::PARAM_TEXT:
    case TConsoleMsg::Kind::PARAM_END: {
        QList<QByteArray> reply;
        if (params.FEED(from.inbox, msg, reply))
            applySettings();
        for (const QByteArray &packet : reply)
            send(from.socket, packet);
        break;
    }
    default:
        mount->HANDLE(msg);
        break;
    }
    flushOutbox();
}

bool TSimServer::SAVE_PARAMS(QString *why) const {
    return options.PARAM_FILE.isEmpty() || params.SAVE(options.PARAM_FILE, why);
}

void TSimServer::applySettings() {
    mount->SET_SETTINGS(params.SETTINGS());
    QString why;
    if (!SAVE_PARAMS(&why)) {
        std::fprintf(stderr, "mountrix_sim: cannot save %s: %s\n",
                     options.PARAM_FILE.toLocal8Bit().constData(), why.toLocal8Bit().constData());
        std::fflush(stderr);
    }
}

void TSimServer::send(QTcpSocket *to, const QByteArray &message) {
    if (to->state() != QAbstractSocket::ConnectedState)
        return;
    if (to->bytesToWrite() > MAX_QUEUED) {
        // The console stopped reading. Drop it later: the caller may be walking the list.
        log(QStringLiteral("console not reading: dropped"));
        QMetaObject::invokeMethod(
            this, [this, to] { drop(to); }, Qt::QueuedConnection);
        return;
    }
    to->write(message);
    log(QStringLiteral("out ") + DESCRIBE_CTRL(message));
}

void TSimServer::broadcast(const QByteArray &message) {
    QList<QTcpSocket *> sockets;
    for (auto &c : clients)
        sockets.append(c->socket);
    for (QTcpSocket *socket : sockets)
        send(socket, message);
}

void TSimServer::flushOutbox() {
    for (const QByteArray &report : mount->TAKE_OUTBOX())
        broadcast(report);
}

void TSimServer::onTick() {
    const qint64 now = clock.elapsed();
    const double seconds = double(now - lastTickMs) / 1000.0 * options.TIME_SCALE;
    lastTickMs = now;
    mount->ADVANCE(seconds);
    flushOutbox();
}

void TSimServer::onReport() {
    if (!clients.empty())
        broadcast(mount->POSITION_REPORT());
}

} // namespace sim

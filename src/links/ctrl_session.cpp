#include "ctrl_session.h"

#include "frame/params.h"
#include "links/adapter_info.h"
#include "links/planetarium_protocol.h"
#include "sky/convert.h"

#include <QTcpSocket>

namespace ctrl_session {

namespace cp = ctrl_protocol;
using ipconnect::TTCP_Client;
using ipconnect::TTCP_SERVER;

CtrlSession::CtrlSession(QObject *parent)
    : QObject(parent),
      TRANSFER(new param_transfer::TParamTransfer(
          [this](const QByteArray &message) { return SEND(message) == TSendResult::SENT; },
          [this] { return OBJECT_LINE ? OBJECT_LINE() : QString(); }, this)) {
    TRANSFER->REPORT = [this](const QString &text) { guard::RUN(REPORT, [&] { REPORT(text); }); };
    guard::CONNECT(this, &CtrlSession::PARAM_PACKET, TRANSFER,
                   &param_transfer::TParamTransfer::RECEIVE, &REPORT);
    guard::CONNECT(this, &CtrlSession::LINK_DOWN, TRANSFER,
                   &param_transfer::TParamTransfer::LINK_LOST, &REPORT);
    ADDRESS_LIST = [] {
        QStringList list;
        uAdapterInfo::GET_IP_LIST(list);
        return list;
    };
}

CtrlSession::~CtrlSession() {
    if (CTRL)
        CTRL->disconnect(this);
}

void CtrlSession::START() {
    if (started)
        return;
    started = true;
    clock.start();
    scan = std::make_unique<ipconnect::TTCP_Scan>();
    Q_EMIT LINK_DOWN();
    NEW_CTRL();
    if (params::GET_BPARAM(QStringLiteral("TCP_Server")))
        NEW_STELL();
}

void CtrlSession::NEW_CTRL() {
    if (CTRL) {
        TTCP_Client *old = CTRL;
        // Nothing more is wanted from it, not even its disconnect: the link state is ours.
        old->disconnect(this);
        old->DISCONNECT(false);
        old->deleteLater();
    }
    if (linkUp)
        SET_LINK(false);
    auto *client = new TTCP_Client(params::GET_PARAM(QStringLiteral("TCP_Remote_Host")),
                                   params::GET_IPARAM(QStringLiteral("TCP_Remote_Port")), this);
    guard::CONNECT(client, &TTCP_Client::DATA_ARRIVED, this, &CtrlSession::ONDATA, &REPORT);
    guard::CONNECT(client, &TTCP_Client::MESSAGES, this, &CtrlSession::ONMESSAGES, &REPORT);
    guard::CONNECT(client, &TTCP_Client::CONNECTED_EVENT, this, &CtrlSession::ONCONNECTED, &REPORT);
    guard::CONNECT(client, &TTCP_Client::DISCONNECTED_EVENT, this, &CtrlSession::ONDISCONNECTED,
                   &REPORT);
    CTRL = client;
    Q_EMIT CLIENT_CHANGED(client);
}

void CtrlSession::NEW_STELL() {
    if (STELL)
        delete STELL.data(); // closed now: the new server may want the same port at once
    if (!params::GET_BPARAM(QStringLiteral("TCP_Server")))
        return;
    // A port number outside 0..65535 would be cut to 16 bits and open some other port.
    const int port = params::GET_IPARAM(QStringLiteral("TCP_Server_Port"));
    if (port < 0 || port > 65535)
        return;
    auto *server = new TTCP_SERVER(port, this);
    guard::CONNECT(server, &TTCP_SERVER::DATA_ARRIVED, this, &CtrlSession::ONDATA, &REPORT);
    guard::CONNECT(server, &TTCP_SERVER::RECEIVED, this, &CtrlSession::ONPLANETARIUM, &REPORT);
    STELL = server;
}

void CtrlSession::TICK() {
    if (!started)
        return;
    // An attempt whose answer is already in does not make way for a new one.
    if (CTRL && CTRL->POLL_CONNECT()) {
        WATCH();
        return;
    }
    // Abandoned after one tick, as every tick without a link starts afresh: on the same client
    // while the address stays, on a new one when the scan or the editor changed it.
    if (doScan)
        SCAN_STEP();
    scanFirst = false;
    const QString host = params::GET_PARAM(QStringLiteral("TCP_Remote_Host"));
    const int port = params::GET_IPARAM(QStringLiteral("TCP_Remote_Port"));
    if (CTRL && CTRL->HOST() == host && int(CTRL->PORT()) == port)
        CTRL->RESTART();
    else
        NEW_CTRL();
}

void CtrlSession::SCAN_STEP() {
    const QString probe = scanFirst ? scan->Start(ADDRESS_LIST()) : scan->Next();
    const qsizetype colon = probe.indexOf(u':');
    if (colon < 0)
        return; // a carry step: host and port stay as they are
    const QString host = probe.left(colon);
    const QString port = probe.mid(colon + 1);
    Q_EMIT SCAN_PROBE(host, port, scanFirst);
    params::SET_PARAM(QStringLiteral("TCP_Remote_Host"), host, QStringLiteral("connect"));
    params::SET_PARAM(QStringLiteral("TCP_Remote_Port"), port, QStringLiteral("connect"));
}

void CtrlSession::REQUEST_SCAN() {
    doScan = true;
    scanFirst = true;
}

void CtrlSession::WATCH() {
    if (lastMessage < 0 || steadySince < 0)
        return;
    // Only a controller that has reported steadily is expected to go on doing so; one that
    // speaks only on change is never called silent.
    if (lastMessage - steadySince < WATCHDOG.STEADY_SPAN)
        return;
    const qint64 quiet = clock.elapsed() - lastMessage;
    if (quiet >= WATCHDOG.DROP) {
        // Reconnect through the normal cycle; what the socket still held for it is dropped.
        CTRL->DISCONNECT(true);
        ONDISCONNECTED();
        return;
    }
    if (quiet >= WATCHDOG.SILENT && !silent) {
        silent = true;
        Q_EMIT NOT_RESPONDING();
    }
}

TSendResult CtrlSession::SEND(const QByteArray &message) {
    if (!CTRL || !CTRL->CONNECTED())
        return TSendResult::NOT_CONNECTED;
    if (silent)
        return TSendResult::NOT_RESPONDING;
    return SEND_ALWAYS(message);
}

TSendResult CtrlSession::SEND_ALWAYS(const QByteArray &message) {
    if (!CTRL || !CTRL->TCPSEND(message, int(message.size())))
        return TSendResult::NOT_CONNECTED;
    return TSendResult::SENT;
}

TSendResult CtrlSession::SEND_GOTO(double RA, double DE) {
    return SEND(cp::ENCODE_GOTO(convert::TEXT_ROUNDED_RA(RA), convert::TEXT_ROUNDED_DEC(DE)));
}

void CtrlSession::SEND_EMERGENCY(int VALUE) {
    QByteArray message = cp::ENCODE_EMERGENCY(VALUE != 0);
    cp::PUT16(message, 6, quint16(VALUE)); // the message's own value: 1 stop, 0 release
    if (CTRL && CTRL->CONNECTED() && SEND_ALWAYS(message) == TSendResult::SENT) {
        pendingEmergency = -1;
        Q_EMIT EMERGENCY_SENT(VALUE);
        return;
    }
    pendingEmergency = VALUE;
    Q_EMIT EMERGENCY_PENDING(VALUE);
}

void CtrlSession::SET_LINK(bool up) {
    linkUp = up;
    lastMessage = -1;
    steadySince = -1;
    silent = false;
    if (up)
        Q_EMIT LINK_UP();
    else
        Q_EMIT LINK_DOWN();
}

void CtrlSession::ONCONNECTED() {
    // A stop given while the link was down goes out before anything else.
    if (pendingEmergency >= 0)
        SEND_EMERGENCY(pendingEmergency);
    SET_LINK(true);
}

void CtrlSession::ONDISCONNECTED() {
    if (linkUp)
        SET_LINK(false);
}

void CtrlSession::ONDATA() {
    Q_EMIT DATA_ARRIVED();
}

void CtrlSession::ONMESSAGES(const QList<QByteArray> &messages) {
    // The planetarium draws the telescope from the reports as the controller sent them: every
    // usable report of this read goes to each client in one write, before anything is shown.
    if (STELL) {
        QByteArray reports;
        for (const QByteArray &message : messages) {
            const cp::TCtrlMsg msg = cp::DECODE_CTRL(message);
            if (msg.KIND == cp::TCtrlMsg::Kind::POSITION && msg.POS.STATE <= cp::CTRL_STATE_LIMIT)
                reports += message;
        }
        if (!reports.isEmpty())
            STELL->TCPSEND(reports, int(reports.size()));
    }
    QPointer<CtrlSession> self(this);
    for (const QByteArray &message : messages) {
        if (!self)
            return;
        ONRECEIVED(message);
    }
}

void CtrlSession::ONRECEIVED(const QByteArray &message) {
    const cp::TCtrlMsg msg = cp::DECODE_CTRL(message);
    if (msg.KIND == cp::TCtrlMsg::Kind::INVALID)
        return; // length field not 24

    const qint64 now = clock.elapsed();
    if (lastMessage < 0 || now - lastMessage > WATCHDOG.STEADY_GAP)
        steadySince = now;
    lastMessage = now;
    if (silent) {
        silent = false;
        Q_EMIT RESPONDING_AGAIN();
    }
    if (doScan) {
        doScan = false;
        Q_EMIT SCAN_ANSWER();
    }

    switch (msg.KIND) {
    case cp::TCtrlMsg::Kind::POSITION:
        // Kept in 0..1296000 even when the rest of the report is refused.
        lstm = msg.POS.LST_RANGED();
        Q_EMIT SIDEREAL_TIME(lstm);
        if (msg.POS.STATE > cp::CTRL_STATE_LIMIT)
            return;
        Q_EMIT POSITION(msg.POS);
        break;
    case cp::TCtrlMsg::Kind::ALERT:
        Q_EMIT ALERT(msg.ALERT);
        // An emergency the controller reports as an alert is its emergency state too.
        if ((msg.ALERT.FLAGS & cp::MSG_EXT) && msg.ALERT.EXT == cp::MSG_EXT_EMR)
            Q_EMIT EMERGENCY(1);
        break;
    case cp::TCtrlMsg::Kind::IO_REPORT:
        ioReports[int(msg.BLOCK)] = msg.BITS;
        Q_EMIT IO_REPORT(msg.BLOCK, msg.BITS);
        break;
    case cp::TCtrlMsg::Kind::EMERGENCY_STATE:
        Q_EMIT EMERGENCY(msg.VALUE);
        break;
    case cp::TCtrlMsg::Kind::PARAM_TEXT:
    case cp::TCtrlMsg::Kind::PARAM_END:
        Q_EMIT PARAM_PACKET(message);
        break;
    default:
        break;
    }
}

void CtrlSession::ONPLANETARIUM(QTcpSocket *socket, const QByteArray &message) {
    // Any client may ask; the answer goes to the mount, not back to it.
    Q_UNUSED(socket);
    const planetarium_protocol::TGoto request = planetarium_protocol::DECODE_GOTO(message);
    if (request.VALID)
        Q_EMIT PLANETARIUM_GOTO(request.RA, request.DE);
}

// ---- The IO panel's commands and the last IO report of each block ----

TSendResult CtrlSession::setOutputs(int block, quint16 bits) {
    return SEND(cp::ENCODE_IO_SET(quint16(block), bits));
}

TSendResult CtrlSession::announceInputs(int block, quint16 inputMask) {
    if (!CTRL)
        return TSendResult::NOT_CONNECTED;
    if (silent)
        return TSendResult::NOT_RESPONDING;
    const QByteArray packet = cp::ENCODE_IO_DIRECTION(quint16(block), inputMask);
    // Past the client's connected test: while the connection is being set up the bytes wait
    // for it.
    return CTRL->SEND_DIRECT(packet, int(packet.size())) ? TSendResult::SENT
                                                         : TSendResult::NOT_CONNECTED;
}

std::optional<quint16> CtrlSession::reportedIo(int block) const {
    const auto found = ioReports.find(block);
    if (found == ioReports.end())
        return std::nullopt;
    return found->second;
}

} // namespace ctrl_session

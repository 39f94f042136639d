#include "ctrl_session.h"

#include "frame/params.h"
#include "frame/settings.h"
#include "links/ipconnect_detail.h"
#include "links/planetarium_protocol.h"

#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace ctrl_session {

namespace cp = ctrl_protocol;
using ipconnect::TTCP_Client;
using ipconnect::TTCP_SERVER;

CtrlSession::CtrlSession(QObject *parent)
    : CtrlSession(std::make_unique<clock_::SteadyClock>(), nullptr, parent) {}

CtrlSession::CtrlSession(const clock_::Clock &clock, QObject *parent)
    : CtrlSession(nullptr, &clock, parent) {}

CtrlSession::CtrlSession(std::unique_ptr<clock_::Clock> own, const clock_::Clock *given,
                         QObject *parent)
    : QObject(parent),
      TRANSFER(new param_transfer::TParamTransfer(
          [this](const QByteArray &message) { return send(message) == TSendResult::SENT; },
          [this] { return OBJECT_LINE ? OBJECT_LINE() : QString(); }, this)),
      ownClock(std::move(own)), clock(given ? *given : *ownClock) {
    TRANSFER->REPORT = [this](const QString &text) { guard::RUN(REPORT, [&] { REPORT(text); }); };
    guard::CONNECT(this, &CtrlSession::PARAM_PACKET, TRANSFER,
                   &param_transfer::TParamTransfer::RECEIVE, &REPORT);
    guard::CONNECT(this, &CtrlSession::LINK_DOWN, TRANSFER,
                   &param_transfer::TParamTransfer::LINK_LOST, &REPORT);
    scanPlan = [] { return scan_plan::machinePlan(); };
}

CtrlSession::~CtrlSession() {
    if (CTRL)
        CTRL->disconnect(this);
}

void CtrlSession::START() {
    if (started)
        return;
    startWithoutCycle();
    cycle = new QTimer(this);
    cycle->setInterval(TICK_MS);
    guard::CONNECT(cycle, &QTimer::timeout, this, &CtrlSession::TICK, &REPORT);
    cycle->start();
}

void CtrlSession::startWithoutCycle() {
    if (started)
        return;
    started = true;
    Q_EMIT LINK_DOWN();
    Q_EMIT linkChanged(LinkState::NotConnected);
    NEW_CTRL();
    if (!fixedController && settings::planetariumServer())
        NEW_STELL();
}

void CtrlSession::useController(const QString &host, int port) {
    fixedController = std::make_pair(host, port);
}

QString CtrlSession::targetHost() const {
    return fixedController ? fixedController->first : settings::remoteHost();
}

int CtrlSession::targetPort() const {
    return fixedController ? fixedController->second : settings::remotePort();
}

void CtrlSession::NEW_CTRL() {
    if (CTRL) {
        TTCP_Client *old = CTRL;
        // Nothing more is wanted from it, not even its disconnect: the link state is ours.
        old->disconnect(this);
        old->DISCONNECT(false);
        old->deleteLater();
    }
    loseConnection();
    attemptRunning = true;
    attemptAt = clock.nowMs();
    auto *client = new TTCP_Client(targetHost(), targetPort(), this);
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
    if (!settings::planetariumServer())
        return;
    // No server for a value that is no port.
    const std::optional<quint16> port = settings::serverPort();
    if (!port)
        return;
    auto *server = new TTCP_SERVER(*port, this);
    guard::CONNECT(server, &TTCP_SERVER::DATA_ARRIVED, this, &CtrlSession::ONDATA, &REPORT);
    guard::CONNECT(server, &TTCP_SERVER::RECEIVED, this, &CtrlSession::ONPLANETARIUM, &REPORT);
    STELL = server;
}

void CtrlSession::TICK() {
    if (!started)
        return;
    if (connected)
        watch();
    else
        keepTrying();
    Q_EMIT ticked();
}

void CtrlSession::keepTrying() {
    const qint64 now = clock.nowMs();
    const bool sameAddress =
        CTRL && CTRL->HOST() == targetHost() && int(CTRL->PORT()) == targetPort();
    if (!sameAddress) {
        // The editor changed the address: a new client, at once.
        NEW_CTRL();
        return;
    }
    if (attemptRunning && CTRL->CONNECTING()) {
        // Given its time: a link across WiFi or a VPN takes tens or hundreds of milliseconds
        // to answer. An answer already in is taken rather than thrown away.
        if (now - attemptAt < WATCHDOG.CONNECT_TIMEOUT || CTRL->POLL_CONNECT())
            return;
    } else if (attemptRunning) {
        noteFailure(); // refused, or the name could not be looked up
    }
    if (now >= retryAt)
        startAttempt();
}

void CtrlSession::startAttempt() {
    attemptRunning = true;
    attemptAt = clock.nowMs();
    CTRL->RESTART();
}

void CtrlSession::noteFailure() {
    attemptRunning = false;
    ++failures;
    retryAt = clock.nowMs() + retryDelay(WATCHDOG, failures);
}

void CtrlSession::REQUEST_SCAN() {
    if (SCANNING())
        return;
    auto *search = new controller_finder::ControllerFinder(
        scanPlan ? scanPlan() : scan_plan::Plan(), scanPorts, this);
    search->timing = scanTiming;
    search->texts = scanTexts;
    // The planetarium server passes the controller's reports on byte for byte: on this
    // machine's own addresses it would pass for a controller.
    if (STELL && STELL->listening())
        search->skipOwnPort(STELL->serverPort());
    guard::CONNECT(
        search, &controller_finder::ControllerFinder::progress, this,
        [this, search] { Q_EMIT scanProgress(search->progressLine()); }, &REPORT);
    guard::CONNECT(search, &controller_finder::ControllerFinder::found, this,
                   &CtrlSession::onScanFound, &REPORT);
    guard::CONNECT(
        search, &controller_finder::ControllerFinder::nothingFound, this,
        [this, search] {
            const QString line = search->nothingFoundLine();
            endScan();
            Q_EMIT scanExhausted(line);
        },
        &REPORT);
    finder = search;
    search->start();
    Q_EMIT scanProgress(search->progressLine());
}

void CtrlSession::onScanFound(const QString &host, quint16 port) {
    endScan();
    // The address that answered is the controller's from now on, and reached at once.
    params::SET_PARAM(QStringLiteral("TCP_Remote_Host"), host, QStringLiteral("connect"));
    params::SET_PARAM(QStringLiteral("TCP_Remote_Port"), QString::number(port),
                      QStringLiteral("connect"));
    if (!CTRL || CTRL->HOST() != host || CTRL->PORT() != port)
        NEW_CTRL();
    Q_EMIT SCAN_ANSWER(host, port);
}

void CtrlSession::endScan() {
    if (!finder)
        return;
    finder->cancel();
    finder->deleteLater();
    finder = nullptr;
}

void CtrlSession::cancelScan() {
    if (!SCANNING())
        return;
    endScan();
    Q_EMIT scanCancelled();
}

bool CtrlSession::SCANNING() const {
    return finder && finder->running();
}

bool CtrlSession::emergencyIsPending() const {
    return owedStops.waiting(OwedKind::Emergency, connected ? connection : -1);
}

LinkState CtrlSession::linkState() const {
    if (!linkUp)
        return LinkState::NotConnected;
    return silent ? LinkState::NotResponding : LinkState::Connected;
}

void CtrlSession::watch() {
    const qint64 quiet = clock.nowMs() - (lastMessage < 0 ? connectedAt : lastMessage);
    switch (quietVerdict(WATCHDOG, quiet, usualGap, linkUp, silent)) {
    case Quiet::Drop:
        dropLink();
        break;
    case Quiet::Silent:
        goSilent();
        break;
    case Quiet::Fine:
        break;
    }
}

void CtrlSession::goSilent() {
    silent = true;
    // A direction held now would go on moving the mount: released, and told so (and owed, for
    // the release may be lost with this connection).
    releaseAll();
    Q_EMIT NOT_RESPONDING();
    Q_EMIT linkChanged(LinkState::NotResponding);
}

void CtrlSession::dropLink() {
    // A reset, not a close: what still waits to be sent must never arrive later, after and over
    // the commands of the next connection.
    CTRL->DISCONNECT(true);
    ONDISCONNECTED();
}

void CtrlSession::loseConnection() {
    if (!connected)
        return;
    connected = false;
    const bool wasLive = linkUp;
    if (moveUnconfirmed)
        Q_EMIT commandUncertain();
    moveUnconfirmed = false;
    // A direction held counts as released: the next connection is told first.
    releaseAll();
    // A connection that never went live counts as a failed attempt (a port that accepts and
    // closes is not asked again and again); a live one that ended is followed at once.
    if (wasLive) {
        failures = 0;
        retryAt = clock.nowMs();
        SET_LINK(false);
    } else {
        noteFailure();
    }
}

void CtrlSession::SET_LINK(bool up) {
    linkUp = up;
    silent = false;
    held = 0;
    // A controller that comes back may have restarted: its outputs are what it reports next.
    if (up)
        ioReports.clear();
    if (up)
        Q_EMIT LINK_UP();
    else
        Q_EMIT LINK_DOWN();
    Q_EMIT linkChanged(up ? LinkState::Connected : LinkState::NotConnected);
}

void CtrlSession::ONCONNECTED() {
    connected = true;
    attemptRunning = false;
    ++connection;
    connectedAt = clock.nowMs();
    lastMessage = -1;
    lastPosition = -1;
    usualGap = 0;
    moveUnconfirmed = false;
    // What stops the mount and was not confirmed goes out before anything else, in the order
    // it was given.
    QPointer<CtrlSession> self(this);
    for (const QByteArray &message : owedStops.writeAll(connection)) {
        if (!self || !connected)
            return;
        sendAlways(message);
    }
}

void CtrlSession::ONDISCONNECTED() {
    loseConnection();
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
        onReceived(message);
    }
}

void CtrlSession::noteReport(bool position) {
    const qint64 now = clock.nowMs();
    lastMessage = now;
    moveUnconfirmed = false;
    if (!linkUp)
        SET_LINK(true);
    if (position) {
        if (lastPosition >= 0)
            usualGap = nextUsualGap(usualGap, now - lastPosition);
        lastPosition = now;
    }
    if (silent) {
        silent = false;
        Q_EMIT RESPONDING_AGAIN();
        Q_EMIT linkChanged(LinkState::Connected);
    }
}

void CtrlSession::onReceived(const QByteArray &message) {
    cp::TCtrlMsg msg = cp::DECODE_CTRL(message);
    // Only a message the console reads shows that a controller is there: one with another
    // length field, or of a type or code it does not know, is ignored whole.
    if (msg.KIND == cp::TCtrlMsg::Kind::INVALID || msg.KIND == cp::TCtrlMsg::Kind::UNKNOWN)
        return;
    noteReport(msg.KIND == cp::TCtrlMsg::Kind::POSITION);
    // What the console shows and compares is J2000, whatever the controller speaks.
    toJ2000(msg);

    switch (msg.KIND) {
    case cp::TCtrlMsg::Kind::POSITION:
        // Kept in 0..1296000 even when the rest of the report is refused.
        lstm = msg.POS.LST_RANGED();
        Q_EMIT SIDEREAL_TIME(lstm);
        if (msg.POS.STATE > cp::CTRL_STATE_LIMIT)
            return;
        owedStops.onPosition(connection, msg.POS.STATE);
        // The mount's own state confirms a stop that was given.
        if (msg.POS.STATE == cp::CTRL_EMERGENCY && emergencyNow == EmergencyState::StopWaiting)
            setEmergency(EmergencyState::Stopped);
        Q_EMIT POSITION(msg.POS);
        break;
    case cp::TCtrlMsg::Kind::ALERT:
        Q_EMIT ALERT(msg.ALERT);
        // An emergency the controller reports as an alert is its emergency state too.
        if ((msg.ALERT.FLAGS & cp::MSG_EXT) && msg.ALERT.EXT == cp::MSG_EXT_EMR) {
            owedStops.onEmergencyState(connection, 1);
            onEmergencyReport(1);
        }
        break;
    case cp::TCtrlMsg::Kind::IO_REPORT:
        ioReports[int(msg.BLOCK)] = msg.BITS;
        Q_EMIT IO_REPORT(msg.BLOCK, msg.BITS);
        break;
    case cp::TCtrlMsg::Kind::EMERGENCY_STATE:
        owedStops.onEmergencyState(connection, msg.VALUE);
        onEmergencyReport(msg.VALUE);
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
    const planetarium_protocol::TGoto request = planetarium_protocol::DECODE_GOTO(message);
    if (!request.VALID)
        return;
    QPointer<CtrlSession> self(this);
    const ClientOrigin origin{QStringLiteral("Stellarium"),
                              ipconnect::detail::DOTTED(socket->peerAddress()),
                              STELL ? STELL->CLIENT_ID(socket) : 0};
    Q_EMIT planetariumRequest(origin, request.RA, request.DE);
    if (self)
        Q_EMIT PLANETARIUM_GOTO(request.RA, request.DE);
}

// ---- The IO panel's commands and the last IO report of each block ----

TSendResult CtrlSession::setOutputs(int block, quint16 bits) {
    return reportCommand(
        QStringLiteral("IO outputs of block %1: %2").arg(block).arg(bits, 4, 16, QLatin1Char('0')),
        send(cp::ENCODE_IO_SET(quint16(block), bits)));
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

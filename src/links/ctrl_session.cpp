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
      transfer(new param_transfer::TParamTransfer(
          [this](const QByteArray &message) { return send(message) == TSendResult::SENT; },
          [this] { return objectLine ? objectLine() : QString(); }, this)),
      ownClock(std::move(own)), clock(given ? *given : *ownClock) {
    transfer->report = [this](const QString &text) { guard::run(report, [&] { report(text); }); };
    guard::connect(this, &CtrlSession::paramPacket, transfer,
                   &param_transfer::TParamTransfer::receive, &report);
    guard::connect(
        this, &CtrlSession::linkChanged, transfer,
        [this](LinkState state) {
            if (state == LinkState::NotConnected)
                transfer->linkLost();
        },
        &report);
    scanPlan = [] { return scan_plan::machinePlan(); };
}

CtrlSession::~CtrlSession() {
    if (CTRL)
        CTRL->disconnect(this);
}

void CtrlSession::start() {
    if (started_)
        return;
    startWithoutCycle();
    cycle = new QTimer(this);
    cycle->setInterval(TICK_MS);
    guard::connect(cycle, &QTimer::timeout, this, &CtrlSession::tick, &report);
    cycle->start();
}

void CtrlSession::startWithoutCycle() {
    if (started_)
        return;
    started_ = true;
    announce(LinkState::NotConnected);
    newCtrl();
    if (!fixedController && settings::planetariumServer())
        newStell();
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

void CtrlSession::newCtrl() {
    if (CTRL) {
        TTCP_Client *old = CTRL;
        // Nothing more is wanted from it, not even its disconnect: the link state is ours.
        old->disconnect(this);
        old->closeLink(false);
        old->deleteLater();
    }
    loseConnection();
    attemptRunning = true;
    attemptAt = clock.nowMs();
    auto *client = new TTCP_Client(targetHost(), targetPort(), this);
    guard::connect(client, &TTCP_Client::dataArrived, this, &CtrlSession::ondata, &report);
    guard::connect(client, &TTCP_Client::messagesArrived, this, &CtrlSession::onMessages, &report);
    guard::connect(client, &TTCP_Client::connectedEvent, this, &CtrlSession::onConnected, &report);
    guard::connect(client, &TTCP_Client::disconnectedEvent, this, &CtrlSession::onDisconnected,
                   &report);
    CTRL = client;
    Q_EMIT clientChanged(client);
}

void CtrlSession::newStell() {
    if (STELL)
        delete STELL.data(); // closed now: the new server may want the same port at once
    if (!settings::planetariumServer())
        return;
    // No server for a value that is no port.
    const std::optional<quint16> port = settings::serverPort();
    if (!port)
        return;
    auto *server = new TTCP_SERVER(*port, this);
    guard::connect(server, &TTCP_SERVER::dataArrived, this, &CtrlSession::ondata, &report);
    guard::connect(server, &TTCP_SERVER::received, this, &CtrlSession::onPlanetarium, &report);
    STELL = server;
}

void CtrlSession::tick() {
    if (!started_)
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
        newCtrl();
        return;
    }
    if (attemptRunning && CTRL->connecting()) {
        // Given its time: a link across WiFi or a VPN takes tens or hundreds of milliseconds
        // to answer. An answer already in is taken rather than thrown away.
        if (now - attemptAt < watchdog.connectTimeout || CTRL->pollConnect())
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
    CTRL->restart();
}

void CtrlSession::noteFailure() {
    attemptRunning = false;
    ++failures;
    retryAt = clock.nowMs() + retryDelay(watchdog, failures);
}

void CtrlSession::requestScan() {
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
    guard::connect(
        search, &controller_finder::ControllerFinder::progress, this,
        [this, search] { Q_EMIT scanProgress(search->progressLine()); }, &report);
    guard::connect(search, &controller_finder::ControllerFinder::found, this,
                   &CtrlSession::onScanFound, &report);
    guard::connect(
        search, &controller_finder::ControllerFinder::nothingFound, this,
        [this, search] {
            const QString line = search->nothingFoundLine();
            endScan();
            Q_EMIT scanExhausted(line);
        },
        &report);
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
        newCtrl();
    Q_EMIT scanAnswer(host, port);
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
    if (!linkUp_)
        return LinkState::NotConnected;
    return silent ? LinkState::NotResponding : LinkState::Connected;
}

void CtrlSession::watch() {
    const qint64 quiet = clock.nowMs() - (lastMessage < 0 ? connectedAt : lastMessage);
    switch (quietVerdict(watchdog, quiet, usualGap, linkUp_, silent)) {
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
    announce(LinkState::NotResponding);
}

void CtrlSession::dropLink() {
    // A reset, not a close: what still waits to be sent must never arrive later, after and over
    // the commands of the next connection.
    CTRL->closeLink(true);
    onDisconnected();
}

void CtrlSession::loseConnection() {
    if (!connected)
        return;
    connected = false;
    const bool wasLive = linkUp_;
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
        setLink(false);
    } else {
        noteFailure();
    }
}

void CtrlSession::setLink(bool up) {
    linkUp_ = up;
    silent = false;
    held = 0;
    // A controller that comes back may have restarted: its outputs are what it reports next.
    if (up)
        ioReports.clear();
    announce(up ? LinkState::Connected : LinkState::NotConnected);
}

void CtrlSession::announce(LinkState state) {
    const LinkState previous = announced;
    announced = state;
    Q_EMIT linkChanged(state, previous);
}

void CtrlSession::onConnected() {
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

void CtrlSession::onDisconnected() {
    loseConnection();
}

void CtrlSession::ondata() {
    Q_EMIT dataArrived();
}

void CtrlSession::onMessages(const QList<QByteArray> &messages) {
    // The planetarium draws the telescope from the reports as the controller sent them: every
    // usable report of this read goes to each client in one write, before anything is shown.
    if (STELL) {
        QByteArray reports;
        for (const QByteArray &message : messages) {
            const cp::TCtrlMsg msg = cp::decodeCtrl(message);
            if (msg.kind == cp::TCtrlMsg::Kind::POSITION && msg.pos.state <= cp::CTRL_STATE_LIMIT)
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
    if (!linkUp_)
        setLink(true);
    if (position) {
        if (lastPosition >= 0)
            usualGap = nextUsualGap(usualGap, now - lastPosition);
        lastPosition = now;
    }
    if (silent) {
        silent = false;
        announce(LinkState::Connected);
    }
}

void CtrlSession::onReceived(const QByteArray &message) {
    cp::TCtrlMsg msg = cp::decodeCtrl(message);
    // Only a message the console reads shows that a controller is there: one with another
    // length field, or of a type or code it does not know, is ignored whole.
    if (msg.kind == cp::TCtrlMsg::Kind::INVALID || msg.kind == cp::TCtrlMsg::Kind::UNKNOWN)
        return;
    noteReport(msg.kind == cp::TCtrlMsg::Kind::POSITION);
    // What the console shows and compares is J2000, whatever the controller speaks.
    toJ2000(msg);

    switch (msg.kind) {
    case cp::TCtrlMsg::Kind::POSITION:
        // Kept in 0..1296000 even when the rest of the report is refused.
        lstm = msg.pos.lstRanged();
        Q_EMIT siderealTime(lstm);
        if (msg.pos.state > cp::CTRL_STATE_LIMIT)
            return;
        owedStops.onPosition(connection, msg.pos.state);
        // The mount's own state confirms a stop that was given.
        if (msg.pos.state == cp::CTRL_EMERGENCY && emergencyNow == EmergencyState::StopWaiting)
            setEmergency(EmergencyState::Stopped);
        Q_EMIT position(msg.pos);
        break;
    case cp::TCtrlMsg::Kind::ALERT:
        Q_EMIT alert(msg.alert);
        // An emergency the controller reports as an alert is its emergency state too.
        if ((msg.alert.flags & cp::MSG_EXT) && msg.alert.ext == cp::MSG_EXT_EMR) {
            owedStops.onEmergencyState(connection, 1);
            onEmergencyReport(1);
        }
        break;
    case cp::TCtrlMsg::Kind::IoReport:
        ioReports[int(msg.block)] = msg.bits;
        Q_EMIT ioReport(msg.block, msg.bits);
        break;
    case cp::TCtrlMsg::Kind::EmergencyState:
        owedStops.onEmergencyState(connection, msg.VALUE);
        onEmergencyReport(msg.VALUE);
        break;
    case cp::TCtrlMsg::Kind::ParamText:
    case cp::TCtrlMsg::Kind::ParamEnd:
        Q_EMIT paramPacket(message);
        break;
    default:
        break;
    }
}

void CtrlSession::onPlanetarium(QTcpSocket *socket, const QByteArray &message) {
    // Any client may ask; the answer goes to the mount, not back to it.
    const planetarium_protocol::TGoto request = planetarium_protocol::decodeGoto(message);
    if (!request.valid)
        return;
    QPointer<CtrlSession> self(this);
    const ClientOrigin origin{QStringLiteral("Stellarium"),
                              ipconnect::detail::dotted(socket->peerAddress()),
                              STELL ? STELL->clientId(socket) : 0};
    Q_EMIT planetariumRequest(origin, request.RA, request.DE);
    if (self)
        Q_EMIT planetariumGoto(request.RA, request.DE);
}

// ---- The IO panel's commands and the last IO report of each block ----

TSendResult CtrlSession::setOutputs(int block, quint16 bits) {
    return reportCommand(
        QStringLiteral("IO outputs of block %1: %2").arg(block).arg(bits, 4, 16, QLatin1Char('0')),
        send(cp::encodeIoSet(quint16(block), bits)));
}

TSendResult CtrlSession::announceInputs(int block, quint16 inputMask) {
    if (!CTRL)
        return TSendResult::NotConnected;
    if (silent)
        return TSendResult::NotResponding;
    const QByteArray packet = cp::encodeIoDirection(quint16(block), inputMask);
    // Past the client's connected test: while the connection is being set up the bytes wait
    // for it.
    return CTRL->sendDirect(packet, int(packet.size())) ? TSendResult::SENT
                                                        : TSendResult::NotConnected;
}

std::optional<quint16> CtrlSession::reportedIo(int block) const {
    const auto found = ioReports.find(block);
    if (found == ioReports.end())
        return std::nullopt;
    return found->second;
}

} // namespace ctrl_session

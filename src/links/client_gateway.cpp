/*
 * Passes the clients' requests on to the one session and keeps account of which client holds which
 * direction. A request enters through submit, which marks the client as heard, dispatches it and
 * then reports the outcome with requestHandled. A press or pulse adds to the client's held bits,
 * while a release takes the bits from all clients at once. The session's tick drops what the
 * session no longer holds, lets go for silent clients and ends due pulses, which a timer of their
 * own also does.
 */
#include "links/client_gateway.h"

#include "frame/button_flags.h"
#include "sky/equinox.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>

using ctrl_session::EmergencyState;
using ctrl_session::TSendResult;

namespace {

// Releasing or pressing Up also lets go of Down, as the session does it.
quint16 withPair(quint16 direction) {
    // One way only: Up becomes Up and Down, while Down, Left and Right come back as they are.
    return (direction & signals_::BUP) ? quint16(direction | signals_::BDOWN) : direction;
}

GatewayResult refused(const QString &reason) {
    GatewayResult result;
    result.sent = TSendResult::REFUSED;
    result.reason = reason;
    return result;
}

GatewayResult fromSession(TSendResult sent) {
    GatewayResult result;
    result.sent = sent;
    result.reason = ClientGateway::reasonFor(sent);
    return result;
}

// Counts the gateway's calls into the session while they run.
class Acting {
public:
    // A count and not a flag, so that nested calls add up. The destructor takes it down again on
    // an early return or an exception too.
    explicit Acting(int &depth) : depth(depth) { ++depth; }
    ~Acting() { --depth; }
    Acting(const Acting &) = delete;
    Acting &operator=(const Acting &) = delete;

private:
    int &depth;
};

} // namespace

// A go-to handed to the open list counts as accepted although nothing went to the session, and so
// does a command that is kept for later.
bool GatewayResult::accepted() const {
    return toList || sent == TSendResult::SENT || sent == TSendResult::KEPT;
}

ClientGateway::ClientGateway(ctrl_session::CtrlSession &session, QObject *parent)
    : QObject(parent), session(session) {
    // Queued connections can carry these types in signal arguments only once they are registered.
    qRegisterMetaType<ClientOrigin>();
    qRegisterMetaType<ClientRequest>();
    qRegisterMetaType<GatewayResult>();
    using ctrl_session::CtrlSession;
    guard::connect(&session, &CtrlSession::planetariumRequest, this, &ClientGateway::onPlanetarium,
                   &session.report);
    guard::connect(&session, &CtrlSession::stopGiven, this, &ClientGateway::onStop,
                   &session.report);
    guard::connect(&session, &CtrlSession::ticked, this, &ClientGateway::tick, &session.report);
}

void ClientGateway::setListOpen(std::function<bool()> open) {
    listOpen = std::move(open);
}

QString ClientGateway::reasonFor(TSendResult result) {
    switch (result) {
    case TSendResult::NotConnected:
        return QStringLiteral("not connected");
    case TSendResult::NotResponding:
        return QStringLiteral("not responding");
    case TSendResult::NoPosition:
        return QStringLiteral("no position");
    case TSendResult::REFUSED:
        return QStringLiteral("refused");
    case TSendResult::SENT:
    case TSendResult::KEPT:
        break;
    }
    return {};
}

// Any state but Released counts, so motion stays refused until the release is complete.
bool ClientGateway::latched() const {
    return session.emergencyState() != EmergencyState::Released;
}

// A client's first word creates its entry; each later one renews the origin and the time that tick
// measures silence from.
ClientGateway::Client &ClientGateway::clientFor(const ClientOrigin &origin) {
    Client &client = clients[origin.clientId];
    client.origin = origin;
    client.lastSeen = session.time().nowMs();
    return client;
}

void ClientGateway::noteActivity(const ClientOrigin &origin) {
    clientFor(origin);
}

quint16 ClientGateway::heldBy(quint64 clientId) const {
    const auto found = clients.find(clientId);
    return found == clients.end() ? 0 : found->second.held;
}

GatewayResult ClientGateway::submit(const ClientOrigin &origin, const ClientRequest &request) {
    Client &client = clientFor(origin);
    GatewayResult result;
    {
        // The scope closes before requestHandled goes out, so this call is no longer counted in
        // depth while the listeners run. The client reference is not used after the signal either,
        // as a listener may cause the entry to be erased.
        Acting acting(depth);
        result = dispatch(client, request);
    }
    Q_EMIT requestHandled(origin, request, result);
    return result;
}

GatewayResult ClientGateway::dispatch(Client &client, const ClientRequest &request) {
    switch (request.kind) {
    case RequestKind::GoTo:
        return goTo(client.origin, request);
    case RequestKind::Sync:
        return sync(client.origin, request);
    case RequestKind::Stop:
        // Stop is not held back by the emergency latch, and neither is Release below: both only
        // take motion away.
        return fromSession(session.stop());
    case RequestKind::Press:
        return press(client, request);
    case RequestKind::Release:
        // A release that names no speed uses that of the client's last press.
        return release(request.direction, request.speed > 0 ? request.speed : client.speed);
    case RequestKind::Pulse:
        return pulse(client, request);
    case RequestKind::Park:
        return latched() ? refused(QStringLiteral("emergency stop")) : fromSession(session.park());
    case RequestKind::Unpark:
        return latched() ? refused(QStringLiteral("emergency stop"))
                         : fromSession(session.unpark());
    }
    return refused(QStringLiteral("unknown request"));
}

// A position that cannot be converted comes back as NaN, which goTo and sync test for before they
// use it.
visibility::EquatorialPosition ClientGateway::toJ2000(const ClientRequest &request) const {
    switch (request.equinox) {
    case Equinox::J2000:
        return {request.ra, request.dec};
    case Equinox::JNow:
        return equinox::apparentToJ2000(request.ra, request.dec, session.utcNow());
    case Equinox::Controller:
        break;
    }
    return session.toJ2000(request.ra, request.dec);
}

GatewayResult ClientGateway::goTo(const ClientOrigin &origin, const ClientRequest &request) {
    const bool mountJNow = equinox::mountEquinox() == equinox::MountEquinox::JNow;
    // Spoken in the mount's own equinox: it goes out as it came, without a round trip.
    const bool asSpoken =
        request.equinox == Equinox::Controller || (request.equinox == Equinox::JNow && mountJNow);
    // Needed even when the go-to goes out as spoken, because the list and goToSent take J2000.
    const visibility::EquatorialPosition j2000 = toJ2000(request);
    const bool placed = !std::isnan(j2000.ra) && !std::isnan(j2000.dec);
    // Asked before the emergency latch: a point for the list moves nothing, so it may be taken
    // during an emergency stop. The first test is for an unset function, which would throw when
    // called.
    if (listOpen && listOpen()) {
        if (!placed)
            return fromSession(TSendResult::NoPosition);
        GatewayResult result;
        result.toList = true;
        Q_EMIT pointForList(origin, j2000.ra, j2000.dec);
        return result;
    }
    if (latched())
        return refused(QStringLiteral("emergency stop"));
    if (!asSpoken && !placed)
        return fromSession(TSendResult::NoPosition);
    const TSendResult sent = asSpoken ? session.planetariumGoTo(request.ra, request.dec)
                                      : session.goTo(j2000.ra, j2000.dec);
    if (sent == TSendResult::SENT)
        Q_EMIT goToSent(origin, j2000.ra, j2000.dec);
    return fromSession(sent);
}

GatewayResult ClientGateway::sync(const ClientOrigin &origin, const ClientRequest &request) {
    const visibility::EquatorialPosition j2000 = toJ2000(request);
    if (std::isnan(j2000.ra) || std::isnan(j2000.dec))
        return fromSession(TSendResult::NoPosition);
    const TSendResult sent = session.calibrate(j2000.ra, j2000.dec);
    if (sent == TSendResult::SENT)
        Q_EMIT syncSent(origin, j2000.ra, j2000.dec);
    return fromSession(sent);
}

GatewayResult ClientGateway::press(Client &client, const ClientRequest &request) {
    if (latched())
        return refused(QStringLiteral("emergency stop"));
    // No speed given means PULSE_SPEED, and anything above 3 becomes 3: a request for 7 presses at
    // 3.
    const int speed = std::clamp(request.speed > 0 ? request.speed : PULSE_SPEED, 1, 3);
    const TSendResult sent = session.press(request.direction, speed);
    if (sent == TSendResult::SENT) {
        // Up replaces Down in the books: a client that held Down and now presses Up is left
        // holding Up alone.
        if (request.direction & signals_::BUP)
            client.held &= quint16(~signals_::BDOWN);
        client.held |= request.direction;
        client.speed = speed;
        // A press of the direction a pulse holds makes it a held one.
        for (auto pulse = client.pulses.begin(); pulse != client.pulses.end();)
            pulse = (pulse->first & request.direction) ? client.pulses.erase(pulse) : ++pulse;
    }
    return fromSession(sent);
}

GatewayResult ClientGateway::pulse(Client &client, const ClientRequest &request) {
    if (latched())
        return refused(QStringLiteral("emergency stop"));
    // A negative duration becomes 0 and is answered as sent without reaching the session; one
    // above MAX_PULSE_MS is cut to it.
    const int duration = std::clamp(request.durationMs, 0, MAX_PULSE_MS);
    if (duration == 0 || request.direction == 0)
        return fromSession(TSendResult::SENT); // nothing to move
    const TSendResult sent = session.press(request.direction, PULSE_SPEED);
    if (sent == TSendResult::SENT) {
        if (request.direction & signals_::BUP)
            client.held &= quint16(~signals_::BDOWN);
        client.held |= request.direction;
        client.speed = PULSE_SPEED;
        // A new pulse in the same direction overwrites the end time. With 500 ms pulses at 1000
        // and 1200, the end moves from 1500 to 1700; the first timer fires at 1500, finds 1700
        // still ahead and ends nothing.
        client.pulses[request.direction] = session.time().nowMs() + duration;
        // To the millisecond where the cycle's 10 ms steps would round it up (guiding).
        QTimer::singleShot(duration, Qt::PreciseTimer, this, [this] {
            guard::run(session.report, [this] { endPulses(session.time().nowMs()); });
        });
    }
    return fromSession(sent);
}

GatewayResult ClientGateway::release(quint16 direction, int speed) {
    const quint16 mask = withPair(direction);
    // Released for everybody: a direction no longer moves the mount once anyone lets go.
    for (auto &[id, client] : clients) {
        client.held &= quint16(~mask);
        for (auto pulse = client.pulses.begin(); pulse != client.pulses.end();)
            pulse = (pulse->first & mask) ? client.pulses.erase(pulse) : ++pulse;
    }
    // The session gets the direction as asked, not the widened mask, which serves the books here
    // only.
    return fromSession(session.release(direction, std::clamp(speed, 1, 3)));
}

void ClientGateway::releaseClient(Client &client, const QString &note) {
    // Taken before release, which clears these bits in every entry of the map, this client's
    // included if it is still there.
    const quint16 held = client.held;
    client.pulses.clear();
    if (held == 0)
        return;
    ClientRequest request;
    request.kind = RequestKind::Release;
    request.direction = held;
    request.speed = client.speed;
    const ClientOrigin origin = client.origin;
    GatewayResult result;
    {
        Acting acting(depth);
        result = release(held, client.speed);
    }
    result.note = note;
    Q_EMIT requestHandled(origin, request, result);
}

void ClientGateway::clientGone(const ClientOrigin &origin) {
    const auto found = clients.find(origin.clientId);
    if (found == clients.end())
        return;
    // Copied and erased first, so that listeners of requestHandled find the client already gone
    // and the release works on data that outlives the entry.
    Client client = found->second;
    clients.erase(found);
    releaseClient(client, QStringLiteral("client gone"));
}

void ClientGateway::onStop() {
    // The mount stops: nobody's direction may start it again with the next press.
    quint16 held = 0;
    for (auto &[id, client] : clients) {
        held |= client.held;
        client.held = 0;
        client.pulses.clear();
    }
    if (held == 0)
        return;
    Acting acting(depth);
    // Straight to the session: the books are already cleared, and one call covers the directions
    // of all clients without a requestHandled for each.
    session.release(held, PULSE_SPEED);
}

void ClientGateway::tick() {
    const qint64 now = session.time().nowMs();
    // What the session no longer holds (a lost link, a silent controller) no client holds.
    const quint16 sessionHeld = session.heldDirections();
    // Collected first and handled after the loop, since erasing entries, or listeners that change
    // the map, would upset the iteration.
    std::vector<quint64> silent, done;
    for (auto &[id, client] : clients) {
        // If a client has Up and Left and the session holds only Left, Left remains and a pulse on
        // Up is dropped with it.
        client.held &= sessionHeld;
        for (auto pulse = client.pulses.begin(); pulse != client.pulses.end();)
            pulse = (pulse->first & client.held) ? ++pulse : client.pulses.erase(pulse);
        // A running pulse counts as held, so a client silent for SILENT_MS loses that too. Once
        // released it holds nothing, and a later tick forgets it.
        const bool quiet = now - client.lastSeen >= SILENT_MS;
        if (quiet && client.held != 0)
            silent.push_back(id);
        else if (quiet)
            done.push_back(id); // nothing held and nothing heard: forgotten until it speaks
    }
    for (quint64 id : done)
        clients.erase(id);
    // A listener of requestHandled may delete the gateway. The pointer then turns null and the
    // loop leaves before it touches a member.
    QPointer<ClientGateway> self(this);
    for (quint64 id : silent) {
        const auto found = clients.find(id);
        if (found != clients.end())
            releaseClient(found->second, QStringLiteral("silent for 3 s"));
        if (!self)
            return;
    }
    endPulses(now);
}

// Called by both the pulse's timer and the tick; whichever comes first removes the pulse, and the
// other finds nothing due.
void ClientGateway::endPulses(qint64 now) {
    std::vector<std::pair<quint64, quint16>> ended;
    for (const auto &[id, client] : clients)
        for (const auto &[direction, endsAt] : client.pulses)
            if (endsAt <= now)
                ended.emplace_back(id, direction);
    QPointer<ClientGateway> self(this);
    for (const auto &[id, direction] : ended) {
        const auto found = clients.find(id);
        // (A release before has ended it already.)
        if (found == clients.end() || found->second.pulses.count(direction) == 0)
            continue;
        const ClientOrigin origin = found->second.origin;
        ClientRequest request;
        request.kind = RequestKind::Release;
        request.direction = direction;
        GatewayResult result;
        {
            Acting acting(depth);
            // This ends the direction for everybody: if two clients pulse Left until 1500 and
            // 1700, both pulses are over at 1500.
            result = release(direction, PULSE_SPEED);
        }
        result.note = QStringLiteral("pulse ended");
        Q_EMIT requestHandled(origin, request, result);
        if (!self)
            return;
    }
}

void ClientGateway::onPlanetarium(const ClientOrigin &origin, double ra, double de) {
    ClientRequest request;
    request.kind = RequestKind::GoTo;
    request.ra = ra;
    request.dec = de;
    // Marks the position as spoken in the controller's own equinox, so goTo sends it on
    // unconverted unless the list is open.
    request.equinox = Equinox::Controller;
    submit(origin, request);
}

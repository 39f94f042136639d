/*
 * Keeps the state of one controller link and decides which commands may go out on it. The caller
 * drives it with connection changes, bytes read and timer ticks; received() and tick() update the
 * flags standing, alive and silent, and request() and move() are refused by them. Stops, last
 * releases and emergency messages go through owe() instead, which records them before writing, so
 * connected() can repeat what is still owed. The time passed in must come from one steady clock,
 * since gaps are plain differences.
 */
#include "driver_link.h"

#include "frame/button_flags.h"

#include <chrono>

namespace mountrix_indi {

namespace cp = ctrl_protocol;
using ctrl_session::EmergencyState;
using ctrl_session::OwedKind;
using ctrl_session::Quiet;

qint64 steadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

DriverLink::DriverLink(Writer writer) : writer(std::move(writer)) {}

void DriverLink::connected(qint64 now) {
    standing = true;
    alive = false;
    silent = false;
    ++connection;
    connectedAt = now;
    lastMessage = -1;
    lastPosition = -1;
    usualGap = 0;
    framer.reset();
    // standing and the new connection number must be set before this, because write() refuses
    // without a standing connection and the owed stops are tracked by connection.
    for (const QByteArray &message : owedStops.writeAll(connection))
        write(message);
}

void DriverLink::disconnected() {
    standing = false;
    alive = false;
    silent = false;
    // standing is already false here, so owe() records the release without calling the writer.
    releaseAll(); // kept: the next connection is told first
}

QList<DriverLink::Received> DriverLink::received(const QByteArray &bytes, qint64 now) {
    QList<Received> messages;
    if (!standing)
        return messages;
    for (const QByteArray &bytesOfOne : framer.feed(bytes)) {
        const cp::TCtrlMsg message = cp::decodeCtrl(bytesOfOne);
        if (message.kind == cp::TCtrlMsg::Kind::INVALID ||
            message.kind == cp::TCtrlMsg::Kind::UNKNOWN)
            continue;
        // The whole batch is noted before the caller handles its first message, so live() and
        // emergencyState() may already reflect a later one.
        noteMessage(message, now);
        messages.append({bytesOfOne, message});
    }
    return messages;
}

void DriverLink::noteMessage(const cp::TCtrlMsg &message, qint64 now) {
    lastMessage = now;
    alive = true;
    silent = false;
    switch (message.kind) {
    case cp::TCtrlMsg::Kind::POSITION:
        // A gap needs two positions of the same connection; connected() puts lastPosition back to
        // -1.
        if (lastPosition >= 0)
            usualGap = ctrl_session::nextUsualGap(usualGap, now - lastPosition);
        lastPosition = now;
        // A state out of range still proves the controller alive, but must not settle an owed stop
        // or confirm an emergency.
        if (message.pos.state > cp::CTRL_STATE_LIMIT)
            return;
        owedStops.onPosition(connection, message.pos.state);
        // The mount's own state confirms a stop that was given.
        if (message.pos.state == cp::CTRL_EMERGENCY && emergencyNow == EmergencyState::StopWaiting)
            emergencyNow = EmergencyState::Stopped;
        break;
    case cp::TCtrlMsg::Kind::ALERT:
        // An emergency the controller reports as an alert is its emergency state too.
        if ((message.alert.flags & cp::MSG_EXT) && message.alert.ext == cp::MSG_EXT_EMR)
            onEmergencyReport(1);
        break;
    case cp::TCtrlMsg::Kind::EmergencyState:
        onEmergencyReport(message.VALUE);
        break;
    default:
        break;
    }
}

void DriverLink::onEmergencyReport(int value) {
    owedStops.onEmergencyState(connection, value);
    const ctrl_session::EmergencyStep step = ctrl_session::emergencyReported(emergencyNow, value);
    // emergency() sets a waiting state itself, so step.next has to be stored after it.
    if (step.answer)
        emergency(*step.answer);
    emergencyNow = step.next;
}

Quiet DriverLink::tick(qint64 now) {
    if (!standing)
        return Quiet::Fine;
    // Before the first message the silence counts from the moment of connecting.
    const qint64 quiet = now - (lastMessage < 0 ? connectedAt : lastMessage);
    const Quiet verdict = ctrl_session::quietVerdict(watchdog, quiet, usualGap, alive, silent);
    if (verdict == Quiet::Silent) {
        silent = true;
        // A direction held now would go on moving the mount.
        releaseAll();
    }
    return verdict;
}

Sent DriverLink::write(const QByteArray &message) {
    return standing && writer(message) ? Sent::SENT : Sent::NotConnected;
}

Sent DriverLink::owe(OwedKind kind, const QByteArray &message) {
    owedStops.owe(kind, message);
    if (write(message) == Sent::SENT) {
        owedStops.written(kind, connection);
        return Sent::SENT;
    }
    return Sent::KEPT;
}

Sent DriverLink::request(const QByteArray &message) {
    // A connection that has delivered nothing yet may lead nowhere.
    if (!live())
        return Sent::NotConnected;
    if (silent)
        return Sent::NotResponding;
    return write(message);
}

Sent DriverLink::move(const QByteArray &message) {
    const Sent result = request(message);
    if (result == Sent::SENT) {
        // Only a buttons message with a direction bit set counts as a press.
        const bool press = cp::msgType(message) == cp::MT_BUTTONS &&
                           (cp::geT16(message, 4) & (signals_::BUP | signals_::BDOWN |
                                                     signals_::BLEFT | signals_::BRIGHT)) != 0;
        owedStops.onMoveSent(connection, press);
    }
    return result;
}

Sent DriverLink::stop() {
    return owe(OwedKind::Stop, cp::encodeButtons(signals_::BSTOP, 0));
}

Sent DriverLink::press(quint16 direction, int speed) {
    quint16 next = heldDirections | direction;
    // Only the opposite direction on the same axis is cleared: with BUP and BLEFT held, pressing
    // BDOWN leaves BDOWN and BLEFT.
    if (direction & (signals_::BUP | signals_::BDOWN))
        next &= quint16(~((signals_::BUP | signals_::BDOWN) & ~direction));
    if (direction & (signals_::BLEFT | signals_::BRIGHT))
        next &= quint16(~((signals_::BLEFT | signals_::BRIGHT) & ~direction));
    const Sent result = move(cp::encodeButtons(next, quint16(speed)));
    // Held only when the controller was told: a refused press moves nothing.
    if (result == Sent::SENT) {
        heldDirections = next;
        heldSpeed = speed;
    }
    return result;
}

Sent DriverLink::release(quint16 direction) {
    heldDirections &= quint16(~direction);
    // The message carries the whole set still held, not the direction let go.
    const QByteArray message = cp::encodeButtons(heldDirections, quint16(heldSpeed));
    // Directions still held go on moving the mount on purpose; the last release is owed.
    if (heldDirections != 0)
        return write(message);
    return owe(OwedKind::Release, message);
}

Sent DriverLink::setSpeed(int speed) {
    // With nothing held the speed is only remembered for later messages; SENT is returned without
    // a write.
    if (heldDirections == 0) {
        heldSpeed = speed;
        return Sent::SENT;
    }
    return press(heldDirections, speed);
}

void DriverLink::releaseAll() {
    if (heldDirections == 0)
        return;
    // Cleared whether or not the write succeeds, so a second call does nothing.
    heldDirections = 0;
    owe(OwedKind::Release, cp::encodeButtons(0, quint16(heldSpeed)));
}

void DriverLink::emergency(bool stop) {
    owe(OwedKind::Emergency, cp::encodeEmergency(stop));
    // The state waits even if the write failed, since the message stays owed.
    emergencyNow = stop ? EmergencyState::StopWaiting : EmergencyState::ReleaseWaiting;
}

} // namespace mountrix_indi

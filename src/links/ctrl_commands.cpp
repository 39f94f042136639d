// The controller session's commands: each encoded here and sent under the one rule of what
// goes out while the controller is silent.
#include "ctrl_session.h"

#include "frame/button_flags.h"
#include "sky/convert.h"

#include <cmath>

namespace ctrl_session {

namespace cp = ctrl_protocol;

// Coordinates are printed as the caller holds them, with no conversion, so the calling command
// must name the equinox in its own text: goTo passes J2000, planetariumGoTo the mount's equinox.
QString placeText(double ra, double de) {
    return convert::REALTOHOUR(ra).trimmed() + QLatin1Char(' ') + convert::REALTODEG(de).trimmed();
}

// The names follow the order of the table, not the order of pressing, and bits outside the four
// are ignored: left and up together give "up+left", a word with none of them gives "nothing".
QString directionNames(quint16 bits) {
    QStringList names;
    const std::pair<qint32, const char *> known[] = {{signals_::BUP, "up"},
                                                     {signals_::BDOWN, "down"},
                                                     {signals_::BLEFT, "left"},
                                                     {signals_::BRIGHT, "right"}};
    for (const auto &[bit, name] : known)
        if (bits & bit)
            names << QLatin1String(name);
    return names.isEmpty() ? QStringLiteral("nothing") : names.join(QLatin1Char('+'));
}

// Hands the result through unchanged, so a command can report and return in one statement.
// Arguments are evaluated before the call, so the signal goes out after the sending was tried.
TSendResult CtrlSession::reportCommand(const QString &command, TSendResult result) {
    Q_EMIT commandHandled(command, result);
    return result;
}

// The gate for whatever may wait for a working link. A missing connection is reported before
// silence. Stops and releases go round it through owe and sendAlways, because they must be tried
// even then.
TSendResult CtrlSession::send(const QByteArray &message) {
    // A connection that has delivered nothing yet may lead nowhere: nothing that moves the
    // mount goes into it.
    if (!CTRL || !CTRL->connected() || !linkUp_)
        return TSendResult::NotConnected;
    if (silent)
        return TSendResult::NotResponding;
    return sendAlways(message);
}

// Recorded before it is written, so a message that cannot go out now is still owed. The mark
// carries the connection number, which lets owedResult tell a write on this connection from one on
// an earlier connection.
void CtrlSession::owe(OwedKind kind, const QByteArray &message) {
    owedStops.owe(kind, message);
    if (connected && sendAlways(message) == TSendResult::SENT)
        owedStops.written(kind, connection);
}

// Call it only after a move was really written; sendMove does so. A refused move must leave the
// owed stops as they were.
void CtrlSession::noteMoveSent(bool press) {
    moveUnconfirmed = true;
    owedStops.onMoveSent(connection, press);
}

// Looks neither at linkUp_ nor at silent. SENT means that the connection took the bytes, not that
// the controller acted on them.
TSendResult CtrlSession::sendAlways(const QByteArray &message) {
    if (!CTRL || !CTRL->TCPSEND(message, int(message.size())))
        return TSendResult::NotConnected;
    return TSendResult::SENT;
}

// The moment is read anew at each call, since the apparent place depends on it. The result can be
// not-a-number, which sendPosition checks before anything is encoded.
visibility::EquatorialPosition CtrlSession::toMount(double ra, double de) const {
    if (equinox::mountEquinox() == equinox::MountEquinox::J2000)
        return {ra, de};
    return equinox::j2000ToApparent(ra, de, utcNow());
}

visibility::EquatorialPosition CtrlSession::toJ2000(double ra, double de) const {
    if (equinox::mountEquinox() == equinox::MountEquinox::J2000)
        return {ra, de};
    return equinox::apparentToJ2000(ra, de, utcNow());
}

// Converts a report in place. An alert's target counts only with MSG_GOTO; for other messages ra
// stays null and nothing is touched. An RA of -324000 goes into the conversion as 972000.
void CtrlSession::toJ2000(cp::TCtrlMsg &message) const {
    double *ra = nullptr, *de = nullptr;
    if (message.kind == cp::TCtrlMsg::Kind::POSITION) {
        ra = &message.pos.RA;
        de = &message.pos.DE;
    } else if (message.kind == cp::TCtrlMsg::Kind::ALERT && (message.alert.flags & cp::MSG_GOTO)) {
        ra = &message.alert.RA;
        de = &message.alert.DE;
    }
    if (!ra || equinox::mountEquinox() == equinox::MountEquinox::J2000)
        return;
    // The report's RA reads -648000..648000 (the float product); the conversion takes it
    // within the day.
    const visibility::EquatorialPosition p = toJ2000(std::fmod(*ra + 1296000, 1296000), *de);
    // A moment the clock cannot give leaves the report as it came.
    if (!std::isnan(p.ra) && !std::isnan(p.dec)) {
        *ra = p.ra;
        *de = p.dec;
    }
}

// Takes J2000. The refusal comes before sendMove, so no move is noted for a position that could
// not be converted.
TSendResult CtrlSession::sendPosition(double ra, double de, bool calibrate) {
    const visibility::EquatorialPosition p = toMount(ra, de);
    // Never a made-up position: without a moment to convert for, nothing moves.
    if (std::isnan(p.ra) || std::isnan(p.dec))
        return TSendResult::NoPosition;
    return sendMove(calibrate ? cp::encodeCalibrate(p.ra, p.dec) : cp::encodeGoto(p.ra, p.dec));
}

// Every command that may move the mount or change its reference passes here, so that the noting of
// moves cannot be forgotten. Only a message that was written counts.
TSendResult CtrlSession::sendMove(const QByteArray &message, bool press) {
    const TSendResult result = send(message);
    if (result == TSendResult::SENT)
        noteMoveSent(press);
    return result;
}

TSendResult CtrlSession::goTo(double ra, double de) {
    return reportCommand(QStringLiteral("go-to %1 (J2000)").arg(placeText(ra, de)),
                         sendPosition(ra, de, false));
}

// These coordinates are already in the mount's equinox, so toMount is left out, and with it the
// NoPosition result. They are rounded as the text form rounds them before they are encoded.
TSendResult CtrlSession::planetariumGoTo(double ra, double de) {
    return reportCommand(
        QStringLiteral("go-to %1 (mount's equinox)").arg(placeText(ra, de)),
        sendMove(cp::encodeGoto(convert::textRoundedRa(ra), convert::textRoundedDec(de))));
}

TSendResult CtrlSession::track() {
    return reportCommand(QStringLiteral("track"), sendMove(cp::encodeButtons(signals_::BTRACK, 0)));
}

// Park puts 256 and unpark 512 into the speed word as well, while track, flip and stop leave it 0.
TSendResult CtrlSession::park() {
    return reportCommand(QStringLiteral("park"), sendMove(cp::encodeButtons(signals_::BPARK, 256)));
}

TSendResult CtrlSession::unpark() {
    return reportCommand(QStringLiteral("unpark"),
                         sendMove(cp::encodeButtons(signals_::BUNPARK, 512)));
}

TSendResult CtrlSession::flip() {
    return reportCommand(QStringLiteral("flip"), sendMove(cp::encodeButtons(signals_::BFLIP, 0)));
}

TSendResult CtrlSession::unflip() {
    return reportCommand(QStringLiteral("unflip"),
                         sendMove(cp::encodeButtons(signals_::BUNFLIP, 0)));
}

TSendResult CtrlSession::calibrate(double ra, double de) {
    return reportCommand(QStringLiteral("sync %1 (J2000)").arg(placeText(ra, de)),
                         sendPosition(ra, de, true));
}

// Carries no coordinates, so no conversion can refuse it, yet it is held back from a silent
// controller like a move.
TSendResult CtrlSession::calibrateReference() {
    return reportCommand(QStringLiteral("set reference position"),
                         sendMove(cp::encodeCalibrateRef()));
}

// Ask only after owe has run for the same kind. Without a connection the question is put with -1
// in place of a connection number.
TSendResult CtrlSession::owedResult(OwedKind kind) const {
    // Written on the connection that stands, or kept for the next one.
    return owedStops.waiting(kind, connected ? connection : -1) ? TSendResult::KEPT
                                                                : TSendResult::SENT;
}

// Never refused: the answer is SENT or KEPT. stopGiven follows in both cases, so listeners learn
// of a stop that is still waiting to be written.
TSendResult CtrlSession::stop() {
    owe(OwedKind::Stop, cp::encodeButtons(signals_::BSTOP, 0));
    const TSendResult result = owedResult(OwedKind::Stop);
    reportCommand(QStringLiteral("stop"), result);
    Q_EMIT stopGiven();
    return result;
}

// The button word replaces the whole set of directions, so those already held are sent again with
// the new one: with left held, pressing up sends up and left.
TSendResult CtrlSession::press(quint16 direction, int speed) {
    quint16 next = held | direction;
    if (direction & signals_::BUP)
        next &= quint16(~signals_::BDOWN);
    const TSendResult result = sendMove(cp::encodeButtons(next, quint16(speed)), true);
    // Held only when the controller was told: a refused press moves nothing.
    if (result == TSendResult::SENT) {
        held = next;
        heldSpeed = speed;
    }
    return reportCommand(
        QStringLiteral("press %1 (speed %2)").arg(directionNames(direction)).arg(speed), result);
}

// With up and left held, releasing left sends up alone through sendAlways, which can fail with
// NotConnected. Releasing the last direction sends 0 and is owed, so it ends as SENT or KEPT.
TSendResult CtrlSession::release(quint16 direction, int speed) {
    quint16 mask = direction;
    if (direction & signals_::BUP)
        mask |= signals_::BDOWN;
    // Cleared before the write and whatever its outcome, so a failed release does not leave the
    // direction in the next button word.
    held &= quint16(~mask);
    heldSpeed = speed;
    const QByteArray message = cp::encodeButtons(held, quint16(speed));
    // Directions still held go on moving the mount on purpose; the last release is owed.
    const QString command = QStringLiteral("release %1").arg(directionNames(direction));
    if (held != 0)
        return reportCommand(command, sendAlways(message));
    owe(OwedKind::Release, message);
    return reportCommand(command, owedResult(OwedKind::Release));
}

// Nothing held means nothing owed. The last speed is kept in heldSpeed because no caller supplies
// one here, and no command is reported.
void CtrlSession::releaseAll() {
    if (held == 0)
        return;
    held = 0;
    owe(OwedKind::Release, cp::encodeButtons(0, quint16(heldSpeed)));
}

// The state turns to waiting even when the message is only kept.
void CtrlSession::emergency(bool stop) {
    owe(OwedKind::Emergency, cp::encodeEmergency(stop));
    setEmergency(stop ? EmergencyState::StopWaiting : EmergencyState::ReleaseWaiting);
    reportCommand(stop ? QStringLiteral("emergency stop")
                       : QStringLiteral("release the emergency stop"),
                  owedResult(OwedKind::Emergency));
    if (stop)
        Q_EMIT stopGiven();
}

// The raw value is announced first. An answer, when the step asks for one, sends an emergency
// command that sets a waiting state of its own; step.next is applied last and decides the final
// state.
void CtrlSession::onEmergencyReport(int value) {
    Q_EMIT emergencyReported(value);
    // The namespace is spelled out because the member signal of the same name would otherwise be
    // found first.
    const EmergencyStep step = ctrl_session::emergencyReported(emergencyNow, value);
    if (step.answer)
        emergency(*step.answer);
    setEmergency(step.next);
}

// The new state is stored before the signal, so a directly connected slot that reads emergencyNow
// sees it. Repeated reports of the same state emit nothing.
void CtrlSession::setEmergency(EmergencyState state) {
    if (state == emergencyNow)
        return;
    emergencyNow = state;
    Q_EMIT emergencyStateChanged(state);
}

} // namespace ctrl_session

// The controller session's commands: each encoded here and sent under the one rule of what
// goes out while the controller is silent.
#include "ctrl_session.h"

#include "frame/button_flags.h"
#include "sky/convert.h"

#include <cmath>

namespace ctrl_session {

namespace cp = ctrl_protocol;

TSendResult CtrlSession::send(const QByteArray &message) {
    if (!CTRL || !CTRL->CONNECTED())
        return TSendResult::NOT_CONNECTED;
    if (silent)
        return TSendResult::NOT_RESPONDING;
    return sendAlways(message);
}

TSendResult CtrlSession::sendAlways(const QByteArray &message) {
    if (!CTRL || !CTRL->TCPSEND(message, int(message.size())))
        return TSendResult::NOT_CONNECTED;
    return TSendResult::SENT;
}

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

void CtrlSession::toJ2000(cp::TCtrlMsg &message) const {
    double *ra = nullptr, *de = nullptr;
    if (message.KIND == cp::TCtrlMsg::Kind::POSITION) {
        ra = &message.POS.RA;
        de = &message.POS.DE;
    } else if (message.KIND == cp::TCtrlMsg::Kind::ALERT && (message.ALERT.FLAGS & cp::MSG_GOTO)) {
        ra = &message.ALERT.RA;
        de = &message.ALERT.DE;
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

TSendResult CtrlSession::sendPosition(double ra, double de, bool calibrate) {
    const visibility::EquatorialPosition p = toMount(ra, de);
    // Never a made-up position: without a moment to convert for, nothing moves.
    if (std::isnan(p.ra) || std::isnan(p.dec))
        return TSendResult::NO_POSITION;
    return send(calibrate ? cp::ENCODE_CALIBRATE(p.ra, p.dec) : cp::ENCODE_GOTO(p.ra, p.dec));
}

TSendResult CtrlSession::goTo(double ra, double de) {
    return sendPosition(ra, de, false);
}

TSendResult CtrlSession::planetariumGoTo(double ra, double de) {
    return send(cp::ENCODE_GOTO(convert::TEXT_ROUNDED_RA(ra), convert::TEXT_ROUNDED_DEC(de)));
}

TSendResult CtrlSession::track() {
    return send(cp::ENCODE_BUTTONS(signals_::BTRACK, 0));
}

TSendResult CtrlSession::park() {
    return send(cp::ENCODE_BUTTONS(signals_::BPARK, 256));
}

TSendResult CtrlSession::unpark() {
    return send(cp::ENCODE_BUTTONS(signals_::BUNPARK, 512));
}

TSendResult CtrlSession::flip() {
    return send(cp::ENCODE_BUTTONS(signals_::BFLIP, 0));
}

TSendResult CtrlSession::unflip() {
    return send(cp::ENCODE_BUTTONS(signals_::BUNFLIP, 0));
}

TSendResult CtrlSession::calibrate(double ra, double de) {
    return sendPosition(ra, de, true);
}

TSendResult CtrlSession::calibrateReference() {
    return send(cp::ENCODE_CALIBRATE_REF());
}

TSendResult CtrlSession::stop() {
    return sendAlways(cp::ENCODE_BUTTONS(signals_::BSTOP, 0));
}

TSendResult CtrlSession::sendButtons(quint16 buttons, int speed, bool always) {
    heldSpeed = speed;
    const QByteArray message = cp::ENCODE_BUTTONS(buttons, quint16(speed));
    return always ? sendAlways(message) : send(message);
}

TSendResult CtrlSession::press(quint16 direction, int speed) {
    quint16 next = held | direction;
    if (direction & signals_::BUP)
        next &= quint16(~signals_::BDOWN);
    const TSendResult result = sendButtons(next, speed, false);
    // Held only when the controller was told: a refused press moves nothing.
    if (result == TSendResult::SENT)
        held = next;
    return result;
}

TSendResult CtrlSession::release(quint16 direction, int speed) {
    quint16 mask = direction;
    if (direction & signals_::BUP)
        mask |= signals_::BDOWN;
    held &= quint16(~mask);
    return sendButtons(held, speed, true);
}

void CtrlSession::releaseAll() {
    if (held == 0)
        return;
    held = 0;
    sendButtons(0, heldSpeed, true);
}

void CtrlSession::emergency(bool stop) {
    const int value = stop ? 1 : 0;
    QByteArray message = cp::ENCODE_EMERGENCY(stop);
    cp::PUT16(message, 6, quint16(value)); // the message's own value: 1 stop, 0 release
    if (CTRL && CTRL->CONNECTED() && sendAlways(message) == TSendResult::SENT)
        pendingEmergency = -1;
    else
        pendingEmergency = value;
    setEmergency(stop ? EmergencyState::StopWaiting : EmergencyState::ReleaseWaiting);
}

void CtrlSession::onEmergencyReport(int value) {
    Q_EMIT EMERGENCY(value);
    // The controller's own word. An emergency it reports unasked is answered with the console's
    // stop (and a release with its release), once; a report that crosses a stop or release of
    // ours on the way is not taken as the answer to it.
    if (value > 0) {
        if (emergencyNow == EmergencyState::Released) {
            emergency(true);
            setEmergency(EmergencyState::Stopped);
        } else if (emergencyNow == EmergencyState::StopWaiting) {
            setEmergency(EmergencyState::Stopped);
        }
    } else {
        if (emergencyNow == EmergencyState::Stopped) {
            emergency(false);
            setEmergency(EmergencyState::Released);
        } else if (emergencyNow == EmergencyState::ReleaseWaiting) {
            setEmergency(EmergencyState::Released);
        }
    }
}

void CtrlSession::setEmergency(EmergencyState state) {
    if (state == emergencyNow)
        return;
    emergencyNow = state;
    Q_EMIT emergencyStateChanged(state);
}

} // namespace ctrl_session

// The controller's reports onto the driver's properties, and the properties of its own.
#include "mountrix_telescope.h"

#include "frame/param_table.h"

#include <QDateTime>

#include <cmath>
#include <cstring>
#include <optional>

namespace mountrix_indi {

namespace cp = ctrl_protocol;
using ctrl_session::EmergencyState;

namespace {

// Right ascension and sidereal time come in arcseconds of a full circle: 15 degrees of 3600 make
// one hour, so 270000 is 5 h.
constexpr double ARCSEC_PER_HOUR = 54000;
constexpr double ARCSEC_PER_DEGREE = 3600;
// A change of the position smaller than this is not sent again, in hours / degrees (about
// 0.004 s of time and 0.004").
constexpr double NOTIFY_HOURS = 1e-6;
constexpr double NOTIFY_DEGREES = 1e-6;
// The alert bits whose last value is remembered in targetBits.
constexpr quint8 TARGET_FLAGS = cp::MSG_LOCK | cp::MSG_PARK | cp::MSG_FLRNG;

// These values index alertL, and the lights array in publishAlerts() must keep the same order.
enum { LightSun, LightHorizon, LightFlip, LightRange, LightLock };
enum { TextLink, TextState, TextRefusal };

// Parking counts as slewing for the colour of the coordinates, while scopeStatus() reports it as
// SCOPE_PARKING.
bool slewing(qint32 state) {
    return state == cp::CTRL_POINTING || state == cp::CTRL_MOVING || state == cp::CTRL_FLIP ||
           state == cp::CTRL_TOPARK;
}

INDI::Telescope::TelescopeStatus scopeStatus(qint32 state) {
    switch (state) {
    case cp::CTRL_TRACKING:
        return INDI::Telescope::SCOPE_TRACKING;
    case cp::CTRL_POINTING:
    case cp::CTRL_MOVING:
    case cp::CTRL_FLIP:
        return INDI::Telescope::SCOPE_SLEWING;
    case cp::CTRL_TOPARK:
        return INDI::Telescope::SCOPE_PARKING;
    case cp::CTRL_PARK:
        return INDI::Telescope::SCOPE_PARKED;
    // An emergency stop also ends up here; publish() shows it by turning the coordinates to alert.
    default:
        return INDI::Telescope::SCOPE_IDLE;
    }
}

} // namespace

// Only fills the structures and sends nothing to clients. Elements are later addressed by index,
// so the order here matters as much as the names.
void MountrixTelescope::initOwnProperties() {
    IUFillSwitch(&equinoxS[0], "J2000", "J2000", ISS_ON);
    IUFillSwitch(&equinoxS[1], "JNOW", "JNow", ISS_OFF);
    IUFillSwitchVector(&equinoxSp, equinoxS, 2, getDeviceName(), "MOUNT_EQUINOX", "Mount equinox",
                       OPTIONS_TAB, IP_RW, ISR_1OFMANY, 60, IPS_IDLE);
    IUFillLight(&alertL[LightSun], "SUN", "Sun in view", IPS_IDLE);
    IUFillLight(&alertL[LightHorizon], "HORIZON", "Below horizon", IPS_IDLE);
    IUFillLight(&alertL[LightFlip], "FLIP", "Flip range / passed", IPS_IDLE);
    IUFillLight(&alertL[LightRange], "RANGE", "Stopped at the range limit", IPS_IDLE);
    IUFillLight(&alertL[LightLock], "LOCK", "Locked on target", IPS_IDLE);
    IUFillLightVector(&alertLp, alertL, 5, getDeviceName(), "MOUNTRIX_ALERTS", "Alerts",
                      MAIN_CONTROL_TAB, IPS_IDLE);
    IUFillSwitch(&emergencyS[0], "STOP", "Stop", ISS_OFF);
    // RELEASE on with an idle state matches the link's initial Released, so the first
    // publishEmergency() finds nothing to send.
    IUFillSwitch(&emergencyS[1], "RELEASE", "Release", ISS_ON);
    IUFillSwitchVector(&emergencySp, emergencyS, 2, getDeviceName(), "MOUNTRIX_EMERGENCY",
                       "Emergency stop", MAIN_CONTROL_TAB, IP_RW, ISR_1OFMANY, 0, IPS_IDLE);
    IUFillText(&statusT[TextLink], "LINK", "Link", "Not connected");
    IUFillText(&statusT[TextState], "STATE", "Mount state", "");
    IUFillText(&statusT[TextRefusal], "REFUSAL", "Last refusal", "");
    IUFillTextVector(&statusTp, statusT, 3, getDeviceName(), "MOUNTRIX_STATUS", "Controller",
                     MAIN_CONTROL_TAB, IP_RO, 0, IPS_IDLE);
    IUFillNumber(&lstN[0], "LST", "Sidereal time (h)", "%010.6m", 0, 24, 0, 0);
    IUFillNumberVector(&lstNp, lstN, 1, getDeviceName(), "MOUNTRIX_LST", "Controller's time",
                       MAIN_CONTROL_TAB, IP_RO, 0, IPS_IDLE);
}

void MountrixTelescope::handle(const DriverLink::Received &received) {
    switch (received.message.kind) {
    case cp::TCtrlMsg::Kind::POSITION:
        onPosition(received.message.pos);
        break;
    case cp::TCtrlMsg::Kind::ALERT:
        onAlert(received.message.alert);
        break;
    case cp::TCtrlMsg::Kind::ParamText:
    case cp::TCtrlMsg::Kind::ParamEnd:
        onParameters(received.bytes);
        break;
    default:
        break; // the emergency state is the link's; IO is not mapped
    }
}

void MountrixTelescope::askForSite() {
    // Called on every timer hit, but asks once per connection: loseConnection() clears siteAsked.
    // If the request is not sent, siteAsked stays false and the next hit tries again.
    if (siteAsked || !link.responding())
        return;
    // A fresh exchange, so that packets of one broken off by a lost connection do not mix with the
    // new ones.
    paramExchange = {};
    siteRepeats = 0;
    siteAsked = link.request(cp::encodeParamRequest()) == Sent::SENT;
}

void MountrixTelescope::onParameters(const QByteArray &packet) {
    // Text and end packets both come here; the site is taken only once the digest of the whole set
    // agrees.
    switch (cp::receiveParamPacket(paramExchange, packet, controllerParams, controllerParamCount)) {
    case cp::TReceiveResult::DigestOk:
        takeSite();
        break;
    case cp::TReceiveResult::DigestWrong:
        // The first three wrong digests each ask again; the fourth gives up until the next
        // connection, so a set that never agrees is requested four times at most.
        if (++siteRepeats <= 3)
            link.request(cp::encodeParamRequest());
        break;
    default:
        break;
    }
}

// One angle of the controller's parameters in degrees (degrees form or decimal degrees).
std::optional<double> MountrixTelescope::controllerAngle(const char *name,
                                                         const char *shortName) const {
    // The first entry under either name decides: if its value cannot be read, the result is empty
    // and no later entry is tried.
    for (const params::param_t &entry : controllerParams) {
        if (entry.NAME.compare(QLatin1String(name), Qt::CaseInsensitive) != 0 &&
            entry.NAME.compare(QLatin1String(shortName), Qt::CaseInsensitive) != 0)
            continue;
        // The value arrives in arcseconds: 175320 / 3600 gives 48.7 degrees.
        const std::optional<double> arcseconds = param_table::angleOf(entry.VALUE);
        if (!arcseconds)
            return std::nullopt;
        return *arcseconds / ARCSEC_PER_DEGREE;
    }
    return std::nullopt;
}

void MountrixTelescope::takeSite() {
    // The site the controller works with, north and east positive.
    const std::optional<double> lat = controllerAngle("Latitude", "Lat");
    const std::optional<double> lon = controllerAngle("Longitude", "Long");
    // Both angles are checked before either is stored, so a half-readable site leaves the old one
    // whole.
    if (!lat || !lon || std::fabs(*lat) > 90 || std::fabs(*lon) > 360)
        return;
    LocationN[LOCATION_LATITUDE].value = *lat;
    // A longitude of -3.7 is stored as 356.3, while the message below shows it signed.
    LocationN[LOCATION_LONGITUDE].value = *lon < 0 ? *lon + 360 : *lon; // INDI: 0..360 east
    LocationNP.s = IPS_OK;
    IDSetNumber(&LocationNP, "Site from the controller's parameters: %.4f, %.4f", *lat, *lon);
}

void MountrixTelescope::onPosition(const cp::TPosition &position) {
    // Taken before the state is checked, so the sidereal time advances even with a report whose
    // state is out of range.
    lstN[0].value = position.lstRanged() / ARCSEC_PER_HOUR;
    if (position.state > cp::CTRL_STATE_LIMIT)
        return;
    double ra = position.raRanged(), dec = position.DE;
    // The coordinates shown to clients are those of the date, so a mount that speaks J2000 needs
    // converting. The conversion works in arcseconds on both sides; the scaling to hours and
    // degrees follows below.
    if (!mountSpeaksJNow()) {
        const visibility::EquatorialPosition p =
            equinox::j2000ToApparent(ra, dec, QDateTime::currentDateTimeUtc());
        // Leaving here keeps the previous position and mount state together.
        if (std::isnan(p.ra) || std::isnan(p.dec))
            return; // no made-up position
        ra = p.ra;
        dec = p.dec;
    }
    reportRa = ra / ARCSEC_PER_HOUR;
    reportDec = dec / ARCSEC_PER_DEGREE;
    mountState = position.state;
    // Set last: publish() shows no mount state and does not count the controller as responding
    // until a complete report was taken.
    haveReport = true;
}

void MountrixTelescope::onAlert(const cp::TAlert &alert) {
    // flags tells which bits the alert speaks of, and value carries their new setting.
    const quint8 flags = alert.flags, value = alert.VALUE;
    if (flags & cp::MSG_SUN) {
        // The Sun alert compares the whole value with 1, unlike the bit tests below. Another value
        // puts out the light but leaves the refusal text standing.
        sunAlert = value == 1;
        if (sunAlert) {
            refusal = QStringLiteral("Go-to refused: too near the Sun");
            refuse(refusal);
        }
    }
    // Only the bits named in flags change: with lock and park named and only lock set in value,
    // lock is set, park is cleared and the flip range bit stays.
    if (flags & TARGET_FLAGS)
        targetBits =
            quint8((targetBits & ~(flags & TARGET_FLAGS)) | (value & flags & TARGET_FLAGS));
    if (flags & value & cp::MSG_HOR) {
        horizonAlert = true;
        refusal = QStringLiteral("Go-to refused: below the horizon");
        refuse(refusal);
    }
    if (flags & cp::MSG_GOTO) {
        // A go-to the controller took (ours or another client's): no refusal stands.
        refusal.clear();
        double ra = alert.RA, dec = alert.DE;
        if (!mountSpeaksJNow()) {
            const visibility::EquatorialPosition p =
                equinox::j2000ToApparent(ra, dec, QDateTime::currentDateTimeUtc());
            // A failed conversion is caught by the NaN check below, which leaves the old target in
            // place.
            ra = p.ra;
            dec = p.dec;
        }
        if (!std::isnan(ra) && !std::isnan(dec)) {
            TargetN[AXIS_RA].value = ra / ARCSEC_PER_HOUR;
            TargetN[AXIS_DE].value = dec / ARCSEC_PER_DEGREE;
            IDSetNumber(&TargetNP, nullptr);
        }
    }
    if (flags & cp::MSG_EXT) {
        // The emergency extension is not handled here because DriverLink::noteMessage() has
        // already acted on it.
        if (alert.ext == cp::MSG_EXT_FPR)
            flipPassed = true;
        else if (alert.ext == cp::MSG_EXT_STP) {
            rangeStop = true;
            LOG_WARN("The mount stopped at the range limit.");
        }
    }
}

// The link has released the held directions before tick() reports the silence; this brings the
// pulses and the clients' motion switches into line.
void MountrixTelescope::onSilent() {
    endPulses();
    LOG_WARN("The controller is not responding: motions released, go-tos refused.");
    for (ISwitchVectorProperty *motionSP : {&MovementNSSP, &MovementWESP}) {
        if (motionSP->s != IPS_BUSY)
            continue;
        IUResetSwitch(motionSP);
        motionSP->s = IPS_ALERT;
        IDSetSwitch(motionSP, "Motion released: the controller is not responding.");
    }
}

void MountrixTelescope::refuse(const QString &why) {
    // Changes the status text only; callers set the refusal member themselves, and that is what
    // keeps the coordinates in alert.
    setText(TextRefusal, why);
    LOGF_WARN("%s.", why.toUtf8().constData());
}

void MountrixTelescope::setText(int index, const QString &text) {
    const QByteArray bytes = text.toUtf8();
    // An unchanged text is not sent, so publish() may call this on every timer hit. The colour
    // below is not missed by that, because a change of responding() changes the link text too.
    if (statusT[index].text && bytes == statusT[index].text)
        return;
    IUSaveText(&statusT[index], bytes.constData());
    statusTp.s = link.responding() ? IPS_OK : IPS_ALERT;
    if (isConnected())
        IDSetText(&statusTp, nullptr);
}

void MountrixTelescope::publish() {
    const bool responding = link.responding() && haveReport;
    setText(TextLink, !link.live()         ? QStringLiteral("Not connected")
                      : !link.responding() ? QStringLiteral("Not responding")
                                           : QStringLiteral("Connected"));
    setText(TextState, haveReport ? cp::ctrlStateText(mountState) : QString());
    // Alert outranks busy, and busy outranks OK: a standing refusal shows as alert even while the
    // mount moves.
    IPState state = IPS_IDLE;
    if (!responding || mountState == cp::CTRL_EMERGENCY || !refusal.isEmpty())
        state = IPS_ALERT;
    else if (slewing(mountState))
        state = IPS_BUSY;
    else if (mountState == cp::CTRL_TRACKING || (targetBits & cp::MSG_LOCK))
        state = IPS_OK;
    if (responding) {
        TrackState = scopeStatus(mountState);
        // The controller's word on the park state, from its first report on.
        const bool parked = mountState == cp::CTRL_PARK;
        // SetParked() is called on the first report and then only on a disagreement. On the way to
        // park a parked flag is left alone, but a tracking mount still marked as parked is
        // unparked.
        if (!parkKnown || (parked && !isParked()) ||
            (!parked && mountState != cp::CTRL_TOPARK && isParked()))
            SetParked(parked);
        parkKnown = true;
        const bool tracking = mountState == cp::CTRL_TRACKING;
        const IPState trackShown = tracking ? IPS_BUSY : IPS_IDLE;
        // Compared with what is shown, so clients hear only of changes.
        if ((TrackStateS[TRACK_ON].s == ISS_ON) != tracking || TrackStateSP.s != trackShown) {
            TrackStateS[TRACK_ON].s = tracking ? ISS_ON : ISS_OFF;
            TrackStateS[TRACK_OFF].s = tracking ? ISS_OFF : ISS_ON;
            TrackStateSP.s = trackShown;
            IDSetSwitch(&TrackStateSP, nullptr);
        }
    }
    // The comparison is with the last values sent, not the last report, so slow drift adds up:
    // steps of 0.0000004 h go out at the third, when the sum passes NOTIFY_HOURS.
    const bool moved = std::fabs(EqN[AXIS_RA].value - reportRa) > NOTIFY_HOURS ||
                       std::fabs(EqN[AXIS_DE].value - reportDec) > NOTIFY_DEGREES;
    if (state != EqNP.s || (moved && haveReport)) {
        EqN[AXIS_RA].value = reportRa;
        EqN[AXIS_DE].value = reportDec;
        EqNP.s = state;
        if (state == IPS_ALERT && !refusal.isEmpty())
            IDSetNumber(&EqNP, "%s", refusal.toUtf8().constData());
        else
            IDSetNumber(&EqNP, nullptr);
    }
    // The sidereal time once a second of time, not with every report.
    if (responding && std::fabs(lstN[0].value - shownLst) >= 1.0 / 3600) {
        // Holds the value last sent. The jump from 24 h back to 0 is also a large difference, so
        // it is sent at once.
        shownLst = lstN[0].value;
        IDSetNumber(&lstNp, nullptr);
    }
    publishAlerts();
    publishEmergency();
}

void MountrixTelescope::publishAlerts() {
    // In the order of the Light indices. A passed flip outranks the mere flip range, which shows
    // as busy.
    const IPState lights[5] = {
        sunAlert ? IPS_ALERT : IPS_IDLE,
        horizonAlert ? IPS_ALERT : IPS_IDLE,
        flipPassed ? IPS_ALERT : ((targetBits & cp::MSG_FLRNG) ? IPS_BUSY : IPS_IDLE),
        rangeStop ? IPS_ALERT : IPS_IDLE,
        (targetBits & cp::MSG_LOCK) ? IPS_OK : IPS_IDLE,
    };
    bool changed = false;
    for (int i = 0; i < 5; ++i) {
        // Compared before the new state overwrites the old one; a change in one light sends the
        // whole vector.
        changed = changed || alertL[i].s != lights[i];
        alertL[i].s = lights[i];
    }
    const IPState overall = link.responding() ? IPS_OK : IPS_ALERT;
    if (changed || alertLp.s != overall) {
        alertLp.s = overall;
        IDSetLight(&alertLp, nullptr);
    }
}

// With answer set the switch is sent even if nothing changed; otherwise only a change goes out.
void MountrixTelescope::publishEmergency(bool answer) {
    const EmergencyState now = link.emergencyState();
    // STOP shows as on from the moment it is asked for; busy or alert tells waiting from
    // confirmed.
    const bool stop = now == EmergencyState::StopWaiting || now == EmergencyState::Stopped;
    IPState state = IPS_IDLE;
    const char *message = "Emergency stop released by the controller.";
    if (now == EmergencyState::StopWaiting || now == EmergencyState::ReleaseWaiting) {
        state = IPS_BUSY;
        message = stop ? "Emergency stop waiting for the controller."
                       : "Release waiting for the controller.";
    } else if (now == EmergencyState::Stopped) {
        state = IPS_ALERT;
        message = "EMERGENCY STOP: confirmed by the controller.";
    }
    // The state alone would not do: waiting for a stop and waiting for a release are both busy and
    // differ only in the switch.
    if (!answer && state == emergencySp.s && (emergencyS[0].s == ISS_ON) == stop)
        return;
    emergencyS[0].s = stop ? ISS_ON : ISS_OFF;
    emergencyS[1].s = stop ? ISS_OFF : ISS_ON;
    emergencySp.s = state;
    if (isConnected())
        IDSetSwitch(&emergencySp, "%s", message);
}

} // namespace mountrix_indi

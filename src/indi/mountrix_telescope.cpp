// The driver's life, its connection and the commands it sends.
#include "mountrix_telescope.h"

#include "frame/button_flags.h"
#include <libindi/connectionplugins/connectiontcp.h>
#include <libindi/eventloop.h>

#include <QDateTime>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace mountrix_indi {

namespace cp = ctrl_protocol;

namespace {

// Arcseconds of angle per hour of right ascension and per degree.
constexpr double ARCSEC_PER_HOUR = 54000;
constexpr double ARCSEC_PER_DEGREE = 3600;
// The driver's cycle: the watchdog, the reconnection and the properties, in ms.
constexpr int CYCLE_MS = 100;
// The slowest of the controller's three manual speeds: the one guide pulses use.
constexpr int GUIDE_SPEED = 1;

} // namespace

MountrixTelescope::MountrixTelescope()
    : link([this](const QByteArray &message) { return writeMessage(message); }) {
    setVersion(0, 1);
    SetTelescopeCapability(TELESCOPE_CAN_GOTO | TELESCOPE_CAN_SYNC | TELESCOPE_CAN_PARK |
                               TELESCOPE_CAN_ABORT | TELESCOPE_HAS_TIME | TELESCOPE_HAS_LOCATION |
                               TELESCOPE_CAN_CONTROL_TRACK,
                           3);
    setTelescopeConnection(CONNECTION_TCP);
}

const char *MountrixTelescope::getDefaultName() {
    return "Mountrix Telescope";
}

bool MountrixTelescope::initProperties() {
    INDI::Telescope::initProperties();
    // The controller's usual address by default; the network is never searched.
    tcpConnection->setDefaultHost("127.0.0.1");
    tcpConnection->setDefaultPort(10000);
    tcpConnection->setLANSearchEnabled(false);
    // The controller's three manual speeds (the base class makes a rate property of its own
    // only for four rates or more; it frees the elements).
    SlewRateS = static_cast<ISwitch *>(calloc(3, sizeof(ISwitch)));
    IUFillSwitch(&SlewRateS[0], "SLEW_SLOW", "Slow", ISS_OFF);
    IUFillSwitch(&SlewRateS[1], "SLEW_MIDDLE", "Middle", ISS_OFF);
    IUFillSwitch(&SlewRateS[2], "SLEW_FAST", "Fast", ISS_OFF);
    SlewRateS[speed - 1].s = ISS_ON;
    IUFillSwitchVector(&SlewRateSP, SlewRateS, 3, getDeviceName(), "TELESCOPE_SLEW_RATE",
                       "Slew Rate", MOTION_TAB, IP_RW, ISR_1OFMANY, 0, IPS_IDLE);
    // The controller parks at a position of its own, which the driver cannot set: no park
    // position, and the park state is the controller's report.
    SetParkDataType(PARK_NONE);
    initGuiderProperties(getDeviceName(), MOTION_TAB);
    initOwnProperties();
    setDriverInterface(getDriverInterface() | GUIDER_INTERFACE);
    setDefaultPollingPeriod(CYCLE_MS);
    addAuxControls();
    return true;
}

void MountrixTelescope::ISGetProperties(const char *dev) {
    INDI::Telescope::ISGetProperties(dev);
    // The controller's equinox is known before connecting: the first report is read in it.
    defineProperty(&equinoxSp);
    // Once: every client's request for the properties comes here.
    if (!equinoxLoaded)
        loadConfig(true, equinoxSp.name);
    equinoxLoaded = true;
}

bool MountrixTelescope::updateProperties() {
    INDI::Telescope::updateProperties();
    if (isConnected()) {
        parkKnown = false; // the park state is the controller's first report's
        defineProperty(&SlewRateSP);
        defineProperty(&GuideNSNP);
        defineProperty(&GuideWENP);
        defineProperty(&emergencySp);
        defineProperty(&alertLp);
        defineProperty(&statusTp);
        defineProperty(&lstNp);
    } else {
        deleteProperty(SlewRateSP.name);
        deleteProperty(GuideNSNP.name);
        deleteProperty(GuideWENP.name);
        deleteProperty(emergencySp.name);
        deleteProperty(alertLp.name);
        deleteProperty(statusTp.name);
        deleteProperty(lstNp.name);
    }
    return true;
}

bool MountrixTelescope::ISNewNumber(const char *dev, const char *name, double values[],
                                    char *names[], int n) {
    if (dev && !strcmp(dev, getDeviceName()) &&
        (!strcmp(name, GuideNSNP.name) || !strcmp(name, GuideWENP.name))) {
        processGuiderProperties(name, values, names, n);
        return true;
    }
    return INDI::Telescope::ISNewNumber(dev, name, values, names, n);
}

bool MountrixTelescope::ISNewSwitch(const char *dev, const char *name, ISState *states,
                                    char *names[], int n) {
    if (dev && !strcmp(dev, getDeviceName())) {
        if (!strcmp(name, equinoxSp.name)) {
            IUUpdateSwitch(&equinoxSp, states, names, n);
            equinoxSp.s = IPS_OK;
            IDSetSwitch(&equinoxSp, nullptr); // the next report is read in it
            return true;
        }
        if (!strcmp(name, emergencySp.name)) {
            IUUpdateSwitch(&emergencySp, states, names, n);
            const bool stop = emergencySp.sp[0].s == ISS_ON;
            if (stop || link.emergencyState() != ctrl_session::EmergencyState::Released)
                link.emergency(stop);
            else
                LOG_INFO("There is no emergency stop to release.");
            publishEmergency(true);
            return true;
        }
    }
    return INDI::Telescope::ISNewSwitch(dev, name, states, names, n);
}

bool MountrixTelescope::saveConfigItems(FILE *fp) {
    INDI::Telescope::saveConfigItems(fp);
    IUSaveConfigSwitch(fp, &equinoxSp);
    IUSaveConfigSwitch(fp, &SlewRateSP);
    return true;
}

// ---- Commands ----

bool MountrixTelescope::mountSpeaksJNow() const {
    return equinoxS[1].s == ISS_ON;
}

bool MountrixTelescope::refuseUnlessSent(Sent result, const char *what) {
    switch (result) {
    case Sent::SENT:
    case Sent::KEPT:
        return true;
    case Sent::NotConnected:
        refuse(QStringLiteral("%1 refused: the controller is not connected").arg(what));
        return false;
    case Sent::NotResponding:
        refuse(QStringLiteral("%1 refused: the controller is not responding").arg(what));
        return false;
    }
    return false;
}

bool MountrixTelescope::sendPosition(double ra, double dec, bool calibrate) {
    // INDI's coordinates of date in hours and degrees; the controller's in its equinox.
    double raArcsec = ra * ARCSEC_PER_HOUR, decArcsec = dec * ARCSEC_PER_DEGREE;
    if (!mountSpeaksJNow()) {
        const visibility::EquatorialPosition p =
            equinox::apparentToJ2000(raArcsec, decArcsec, QDateTime::currentDateTimeUtc());
        if (std::isnan(p.ra) || std::isnan(p.dec)) {
            refuse(QStringLiteral("Go-to refused: no usable time to convert the position for"));
            return false;
        }
        raArcsec = p.ra;
        decArcsec = p.dec;
    }
    const QByteArray message =
        calibrate ? cp::encodeCalibrate(raArcsec, decArcsec) : cp::encodeGoto(raArcsec, decArcsec);
    if (!refuseUnlessSent(link.move(message), calibrate ? "Sync" : "Go-to"))
        return false;
    refusal.clear();
    horizonAlert = rangeStop = flipPassed = false;
    setText(2, QString());
    return true;
}

bool MountrixTelescope::Goto(double ra, double dec) {
    if (!sendPosition(ra, dec, false))
        return false;
    TargetN[AXIS_RA].value = ra;
    TargetN[AXIS_DE].value = dec;
    IDSetNumber(&TargetNP, nullptr);
    TrackState = SCOPE_SLEWING;
    LOGF_INFO("Go-to %.5f h %.4f deg (JNow) sent.", ra, dec);
    return true;
}

bool MountrixTelescope::Sync(double ra, double dec) {
    if (!sendPosition(ra, dec, true))
        return false;
    LOGF_INFO("Calibrated at %.5f h %.4f deg (JNow).", ra, dec);
    return true;
}

bool MountrixTelescope::Abort() {
    endPulses();
    link.releaseAll();
    // Always out, and owed until the reports show the mount stopped.
    if (link.stop() == Sent::KEPT)
        LOG_WARN("Stop kept: it goes out first when the controller is reached again.");
    return true;
}

bool MountrixTelescope::motion(quint16 direction, TelescopeMotionCommand command) {
    if (command == MOTION_STOP) {
        // Only what this driver holds: a release of nothing would end another client's
        // manual motion (the console's, on the same controller).
        if (link.held() & direction)
            link.release(direction);
        return true;
    }
    rangeStop = flipPassed = false;
    return refuseUnlessSent(link.press(direction, speed), "Motion");
}

bool MountrixTelescope::MoveNS(INDI_DIR_NS dir, TelescopeMotionCommand command) {
    return motion(dir == DIRECTION_NORTH ? signals_::BUP : signals_::BDOWN, command);
}

bool MountrixTelescope::MoveWE(INDI_DIR_WE dir, TelescopeMotionCommand command) {
    // East: right ascension up (the controller's "left").
    return motion(dir == DIRECTION_EAST ? signals_::BLEFT : signals_::BRIGHT, command);
}

bool MountrixTelescope::SetSlewRate(int index) {
    speed = std::clamp(index + 1, 1, 3);
    return refuseUnlessSent(link.setSpeed(speed), "Speed change");
}

bool MountrixTelescope::Park() {
    if (!refuseUnlessSent(link.move(cp::encodeButtons(signals_::BPARK, 256)), "Park"))
        return false;
    TrackState = SCOPE_PARKING;
    return true;
}

bool MountrixTelescope::UnPark() {
    return refuseUnlessSent(link.move(cp::encodeButtons(signals_::BUNPARK, 512)), "Unpark");
}

bool MountrixTelescope::SetTrackEnabled(bool enabled) {
    if (enabled)
        return refuseUnlessSent(link.move(cp::encodeButtons(signals_::BTRACK, 0)), "Track");
    link.stop();
    return true;
}

bool MountrixTelescope::updateLocation(double, double, double) {
    // The controller keeps its own site in its parameters; the driver's is for its clients.
    return true;
}

bool MountrixTelescope::updateTime(ln_date *, double) {
    // The controller keeps its own clock and reports its sidereal time.
    return true;
}

// ---- Guide pulses: a timed press at the slowest manual speed ----

IPState MountrixTelescope::pulse(quint16 direction, uint32_t ms) {
    const int axis = (direction & (signals_::BUP | signals_::BDOWN)) ? 0 : 1;
    if (link.held() & ~pulseDirections) {
        refuse(QStringLiteral("Guide pulse refused: a manual motion is held"));
        return IPS_ALERT;
    }
    if (pulseTimer[axis] >= 0) {
        IERmTimer(pulseTimer[axis]);
        pulseTimer[axis] = -1;
    }
    if (!refuseUnlessSent(link.press(direction, GUIDE_SPEED), "Guide pulse"))
        return IPS_ALERT;
    pulseDirections =
        quint16((pulseDirections & ~(axis == 0 ? signals_::BUP | signals_::BDOWN
                                               : signals_::BLEFT | signals_::BRIGHT)) |
                direction);
    pulseDirection[axis] = direction;
    pulseTimer[axis] = IEAddTimer(
        int(ms), axis == 0 ? &MountrixTelescope::onPulseEndNs : &MountrixTelescope::onPulseEndWe,
        this);
    return IPS_BUSY;
}

void MountrixTelescope::onPulseEndNs(void *self) {
    static_cast<MountrixTelescope *>(self)->endPulse(0);
}

void MountrixTelescope::onPulseEndWe(void *self) {
    static_cast<MountrixTelescope *>(self)->endPulse(1);
}

void MountrixTelescope::endPulse(int axis) {
    pulseTimer[axis] = -1;
    pulseDirections &= quint16(~pulseDirection[axis]);
    link.release(pulseDirection[axis]);
    GuideComplete(axis == 0 ? AXIS_DE : AXIS_RA);
}

void MountrixTelescope::endPulses() {
    for (int axis = 0; axis < 2; ++axis) {
        if (pulseTimer[axis] < 0)
            continue;
        IERmTimer(pulseTimer[axis]);
        endPulse(axis);
    }
}

IPState MountrixTelescope::GuideNorth(uint32_t ms) {
    return pulse(signals_::BUP, ms);
}

IPState MountrixTelescope::GuideSouth(uint32_t ms) {
    return pulse(signals_::BDOWN, ms);
}

IPState MountrixTelescope::GuideEast(uint32_t ms) {
    return pulse(signals_::BLEFT, ms);
}

IPState MountrixTelescope::GuideWest(uint32_t ms) {
    return pulse(signals_::BRIGHT, ms);
}

} // namespace mountrix_indi

// libindi's driver main finds the device through this one instance.
static std::unique_ptr<mountrix_indi::MountrixTelescope> driver =
    std::make_unique<mountrix_indi::MountrixTelescope>();

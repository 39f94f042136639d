/*
 * Simulates the mount as two axis angles and a side flag, from which hour angle, RA and Dec are
 * worked out on demand. Console messages enter through HANDLE(), which picks a command; go-to,
 * park and flip only set a goal, and advance() does the moving in short steps. A slew ends in
 * arrive(), which sets the state chosen when it began. Alerts and reports gather in outbox until
 * takeOutbox() empties it. State bits are sent by publishStates() only when they differ from those
 * last reported, so a command that changes them calls it to have them sent before the next step.
 */
#include "sim_model.h"

#include "frame/button_flags.h"
#include "sky/convert.h"
#include "sky/visibility.h"

#include <algorithm>
#include <cmath>

namespace sim {

using namespace ctrl_protocol;
using namespace signals_; // the button flags

namespace {

constexpr double HALF_CIRCLE = 648000;
constexpr double QUARTER_CIRCLE = 324000;

constexpr quint16 DIRECTION_BUTTONS = BUP | BDOWN | BLEFT | BRIGHT;

// An hour angle into [-648000, 648000).
double wrapHa(double x) {
    return convert::CHECKBOUND(x, -HALF_CIRCLE, HALF_CIRCLE);
}

// Returns the target itself, not a sum, once it is within one step. moveToGoal() relies on this
// when it compares axisD with its target for exact equality.
double moveTowards(double from, double to, double step) {
    if (std::fabs(to - from) <= step)
        return to;
    return from + (to > from ? step : -step);
}

QString position(double ra, double dec) {
    return convert::REALTOHOUR(convert::CHECKBOUND(ra, 0, 1296000)).trimmed() + QLatin1Char(' ') +
           convert::REALTODEG(dec).trimmed();
}

} // namespace

// Starts stopped, not parked: the declination axis stands at the park position, but state_ stays
// CTRL_STOP, so commands work without an unpark.
TMount::TMount(const TMountSettings &initial, double jd)
    : settings_(initial), sun(planetsSun), startJd(jd) {
    axisD = settings_.parkDec;
}

// Switching the loop changes what the inputs read, so the blocks are worked out again and a
// changed one is reported. Switching it off leaves the inputs at their last levels. Block 0 is
// unused.
void TMount::setSettings(const TMountSettings &changed) {
    const bool loopChanged = changed.ioLoop != settings_.ioLoop;
    settings_ = changed;
    if (loopChanged)
        for (int block = 1; block <= MAX_IO_BLOCK; ++block)
            ioUpdate(block);
}

double TMount::jd() const {
    return startJd + elapsed / 86400.0;
}

double TMount::LST() const {
    return convert::CHECKBOUND(gmst(jd()) + settings_.LONG, 0, 1296000);
}

// Undoes skyToAxes(): on the flipped side axis 1 stands 12 h away from the hour angle. An axisA of
// -612000 there gives 36000, 10 degrees west of the meridian.
double TMount::ha() const {
    return flipped_ ? wrapHa(axisA + HALF_CIRCLE) : wrapHa(axisA);
}

double TMount::DEC() const {
    return flipped_ ? HALF_CIRCLE - axisD : axisD;
}

double TMount::RA() const {
    return convert::CHECKBOUND(LST() - ha(), 0, 1296000);
}

// The inverse of ha() and DEC(), and the one place where a sky position becomes axis angles.
// Flipped, an hour angle of 36000 and Dec 180000 (50 degrees) give a = -612000 and d = 468000 (130
// degrees, past the pole).
void TMount::skyToAxes(double ha, double dec, bool side, double &a, double &d) const {
    if (side) {
        a = wrapHa(ha - HALF_CIRCLE);
        d = HALF_CIRCLE - dec;
    } else {
        a = wrapHa(ha);
        d = dec;
    }
}

// A set bit in ioDir marks an input, a clear one an output. With ioOut 0x0005, ioDir 0x0002 and
// ioIn 0x0002 the result is 0x0007. The range check also keeps the index inside the arrays.
quint16 TMount::ioBits(quint16 block) const {
    if (block < 1 || block > MAX_IO_BLOCK)
        return 0;
    return quint16((ioOut[block] & ~ioDir[block]) | (ioIn[block] & ioDir[block]));
}

void TMount::log(const QString &text) const {
    if (logger)
        logger(text);
}

// The common gate of the commands that need a mount free to move; it logs why one is refused.
// stop(), unpark() and emergency() do their own checks, because they must work in some of these
// states.
bool TMount::blocked(const char *command) const {
    if (state_ == CTRL_EMERGENCY) {
        log(QStringLiteral("%1 ignored: emergency").arg(QLatin1String(command)));
        return true;
    }
    if (state_ == CTRL_PARK || state_ == CTRL_TOPARK) {
        log(QStringLiteral("%1 ignored: parked (unpark first)").arg(QLatin1String(command)));
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Time

void TMount::advance(double seconds) {
    // Written as a negation so that NaN is refused as well as zero and negative times.
    if (!(seconds > 0) || !std::isfinite(seconds))
        return;
    // Steps of at most half a second keep slews and limits smooth; a very long call takes
    // longer steps rather than unbounded work.
    const int steps = int(std::min(2000.0, std::ceil(seconds / 0.5)));
    const double dt = seconds / steps;
    for (int i = 0; i < steps; ++i)
        step(dt);
}

void TMount::step(double dt) {
    // Taken before the clock and the axes change, so that meridian() can compare both ends of this
    // step.
    const double haBefore = ha();
    elapsed += dt;
    // Left out during a slew, because moveToGoal() already follows the sky by working out its
    // target from LST() each time.
    if (tracking_ && !slewing) // the hour angle grows with the sky
        axisA = wrapHa(axisA + SIDEREAL_RATE * dt);
    if (slewing)
        moveToGoal(dt);
    else if (manualDirs)
        moveManual(dt);
    // The side follows from axis 2, so a slew through the pole changes flipped_ on the way. This
    // must come after the move and before the checks below, which read ha() and flipped_.
    if (axisD > QUARTER_CIRCLE) // exactly at the pole the side stays as it was
        flipped_ = true;
    else if (axisD < QUARTER_CIRCLE)
        flipped_ = false;
    if (!slewing && tracking_ && (state_ == CTRL_TRACKING || state_ == CTRL_MOVING))
        meridian(haBefore);
    // During a slew the flip range bit keeps its last value. With limit 10 and flipRange 15 it is
    // set from -5 degrees, an hour angle of -18000, onwards.
    if (!slewing) {
        const bool inRange = !flipped_ && (tracking_ || rangeStopped) &&
                             ha() >= (settings_.limit - settings_.flipRange) * 3600;
        setBits(MSG_FLRNG, inRange);
    }
    publishStates();
}

// Moves both axes one step towards the goal. A goal that holds RA gets a new hour angle each step,
// since sidereal time has moved on; a fixed one keeps its own. At 4 degrees per second a step of
// 0.5 s covers 7200 arcseconds.
void TMount::moveToGoal(double dt) {
    const double targetHa = goal.trackRa ? wrapHa(LST() - goal.pos) : goal.pos;
    double a = 0, d = 0;
    skyToAxes(targetHa, goal.DEC, goal.flipped, a, d);
    const double stepSize = settings_.slewRate * 3600 * dt;
    const double da = wrapHa(a - axisA); // the short way round
    axisA = std::fabs(da) <= stepSize ? a : wrapHa(axisA + (da > 0 ? stepSize : -stepSize));
    // Axis 2 is not wrapped: it takes the straight way between its angles, which leads through the
    // pole when the side changes.
    axisD = moveTowards(axisD, d, stepSize);
    // Exact comparison works because each axis is assigned the target value itself in its last
    // step.
    if (axisA == a && axisD == d)
        arrive();
}

// Works in sky coordinates and converts back on the same side, so up always raises Dec, even where
// axis 2 runs backwards. Opposite buttons held together cancel out.
void TMount::moveManual(double dt) {
    const double r = manualRate * 3600 * dt;
    double dDec = 0, dHa = 0;
    if (manualDirs & BUP)
        dDec += r;
    if (manualDirs & BDOWN)
        dDec -= r;
    if (manualDirs & BLEFT) // east: RA up, hour angle down
        dHa -= r;
    if (manualDirs & BRIGHT)
        dHa += r;
    // The clamp stops a held button at the pole; passing it would change the side.
    const double dec = std::clamp(DEC() + dDec, -QUARTER_CIRCLE, QUARTER_CIRCLE);
    skyToAxes(ha() + dHa, dec, flipped_, axisA, axisD);
}

// Watches the normal side only, while tracking. The difference test matters when a manual move
// east wraps from -648000 to just below 648000: the sign changes as in a crossing, but the jump is
// nearly a full circle.
void TMount::meridian(double haBefore) {
    if (flipped_)
        return;
    const double hourAngle = ha();
    // Crossing the meridian from the east (not the jump at 12 h).
    if (haBefore < 0 && hourAngle >= 0 && hourAngle - haBefore < HALF_CIRCLE) {
        log(QStringLiteral("meridian passed"));
        outbox.append(encodeAlert(MSG_EXT, 0, MSG_EXT_FPR));
    }
    if (hourAngle < settings_.limit * 3600)
        return;
    if (settings_.autoFlip) {
        log(QStringLiteral("limit reached: automatic flip"));
        // tracking_ is still set here, and flip() reads it: the goal then holds the RA, and
        // tracking goes on after the flip.
        flip(true);
        return;
    }
    log(QStringLiteral("limit reached: tracking stopped"));
    tracking_ = false;
    manualDirs = 0;
    state_ = CTRL_STOP;
    // Without this, step() would clear the flip range bit, because tracking_ is now false.
    rangeStopped = true;
    setBits(MSG_LOCK, false);
    outbox.append(encodeAlert(MSG_EXT, 0, MSG_EXT_STP));
}

void TMount::arrive() {
    slewing = false;
    // Needed when the goal is exactly at the pole: axis 2 then reads 324000 on both sides, and
    // step() cannot tell them apart.
    flipped_ = goal.flipped;
    switch (finish) {
    case TFinish::TRACK:
        state_ = CTRL_TRACKING;
        tracking_ = true;
        setBits(MSG_LOCK, true);
        log(QStringLiteral("on target %1").arg(position(RA(), DEC())));
        break;
    // MSG_LOCK is left as it was, unlike after a go-to, which sets it.
    case TFinish::StopOrTrack:
        tracking_ = trackAfterFlip;
        state_ = tracking_ ? CTRL_TRACKING : CTRL_STOP;
        log(QStringLiteral("flip done"));
        break;
    case TFinish::PARK:
        state_ = CTRL_PARK;
        tracking_ = false;
        setBits(MSG_PARK, true);
        log(QStringLiteral("parked"));
        break;
    }
}

// Replaces whatever motion is under way. tracking_ is not touched, so the caller decides about it;
// the motion itself begins with the next step().
void TMount::startSlew(const TGoal &target, qint32 slewState, TFinish how) {
    goal = target;
    finish = how;
    slewing = true;
    state_ = slewState;
    manualDirs = 0;
    rangeStopped = false;
}

// Changes the state but sends nothing; its callers publish afterwards. MSG_PARK survives, which
// emergency() needs on release.
void TMount::stopMotion() {
    slewing = false;
    manualDirs = 0;
    tracking_ = false;
    rangeStopped = false;
    state_ = CTRL_STOP;
    setBits(MSG_LOCK, false);
}

void TMount::setBits(quint8 bits, bool on) {
    targetBits_ = on ? quint8(targetBits_ | bits) : quint8(targetBits_ & ~bits);
}

// Sends only differences, so calling it after every step costs no messages while nothing changes.
// Several target bits changed since the last call go out in one alert.
void TMount::publishStates() {
    if (targetBits_ != reportedTargetBits) {
        reportedTargetBits = targetBits_;
        outbox.append(encodeAlert(MSG_LOCK | MSG_PARK | MSG_FLRNG, targetBits_));
    }
    if (flipped_ != reportedFlipped) {
        reportedFlipped = flipped_;
        outbox.append(encodeAlert(MSG_FLIP, flipped_ ? MSG_FLIP : 0));
    }
}

// ---------------------------------------------------------------------------------------------
// Commands

void TMount::HANDLE(const TConsoleMsg &msg) {
    // The console's angles as the controller reads them: RA unsigned, Dec signed, in double.
    const double ra = double(quint32(msg.raRaw)) / 4294967296.0 * 1296000.0;
    // For the RA above, the full 32-bit range is one circle: a raw value of 1073741824, a quarter
    // of it, gives 324000.
    const double dec = wireToAngle(msg.deRaw);
    switch (msg.kind) {
    case TConsoleMsg::Kind::GOTO:
        goTo(ra, dec);
        break;
    case TConsoleMsg::Kind::BUTTONS: {
        // The first matching flag wins, so a word with BSTOP and a direction stops. A word of 0
        // reaches MANUAL(), where it means that the direction buttons were released.
        const quint16 word = msg.BUTTONS;
        if (word & BSTOP)
            stop();
        else if (word & BPARK)
            park();
        else if (word & BUNPARK)
            unpark();
        else if (word & BFLIP)
            flip(true);
        else if (word & BUNFLIP)
            flip(false);
        else if (word & BTRACK)
            track();
        else if (word & BCAL)
            calibrate(ra, dec);
        else if ((word & ~DIRECTION_BUTTONS) == 0)
            MANUAL(word, msg.SPEED);
        else
            log(QStringLiteral("button word %1 ignored").arg(word));
        break;
    }
    case TConsoleMsg::Kind::IoDirection:
        ioDirection(msg.block, msg.bits);
        break;
    case TConsoleMsg::Kind::IoSet:
        ioSet(msg.block, msg.bits);
        break;
    case TConsoleMsg::Kind::EMERGENCY:
        emergency(msg.VALUE != 0);
        break;
    case TConsoleMsg::Kind::CalibrateRef:
        calibrateRef();
        break;
    default:
        break;
    }
}

// The checks come before any change to the motion, so a refused go-to leaves a slew or tracking
// under way as it is. An RA out of range is wrapped, but a Dec beyond the poles is refused.
void TMount::goTo(double ra, double dec) {
    if (blocked("go-to"))
        return;
    if (!std::isfinite(ra) || !std::isfinite(dec) || std::fabs(dec) > QUARTER_CIRCLE) {
        log(QStringLiteral("go-to ignored: no such position"));
        return;
    }
    ra = convert::CHECKBOUND(ra, 0, 1296000);
    double az = 0, alt = 0;
    convert::RATOAZ(ra, dec, settings_.LAT, LST(), az, alt);
    if (alt < settings_.horizon * 3600) {
        log(QStringLiteral("go-to %1 refused: below the horizon").arg(position(ra, dec)));
        outbox.append(encodeAlert(MSG_HOR, MSG_HOR));
        return;
    }
    double sunRa = 0, sunDec = 0;
    if (settings_.sunCheck && sun && sun(jd(), sunRa, sunDec) &&
        visibility::angularDistance(ra, dec, sunRa, sunDec) < settings_.sunLimit * 3600) {
        log(QStringLiteral("go-to %1 refused: too near the Sun").arg(position(ra, dec)));
        sunAlert_ = true;
        outbox.append(encodeAlert(MSG_SUN, 1));
        return;
    }
    // The Sun alert lasts until a go-to passes both checks; one refused for the horizon leaves it
    // on.
    if (sunAlert_) {
        sunAlert_ = false;
        outbox.append(encodeAlert(MSG_SUN, 0));
    }
    setBits(MSG_LOCK, false);
    // Sent now so that the loss of the lock goes out ahead of the go-to alert.
    publishStates();
    outbox.append(encodeAlert(MSG_GOTO, 0, 0, ra, dec));
    // The side is fixed here for the whole slew. With LST 360000 and RA 324000 the hour angle is
    // 36000, so the flipped side is taken; an object exactly on the meridian goes there too.
    const bool side = wrapHa(LST() - ra) >= 0; // west of the meridian: flipped side
    log(QStringLiteral("go-to %1 on the %2 side")
            .arg(position(ra, dec), side ? QStringLiteral("flipped") : QStringLiteral("normal")));
    startSlew({true, ra, dec, side}, CTRL_POINTING, TFinish::TRACK);
}

// During a manual move the state stays CTRL_MOVING, and releasing the buttons then leads to
// CTRL_TRACKING because tracking_ is set.
void TMount::track() {
    if (blocked("track"))
        return;
    rangeStopped = false;
    tracking_ = true;
    if (slewing)
        trackAfterFlip = true; // a flip under way ends tracking; a go-to tracks anyway
    else if (state_ != CTRL_MOVING)
        state_ = CTRL_TRACKING;
    publishStates();
}

void TMount::stop() {
    if (state_ == CTRL_EMERGENCY) {
        log(QStringLiteral("stop ignored: emergency"));
        return;
    }
    if (state_ == CTRL_PARK)
        return; // nothing moves
    stopMotion();
    publishStates();
}

// The goal is a fixed hour angle of 0 on the normal side, so the sky's motion does not shift it.
// MSG_PARK is set only on arrival.
void TMount::park() {
    if (blocked("park"))
        return;
    tracking_ = false;
    setBits(MSG_LOCK, false);
    startSlew({false, 0, settings_.parkDec, false}, CTRL_TOPARK, TFinish::PARK);
    publishStates();
}

// Also breaks off a slew to the park position. The mount is left stopped where it is, and tracking
// has to be asked for.
void TMount::unpark() {
    if (state_ == CTRL_EMERGENCY) {
        log(QStringLiteral("unpark ignored: emergency"));
        return;
    }
    if (state_ != CTRL_PARK && state_ != CTRL_TOPARK) {
        log(QStringLiteral("unpark ignored: not parked"));
        return;
    }
    slewing = false;
    tracking_ = false;
    state_ = CTRL_STOP;
    setBits(MSG_PARK, false);
    publishStates();
}

void TMount::flip(bool toFlipped) {
    if (blocked(toFlipped ? "flip" : "unflip"))
        return;
    if (!slewing && flipped_ == toFlipped) { // already there: say so again
        // Appended directly, since publishStates() would stay silent about an unchanged side.
        outbox.append(encodeAlert(MSG_FLIP, flipped_ ? MSG_FLIP : 0));
        return;
    }
    TGoal target;
    if (slewing && finish == TFinish::TRACK) { // a go-to under way ends on the other side
        target = goal;
        trackAfterFlip = true;
    } else {
        // A tracking mount keeps its RA through the flip, a stopped one its hour angle. The last
        // member is a placeholder: the side is set below for both branches.
        trackAfterFlip = tracking_;
        target = tracking_ ? TGoal{true, RA(), DEC(), toFlipped} : TGoal{false, ha(), DEC(), false};
    }
    target.flipped = toFlipped;
    log(toFlipped ? QStringLiteral("flip") : QStringLiteral("unflip"));
    startSlew(target, CTRL_FLIP, TFinish::StopOrTrack);
    publishStates();
}

// Rewrites the axis angles so that RA() and DEC() read the given position; nothing slews. The
// side, the state and tracking stay as they are.
void TMount::calibrate(double ra, double dec) {
    if (blocked("calibrate"))
        return;
    if (!std::isfinite(ra) || !std::isfinite(dec) || std::fabs(dec) > QUARTER_CIRCLE) {
        log(QStringLiteral("calibrate ignored: no such position"));
        return;
    }
    skyToAxes(wrapHa(LST() - ra), dec, flipped_, axisA, axisD);
    log(QStringLiteral("calibrated at %1").arg(position(ra, dec)));
}

void TMount::calibrateRef() {
    if (state_ == CTRL_EMERGENCY) {
        log(QStringLiteral("reference ignored: emergency"));
        return;
    }
    log(QStringLiteral("reference set at %1").arg(position(RA(), DEC())));
}

// A call without directions is the release, taken before the speed is checked. Speeds 1 to 3 pick
// the table entries 0 to 2, so speed 2 moves 1 degree per second. A wrong speed leaves the current
// motion running.
void TMount::MANUAL(quint16 buttons, quint16 speed) {
    if (blocked("manual move"))
        return;
    const quint16 dirs = buttons & DIRECTION_BUTTONS;
    if (dirs == 0) {
        manualDirs = 0;
        if (state_ == CTRL_MOVING)
            state_ = tracking_ ? CTRL_TRACKING : CTRL_STOP;
        return;
    }
    if (speed < 1 || speed > MANUAL_RATES.size()) {
        log(QStringLiteral("manual move ignored: speed %1").arg(speed));
        return;
    }
    // A broken-off flip must take over trackAfterFlip here, because arrive() will not run. After a
    // go-to, tracking_ still holds what it was before.
    if (slewing) {
        slewing = false; // the hand paddle wins over a slew
        if (finish == TFinish::StopOrTrack)
            tracking_ = trackAfterFlip;
    }
    rangeStopped = false;
    setBits(MSG_LOCK, false);
    manualDirs = dirs;
    manualRate = MANUAL_RATES[speed - 1];
    state_ = CTRL_MOVING;
    publishStates();
}

// On release MSG_PARK tells a parked mount from the rest. A mount stopped on its way to the park
// position has not got the bit yet and ends in CTRL_STOP.
void TMount::emergency(bool stop) {
    if (stop) {
        if (state_ == CTRL_EMERGENCY)
            return; // the console echoes our own report: no second one
        // Must come before the state is set, since stopMotion() itself ends in CTRL_STOP.
        stopMotion();
        state_ = CTRL_EMERGENCY;
        log(QStringLiteral("EMERGENCY STOP"));
        publishStates();
        outbox.append(encodeEmergencyState(1));
        outbox.append(encodeAlert(MSG_EXT, 0, MSG_EXT_EMR));
    } else {
        if (state_ != CTRL_EMERGENCY)
            return;
        // A parked mount stays parked; anything else waits stopped.
        state_ = (targetBits_ & MSG_PARK) ? CTRL_PARK : CTRL_STOP;
        log(QStringLiteral("emergency released"));
        outbox.append(encodeEmergencyState(0));
    }
}

void TMount::ioDirection(quint16 block, quint16 mask) {
    if (block < 1 || block > MAX_IO_BLOCK) {
        log(QStringLiteral("IO block %1 ignored").arg(block));
        return;
    }
    ioDir[block] = mask;
    ioUpdate(block);
}

void TMount::ioSet(quint16 block, quint16 bits) {
    if (state_ == CTRL_EMERGENCY) {
        log(QStringLiteral("IO set ignored: emergency"));
        return;
    }
    if (block < 1 || block > MAX_IO_BLOCK) {
        log(QStringLiteral("IO block %1 ignored").arg(block));
        return;
    }
    ioOut[block] = bits;
    ioUpdate(block);
}

// Works out the inputs of a block and reports only when they change. With the loop on, ioOut
// 0x0001 and ioDir 0x0002, output bit 0 drives input bit 1 and the block reads 0x0003. An output
// whose neighbour is no input sends nothing.
void TMount::ioUpdate(int block) {
    const quint16 inputs = settings_.ioLoop
                               ? quint16(((ioOut[block] & ~ioDir[block]) << 1) & ioDir[block])
                               : quint16(ioIn[block] & ioDir[block]);
    if (inputs == ioIn[block])
        return;
    ioIn[block] = inputs;
    outbox.append(encodeIoReport(quint16(block), ioBits(quint16(block))));
}

// ---------------------------------------------------------------------------------------------
// Reports

QList<QByteArray> TMount::takeOutbox() {
    // The swap hands over the messages and empties outbox in one go, so none is delivered twice.
    QList<QByteArray> taken;
    taken.swap(outbox);
    return taken;
}

QByteArray TMount::positionReport() const {
    return encodePosition(LST(), RA(), DEC(), state_);
}

// Leaves the reported values alone, so greeting one console does not hold back a change that
// publishStates() has yet to send.
QList<QByteArray> TMount::greeting() const {
    // Target and flip state also when clear: a console that comes back after a dropped link
    // or a restart of the simulator may still show a lock, park or flip that has ended.
    QList<QByteArray> reports{positionReport()};
    reports.append(encodeAlert(MSG_LOCK | MSG_PARK | MSG_FLRNG, targetBits_));
    reports.append(encodeAlert(MSG_FLIP, flipped_ ? MSG_FLIP : 0));
    if (state_ == CTRL_EMERGENCY)
        reports.append(encodeEmergencyState(1));
    return reports;
}

} // namespace sim

#include "console/console_model.h"

#include "frame/colors.h"
#include "frame/params.h"
#include "frame/settings.h"

#include <QLatin1String>

#include <algorithm>
#include <utility>

namespace cp = ctrl_protocol;

namespace console {

namespace {

// Preselect_Delay counts tenths of a second (the editor shows it in seconds): 30 is 3.0 s.
constexpr qint64 ADVANCE_UNIT_MS = 100;
// The flip lamp takes report values below this; 501 is the extension "flip position passed".
constexpr int FLIP_EXT_BASE = 500;
constexpr int FLIP_PASSED = 501;

const QString SUN_SOUND = QStringLiteral("Sun_Sound");
const QString HORIZON_SOUND = QStringLiteral("Horizon_Sound");
const QString LOCK_SOUND = QStringLiteral("Lock_Sound");

// Milliseconds a timed text stays: Warn_Time in seconds; a negative value ends it at once.
qint64 warnMs() {
    return std::max<qint64>(0, qint64(settings::warnTimeSeconds()) * 1000);
}

// A colour parameter as a colour number ($00BBGGRR or a system colour).
quint32 colourParam(const char *name) {
    return settings::colour(QLatin1String(name));
}

} // namespace

// What the change signals report, taken before a call and compared after it.
struct ConsoleModel::Shown {
    QString line;
    quint32 lineColour;
    bool refused;
    quint32 positionColour;
    bool fieldsEnabled;
    bool flipLamp;
};

ConsoleModel::ConsoleModel(const clock_::Clock &clock, QObject *parent)
    : QObject(parent), clock_(clock), lineColour_(colors::CL_BTNFACE),
      positionColour_(colors::CL_WINDOW), lastTickMs_(clock.nowMs()) {}

void ConsoleModel::setTexts(const Texts &texts) {
    handle([&] { texts_ = texts; });
}

void ConsoleModel::setReporter(guard::TReporter reporter) {
    reporter_ = std::move(reporter);
}

bool ConsoleModel::targetRefused() const {
    return refusedShown_ || sunMark_;
}

// Every public call runs here: nothing it throws leaves it, and each value that changed is
// signalled once, after the call, when the model is consistent again.
template <class Body> void ConsoleModel::handle(Body &&body) {
    guard::run(reporter_, [&] {
        const Shown before{line_,           lineColour_,    targetRefused(),
                           positionColour_, fieldsEnabled_, flipLamp_};
        try {
            body();
        } catch (...) {
            emitChanges(before);
            throw;
        }
        emitChanges(before);
    });
}

void ConsoleModel::emitChanges(const Shown &before) {
    if (line_ != before.line || lineColour_ != before.lineColour)
        Q_EMIT objectLineChanged();
    if (targetRefused() != before.refused)
        Q_EMIT targetRefusedChanged();
    if (positionColour_ != before.positionColour || fieldsEnabled_ != before.fieldsEnabled)
        Q_EMIT positionStateChanged();
    if (flipLamp_ != before.flipLamp)
        Q_EMIT flipLampChanged();
}

// ---------------------------------------------------------------------------------------------
// The object line

void ConsoleModel::showLine(const QString &text, quint32 colour) {
    line_ = text;
    lineColour_ = colour;
}

void ConsoleModel::timedWarning(const QString &text, bool sound) {
    if (timed_ == Timed::Warning)
        return;
    commandWarning_ = false;
    // Over a notice ("Found ..."), the text that the notice was to give back stays the one to
    // come back: the notice itself would stay in the line for good.
    if (timed_ == Timed::None)
        prevLoc_ = line_;
    const quint32 colour = colourParam("Warn_Color");
    showLine(text, colour != 0 ? colour : lineColour_);
    timed_ = Timed::Warning;
    timedEndsMs_ = now() + warnMs();
    if (sound)
        playHorizonSound(false);
}

void ConsoleModel::timedNotice(const QString &text, const QString &restore) {
    prevLoc_ = restore;
    showLine(text, lineColour_);
    timed_ = Timed::Notice;
    timedEndsMs_ = now() + warnMs();
}

void ConsoleModel::endTimed() {
    showLine(prevLoc_, colourFor(prevLoc_));
    timed_ = Timed::None;
    commandWarning_ = false;
}

QString ConsoleModel::coveredText() const {
    // The text under the alerts on show, never an alert's own text: a sun text that is left
    // after its alert has ended stands for the text that the sun alert saved.
    if (sunShown_)
        return sunObj_;
    const QString &text = timed_ != Timed::None ? prevLoc_ : line_;
    return text == texts_.sun ? sunObj_ : text;
}

quint32 ConsoleModel::colourFor(const QString &text) const {
    // An alert that is still on comes back with the warning colour, anything else normal.
    if ((sunShown_ && text == texts_.sun) || (refusedShown_ && text == refusedText_))
        return colourParam("Warn_Color");
    return colors::CL_BTNFACE;
}

void ConsoleModel::withdraw(const QString &shown, const QString &under) {
    // Wherever the withdrawn text is on show or kept to come back, the text it covered takes
    // its place.
    if (line_ == shown)
        showLine(under, colourFor(under));
    if (timed_ != Timed::None && prevLoc_ == shown)
        prevLoc_ = under;
    if (sunObj_ == shown)
        sunObj_ = under;
    if (scanning_ && scanSaved_ == shown)
        scanSaved_ = under;
}

void ConsoleModel::setCurrentObject(const QString &name) {
    handle([&] {
        // Whatever would give back the previous object gives back this one.
        sunObj_ = name;
        if (refusedShown_)
            beforeRefusal_ = name;
        if (scanning_)
            scanSaved_ = name;
        // A sun alert on show stays (also under a timed text): the name comes when the sun
        // goes.
        if (sunShown_)
            return;
        showLine(name, lineColour_);
        if (timed_ != Timed::None)
            prevLoc_ = name;
    });
}

void ConsoleModel::setObjectLineText(const QString &text) {
    handle([&] { showLine(text, lineColour_); });
}

void ConsoleModel::goToSent() {
    handle([&] {
        endCommandFeedback();
        // Whatever lock the controller reported was for the previous target: the fields show
        // none until it has taken this go-to and reports the lock again.
        lockAwaited_ = true;
        goToTaken_ = false;
        // The observing list advances after the lock on this target, not on an earlier one:
        // an entry chosen while the delay ran would be left for the next at once.
        enableNext_ = false;
        countedMs_ = 0;
        updatePositionColour();
    });
}

void ConsoleModel::commandGiven(bool hint) {
    handle([&] {
        endCommandFeedback();
        if (!hint)
            return;
        // The command went out (the controller decides), but a parked or stopped mount will
        // not follow it: say so at once, with what to do.
        if (lastState_ == cp::CTRL_PARK)
            commandWarning(texts_.parkedHint);
        else if (lastState_ == cp::CTRL_EMERGENCY)
            commandWarning(texts_.emergencyHint);
    });
}

void ConsoleModel::endCommandFeedback() {
    // What was said about the previous command is over with the next one: its hint or
    // refusal, the controller's refusal of its go-to and the target fields' warning colour.
    sunMark_ = false;
    if (timed_ == Timed::Warning && commandWarning_)
        endTimed();
    commandWarning_ = false;
    if (!refusedShown_)
        return;
    refusedShown_ = false;
    withdraw(refusedText_, beforeRefusal_);
}

void ConsoleModel::commandWarning(const QString &text) {
    timedWarning(text, false);
    commandWarning_ = timed_ == Timed::Warning && line_ == text;
}

void ConsoleModel::commandRefused(const QString &reason) {
    handle([&] {
        endCommandFeedback();
        commandWarning(reason.isEmpty() ? texts_.notResponding : reason);
    });
}

void ConsoleModel::commandUncertain() {
    handle([&] { timedWarning(texts_.uncertain, false); });
}

void ConsoleModel::showWarning(const QString &text) {
    handle([&] { timedWarning(text, false); });
}

// ---------------------------------------------------------------------------------------------
// Alerts

void ConsoleModel::onAlert(const cp::TAlert &alert) {
    handle([&] {
        const int flags = alert.flags;
        const int value = alert.VALUE;
        if (flags & cp::MSG_SUN)
            onSun(value);
        if (flags & (cp::MSG_LOCK | cp::MSG_PARK | cp::MSG_FLRNG))
            onTargetState(value);
        if (flags & value & cp::MSG_HOR)
            belowHorizon();
        if (flags & cp::MSG_FLIP)
            onFlip(value);
        if (flags & cp::MSG_GOTO) {
            goToTaken();
            updatePositionColour();
            Q_EMIT targetReported(alert.RA, alert.DE);
        }
        // (An emergency extension goes to the emergency window through the session.)
        if (flags & cp::MSG_EXT) {
            if (alert.ext == cp::MSG_EXT_FPR)
                onFlip(FLIP_PASSED);
            else if (alert.ext == cp::MSG_EXT_STP)
                timedWarning(texts_.range, true);
        }
    });
}

void ConsoleModel::onPosition(const cp::TPosition &position) {
    handle([&] {
        lastState_ = position.state;
        if (lastState_ == cp::CTRL_POINTING)
            goToTaken();
        updatePositionColour();
    });
}

void ConsoleModel::onSun(int value) {
    if (value != 1) {
        // Also without a sun alert on show: the line shows the last object name.
        sunShown_ = false;
        sunMark_ = false;
        showLine(sunObj_, colourFor(sunObj_));
        return;
    }
    // A repeated report must not save the alert's own text: it would stay after the alert.
    sunObj_ = coveredText();
    // A timed text on show gives way: when it ended it would put its saved text over the alert
    // while the sun is still in view.
    timed_ = Timed::None;
    sunShown_ = true;
    sunMark_ = true;
    // The warning colour even when it is 0 (black): the sun alert is never shown plain.
    showLine(texts_.sun, colourParam("Warn_Color"));
    Q_EMIT playSound(SUN_SOUND);
}

void ConsoleModel::onTargetState(int value) {
    if (value == lastMsg_)
        return;
    if (lockAwaited_ && !(value & cp::MSG_LOCK))
        goToTaken();
    const bool newLock = (value & cp::MSG_LOCK) && !(lastMsg_ & cp::MSG_LOCK);
    lastMsg_ = value;
    if (newLock && goToTaken_)
        lockAwaited_ = false;
    // A lock reported before the controller has shown that it took the last go-to is the
    // previous target's, still on its way: no colour, no sound, no advance.
    if (newLock && !(value & cp::MSG_FLRNG) && !lockAwaited_) {
        Q_EMIT playSound(LOCK_SOUND);
        if (!enableNext_)
            countableSinceMs_ = now();
        enableNext_ = true;
    }
    updatePositionColour();
}

void ConsoleModel::goToTaken() {
    // The controller has started on the go-to (its lock gone, it points, or it names the
    // target): the next lock it reports is the lock on this target.
    if (!lockAwaited_ || goToTaken_)
        return;
    goToTaken_ = true;
    lastMsg_ &= ~int(cp::MSG_LOCK);
}

void ConsoleModel::updatePositionColour() {
    fieldsEnabled_ = !(lastMsg_ & cp::MSG_PARK);
    // The lock colour says the mount is on the target: never while it points or flips, whatever
    // lock bit is still standing.
    const bool moving = lastState_ == cp::CTRL_POINTING || lastState_ == cp::CTRL_FLIP;
    if (lastMsg_ & cp::MSG_PARK)
        positionColour_ = colors::CL_WINDOW;
    else if (lastMsg_ & cp::MSG_FLRNG)
        positionColour_ = colourParam("Flip_Color");
    else if ((lastMsg_ & cp::MSG_LOCK) && !lockAwaited_ && !moving)
        positionColour_ = colourParam("Lock_Color");
    else
        positionColour_ = colors::CL_WINDOW;
}

void ConsoleModel::belowHorizon() {
    // The controller refused the go-to: the refusal stays until the next go-to, not only for
    // Warn_Time.
    if (!refusedShown_)
        beforeRefusal_ = coveredText();
    refusedShown_ = true;
    refusedText_ = texts_.refused.arg(texts_.horizon);
    if (sunShown_) {
        // The sun alert stays on show; the refusal comes when the sun goes.
        sunObj_ = refusedText_;
    } else {
        // A timed text on show gives way.
        timed_ = Timed::None;
        showLine(refusedText_, colourParam("Warn_Color"));
    }
    // The controller repeats the alert while the target stays below the horizon: the sound
    // would start again with every report.
    playHorizonSound(true);
}

void ConsoleModel::onFlip(int value) {
    if (value < FLIP_EXT_BASE)
        flipLamp_ = (value & cp::MSG_FLIP) != 0;
    else if (value == FLIP_PASSED)
        timedWarning(texts_.flipPassed, false);
}

void ConsoleModel::playHorizonSound(bool unlessRecent) {
    const qint64 t = now();
    if (unlessRecent && horizonSoundMs_ && t - *horizonSoundMs_ < warnMs())
        return;
    horizonSoundMs_ = t;
    Q_EMIT playSound(HORIZON_SOUND);
}

// ---------------------------------------------------------------------------------------------
// The discovery scan

void ConsoleModel::scanProgress(const QString &line) {
    handle([&] {
        // The first word of a scan saves the line.
        if (!scanning_) {
            // A timed text on show gives way; its saved text is the one to come back.
            scanSaved_ = coveredText();
            scanning_ = true;
            timed_ = Timed::None;
        }
        if (timed_ == Timed::Warning)
            prevLoc_ = line;
        else
            showLine(line, lineColour_);
    });
}

void ConsoleModel::scanAnswer(const QString &host, quint16 port) {
    handle([&] { scanEnded(texts_.found.arg(host).arg(port)); });
}

void ConsoleModel::scanExhausted(const QString &line) {
    handle([&] { scanEnded(line.isEmpty() ? texts_.noControllerFound : line); });
}

void ConsoleModel::scanEnded(const QString &notice) {
    // Without a scan on record there is nothing to end (and no saved text to give back).
    if (!scanning_)
        return;
    scanning_ = false;
    timedNotice(notice, scanSaved_);
}

void ConsoleModel::scanCancelled() {
    handle([&] {
        if (!scanning_)
            return;
        scanning_ = false;
        // A warning on show keeps its time and then gives back the text before the scan.
        if (timed_ == Timed::Warning) {
            prevLoc_ = scanSaved_;
            return;
        }
        timed_ = Timed::None;
        showLine(scanSaved_, colourFor(scanSaved_));
    });
}

// ---------------------------------------------------------------------------------------------
// The periodic cycle and the observing list's auto-advance

void ConsoleModel::setPreselectVisible(bool visible) {
    handle([&] {
        if (visible && !preselectVisible_)
            countableSinceMs_ = now();
        preselectVisible_ = visible;
    });
}

void ConsoleModel::tick() {
    handle([&] {
        if (timed_ != Timed::None && now() >= timedEndsMs_)
            endTimed();
        countAdvance();
    });
}

void ConsoleModel::countAdvance() {
    // Time counts while the list is on show after a lock, from the later of the lock and the
    // list's showing: at a steady 10 ms tick, Preselect_Delay 5 (0.5 s) advances on the 51st tick.
    const qint64 t = now();
    const qint64 from = std::max(lastTickMs_, countableSinceMs_);
    lastTickMs_ = t;
    if (!preselectVisible_ || !enableNext_) {
        counting_ = false;
        return;
    }
    const qint64 delay = settings::preselectDelayTenths();
    if (delay <= 0) {
        counting_ = false;
        return;
    }
    if (!counting_) {
        counting_ = true;
        Q_EMIT focusPreselect();
    }
    countedMs_ += t - from;
    if (countedMs_ <= delay * ADVANCE_UNIT_MS)
        return;
    countedMs_ = 0;
    counting_ = false;
    enableNext_ = false;
    Q_EMIT advancePreselect();
}

} // namespace console

#pragma once
// What the main window shows beyond the raw position report, without a widget: the object line
// with its alert, hint and scan texts and their timing, the colour and state of the position
// fields, the flip lamp, the alert sounds and the observing list's auto-advance after a lock.
// The window draws the plain values and plays the sounds when the change signals say so.
//
// Time comes from an injected clock; the program's one 10 ms cycle calls tick(), which ends
// timed texts and counts the auto-advance. Parameters (Warn_Time, Warn_Color, Lock_Color,
// Flip_Color, Preselect_Delay) are read when they are needed, so the editor's changes apply at
// once. No exception leaves a public function: it goes to the reporter.
//
// The object line has several sources that each save the text they cover and give it back:
//   - a timed text (a warning, a hint, "Found ..."): after Warn_Time it gives back the saved
//     text; while a timed warning is on show, further ones are ignored;
//   - the sun alert: saves the text it covers when it comes on and shows it again when the sun
//     goes (every sun-off report does, so a sun-off also shows the last object name); a timed
//     text on show gives way to it, and a refusal or a new object name goes under it;
//   - a refused go-to (target below the horizon): stays until the next command;
//   - a command's hint or refusal: a timed text that the next command ends at once (and
//     replaces with its own when one applies);
//   - the discovery scan: its probe texts, then "Found ..." or "No controller found".
// No source saves an alert text as the text to come back, and a text that is withdrawn (a
// refusal at the next command) is replaced wherever it was saved: an alert text must not stay in
// the object line after its alert has ended. A text comes back in the normal colour, or in the
// warning colour while its alert is still on. One case is kept as it always was: a sun-off
// while a timed warning covers the sun alert shows the saved text at once, and the warning
// gives back the sun text when it ends.
#include "frame/clock.h"
#include "frame/guard.h"
#include "links/ctrl_protocol.h"

#include <QObject>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace console {

// The texts of the object line (the main window fills them from the language file). "%1" and
// "%2" are replaced as noted.
struct Texts {
    QString horizon = QStringLiteral("Below horizon");
    QString sun = QStringLiteral("Sun in viewer");
    QString flipPassed = QStringLiteral("Flip position passed");
    QString range = QStringLiteral("Stopped at the range limit");
    QString notResponding = QStringLiteral("Not responding");
    QString refused = QStringLiteral("Go-to refused: %1"); // %1: why (horizon)
    QString parkedHint = QStringLiteral("The mount is parked and ignores this: Unpark it first");
    QString emergencyHint =
        QStringLiteral("Emergency stop: ignored until \"Release the emergency stop\"");
    QString found = QStringLiteral("Found %1:%2"); // host, port
    QString noControllerFound = QStringLiteral("No controller found");
    QString uncertain =
        QStringLiteral("The last command may not have reached the mount: check its state");
};

class ConsoleModel : public QObject {
    Q_OBJECT
public:
    // The clock must outlive the model.
    explicit ConsoleModel(const clock_::Clock &clock, QObject *parent = nullptr);

    void setTexts(const Texts &texts);
    const Texts &texts() const { return texts_; }
    // Receives the text of an exception that left one of the model's functions (empty: the
    // log).
    void setReporter(guard::TReporter reporter);

    // --- What the window shows

    QString objectLine() const { return line_; }
    // Background of the object line, a colour number ($00BBGGRR or a system colour);
    // colors::CL_BTNFACE when normal.
    quint32 objectLineColour() const { return lineColour_; }
    // The target fields hold a target that the controller refused (below the horizon, or the
    // sun alert came on): the window gives them the warning colour.
    bool targetRefused() const;
    // Background of the telescope position fields: Flip_Color in the flip range, Lock_Color
    // while the controller reports the lock on the last go-to's target and the mount neither
    // points nor flips, colors::CL_WINDOW otherwise (and while parked).
    quint32 positionColour() const { return positionColour_; }
    // The position and target fields take input; false while the mount is parked.
    bool fieldsEnabled() const { return fieldsEnabled_; }
    // The flip indicator.
    bool flipLamp() const { return flipLamp_; }
    // A timed text is on show (it ends at a tick after Warn_Time).
    bool timedTextShown() const { return timed_ != Timed::None; }
    // The mount reported a new lock: the observing list may advance (ENABLE_NEXT).
    bool advanceArmed() const { return enableNext_; }

    // --- Input from the controller session

    // An alert report, handled in the order of its flags: sun, target state, below horizon,
    // flip lamp, reported go-to target, then the extension codes (flip passed, range stop).
    void onAlert(const ctrl_protocol::TAlert &alert);
    // A position report: the mount state is remembered for the hints.
    void onPosition(const ctrl_protocol::TPosition &position);

    // The discovery scan: a probe (the first of a scan saves the object line), a controller
    // that answered ("Found host:port", then the saved text after Warn_Time), no address left
    // ("No controller found", the same way), a scan given up (the saved text at once).
    void scanProgress(const QString &line);
    void scanAnswer(const QString &host, quint16 port);
    void scanExhausted(const QString &line);
    void scanCancelled();

    // --- Input from the operator's side

    // An object chosen in the catalogue or sent by the observing list: the object line shows
    // its name (after a sun alert on show), and every text that would bring back the previous
    // object brings back this one. (Not setObjectName: that would hide QObject's.)
    void setCurrentObject(const QString &name);
    // A plain replacement of the object line's text (the parameter transfer saves the line and
    // brings it back).
    void setObjectLineText(const QString &text);
    // A go-to goes out: what was said about the previous command ends, and the position fields
    // lose the lock colour until the controller has taken the go-to and reports the lock on its
    // target. The observing list's advance counts from that lock, not an earlier one.
    void goToSent();
    // The operator gave a command: what was said about the previous one ends (its hint or
    // refusal, a refused go-to, the target fields' warning colour). With hint, the command went
    // out to a mount that was last reported parked or in emergency stop, which ignores it: a
    // timed hint says so, again for each such command.
    void commandGiven(bool hint = true);
    // A command was refused before it went out: as commandGiven, then a timed warning of the
    // reason (empty: the notResponding text).
    void commandRefused(const QString &reason = QString());
    // A command that could move the mount went into a connection that was lost before the
    // controller said anything after it: a timed warning that it may not have reached the
    // mount.
    void commandUncertain();
    // Any other timed warning without sound (a failed parameter transfer).
    void showWarning(const QString &text);
    // The observing list is on show: only then does the auto-advance count.
    void setPreselectVisible(bool visible);

    // One step of the periodic cycle (every 10 ms): ends a timed text whose time is up and
    // counts the observing list's auto-advance.
    void tick();

Q_SIGNALS:
    void objectLineChanged();
    void targetRefusedChanged();
    // positionColour() or fieldsEnabled() changed.
    void positionStateChanged();
    void flipLampChanged();
    // The controller reported the target of its go-to (arcseconds): the target fields show it;
    // nothing is sent.
    void targetReported(double ra, double de);
    // "Sun_Sound", "Horizon_Sound" or "Lock_Sound".
    void playSound(const QString &name);
    // The auto-advance starts counting: the observing list gets the input focus.
    void focusPreselect();
    // Preselect_Delay has passed since the lock: the observing list goes to its next entry.
    void advancePreselect();

private:
    enum class Timed { None, Warning, Notice };
    struct Shown;

    template <class Body> void handle(Body &&body);
    void emitChanges(const Shown &before);
    qint64 now() const { return clock_.nowMs(); }

    void showLine(const QString &text, quint32 colour);
    void timedWarning(const QString &text, bool sound);
    void timedNotice(const QString &text, const QString &restore);
    void endTimed();
    void endCommandFeedback();
    void commandWarning(const QString &text);
    QString coveredText() const;
    quint32 colourFor(const QString &text) const;
    void withdraw(const QString &shown, const QString &under);

    void onSun(int value);
    void onTargetState(int value);
    void goToTaken();
    void updatePositionColour();
    void belowHorizon();
    void onFlip(int value);
    void playHorizonSound(bool unlessRecent);
    void scanEnded(const QString &notice);
    void countAdvance();

    const clock_::Clock &clock_;
    Texts texts_;
    guard::TReporter reporter_;

    // The object line.
    QString line_;
    quint32 lineColour_;
    Timed timed_ = Timed::None;
    bool commandWarning_ = false; // the timed warning on show is about the last command
    QString prevLoc_;             // the text a timed text gives back (PREV_LOC)
    qint64 timedEndsMs_ = 0;
    bool sunShown_ = false;
    QString sunObj_; // the text the sun alert gives back, also the last object name (SUN_OBJ)
    bool sunMark_ = false;
    bool refusedShown_ = false;
    QString refusedText_;
    QString beforeRefusal_;
    bool scanning_ = false;
    QString scanSaved_;
    std::optional<qint64> horizonSoundMs_; // when Horizon_Sound last played

    // The position fields and the lamp.
    int lastMsg_ = 0; // value byte of the last target-state report (LAST_MSG)
    quint32 positionColour_;
    bool fieldsEnabled_ = true;
    bool lockAwaited_ = false; // a go-to went out and its lock has not been reported yet
    bool goToTaken_ = false;   // ... and the controller has shown that it took the go-to
    bool flipLamp_ = false;
    qint32 lastState_ = -1; // mount state of the last position report; -1 before the first

    // The observing list's auto-advance.
    bool enableNext_ = false; // ENABLE_NEXT
    bool preselectVisible_ = false;
    bool counting_ = false;
    qint64 countedMs_ = 0;        // time counted towards Preselect_Delay
    qint64 lastTickMs_;           // the previous tick
    qint64 countableSinceMs_ = 0; // the lock, or the list coming on show
};

} // namespace console

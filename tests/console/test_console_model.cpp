// The console model without a window, on a clock that the tests move: the object line's timed
// warnings, hints, refusals, sun alert and scan texts, the position fields' state and the
// observing list's auto-advance.
#include "console_bench.h"

TEST_F(ConsoleModelTest, TimedWarningsOneAtATimeThenTheEarlierTextReturns) {
    const struct {
        const char *name;
        int warnTime; // seconds
        std::function<void(Bench &)> give;
        QString text;
        QStringList sounds;
        bool command = true; // said about a command: given again, it is shown again
    } cases[] = {
        {"range stop", 5, [](Bench &t) { t.rangeStop(); }, TEXTS.range, {"Horizon_Sound"}, false},
        {"flip passed", 1, [](Bench &t) { t.flipPassed(); }, TEXTS.flipPassed, {}, false},
        {"parked hint",
         5,
         [](Bench &t) {
             t.state(cp::CTRL_PARK);
             t.model.commandGiven();
         },
         TEXTS.parkedHint,
         {}},
        {"emergency hint",
         1,
         [](Bench &t) {
             t.state(cp::CTRL_EMERGENCY);
             t.model.commandGiven();
         },
         TEXTS.emergencyHint,
         {}},
        {"not responding", 5, [](Bench &t) { t.model.commandRefused(); }, TEXTS.notResponding, {}},
        {"refusal's reason",
         1,
         [](Bench &t) { t.model.commandRefused("Link lost"); },
         "Link lost",
         {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        params::SET_PARAM("Warn_Time", QString::number(c.warnTime));
        Bench t;
        t.model.setCurrentObject("M31");
        c.give(t);
        EXPECT_EQ(t.line(), c.text);
        EXPECT_EQ(t.colour(), RED);
        // Within Warn_Time other warnings are ignored: one text, one sound. The same alert again
        // does not extend the time; the same hint for a new command is shown for Warn_Time
        // again.
        const qint64 ms = c.warnTime * 1000;
        t.run(ms / 2);
        c.give(t);
        t.rangeStop();
        t.flipPassed();
        EXPECT_EQ(t.line(), c.text);
        EXPECT_EQ(t.sounds, c.sounds);
        t.run((c.command ? ms : ms / 2) - 10);
        EXPECT_EQ(t.line(), c.text);
        t.run(10);
        EXPECT_EQ(t.line(), "M31");
        EXPECT_EQ(t.colour(), colors::CL_BTNFACE);
        EXPECT_FALSE(t.model.timedTextShown());
        EXPECT_TRUE(t.errors.isEmpty());
    }
}

TEST_F(ConsoleModelTest, HintsOnlyForAParkedOrEmergencyStoppedMount) {
    b.model.setCurrentObject("M31");
    b.model.commandGiven(); // no state reported yet
    for (qint32 state : {cp::CTRL_TRACKING, cp::CTRL_TOPARK, cp::CTRL_STOP}) {
        b.state(state);
        b.model.commandGiven();
    }
    EXPECT_EQ(b.line(), "M31");
    EXPECT_FALSE(b.model.timedTextShown());
}

TEST_F(ConsoleModelTest, WarnColourZeroKeepsTheColourButTheSunAlertTurnsBlack) {
    params::SET_PARAM("Warn_Color", "0");
    b.model.setCurrentObject("M31");
    b.rangeStop();
    EXPECT_EQ(b.line(), TEXTS.range);
    EXPECT_EQ(b.colour(), colors::CL_BTNFACE);
    b.run(5000);
    b.sun(1);
    EXPECT_EQ(b.line(), TEXTS.sun);
    EXPECT_EQ(b.colour(), 0x00000000u);
    b.sun(0);
    EXPECT_EQ(b.colour(), colors::CL_BTNFACE);
}

TEST_F(ConsoleModelTest, RefusedGoToStaysUntilTheNextCommand) {
    params::SET_PARAM("Warn_Time", "1");
    QSignalSpy refused(&b.model, &ConsoleModel::targetRefusedChanged);
    b.model.setCurrentObject("M31");
    // Two below-horizon reports within Warn_Time: one text, one sound.
    b.belowHorizon();
    b.run(500);
    b.belowHorizon();
    EXPECT_EQ(b.line(), REFUSED_HORIZON);
    EXPECT_EQ(b.colour(), RED);
    EXPECT_EQ(b.sounds, QStringList{"Horizon_Sound"});
    EXPECT_TRUE(b.model.targetRefused());
    EXPECT_EQ(refused.count(), 1);

    // Not a timed text: it outlasts Warn_Time, and an alert's warning over it gives it back.
    b.run(3000);
    EXPECT_EQ(b.line(), REFUSED_HORIZON);
    b.rangeStop();
    b.run(1000);
    EXPECT_EQ(b.line(), REFUSED_HORIZON);

    b.model.goToSent();
    EXPECT_EQ(b.line(), "M31");
    EXPECT_EQ(b.colour(), colors::CL_BTNFACE);
    EXPECT_FALSE(b.model.targetRefused());
    EXPECT_EQ(refused.count(), 2);
    b.model.goToSent();
    EXPECT_EQ(refused.count(), 2);

    // A timed warning on show gives way to a refusal; the next go-to brings back the text that
    // the warning covered.
    b.model.commandRefused();
    b.belowHorizon();
    b.run(2000);
    EXPECT_EQ(b.line(), REFUSED_HORIZON);
    b.model.goToSent();
    EXPECT_EQ(b.line(), "M31");
}

// Fixed fault: every below-horizon report started the sound again, and the controller repeats
// the report while the target stays below the horizon.
TEST_F(ConsoleModelTest, HorizonSoundPlaysAgainOnlyAfterWarnTime) {
    for (int second = 0; second <= 12; ++second) {
        b.belowHorizon();
        b.run(1000);
    }
    // Reports at 0 .. 12 s with Warn_Time 5: sounds at 0, 5 and 10 s.
    EXPECT_EQ(b.sounds, QStringList(3, "Horizon_Sound"));
}

TEST_F(ConsoleModelTest, SunAlertSavesAndRestoresItsOwnText) {
    QSignalSpy changed(&b.model, &ConsoleModel::objectLineChanged);
    b.model.setCurrentObject("M42");
    b.sun(1);
    EXPECT_EQ(b.line(), TEXTS.sun);
    EXPECT_EQ(b.colour(), RED);
    EXPECT_EQ(b.sounds, QStringList{"Sun_Sound"});
    EXPECT_TRUE(b.model.targetRefused());
    b.run(10000); // no timer
    EXPECT_EQ(b.line(), TEXTS.sun);
    b.sun(3); // not exactly 1: off
    EXPECT_EQ(b.line(), "M42");
    EXPECT_EQ(b.colour(), colors::CL_BTNFACE);
    EXPECT_FALSE(b.model.targetRefused());
    EXPECT_EQ(changed.count(), 3);
}

// Fixed fault: a second sun-on report saved the alert's own text as the text to restore, so
// "Sun in viewer" stayed in the object line after the sun had gone.
TEST_F(ConsoleModelTest, RepeatedSunReportLeavesNoAlertTextBehind) {
    b.model.setCurrentObject("M42");
    b.sun(1);
    b.sun(1);
    EXPECT_EQ(b.line(), TEXTS.sun);
    b.sun(0);
    EXPECT_EQ(b.line(), "M42");
}

TEST_F(ConsoleModelTest, SunOffWithoutAnAlertShowsTheLastObjectName) {
    b.model.setObjectLineText("Receiving parameters");
    b.sun(0);
    EXPECT_EQ(b.line(), ""); // empty at start
    b.model.setCurrentObject("NGC 7000");
    b.model.setObjectLineText("Receiving parameters");
    b.sun(0);
    EXPECT_EQ(b.line(), "NGC 7000");
}

TEST_F(ConsoleModelTest, SunOnThenAWarningThenSunOffAsListed) {
    b.model.setCurrentObject("M42");
    b.sun(1);
    b.rangeStop();
    EXPECT_EQ(b.line(), TEXTS.range);
    // The sun's saved text at once; when Warn_Time has passed, the text that the warning
    // replaced: the sun text.
    b.sun(0);
    EXPECT_EQ(b.line(), "M42");
    EXPECT_EQ(b.colour(), colors::CL_BTNFACE);
    b.run(4990);
    EXPECT_EQ(b.line(), "M42");
    b.run(10);
    EXPECT_EQ(b.line(), TEXTS.sun);
    EXPECT_EQ(b.colour(), colors::CL_BTNFACE);
    EXPECT_EQ(b.sounds, (QStringList{"Sun_Sound", "Horizon_Sound"}));

    // The below-horizon alert is a refusal, not a timed text, and it goes under the sun alert:
    // sun off shows the refusal at once, in the warning colour, until the next go-to.
    Bench t;
    t.model.setCurrentObject("M42");
    t.sun(1);
    t.belowHorizon();
    EXPECT_EQ(t.line(), TEXTS.sun);
    t.sun(0);
    EXPECT_EQ(t.line(), REFUSED_HORIZON);
    EXPECT_EQ(t.colour(), RED);
    t.run(6000);
    EXPECT_EQ(t.line(), REFUSED_HORIZON);
    t.model.goToSent();
    EXPECT_EQ(t.line(), "M42");
    EXPECT_EQ(t.colour(), colors::CL_BTNFACE);
}

// Each source of the object line gives back the text it covered; none leaves an alert, hint or
// scan text in the line after it has ended.
TEST_F(ConsoleModelTest, NoEndedAlertLeavesItsTextInTheLine) {
    const auto wait = [](Bench &t) { t.run(5000); };
    const struct {
        const char *name;
        std::vector<Step> steps;
    } cases[] = {
        {"go-to while a warning covers the refusal",
         {{[](Bench &t) { t.belowHorizon(); }, REFUSED_HORIZON},
          {[](Bench &t) { t.rangeStop(); }, TEXTS.range},
          {[](Bench &t) { t.model.goToSent(); }, TEXTS.range},
          {wait, "M42"}}},
        {"sun on while a warning is on show",
         {{[](Bench &t) { t.rangeStop(); }, TEXTS.range},
          {[](Bench &t) { t.sun(1); }, TEXTS.sun},
          {wait, TEXTS.sun},
          {[](Bench &t) { t.sun(0); }, "M42"}}},
        {"warning over a scan's notice",
         {{[](Bench &t) { t.model.scanProgress("Searching"); }, "Searching"},
          {[](Bench &t) { t.model.scanAnswer("127.0.0.1", 10000); }, "Found 127.0.0.1:10000"},
          {[](Bench &t) { t.model.commandRefused(); }, TEXTS.notResponding},
          {wait, "M42"}}},
        {"new object during a warning",
         {{[](Bench &t) { t.model.commandRefused(); }, TEXTS.notResponding},
          {[](Bench &t) { t.model.setCurrentObject("M51"); }, "M51"},
          {wait, "M51"}}},
        {"new object and go-to after a refusal",
         {{[](Bench &t) { t.belowHorizon(); }, REFUSED_HORIZON},
          {[](Bench &t) { t.model.setCurrentObject("M51"); }, "M51"},
          {[](Bench &t) { t.model.goToSent(); }, "M51"}}},
        {"new object while a warning covers the sun alert",
         {{[](Bench &t) { t.sun(1); }, TEXTS.sun},
          {[](Bench &t) { t.rangeStop(); }, TEXTS.range},
          {[](Bench &t) { t.model.setCurrentObject("M51"); }, TEXTS.range},
          {wait, TEXTS.sun},
          {[](Bench &t) { t.sun(0); }, "M51"}}},
        {"sun alert over a refusal, go-to, sun off",
         {{[](Bench &t) { t.belowHorizon(); }, REFUSED_HORIZON},
          {[](Bench &t) { t.sun(1); }, TEXTS.sun},
          {[](Bench &t) { t.model.goToSent(); }, TEXTS.sun},
          {[](Bench &t) { t.sun(0); }, "M42"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Bench t;
        t.model.setCurrentObject("M42");
        playSteps(t, c.steps);
    }
}

TEST_F(ConsoleModelTest, ScanTextsAndTheSavedText) {
    const struct {
        const char *name;
        std::function<void(ConsoleModel &)> end;
        QString shown; // until Warn_Time has passed; empty: the saved text at once
    } cases[] = {
        {"answer", [](ConsoleModel &m) { m.scanAnswer("192.168.1.20", 10002); },
         "Found 192.168.1.20:10002"},
        {"nothing answered",
         [](ConsoleModel &m) { m.scanExhausted("No controller found in 192.168.1.0/24 (eth0)"); },
         "No controller found in 192.168.1.0/24 (eth0)"},
        {"cancelled", &ConsoleModel::scanCancelled, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Bench t;
        t.model.setCurrentObject("M13");
        t.model.scanProgress("Searching 192.168.1.0/24 (eth0): 0 of 2794 addresses tried");
        EXPECT_EQ(t.line(), "Searching 192.168.1.0/24 (eth0): 0 of 2794 addresses tried");
        // Later progress saves nothing new: the line holds a progress text.
        t.model.scanProgress("Searching 192.168.1.0/24 (eth0): 37 of 2794 addresses tried");
        EXPECT_EQ(t.line(), "Searching 192.168.1.0/24 (eth0): 37 of 2794 addresses tried");
        c.end(t.model);
        if (!c.shown.isEmpty()) {
            EXPECT_EQ(t.line(), c.shown);
            t.run(4990);
            EXPECT_EQ(t.line(), c.shown);
            t.run(10);
        }
        EXPECT_EQ(t.line(), "M13");
        EXPECT_EQ(t.colour(), colors::CL_BTNFACE);
    }
    // Without a scan under way, its endings change nothing.
    b.model.setCurrentObject("M13");
    b.model.scanAnswer("192.168.1.20", 10002);
    b.model.scanExhausted(QString());
    b.model.scanCancelled();
    EXPECT_EQ(b.line(), "M13");
    EXPECT_FALSE(b.model.timedTextShown());
}

TEST_F(ConsoleModelTest, TargetStateColoursFieldsAndLockSound) {
    QSignalSpy changed(&b.model, &ConsoleModel::positionStateChanged);
    const struct {
        quint8 value;
        quint32 colour;
        bool enabled;
        int lockSounds;
    } steps[] = {
        {0, colors::CL_WINDOW, true, 0}, // equals the initial state: nothing happens
        {cp::MSG_LOCK, GREEN, true, 1},
        {cp::MSG_LOCK, GREEN, true, 1},                  // the same again: no second sound
        {cp::MSG_FLRNG | cp::MSG_LOCK, YELLOW, true, 1}, // the flip range outranks the lock
        {0, colors::CL_WINDOW, true, 1},
        {cp::MSG_PARK, colors::CL_WINDOW, false, 1},
        {0, colors::CL_WINDOW, true, 1},
    };
    int n = 0;
    for (const auto &s : steps) {
        SCOPED_TRACE(++n);
        b.target(s.value);
        EXPECT_EQ(b.model.positionColour(), s.colour);
        EXPECT_EQ(b.model.fieldsEnabled(), s.enabled);
        EXPECT_EQ(b.sounds, QStringList(s.lockSounds, "Lock_Sound"));
    }
    EXPECT_EQ(changed.count(), 5);

    // Lock and park in one report (18): the lock is taken (sound, auto-advance armed), the
    // fields are disabled with the normal colour.
    Bench t;
    t.target(cp::MSG_LOCK | cp::MSG_PARK);
    EXPECT_EQ(t.model.positionColour(), colors::CL_WINDOW);
    EXPECT_FALSE(t.model.fieldsEnabled());
    EXPECT_EQ(t.sounds, QStringList{"Lock_Sound"});
    EXPECT_TRUE(t.model.advanceArmed());
}

TEST_F(ConsoleModelTest, FlipLampAndReportedTarget) {
    QSignalSpy lamp(&b.model, &ConsoleModel::flipLampChanged);
    QSignalSpy target(&b.model, &ConsoleModel::targetReported);
    b.alert(cp::MSG_FLIP, cp::MSG_FLIP);
    EXPECT_TRUE(b.model.flipLamp());
    b.alert(cp::MSG_FLIP, cp::MSG_FLIP | cp::MSG_LOCK);
    b.alert(cp::MSG_FLIP, 0);
    EXPECT_FALSE(b.model.flipLamp());
    EXPECT_EQ(lamp.count(), 2);

    cp::TAlert a;
    a.flags = cp::MSG_GOTO;
    a.RA = 6 * 54000.0;
    a.DE = -36000;
    b.model.onAlert(a);
    ASSERT_EQ(target.count(), 1);
    EXPECT_DOUBLE_EQ(target[0][0].toDouble(), 6 * 54000.0);
    EXPECT_DOUBLE_EQ(target[0][1].toDouble(), -36000);
}

TEST_F(ConsoleModelTest, PreselectAdvancesAfterTheDelayFromTheLock) {
    // Ticks of 10 ms until the advance; 0 when none came within `most`.
    const auto ticksToAdvance = [](Bench &t, int most) {
        for (int tick = 1; tick <= most; ++tick) {
            t.run(10);
            if (t.advances > 0)
                return tick;
        }
        return 0;
    };
    const struct {
        const char *name;
        const char *delay;
        bool visible;
        int ticks; // of the advance after the lock
    } cases[] = {
        {"delay 5", "5", true, 51},    // more than 500 ms: the 51st tick
        {"delay 30", "30", true, 301}, // three seconds, as the editor shows it
        {"delay 1", "1", true, 11},          {"delay 0", "0", true, 0},
        {"list not on show", "1", false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        params::SET_PARAM("Preselect_Delay", c.delay);
        Bench t;
        t.model.setPreselectVisible(c.visible);
        t.run(1000); // nothing counts before a lock
        t.target(cp::MSG_LOCK);
        EXPECT_EQ(ticksToAdvance(t, 400), c.ticks);
        EXPECT_EQ(t.advances, c.ticks ? 1 : 0);
        EXPECT_EQ(t.focus, c.ticks ? 1 : 0);
        EXPECT_EQ(t.model.advanceArmed(), c.ticks == 0);
        t.run(1000); // once per lock
        EXPECT_EQ(t.advances, c.ticks ? 1 : 0);
    }

    // A go-to while the delay runs (an entry chosen by hand): no advance from the earlier
    // lock, which would send a go-to nobody gave; the new target's lock counts afresh.
    {
        params::SET_PARAM("Preselect_Delay", "30");
        Bench t;
        t.model.setPreselectVisible(true);
        t.target(cp::MSG_LOCK);
        t.run(2000);
        t.model.goToSent();
        t.run(5000);
        EXPECT_EQ(t.advances, 0);
        t.target(0);
        t.target(cp::MSG_LOCK);
        EXPECT_EQ(ticksToAdvance(t, 400), 301);
    }

    // Read at every tick: a delay set after the lock counts from then; a list shown after the
    // lock counts from its showing.
    params::SET_PARAM("Preselect_Delay", "0");
    b.model.setPreselectVisible(true);
    b.target(cp::MSG_LOCK);
    b.run(2000);
    params::SET_PARAM("Preselect_Delay", "5");
    EXPECT_EQ(ticksToAdvance(b, 300), 51);

    Bench t;
    t.target(cp::MSG_LOCK);
    t.clock.advance(3); // between two ticks
    t.run(2000);
    t.model.setPreselectVisible(true);
    EXPECT_EQ(ticksToAdvance(t, 300), 51);
    EXPECT_EQ(t.focus, 1);
}

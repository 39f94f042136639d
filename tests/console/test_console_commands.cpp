// What the console model says about the operator's commands, on a clock that the tests move:
// the hints and refusals that last until the next command, and the lock colour that waits for
// the lock on the current target.
#include "console_bench.h"

namespace {

class CommandFeedbackTest : public ConsoleModelTest {};

} // namespace

// Fixed fault: a hint or refusal outlived the next command. "Unpark it first" stayed after
// Unpark, and the refused go-to with the target fields' warning colour stayed through every
// command but a go-to. Each command ends what was said about the one before; a hint that
// applies again is shown again.
TEST_F(CommandFeedbackTest, WhatWasSaidAboutACommandEndsWithTheNext) {
    const auto parked = [](Bench &t) { t.state(cp::CTRL_PARK); };
    const auto command = [](Bench &t) { t.model.commandGiven(); };
    const auto unpark = [](Bench &t) { t.model.commandGiven(false); }; // no hint: Unpark, Stop
    const struct {
        const char *name;
        std::vector<Step> steps;
    } cases[] = {
        {"parked hint, then Unpark",
         {{parked, "M31"}, {command, TEXTS.parkedHint}, {unpark, "M31"}}},
        {"emergency hint, then the release",
         {{[](Bench &t) { t.state(cp::CTRL_EMERGENCY); }, "M31"},
          {command, TEXTS.emergencyHint},
          {unpark, "M31"}}},
        {"not responding, then a command that went out",
         {{[](Bench &t) { t.model.commandRefused(); }, TEXTS.notResponding}, {command, "M31"}}},
        {"refused go-to, then Track",
         {{[](Bench &t) { t.belowHorizon(); }, REFUSED_HORIZON}, {command, "M31"}}},
        {"refused go-to, then not responding",
         {{[](Bench &t) { t.belowHorizon(); }, REFUSED_HORIZON},
          {[](Bench &t) { t.model.commandRefused(); }, TEXTS.notResponding},
          {[](Bench &t) { t.run(5000); }, "M31"}}},
        {"the same hint for the next command, then not responding",
         {{parked, "M31"},
          {command, TEXTS.parkedHint},
          {[](Bench &t) { t.run(4000); }, TEXTS.parkedHint},
          {command, TEXTS.parkedHint},
          {[](Bench &t) { t.run(4000); }, TEXTS.parkedHint}, // its own 5 s
          {[](Bench &t) { t.model.commandRefused(); }, TEXTS.notResponding}}},
        {"an alert's warning is not the command's",
         {{[](Bench &t) { t.rangeStop(); }, TEXTS.range}, {unpark, TEXTS.range}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Bench t;
        t.model.setCurrentObject("M31");
        playSteps(t, c.steps);
        // Nothing said about a command is left: no warning colour, no marked target fields.
        if (c.steps.back().second == "M31") {
            EXPECT_EQ(t.colour(), colors::CL_BTNFACE);
            EXPECT_FALSE(t.model.targetRefused());
            EXPECT_FALSE(t.model.timedTextShown());
        }
    }
    // The sun alert marks the target fields until the next command; its text stays while the
    // sun is in view.
    b.sun(1);
    b.model.commandGiven(false);
    EXPECT_FALSE(b.model.targetRefused());
    EXPECT_EQ(b.line(), TEXTS.sun);
}

// Fixed fault: the fields stayed in the lock colour through a 45 s flip, 12 degrees off the
// target, and through the slew of a new go-to, because the controller's lock bit still stood.
TEST_F(CommandFeedbackTest, LockColourOnlyWhileTheLockOnTheCurrentTargetIsReported) {
    // A report a second, as the mount's state over time.
    const auto during = [](Bench &t, qint32 state, int seconds) {
        for (int s = 0; s < seconds; ++s) {
            t.state(state);
            t.run(1000);
        }
    };
    b.state(cp::CTRL_TRACKING);
    b.target(cp::MSG_LOCK);
    ASSERT_EQ(b.model.positionColour(), GREEN);
    for (qint32 moving : {cp::CTRL_FLIP, cp::CTRL_POINTING}) {
        SCOPED_TRACE(moving);
        during(b, moving, 45);
        EXPECT_EQ(b.model.positionColour(), colors::CL_WINDOW);
        during(b, cp::CTRL_TRACKING, 1); // the same target, the bit never fell
        EXPECT_EQ(b.model.positionColour(), GREEN);
    }
    EXPECT_EQ(b.sounds, QStringList{"Lock_Sound"});

    // How the controller shows it has taken the go-to: then the next lock is for the new target.
    const std::pair<const char *, std::function<void(Bench &)>> taken[] = {
        {"lock cleared", [](Bench &t) { t.target(0); }},
        {"pointing", [](Bench &t) { t.state(cp::CTRL_POINTING); }},
        {"target named", [](Bench &t) { t.alert(cp::MSG_GOTO, 0); }},
    };
    for (const auto &[name, take] : taken) {
        SCOPED_TRACE(name);
        Bench t;
        t.state(cp::CTRL_TRACKING);
        t.target(cp::MSG_LOCK);
        t.model.setPreselectVisible(true);
        params::SET_PARAM("Preselect_Delay", "1");
        t.run(200); // the advance for the old target is done
        EXPECT_EQ(t.advances, 1);
        t.model.goToSent();
        EXPECT_EQ(t.model.positionColour(), colors::CL_WINDOW); // at once, before any report
        // The old lock, still on its way (with the flip range passed on its way too): nothing.
        t.target(cp::MSG_LOCK | cp::MSG_FLRNG);
        t.target(cp::MSG_LOCK);
        t.run(1000);
        EXPECT_EQ(t.model.positionColour(), colors::CL_WINDOW);
        EXPECT_EQ(t.sounds, QStringList{"Lock_Sound"});
        EXPECT_EQ(t.advances, 1);
        take(t);
        t.state(cp::CTRL_POINTING);
        t.run(30000);
        EXPECT_EQ(t.model.positionColour(), colors::CL_WINDOW);
        t.state(cp::CTRL_TRACKING);
        EXPECT_EQ(t.model.positionColour(), colors::CL_WINDOW); // not reported yet
        t.target(cp::MSG_LOCK);
        EXPECT_EQ(t.model.positionColour(), GREEN);
        EXPECT_EQ(t.sounds, QStringList(2, "Lock_Sound"));
        t.run(200);
        EXPECT_EQ(t.advances, 2);
        params::SET_PARAM("Preselect_Delay", "30");
    }
}

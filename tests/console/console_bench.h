#pragma once
// The console model's test bench: a model on a clock that the tests move, what it asked for
// recorded, and the console's parameters with their defaults in a fresh folder.
#include "console/console_model.h"
#include "frame/colors.h"
#include "frame/params.h"
#include "frame/system_init.h"
#include "qstring_print.h"
#include "test_env.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

using console::ConsoleModel;
namespace cp = ctrl_protocol;

constexpr quint32 RED = 0x000000FF;    // Warn_Color here
constexpr quint32 GREEN = 0x0000FF00;  // Lock_Color
constexpr quint32 YELLOW = 0x0000FFFF; // Flip_Color
inline const console::Texts TEXTS;
inline const QString REFUSED_HORIZON = TEXTS.refused.arg(TEXTS.horizon);

// A model on its own clock, with what it asked for recorded.
struct Bench {
    clock_::ManualClock clock;
    ConsoleModel model{clock};
    QStringList sounds;
    QStringList errors;
    int focus = 0;
    int advances = 0;

    Bench() {
        QObject::connect(&model, &ConsoleModel::playSound,
                         [this](const QString &name) { sounds << name; });
        QObject::connect(&model, &ConsoleModel::focusPreselect, [this] { ++focus; });
        QObject::connect(&model, &ConsoleModel::advancePreselect, [this] { ++advances; });
        model.setReporter([this](const QString &text) { errors << text; });
    }
    // The periodic cycle for ms milliseconds: a tick every 10 ms.
    void run(qint64 ms) {
        for (qint64 done = 0; done < ms; done += 10) {
            clock.advance(10);
            model.tick();
        }
    }
    void alert(quint8 flags, quint8 value, quint16 ext = 0) {
        cp::TAlert a;
        a.flags = flags;
        a.VALUE = value;
        a.ext = ext;
        model.onAlert(a);
    }
    void sun(quint8 value) { alert(cp::MSG_SUN, value); }
    void belowHorizon() { alert(cp::MSG_HOR, cp::MSG_HOR); }
    void rangeStop() { alert(cp::MSG_EXT, 0, cp::MSG_EXT_STP); }
    void flipPassed() { alert(cp::MSG_EXT, 0, cp::MSG_EXT_FPR); }
    void target(quint8 value) { alert(cp::MSG_LOCK | cp::MSG_PARK | cp::MSG_FLRNG, value); }
    void state(qint32 state) {
        cp::TPosition position;
        position.state = state;
        model.onPosition(position);
    }
    QString line() const { return model.objectLine(); }
    quint32 colour() const { return model.objectLineColour(); }
};

// Steps on a model, each an action and the object line after it.
using Step = std::pair<std::function<void(Bench &)>, QString>;
inline void playSteps(Bench &t, const std::vector<Step> &steps) {
    int n = 0;
    for (const auto &[action, line] : steps) {
        action(t);
        EXPECT_EQ(t.line(), line) << "after step " << ++n;
    }
}

// The console's parameters with their defaults, in a parameter file of a fresh folder.
class ConsoleModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        system_init::CONFIGPATH = mrtest::freshDir("console") + "/";
        system_init::CONFIGFILE = "mountrix_remote.ini";
        params::clearParams();
        params::INIT_PARAM();
        params::SET_PARAM("Warn_Time", "5");
        params::SET_PARAM("Warn_Color", "$000000FF");
        params::SET_PARAM("Lock_Color", "$0000FF00");
        params::SET_PARAM("Flip_Color", "$0000FFFF");
    }
    void TearDown() override {
        EXPECT_TRUE(b.errors.isEmpty()) << b.errors.join("; ").toStdString();
        params::clearParams();
    }

    Bench b;
};

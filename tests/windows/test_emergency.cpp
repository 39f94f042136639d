// The emergency window: a click asks the session for the stop once, the window shows amber
// until the controller confirms and red then, its release entry releases; the client area stays
// square; it refuses to close while its stop must stay within reach.
#include "frame/language.h"
#include "frame/params.h"
#include "links/ctrl_session.h"
#include "windows/emergency.h"

#include <QAction>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using ctrl_session::EmergencyState;

class EmergencyWindow : public ::testing::Test {
protected:
    ctrl_session::CtrlSession session; // no link: what is asked for waits for one
    TF_Emergency window{&session};
    const QColor red{255, 0, 0};
};

TEST_F(EmergencyWindow, StartsNormalWithThePictureFromTheProgramFolder) {
    EXPECT_FALSE(window.stopped());
    EXPECT_FALSE(window.UnlockEnable1()->isEnabled());
    EXPECT_EQ(window.background(), window.palette().color(QPalette::Window));
    ASSERT_FALSE(window.Image1()->pixmap().isNull());
    EXPECT_EQ(window.Image1()->pixmap().size(), QSize(350, 350));
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST_F(EmergencyWindow, ClickAsksOnceAndRedWaitsForTheControllersWord) {
    QSignalSpy states(&session, &ctrl_session::CtrlSession::emergencyStateChanged);
    QTest::mouseClick(window.Image1(), Qt::LeftButton);
    QTest::mouseClick(window.Image1(), Qt::LeftButton);
    QTest::mouseClick(window.Image1(), Qt::RightButton); // not a click of the picture
    EXPECT_EQ(states.count(), 1);
    EXPECT_TRUE(session.emergencyIsPending());
    // Asked for, not yet confirmed: not shown as done, but its release can withdraw it.
    EXPECT_TRUE(window.stopped());
    EXPECT_TRUE(window.pending());
    EXPECT_NE(window.background(), red);
    EXPECT_TRUE(window.UnlockEnable1()->isEnabled());
    window.showState(EmergencyState::Stopped); // as the session shows the controller's report
    EXPECT_FALSE(window.pending());
    EXPECT_EQ(window.background(), red);

    window.Unlock1()->trigger();
    window.Unlock1Click(); // already asked: nothing more
    EXPECT_EQ(session.emergencyState(), EmergencyState::ReleaseWaiting);
    EXPECT_EQ(states.count(), 2);
    EXPECT_FALSE(window.stopped());
    EXPECT_TRUE(window.pending());
    window.showState(EmergencyState::Released);
    EXPECT_FALSE(window.pending());
    EXPECT_EQ(window.background(), window.palette().color(QPalette::Window));
}

TEST_F(EmergencyWindow, ResizingKeepsTheClientAreaSquare) {
    window.show();
    window.resize(300, 200);
    EXPECT_EQ(window.centralWidget()->size(), QSize(300, 300));
    EXPECT_EQ(window.Image1()->size(), QSize(300, 300));
    EXPECT_EQ(window.Shape1()->size(), QSize(300, 300));
    window.resize(180, 400);
    EXPECT_EQ(window.centralWidget()->size(), QSize(180, 180));
}

TEST_F(EmergencyWindow, ClosesOnlyWhenNeitherTheParameterNorALatchedStopKeepsIt) {
    const struct {
        const char *button;
        bool stop;
        bool closes;
    } cases[] = {{"No", false, true}, {"No", true, false}, {"Yes", false, false}};
    if (params::GET_PARAM("Emergency_Button").isEmpty())
        params::INIT_PARAM(); // the console's own table, where Emergency_Button lives
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.button) + (c.stop ? ", stop latched" : ", released"));
        ctrl_session::CtrlSession own;
        TF_Emergency shown(&own);
        params::SET_PARAM("Emergency_Button", c.button);
        if (c.stop)
            own.emergency(true);
        shown.show();
        EXPECT_EQ(shown.close(), c.closes);
        EXPECT_EQ(shown.isVisible(), !c.closes);
        // The release asked for and not yet confirmed: the stop is still in force.
        if (c.stop) {
            own.emergency(false);
            EXPECT_FALSE(shown.close());
        }
    }
    params::SET_PARAM("Emergency_Button", "No");
}

// The caption says what waits for the controller, in the language file's words, and an
// activation while it waits keeps saying so.
TEST_F(EmergencyWindow, TheWaitingCaptionIsTranslatedAndOutlivesAnActivation) {
    language::OBJECT_LIST = language::parseLanguage(
        "[F_Emergency]\nF_Emergency=Not-Halt\nStop_waiting_msg=Halt wartet\n"
        "Release_waiting_msg=Lösen wartet\n");
    window.show();
    EXPECT_EQ(window.windowTitle(), "Not-Halt");
    QTest::mouseClick(window.Image1(), Qt::LeftButton);
    EXPECT_EQ(window.windowTitle(), "Halt wartet");
    window.FormActivate();
    EXPECT_EQ(window.windowTitle(), "Halt wartet");
    window.showState(EmergencyState::Stopped);
    EXPECT_EQ(window.windowTitle(), "Not-Halt");
    window.Unlock1()->trigger();
    EXPECT_EQ(window.windowTitle(), "Lösen wartet");
    window.showState(EmergencyState::Released);
    EXPECT_EQ(window.windowTitle(), "Not-Halt");
    language::OBJECT_LIST.clear();
}

} // namespace

// The emergency window: stop and release post to the main window only on a change of state,
// the controller's reports follow the same rule, and the client area stays square.
#include "frame/signals.h"
#include "windows/emergency.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Stands in for the main window: records the parameters of message 1052 posted to "Main_view".
class TMainStandIn : public QObject {
public:
    TMainStandIn() { signals_::ADD_HANDLE(QStringLiteral("Main_view"), this); }
    std::vector<qint64> posted;
    bool event(QEvent *e) override {
        if (auto *msg = signals_::MESSAGE(e, signals_::WM_EMERGENCY_STOP)) {
            posted.push_back(msg->PARAM());
            return true;
        }
        return QObject::event(e);
    }
};

// Runs posted events: messages are delivered asynchronously.
void deliver() {
    QCoreApplication::sendPostedEvents();
}

class EmergencyWindow : public ::testing::Test {
protected:
    TMainStandIn main;
    TF_Emergency window; // registered after the stand-in: the later "Emergency" wins
    const QColor red{255, 0, 0};
};

TEST_F(EmergencyWindow, StartsNormalWithThePictureFromTheProgramFolder) {
    EXPECT_FALSE(window.STOPPED());
    EXPECT_FALSE(window.UnlockEnable1()->isEnabled());
    EXPECT_EQ(window.BACKGROUND(), window.palette().color(QPalette::Window));
    ASSERT_FALSE(window.Image1()->pixmap().isNull());
    EXPECT_EQ(window.Image1()->pixmap().size(), QSize(350, 350));
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST_F(EmergencyWindow, ClicksPostOneStopAndRedWaitsForTheLink) {
    QTest::mouseClick(window.Image1(), Qt::LeftButton);
    QTest::mouseClick(window.Image1(), Qt::LeftButton);
    QTest::mouseClick(window.Image1(), Qt::RightButton); // not a click of the picture
    deliver();
    EXPECT_EQ(main.posted, (std::vector<qint64>{1}));
    // Asked for, not yet at the controller: not shown as done.
    EXPECT_TRUE(window.STOPPED());
    EXPECT_TRUE(window.PENDING());
    EXPECT_NE(window.BACKGROUND(), red);
    EXPECT_TRUE(window.UnlockEnable1()->isEnabled());
    window.ONSTOPSENT(1); // the link confirms it went out
    EXPECT_FALSE(window.PENDING());
    EXPECT_EQ(window.BACKGROUND(), red);

    window.Unlock1()->trigger();
    window.Unlock1Click(); // already asked: nothing more
    deliver();
    EXPECT_EQ(main.posted, (std::vector<qint64>{1, 0}));
    window.ONSTOPSENT(0);
    EXPECT_FALSE(window.STOPPED());
    EXPECT_EQ(window.BACKGROUND(), window.palette().color(QPalette::Window));
}

TEST_F(EmergencyWindow, ControllerReportsPostOnlyOnAChangeOfState) {
    // Posted to the registered name, as the controller link does: 1, 1, 0, then -1 (a value
    // that is not above 0 releases) while already released.
    for (qint64 value : {1, 1, 0, -1})
        (signals_::SIGNAL)(QStringLiteral("Emergency"), signals_::WM_EMERGENCY_STOP, value);
    deliver();
    deliver(); // the window's own posts to the stand-in
    EXPECT_EQ(main.posted, (std::vector<qint64>{1, 0}));
    EXPECT_FALSE(window.STOPPED());

    window.ONEMERGNECYMSG(6); // any value above 0 stops, and the controller's word shows red
    deliver();
    EXPECT_TRUE(window.STOPPED());
    EXPECT_EQ(window.BACKGROUND(), red);
    EXPECT_EQ(main.posted.back(), 1);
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

} // namespace

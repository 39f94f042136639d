// The console against the real peer: mountrix_sim from the program folder on a port of its
// own choosing, with a fast clock. GoTo from the target fields, lock, Stop, Park and the
// emergency round trip, driven through the window's own buttons and messages.
#include "frame/colors.h"
#include "frame/params.h"
#include "frame/signals.h"
#include "frame/system_init.h"
#include "links/ctrl_protocol.h"
#include "main/application.h"
#include "main/telescope.h"
#include "sky/convert.h"
#include "test_env.h"
#include "windows/emergency.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>

namespace cp = ctrl_protocol;

namespace {

QColor bg(const QWidget *w) {
    return w->palette().color(w->backgroundRole());
}

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        const QString program = QCoreApplication::applicationDirPath() + "/mountrix_sim";
        ASSERT_TRUE(QFileInfo(program).isExecutable()) << "build the mountrix_sim target first";
        sim.setProgram(program);
        sim.setArguments({"--host", "127.0.0.1", "--port", "0", "--time-scale", "20", "--rate",
                          "50", "--start-time", "2024-03-01T22:00:00Z"});
        sim.setProcessChannelMode(QProcess::SeparateChannels);
        sim.start();
        ASSERT_TRUE(sim.waitForStarted(10000));
        const QRegularExpression listening(R"(listening on [0-9.]+:(\d+))");
        QByteArray out;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                out += sim.readAllStandardOutput();
                return listening.match(QString::fromUtf8(out)).hasMatch();
            },
            10000))
            << out.toStdString();
        const QString port = listening.match(QString::fromUtf8(out)).captured(1);

        windows = createWindows();
        view = windows->Main_View.get();
        params::SET_PARAM("TCP_Remote_Host", "127.0.0.1");
        params::SET_PARAM("TCP_Remote_Port", port);
        params::SET_PARAM("TCP_Server", "Off");
        params::SET_PARAM("Run_Priority", "2");
        params::SET_PARAM("Auto_save", "No");
        params::SET_PARAM("Lock_Color", "$0000FF00");
        view->FormActivate();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return view->SESSION->CTRL && view->SESSION->CTRL->CONNECTED(); }, 10000));
        QObject::connect(view->Control_Status(), &Readout::textChanged,
                         [this](const QString &text) { states << text; });
    }
    void TearDown() override {
        windows.reset();
        sim.kill();
        sim.waitForFinished(5000);
    }

    bool waitForState(const QString &text, int ms = 20000) {
        return QTest::qWaitFor([&] { return states.contains(text); }, ms);
    }

    QProcess sim;
    std::unique_ptr<TApp_Windows> windows;
    TMain_View *view = nullptr;
    QStringList states;
};

} // namespace

TEST_F(EndToEnd, GoToLockStopParkAndEmergency) {
    // Reports arrive and show the sidereal time.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->LSTM != 0; }, 10000));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return view->LocalMainSiderialTime()->text() != "0h00m00.0s"; }));
    EXPECT_FALSE(view->conn_led_on()->isHidden());

    // A target three hours east of the meridian, high in the sky and far from the Sun.
    const double ra = convert::CHECKBOUND(view->LSTM + 3 * 54000.0, 0, 1296000);
    view->GoTo_RA()->setText(convert::REALTOHOUR(ra));
    view->GoTo_Dec()->setText(convert::REALTODEG(60 * 3600.0));
    const QColor normal = bg(view->GoTo_RA());
    const double sent = convert::HOURTOREAL(view->GoTo_RA()->text()); // truncated to 0.1 s
    view->findChild<QPushButton *>("B_GoTo")->click();
    ASSERT_TRUE(waitForState("Pointing"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bg(view->tele_RA()) == QColor(0, 255, 0); }, 20000));
    EXPECT_EQ(bg(view->tele_dec()), QColor(0, 255, 0));
    EXPECT_TRUE(waitForState("Tracking"));
    EXPECT_TRUE(view->MODEL->advanceArmed());
    EXPECT_EQ(view->tele_dec()->text().trimmed().left(3), "60d");
    // The controller's echo of the target as sent: float precision on the wire (1/8 arcsecond
    // near 24 h), then truncated to a tenth of a second of time (1.5 arcseconds) for display.
    EXPECT_NEAR(convert::HOURTOREAL(view->GoTo_RA()->text()), sent, 1.5 + 0.2);

    states.clear();
    view->findChild<QPushButton *>("B_Stop")->click();
    ASSERT_TRUE(waitForState("Stop"));
    EXPECT_EQ(bg(view->tele_RA()), normal); // no longer locked

    view->findChild<QPushButton *>("B_Park1")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->tele_RA()->isEnabled(); }, 20000));
    for (QWidget *field :
         std::initializer_list<QWidget *>{view->tele_dec(), view->GoTo_RA(), view->GoTo_Dec()})
        EXPECT_FALSE(field->isEnabled());

    // The emergency window's stop: amber until the controller reports its emergency, red then;
    // the release ends it the same way.
    TF_Emergency *window = windows->emergency();
    QTest::mouseClick(window->Image1(), Qt::LeftButton);
    EXPECT_TRUE(window->PENDING());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->PENDING(); }, 10000));
    EXPECT_EQ(window->BACKGROUND(), QColor(255, 0, 0));
    window->Unlock1()->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->PENDING(); }, 10000));
    EXPECT_FALSE(window->STOPPED());
}

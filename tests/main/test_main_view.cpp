// The main window against a scripted controller on loopback: reports shown, commands sent
// byte for byte, alerts, the client's life cycle and the preselect auto-advance.
#include "frame/colors.h"
#include "links/client_gateway.h"
#include "links/ctrl_protocol.h"
#include "loopback_plan.h"
#include "main_view_fixture.h"
#include "sky/convert.h"
#include "windows/emergency.h"
#include "windows/iocontrol.h"
#include "windows/manual.h"
#include "windows/params_edit.h"
#include "windows/preselect.h"
#include "windows/scope_view.h"

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <functional>

namespace cp = ctrl_protocol;

namespace {

QColor bg(const QWidget *w) {
    return w->palette().color(w->backgroundRole());
}

// A console message: 20 bytes, length and type, then 16-bit fields at the given offsets.
QByteArray consoleMsg(int type, std::initializer_list<std::pair<int, int>> fields) {
    QByteArray msg(20, '\0');
    cp::puT16(msg, 0, 20);
    cp::puT16(msg, 2, quint16(type));
    for (const auto &[at, value] : fields)
        cp::puT16(msg, at, quint16(value));
    return msg;
}

QByteArray withAngles(QByteArray msg, const char *ra, const char *dec) {
    msg.replace(12, 4, QByteArray::fromHex(ra));
    msg.replace(16, 4, QByteArray::fromHex(dec));
    return msg;
}

} // namespace

TEST_F(MainViewTest, PositionReportShowsPositionStateAndSiderealTime) {
    params::SET_PARAM("TCP_Server", "On");
    params::SET_PARAM("TCP_Server_Port", QString::number(closedPort()));
    params::SET_PARAM("TCP_Clients", "127.0.0.1");
    connectLink();
    ASSERT_TRUE(view->session()->STELL);
    QTcpSocket planetarium;
    planetarium.connectToHost(QHostAddress::LocalHost, view->session()->STELL->serverPort());
    ASSERT_TRUE(planetarium.waitForConnected(5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->session()->STELL->CONNECTIONCOUNT == 1; }));

    // RA bytes 00 00 00 80 are 12 h, Dec bytes 00 00 00 C0 are -90 degrees; the sidereal time
    // of 23 h is read as -1 h and shown brought into range.
    QByteArray report = cp::encodePosition(23 * 54000.0, 0, 0, cp::CTRL_TRACKING);
    report.replace(12, 4, QByteArray::fromHex("00000080"));
    report.replace(16, 4, QByteArray::fromHex("000000c0"));
    deliver(report);
    EXPECT_EQ(view->tele_RA()->text(), convert::REALTOHOUR(648000));
    EXPECT_EQ(view->tele_RA()->text().trimmed(), "12h00m00.0s");
    EXPECT_EQ(view->tele_dec()->text().trimmed(), "-90d00'00.0\"");
    EXPECT_EQ(view->Control_Status()->text(), "Tracking");
    EXPECT_TRUE(view->conn_led_on()->isVisible() || !view->conn_led_on()->isHidden());
    EXPECT_DOUBLE_EQ(view->lstm(), 23 * 54000.0);
    // Shown with the position, in the same redraw.
    EXPECT_EQ(view->LocalMainSiderialTime()->text().trimmed(), "23h00m00.0s");
    // The orientation view gets the angles as read (signed), and the report goes on to the
    // planetarium unchanged.
    EXPECT_DOUBLE_EQ(windows->scope()->RA, -648000);
    EXPECT_DOUBLE_EQ(windows->scope()->DE, -324000);
    EXPECT_DOUBLE_EQ(windows->scope()->LSTM, -54000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return planetarium.bytesAvailable() >= 24; }));
    EXPECT_EQ(planetarium.readAll(), report);

    // A state above 32: neither the position nor the state change, and nothing is forwarded.
    deliver(cp::encodePosition(1000, 54000, 3600, 33));
    EXPECT_EQ(view->tele_RA()->text().trimmed(), "12h00m00.0s");
    EXPECT_EQ(view->Control_Status()->text(), "Tracking");
    // States outside 0..10 leave the text; 7 to 10 have built-in texts too.
    deliver(cp::encodePosition(1000, 54000, 3600, 11));
    EXPECT_EQ(view->Control_Status()->text(), "Tracking");
    EXPECT_EQ(view->tele_RA()->text().trimmed(), "1h00m00.0s");
    deliver(cp::encodePosition(1000, 54000, 3600, cp::CTRL_FLIP));
    EXPECT_EQ(view->Control_Status()->text(), "Flipping");
    // Only the two accepted reports reached the planetarium (state 11 and 7 are accepted).
    ASSERT_TRUE(QTest::qWaitFor([&] { return planetarium.bytesAvailable() >= 48; }));
    const QByteArray forwarded = planetarium.readAll();
    EXPECT_EQ(forwarded.size(), 48);
    EXPECT_EQ(cp::geT32(forwarded, 20), 11);

    // A flood in one read: the fields wait for the screen's pace and end on the newest report.
    QByteArray flood;
    for (int hour = 1; hour <= 5; ++hour)
        flood += cp::encodePosition(hour * 54000.0, hour * 54000.0, 0, cp::CTRL_TRACKING);
    deliver(flood, 5);
    EXPECT_EQ(view->tele_RA()->text().trimmed(), "5h00m00.0s");
    EXPECT_EQ(view->LocalMainSiderialTime()->text().trimmed(), "5h00m00.0s");
    EXPECT_EQ(view->Control_Status()->text(), "Tracking");
    // A hair below 24 h is shown as the 0 h it rounds to, never as "24h00m00.0s".
    deliver(cp::encodePosition(1295999.9998, 1295999.9998, 0, cp::CTRL_TRACKING));
    EXPECT_EQ(view->tele_RA()->text().trimmed(), "0h00m00.0s");
    EXPECT_EQ(view->LocalMainSiderialTime()->text().trimmed(), "0h00m00.0s");
}

// A connection is trusted once it has delivered a valid message: before that the lamp stays
// dark and the state says "Not connected", whatever else arrives (a message with a wrong length
// field is ignored whole).
TEST_F(MainViewTest, OnlyAValidMessageLightsTheLampOfANewConnection) {
    ctrl.greet = false;
    view->FormActivate();
    ASSERT_TRUE(ctrl.waitForClient(view->session()->CTRL));
    QByteArray report = cp::encodePosition(0, 54000, 0, cp::CTRL_TRACKING);
    cp::puT16(report, 0, 20);
    deliver(report, 0);
    EXPECT_TRUE(view->conn_led_on()->isHidden());
    EXPECT_EQ(view->Control_Status()->text(), "Not connected");
    EXPECT_FALSE(view->session()->linkIsUp());
    // A go-to given now goes nowhere: the connection may lead nowhere.
    view->GoTo_RA()->setText("5h35m17.3s");
    view->GoTo_Dec()->setText("-5d23'28.0\"");
    view->findChild<QPushButton *>("B_GoTo")->click();
    QTest::qWait(50);
    EXPECT_TRUE(ctrl.received.isEmpty());

    deliver(cp::encodePosition(0, 54000, 0, cp::CTRL_TRACKING));
    EXPECT_FALSE(view->conn_led_on()->isHidden());
    EXPECT_EQ(view->Control_Status()->text(), "Tracking");

    ctrl.peer->disconnectFromHost();
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->conn_led_on()->isHidden(); }));
}

TEST_F(MainViewTest, LostControllerShowsNotConnectedAndStalePositionUntilItIsBack) {
    connectLink();
    deliver(cp::encodePosition(0, 54000, 3600, cp::CTRL_TRACKING));
    EXPECT_EQ(view->Control_Status()->text(), "Tracking");
    const QColor live = view->tele_RA()->palette().color(QPalette::Text);
    EXPECT_EQ(live, QApplication::palette().color(QPalette::Text));

    // The controller goes away: within two ticks the display says so.
    const quint16 port = ctrl.port();
    ctrl.server.close();
    ctrl.peer->abort();
    for (int tick = 0; tick < 2 && view->Control_Status()->text() != "Not connected"; ++tick)
        QTest::qWait(10);
    EXPECT_EQ(view->Control_Status()->text(), "Not connected");
    EXPECT_NE(view->tele_RA()->palette().color(QPalette::Text), live);
    EXPECT_NE(view->tele_dec()->palette().color(QPalette::Text), live);
    EXPECT_EQ(view->tele_RA()->text().trimmed(), "1h00m00.0s"); // the last known, greyed

    // It comes back on the same port: the next report brings the live display back.
    ASSERT_TRUE(ctrl.server.listen(QHostAddress::LocalHost, port));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->session()->linkIsUp(); }));
    ASSERT_TRUE(ctrl.waitForClient(view->session()->CTRL));
    deliver(cp::encodePosition(0, 108000, 0, cp::CTRL_POINTING));
    EXPECT_EQ(view->Control_Status()->text(), "Pointing");
    EXPECT_EQ(view->tele_RA()->palette().color(QPalette::Text), live);
}

// A controller that says nothing: the lamp goes dark and the state field says so; a
// planetarium go-to is refused and leaves the target fields as they were; the next report
// brings the display back.
TEST_F(MainViewTest, SilentControllerDarkensTheLampAndRefusesWhatWouldMove) {
    connectLink();
    deliver(cp::encodePosition(0, 0, 0, cp::CTRL_TRACKING));
    EXPECT_FALSE(view->conn_led_on()->isHidden());
    view->session()->watchdog = {200, 60000};
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return view->Control_Status()->text() == view->texts().notRespondingMsg; }, 5000));
    EXPECT_TRUE(view->conn_led_on()->isHidden());

    view->GoTo_RA()->setText("1h00m00.0s");
    ClientRequest goTo;
    goTo.kind = RequestKind::GoTo;
    goTo.ra = 648000;
    goTo.dec = 162000;
    goTo.equinox = Equinox::Controller;
    windows->gateway->submit({QStringLiteral("Stellarium"), QString(), newClientId()}, goTo);
    EXPECT_EQ(view->GoTo_RA()->text(), "1h00m00.0s");
    EXPECT_EQ(view->L_Object()->text(), view->texts().notRespondingMsg);
    view->B_StopClick(); // Stop still goes out
    EXPECT_EQ(ctrl.take(20).toHex(), cp::encodeButtons(signals_::BSTOP, 0).toHex());
    EXPECT_TRUE(ctrl.received.isEmpty());

    deliver(cp::encodePosition(0, 0, 0, cp::CTRL_TRACKING));
    EXPECT_FALSE(view->conn_led_on()->isHidden());
    EXPECT_EQ(view->Control_Status()->text(), "Tracking");
}

TEST_F(MainViewTest, RefusedTargetGoesToTheWindowsReporterAndNothingIsSent) {
    connectLink();
    QStringList reported;
    TMain_View::Wiring wiring = view->wiring();
    wiring.report = [&](const QString &text) { reported << text; };
    view->wire(wiring);
    view->GoTo_RA()->setText("12x");
    view->findChild<QPushButton *>("B_GoTo")->click();
    EXPECT_EQ(reported, QStringList{"Target RA \"12x\" cannot be read as a position"});
    view->B_StopClick(); // the window goes on: the next command is the first on the wire
    EXPECT_EQ(ctrl.take(20).toHex(), cp::encodeButtons(signals_::BSTOP, 0).toHex());
}

TEST_F(MainViewTest, EveryCommandSendsItsExactBytes) {
    connectLink();
    view->GoTo_RA()->setText("6h00m00.0s");
    view->GoTo_Dec()->setText("-10d00'00.0\"");
    const auto click = [this](const char *name) {
        return [this, name] { view->findChild<QPushButton *>(name)->click(); };
    };
    const auto menu = [this](const char *name) {
        return [this, name] { view->findChild<QAction *>(name)->trigger(); };
    };
    const QByteArray gotoMsg = withAngles(consoleMsg(0, {}), "00000040", "398ee3f8");
    const struct {
        const char *what;
        std::function<void()> act;
        QByteArray bytes;
    } cases[] = {
        {"B_GoTo", click("B_GoTo"), gotoMsg},
        {"Goto1", menu("Goto1"), gotoMsg},
        {"B_Track", click("B_Track"), consoleMsg(2, {{4, 2}})},
        {"Track1", menu("Track1"), consoleMsg(2, {{4, 2}})},
        {"B_Stop", click("B_Stop"), consoleMsg(2, {{4, 4}})},
        {"Stop1", menu("Stop1"), consoleMsg(2, {{4, 4}})},
        {"B_Park1", click("B_Park1"), consoleMsg(2, {{4, 256}, {6, 256}})},
        {"Park1", menu("Park1"), consoleMsg(2, {{4, 256}, {6, 256}})},
        {"B_Unpark1", click("B_Unpark1"), consoleMsg(2, {{4, 512}, {6, 512}})},
        {"UnPark1", menu("UnPark1"), consoleMsg(2, {{4, 512}, {6, 512}})},
        {"B_Flip", click("B_Flip"), consoleMsg(2, {{4, 1024}})},
        {"B_UnFlip", click("B_UnFlip"), consoleMsg(2, {{4, 2048}})},
        {"Calibrate1", menu("Calibrate1"),
         withAngles(consoleMsg(2, {{4, 4096}}), "00000040", "398ee3f8")},
        {"Calibrate3", menu("Calibrate3"), consoleMsg(3, {{4, 105}})},
        {"emergency 1", [this] { view->ONEMERGENCY(1); }, consoleMsg(3, {{4, 104}, {6, 1}})},
        {"emergency 0", [this] { view->ONEMERGENCY(0); }, consoleMsg(3, {{4, 104}, {6, 0}})},
    };
    for (const auto &c : cases) {
        c.act();
        EXPECT_EQ(ctrl.take(20).toHex(' '), c.bytes.toHex(' ')) << c.what;
    }
}

TEST_F(MainViewTest, TargetFieldsTakeCommonFormsAndRefuseWhatCannotBeSent) {
    connectLink();
    QStringList reported;
    TMain_View::Wiring wiring = view->wiring();
    wiring.report = [&](const QString &text) { reported << text; };
    view->wire(wiring);
    const QColor normal = colors::color(colors::CL_WINDOW);
    const QColor red(255, 0, 0);

    // Enter tidies the text into the console's own form and sends nothing.
    view->GoTo_RA()->setText("05:35:17.2");
    view->GoTo_Dec()->setText("-5 23 28");
    QTest::keyClick(view->GoTo_RA(), Qt::Key_Return);
    QTest::keyClick(view->GoTo_Dec(), Qt::Key_Enter);
    EXPECT_EQ(view->GoTo_RA()->text(), "  5h35m17.2s");
    EXPECT_EQ(view->GoTo_Dec()->text(), convert::REALTODEG(-19408));
    EXPECT_EQ(bg(view->GoTo_RA()), normal);

    // A declination beyond the pole, 25 hours (a slip, not 1 hour) and an unreadable or empty
    // field: refused, named, red.
    const struct {
        const char *ra, *dec, *message;
    } refused[] = {
        {"5h", "+95", "Target Dec \"+95\" lies beyond \u00B190\u00B0"},
        {"abc", "0", "Target RA \"abc\" cannot be read as a position"},
        {"25h00m00.0s", "0", "Target RA \"25h00m00.0s\" cannot be read as a position"},
        {"", "0", "Target RA \"\" is empty"},
    };
    for (const auto &c : refused) {
        reported.clear();
        view->GoTo_RA()->setText(c.ra);
        view->GoTo_Dec()->setText(c.dec);
        view->B_GoToClick();
        view->Calibrate1Click();
        EXPECT_EQ(reported, QStringList(2, QString::fromUtf8(c.message)));
        EXPECT_EQ(bg(QString(c.ra) == "5h" ? view->GoTo_Dec() : view->GoTo_RA()), red);
    }
    view->B_StopClick(); // nothing else went out before it
    EXPECT_EQ(ctrl.take(20).toHex(), cp::encodeButtons(signals_::BSTOP, 0).toHex());
}

TEST_F(MainViewTest, RefusedGoToStaysVisibleUntilTheNextOne) {
    params::SET_PARAM("Warn_Time", "1");
    params::SET_PARAM("Warn_Color", "$000000FF");
    connectLink();
    view->model()->setCurrentObject("M31");
    view->GoTo_RA()->setText("0h42m44.0s");
    view->GoTo_Dec()->setText("-41d16'09.0\"");
    deliver(cp::encodeAlert(cp::MSG_HOR, cp::MSG_HOR));
    EXPECT_EQ(view->L_Object()->text(), "Go-to refused: Below horizon");
    EXPECT_EQ(sounds, QStringList{"Horizon_Sound"});
    QTest::qWait(1300); // longer than Warn_Time: still there
    EXPECT_EQ(view->L_Object()->text(), "Go-to refused: Below horizon");
    EXPECT_EQ(bg(view->GoTo_RA()), QColor(255, 0, 0));
    EXPECT_EQ(bg(view->GoTo_Dec()), QColor(255, 0, 0));

    view->GoTo_RA()->setText("5h35m17.0s");
    view->GoTo_Dec()->setText("-5d23'28.0\"");
    view->B_GoToClick();
    EXPECT_EQ(view->L_Object()->text(), "M31");
    EXPECT_EQ(bg(view->GoTo_RA()), colors::color(colors::CL_WINDOW));
    EXPECT_EQ(bg(view->L_Object()), colors::color(colors::CL_BTNFACE));
}

TEST_F(MainViewTest, ParkedOrStoppedMountGetsTheCommandAndAHint) {
    params::SET_PARAM("Warn_Time", "1");
    const auto hintEnds = [this] {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view->model()->timedTextShown(); }, 5000));
    };
    connectLink();
    const struct {
        qint32 state;
        const char *hint;
    } cases[] = {{cp::CTRL_PARK, "parked"}, {cp::CTRL_EMERGENCY, "Release the emergency stop"}};
    for (const auto &c : cases) {
        deliver(cp::encodePosition(0, 0, 0, c.state));
        view->model()->setCurrentObject("M42");
        view->B_TrackClick();
        EXPECT_EQ(ctrl.take(20).toHex(), cp::encodeButtons(signals_::BTRACK, 0).toHex());
        EXPECT_TRUE(view->L_Object()->text().contains(c.hint)) << c.hint;
        hintEnds();
        EXPECT_EQ(view->L_Object()->text(), "M42");
        windows->manual()->Button1MouseDown(); // the manual window's directions too
        EXPECT_TRUE(view->L_Object()->text().contains(c.hint)) << c.hint;
        windows->manual()->Button1MouseUp();
        ctrl.take(40);
        hintEnds();
    }
    deliver(cp::encodePosition(0, 0, 0, cp::CTRL_TRACKING));
    view->B_TrackClick();
    EXPECT_EQ(view->L_Object()->text(), "M42");
}

// The window draws what the console model says: the text, its colour, the sounds.
TEST_F(MainViewTest, TimedWarningsOneAtATimeThenTheTextComesBack) {
    params::SET_PARAM("Warn_Time", "1");
    params::SET_PARAM("Warn_Color", "$000000FF");
    connectLink();
    view->model()->setCurrentObject("M31");
    const QColor normal = bg(view->L_Object());
    EXPECT_EQ(normal, colors::color(colors::CL_BTNFACE));

    // Two range stops in one read: only the first shows and sounds.
    const QByteArray range = cp::encodeAlert(cp::MSG_EXT, 0, cp::MSG_EXT_STP);
    deliver(range + range, 2);
    EXPECT_EQ(view->L_Object()->text(), "Stopped at the range limit");
    EXPECT_EQ(bg(view->L_Object()), QColor(255, 0, 0));
    EXPECT_EQ(sounds, QStringList{"Horizon_Sound"});
    // Horizon flags without the value bit warn about nothing.
    deliver(cp::encodeAlert(cp::MSG_HOR, 0));
    EXPECT_EQ(sounds.size(), 1);

    ASSERT_TRUE(QTest::qWaitFor([&] { return view->L_Object()->text() == "M31"; }, 5000));
    EXPECT_EQ(bg(view->L_Object()), normal);
}

TEST_F(MainViewTest, SunAlertSavesAndRestoresItsOwnText) {
    params::SET_PARAM("Warn_Color", "0");
    connectLink();
    view->model()->setCurrentObject("M42");
    deliver(cp::encodeAlert(cp::MSG_SUN, 1));
    EXPECT_EQ(view->L_Object()->text(), "Sun in viewer");
    EXPECT_EQ(bg(view->L_Object()), QColor(0, 0, 0)); // Warn_Color 0 is black here
    EXPECT_EQ(sounds, QStringList{"Sun_Sound"});
    // A second sun report while it is on show: the alert text never becomes the text that
    // comes back.
    deliver(cp::encodeAlert(cp::MSG_SUN, 1));
    deliver(cp::encodeAlert(cp::MSG_SUN, 3)); // not exactly 1: off
    EXPECT_EQ(view->L_Object()->text(), "M42");
    EXPECT_EQ(bg(view->L_Object()), colors::color(colors::CL_BTNFACE));
}

TEST_F(MainViewTest, TargetStateColoursDisablesAndSoundsOnce) {
    params::SET_PARAM("Lock_Color", "$0000FF00");
    params::SET_PARAM("Flip_Color", "$0000FFFF");
    connectLink();
    const QColor normal = colors::color(colors::CL_WINDOW);
    const QColor lock(0, 255, 0), flip(255, 255, 0);
    ASSERT_TRUE(normal != lock && normal != flip && normal != QColor(255, 0, 0));
    const quint8 target = cp::MSG_LOCK | cp::MSG_PARK | cp::MSG_FLRNG;

    // The first report with 0 equals the initial state: nothing happens.
    view->tele_RA()->setEnabled(false);
    deliver(cp::encodeAlert(target, 0));
    EXPECT_FALSE(view->tele_RA()->isEnabled());
    view->tele_RA()->setEnabled(true);

    deliver(cp::encodeAlert(target, cp::MSG_LOCK) + cp::encodeAlert(target, cp::MSG_LOCK), 2);
    EXPECT_EQ(bg(view->tele_RA()), lock);
    EXPECT_EQ(bg(view->tele_dec()), lock);
    EXPECT_EQ(sounds, QStringList{"Lock_Sound"});
    EXPECT_TRUE(view->model()->advanceArmed());

    deliver(cp::encodeAlert(target, cp::MSG_FLRNG | cp::MSG_LOCK));
    EXPECT_EQ(bg(view->tele_RA()), flip);
    EXPECT_EQ(sounds.size(), 1); // flip range outranks the lock: no sound

    deliver(cp::encodeAlert(target, 0));
    EXPECT_EQ(bg(view->tele_RA()), normal);

    // Lock and park together: the lock is taken (sound, auto-advance), then the fields are
    // disabled with the normal colour.
    deliver(cp::encodeAlert(target, cp::MSG_LOCK | cp::MSG_PARK));
    for (QWidget *field : std::initializer_list<QWidget *>{view->tele_RA(), view->tele_dec(),
                                                           view->GoTo_RA(), view->GoTo_Dec()})
        EXPECT_FALSE(field->isEnabled()) << field->objectName().toStdString();
    EXPECT_EQ(bg(view->tele_RA()), normal);
    EXPECT_EQ(sounds.size(), 2);
    EXPECT_TRUE(view->model()->advanceArmed());

    deliver(cp::encodeAlert(target, 0));
    EXPECT_TRUE(view->GoTo_RA()->isEnabled());
}

TEST_F(MainViewTest, FlipIndicatorTargetReportAndForwardedIoAndEmergency) {
    connectLink();
    QSignalSpy io(view->session(), &ctrl_session::CtrlSession::ioReport);
    QSignalSpy emergency(view->session(), &ctrl_session::CtrlSession::emergencyReported);
    deliver(cp::encodeAlert(cp::MSG_FLIP, cp::MSG_FLIP));
    EXPECT_FALSE(view->data_led_on()->isHidden());
    deliver(cp::encodeAlert(cp::MSG_FLIP, 0));
    EXPECT_TRUE(view->data_led_on()->isHidden());

    // A reported target fills the target fields and sends nothing.
    deliver(cp::encodeAlert(cp::MSG_GOTO, 0, 0, 6 * 54000.0, -36000));
    EXPECT_EQ(view->GoTo_RA()->text().trimmed(), "6h00m00.0s");
    EXPECT_EQ(view->GoTo_Dec()->text().trimmed(), "-10d00'00.0\"");

    deliver(cp::encodeIoReport(2, 0x0105) + cp::encodeEmergencyState(1) +
                cp::encodeAlert(cp::MSG_EXT, 0, cp::MSG_EXT_EMR),
            3);
    QTest::qWait(0);
    ASSERT_EQ(io.count(), 1);
    EXPECT_EQ(io.at(0).at(0).value<quint16>(), 2);
    EXPECT_EQ(io.at(0).at(1).value<quint16>(), 0x0105);
    // The controller's emergency, twice: the console answers with its own stop, once.
    ASSERT_EQ(emergency.count(), 2);
    EXPECT_EQ(emergency.at(1).at(0).toInt(), 1);
    EXPECT_EQ(ctrl.take(20).toHex(), cp::encodeEmergency(true).toHex());
    EXPECT_EQ(view->session()->emergencyState(), ctrl_session::EmergencyState::Stopped);
    QTest::qWait(50);
    EXPECT_TRUE(ctrl.received.isEmpty());
}

TEST_F(MainViewTest, PreselectEntryIsSentAsANewGoTo) {
    connectLink();
    signals_::Tpoint_data point;
    point.RA = 6 * 54000.0;
    point.DE = -36000;
    point.NAME = "NGC 7000";
    point.SRC = signals_::SRCPRE;
    Q_EMIT windows->preselect()->pointChosen(point);
    EXPECT_EQ(ctrl.take(20).toHex(), withAngles(consoleMsg(0, {}), "00000040", "398ee3f8").toHex());
    EXPECT_EQ(view->L_Object()->text(), "NGC 7000");
}

TEST_F(MainViewTest, ScanAnswerShowsFoundThenTheSavedText) {
    params::SET_PARAM("Warn_Time", "1");
    connectLink();
    // The scripted controller is the one the search finds, on 127.0.0.1.
    view->session()->scanPlan = [] { return loopbackPlan(1, 1); };
    view->session()->scanPorts = {ctrl.port()};
    view->model()->setCurrentObject("M13");
    view->session()->requestScan();
    EXPECT_TRUE(view->L_Object()->text().startsWith("Searching 127.0.0.0/24 (lo)"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->session()->SCANNING(); }, 5000));
    EXPECT_EQ(view->L_Object()->text(), QStringLiteral("Found 127.0.0.1:%1").arg(ctrl.port()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->L_Object()->text() == "M13"; }, 5000));
}

// The search for the controller can be cancelled from its own menu entry, and says when it
// found nothing.
TEST_F(MainViewTest, SearchCanBeCancelledAndSaysWhenNothingAnswered) {
    params::SET_PARAM("TCP_Remote_Port", QString::number(closedPort()));
    view->FormActivate();
    QAction *entry = view->findChild<QAction *>("Scan1");
    const QString caption = entry->text();
    // Two loopback addresses where nobody listens.
    view->session()->scanPlan = [] { return loopbackPlan(2, 3); };
    view->session()->scanPorts = {closedPort()};
    view->model()->setCurrentObject("M 57");
    entry->trigger();
    EXPECT_EQ(entry->text(), view->texts().cancelScanMsg);
    entry->trigger();
    EXPECT_FALSE(view->session()->SCANNING());
    EXPECT_EQ(entry->text(), caption);
    EXPECT_EQ(view->L_Object()->text(), "M 57");

    entry->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->session()->SCANNING(); }, 5000));
    EXPECT_EQ(view->L_Object()->text(), "No controller found in 127.0.0.0/24 (lo)");
    EXPECT_EQ(entry->text(), caption);
}

TEST_F(MainViewTest, RefusedAttemptsPauseUntilTheControllerAnswers) {
    // A port with nobody behind it: take one from the system and give it back.
    quint16 port = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    params::SET_PARAM("TCP_Remote_Port", QString::number(port));
    view->FormActivate();
    const QPointer<ipconnect::TTCP_Client> client = view->session()->CTRL;
    const int before = client->attempts;
    for (int tick = 0; tick < 20; ++tick) {
        view->session()->tick();
        EXPECT_EQ(windows->ioPanel()->session.data(), view->session());
    }
    // A refused attempt is followed by the next after a pause, not at every tick, and on the
    // same client.
    EXPECT_EQ(view->session()->CTRL, client);
    EXPECT_LE(client->attempts, before + 1);
    EXPECT_TRUE(view->conn_led_on()->isHidden());
    EXPECT_EQ(view->Control_Status()->text(), "Not connected");

    // The controller comes up: the next attempts reach it, and then the client stays.
    QTcpServer late;
    ASSERT_TRUE(late.listen(QHostAddress::LocalHost, port));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return view->session()->CTRL && view->session()->CTRL->connected(); }, 10000));
    const int connectedAfter = client->attempts;
    for (int tick = 0; tick < 20; ++tick)
        view->session()->tick();
    QTest::qWait(50);
    EXPECT_EQ(view->session()->CTRL, client);
    EXPECT_EQ(client->attempts, connectedAfter);
}

// The observing list's advance runs on the program's cycle: after a lock, while the list is
// open and Preselect_Delay is above 0.
TEST_F(MainViewTest, PreselectAdvancesAfterALockWhileItIsOpen) {
    connectLink();
    QSignalSpy advanced(view->model(), &console::ConsoleModel::advancePreselect);
    const quint8 target = cp::MSG_LOCK | cp::MSG_PARK | cp::MSG_FLRNG;
    const auto lockThenWait = [&](const char *delay, int ms) {
        params::SET_PARAM("Preselect_Delay", delay);
        advanced.clear();
        deliver(cp::encodeAlert(target, 0));
        deliver(cp::encodeAlert(target, cp::MSG_LOCK));
        return QTest::qWaitFor([&] { return !advanced.isEmpty(); }, ms);
    };
    windows->preselect()->show();
    EXPECT_TRUE(lockThenWait("1", 5000));
    EXPECT_FALSE(view->model()->advanceArmed());
    EXPECT_FALSE(lockThenWait("0", 300));
    windows->preselect()->hide();
    EXPECT_FALSE(lockThenWait("1", 300));
}

TEST_F(MainViewTest, SavedParametersRebuildTheLinks) {
    connectLink();
    ScriptedController second;
    Tparam_view *editor = windows->paramEditor();
    const auto closeEditor = [editor](int result) {
        QTimer::singleShot(0, [editor, result] { editor->done(result); });
    };

    // Cancel keeps the link as it is.
    params::SET_PARAM("TCP_Remote_Port", QString::number(second.port()));
    const QPointer<ipconnect::TTCP_Client> first = view->session()->CTRL;
    closeEditor(QDialog::Rejected);
    view->Parameters1Click();
    EXPECT_EQ(view->session()->CTRL, first);

    // Saved: the old link goes, the new one reaches the new port, for every window.
    params::SET_PARAM("TCP_Server", "On");
    params::SET_PARAM("TCP_Server_Port", QString::number(closedPort()));
    closeEditor(QDialog::Accepted);
    view->Parameters1Click();
    ASSERT_TRUE(second.waitForClient(view->session()->CTRL));
    EXPECT_EQ(windows->ioPanel()->session.data(), view->session());
    EXPECT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }));
    ASSERT_TRUE(view->session()->STELL);
    EXPECT_TRUE(view->session()->STELL->listening());
    const quint16 planetariumPort = view->session()->STELL->serverPort();

    // The planetarium port closes when the server is switched off.
    params::SET_PARAM("TCP_Server", "Off");
    closeEditor(QDialog::Accepted);
    view->Parameters1Click();
    EXPECT_FALSE(view->session()->STELL);
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, planetariumPort);
    EXPECT_FALSE(probe.waitForConnected(2000));
}

TEST_F(MainViewTest, ActivationShowsTheEmergencyWindowEveryTime) {
    params::SET_PARAM("Emergency_Button", "Yes");
    view->FormActivate();
    TF_Emergency *emergency = windows->emergency();
    EXPECT_TRUE(emergency->isVisible());
    emergency->close();
    view->FormActivate();
    EXPECT_TRUE(emergency->isVisible());
    params::SET_PARAM("Emergency_Button", "No");
    view->FormActivate();
    EXPECT_FALSE(emergency->isVisible());
    EXPECT_EQ(view->Version()->text(), "Mountrix Remote " + convert::GET_INFO());
}

TEST_F(MainViewTest, VersionLabelFollowsTheBottomEdge) {
    params::SET_PARAM("Window_Scale", "No");
    view->show();
    const QPoint goTo = view->GoTo_RA()->pos();
    for (int height : {423, 600}) {
        view->resize(495, height);
        QWidget *client = view->centralWidget();
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->height() == height; }));
        EXPECT_EQ(view->Version()->y() + view->Version()->height() + 2, client->height());
    }
    EXPECT_EQ(view->GoTo_RA()->pos(), goTo);
}

TEST_F(MainViewTest, ClosingSavesTheParameterFileOnlyWithAutoSave) {
    const QString file = system_init::CONFIGPATH + system_init::CONFIGFILE;
    params::SAVE_PARAM(QString());
    const QByteArray before = mrtest::readFile(file);
    params::SET_PARAM("Warn_Time", "7");
    view->close();
    EXPECT_EQ(mrtest::readFile(file), before);
    params::SET_PARAM("Auto_save", "Yes");
    view->show();
    view->close();
    EXPECT_TRUE(mrtest::readFile(file).contains("Warn_Time = 7"));
}

TEST_F(MainViewTest, FailedAutoSaveKeepsTheWindowOpen) {
    // closeEvent is protected: reach it through a member pointer of a derived class.
    struct Access : TMain_View {
        using TMain_View::closeEvent;
    };
    params::SET_PARAM("Auto_save", "Yes");
    // A folder that does not exist: the save cannot write (the next window's start-up resolves
    // the folder again). The operator answers Cancel (the other answers: test_close_dialog).
    system_init::CONFIGPATH = mrtest::homeDir() + "/no/such/folder/";
    TMain_View::Wiring wiring = view->wiring();
    wiring.askSaveFailed = [](const QString &, const QString &) {
        return telescope::TSaveFailed::CANCEL;
    };
    view->wire(wiring);
    QCloseEvent close;
    EXPECT_NO_THROW((view->*&Access::closeEvent)(&close));
    // An accepted close event would hide the main window while the program runs on.
    EXPECT_FALSE(close.isAccepted());
}

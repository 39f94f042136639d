// A controller that points in coordinates of date: the console's J2000 targets leave converted,
// what the controller reports is shown in J2000 again, and the planetarium's traffic passes
// through untouched. With J2000 (the default) the bytes are those of the typed position.
//
// Reference: M 42 at 2026-12-15 00:00 UTC, J2000 5h35m17.3s -5d23'28" is the apparent place
// 5.610766594 h -5.373129647 deg (PyEphem, tools/make_equinox_reference.py).
#include "links/ctrl_protocol.h"
#include "main_view_fixture.h"
#include "sky/convert.h"
#include "sky/equinox.h"

#include <QPushButton>
#include <QTimeZone>

namespace cp = ctrl_protocol;

namespace {

const QDateTime WHEN(QDate(2026, 12, 15), QTime(0, 0), QTimeZone::utc());
const double M42_RA = convert::HOURTOREAL("5h35m17.3s");
const double M42_DEC = convert::DEGTOREAL("-5d23'28.0\"");
const double M42_APP_RA = 5.610766594 * 54000;
const double M42_APP_DEC = -5.373129647 * 3600;

// The position a console go-to or calibrate carries, in arcseconds.
std::pair<double, double> carried(const QByteArray &message) {
    const cp::TConsoleMsg msg = cp::decodeConsole(message);
    return {double(quint32(msg.raRaw)) / 4294967296.0 * 1296000.0, cp::wireToAngle(msg.deRaw)};
}

QByteArray planetariumGoTo(const char *ra, const char *dec) {
    QByteArray msg(20, '\0');
    cp::puT16(msg, 0, 20);
    msg.replace(12, 4, QByteArray::fromHex(ra));
    msg.replace(16, 4, QByteArray::fromHex(dec));
    return msg;
}

} // namespace

class MountEquinoxTest : public MainViewTest {
protected:
    void useEquinox(const char *name) {
        params::SET_PARAM("Mount_Equinox", name);
        view->session()->utcNow = [] { return WHEN; };
        connectLink();
    }
    void typeM42() {
        view->GoTo_RA()->setText("5h35m17.3s");
        view->GoTo_Dec()->setText("-5d23'28.0\"");
    }
    // The whole refresh of the fields after a report.
    void showReport(const QByteArray &report) {
        deliver(report);
        view->showPosition();
    }
};

TEST_F(MountEquinoxTest, OfDateTargetsLeaveConvertedAndReportsShowJ2000) {
    useEquinox("JNow");
    EXPECT_EQ(view->findChild<QLabel *>("nextpos_eq")->text(), "J2000");
    EXPECT_EQ(view->findChild<QLabel *>("curpos_eq")->text(), "J2000");

    // GoTo and Calibrate from the target fields: the apparent place of date, within the
    // reference's agreement with the console's model.
    typeM42();
    view->findChild<QPushButton *>("B_GoTo")->click();
    auto [ra, dec] = carried(ctrl.take(20));
    EXPECT_NEAR(ra, M42_APP_RA, 0.5);
    EXPECT_NEAR(dec, M42_APP_DEC, 0.5);
    view->Calibrate1Click();
    const QByteArray calibrate = ctrl.take(20);
    EXPECT_EQ(cp::decodeConsole(calibrate).kind, cp::TConsoleMsg::Kind::BUTTONS);
    std::tie(ra, dec) = carried(calibrate);
    EXPECT_NEAR(ra, M42_APP_RA, 0.5);
    EXPECT_NEAR(dec, M42_APP_DEC, 0.5);

    // The controller reports in coordinates of date; the console shows the catalogue place
    // (the display's tenth of a second of time and of an arcsecond).
    showReport(cp::encodePosition(0, M42_APP_RA, M42_APP_DEC, cp::CTRL_TRACKING));
    EXPECT_NEAR(convert::HOURTOREAL(view->tele_RA()->text()), M42_RA, 1.5 + 0.5);
    EXPECT_NEAR(convert::DEGTOREAL(view->tele_dec()->text()), M42_DEC, 0.1 + 0.5);
    // A go-to target the controller reports is shown in J2000 too.
    view->GoTo_RA()->clear();
    deliver(cp::encodeAlert(cp::MSG_GOTO, 0, 0, M42_APP_RA, M42_APP_DEC));
    EXPECT_NEAR(convert::HOURTOREAL(view->GoTo_RA()->text()), M42_RA, 1.5 + 0.5);
    EXPECT_NEAR(convert::DEGTOREAL(view->GoTo_Dec()->text()), M42_DEC, 0.1 + 0.5);
}

TEST_F(MountEquinoxTest, J2000SendsTheTypedPositionAsItStands) {
    useEquinox("J2000");
    typeM42();
    view->findChild<QPushButton *>("B_GoTo")->click();
    EXPECT_EQ(ctrl.take(20), cp::encodeGoto(M42_RA, M42_DEC));
    showReport(cp::encodePosition(0, M42_APP_RA, M42_APP_DEC, cp::CTRL_TRACKING));
    EXPECT_EQ(view->tele_RA()->text().trimmed(), convert::REALTOHOUR(M42_APP_RA).trimmed());
}

TEST_F(MountEquinoxTest, ThePlanetariumSpeaksTheMountsEquinoxAndPassesUntouched) {
    useEquinox("JNow");
    params::SET_PARAM("TCP_Server", "On");
    params::SET_PARAM("TCP_Server_Port", QString::number(closedPort()));
    view->session()->newStell();
    ASSERT_TRUE(view->session()->STELL && view->session()->STELL->listening());
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, view->session()->STELL->serverPort());
    ASSERT_TRUE(client.waitForConnected(5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->session()->STELL->CONNECTIONCOUNT == 1; }));

    // 6h00m00.0s -10d00'00.0" of date: the controller gets the planetarium's own bytes, the
    // target fields the J2000 place (a quarter of a degree of precession away).
    const QByteArray request = planetariumGoTo("00000040", "398ee3f8");
    client.write(request);
    client.flush();
    const QByteArray sent = ctrl.take(20);
    EXPECT_EQ(sent.mid(12, 8), request.mid(12, 8));
    const visibility::EquatorialPosition j2000 = equinox::apparentToJ2000(324000, -36000, WHEN);
    EXPECT_NEAR(convert::HOURTOREAL(view->GoTo_RA()->text()), j2000.ra, 1.5);
    EXPECT_NEAR(convert::DEGTOREAL(view->GoTo_Dec()->text()), j2000.dec, 0.1);
    EXPECT_GT(std::abs(convert::HOURTOREAL(view->GoTo_RA()->text()) - 324000), 60);

    // Reports reach the planetarium as the controller sent them.
    const QByteArray report = cp::encodePosition(1000, M42_APP_RA, M42_APP_DEC, cp::CTRL_TRACKING);
    deliver(report);
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.bytesAvailable() >= 24; }));
    EXPECT_EQ(client.readAll(), report);
}

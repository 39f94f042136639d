// The console and the INDI driver connected to one simulator at once: a go-to from the driver
// shows in the console, and Stop in the console stops the driver's slew, whose state follows.
#include "../indi/indi_rig.h"
#include "frame/params.h"
#include "main/application.h"
#include "main/telescope.h"
#include "sim_process.h"
#include "sky/convert.h"
#include "sky/equinox.h"
#include "test_env.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

using mrtest::IndiServer;

// M 42 (J2000) in arcseconds, rising on a winter night at the simulator's site.
constexpr double M42_RA = (5 * 3600 + 35 * 60 + 17.3) * 15;
constexpr double M42_DEC = -(5 * 3600 + 23 * 60 + 28);

TEST(ConsoleBesideIndi, OneControllerTwoClientsSeeTheSameMount) {
    if (!IndiServer::installed() || !QFileInfo(IndiServer::driverProgram()).isExecutable())
        GTEST_SKIP() << "indiserver (Debian indi-bin) or the driver is not there";
    // Both clients come from this host: the older connection must stay.
    mrtest::TSimProcess sim(mrtest::freshDir("sim") + "/params.txt",
                            {"--start-time", "2027-01-03T21:00:00Z", "--keep-connections"});
    ASSERT_NE(sim.port, 0);

    std::unique_ptr<TApp_Windows> windows = createWindows();
    TMain_View *view = windows->Main_View.get();
    params::SET_PARAM("TCP_Remote_Host", "127.0.0.1");
    params::SET_PARAM("TCP_Remote_Port", QString::number(sim.port));
    params::SET_PARAM("TCP_Server", "Off");
    params::SET_PARAM("Auto_save", "No");
    view->FormActivate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->session()->linkIsUp(); }, 10000));

    IndiServer server;
    ASSERT_TRUE(server.start({IndiServer::driverProgram()}));
    ASSERT_TRUE(server.set("DEVICE_ADDRESS.ADDRESS;PORT=127.0.0.1;" + QString::number(sim.port)));
    ASSERT_TRUE(server.set("CONNECTION.CONNECT=On"));
    ASSERT_TRUE(server.waitForText("MOUNTRIX_STATUS.LINK", "Connected", 10000));

    // The driver's go-to (apparent place of date) shows in the console as its J2000 target.
    const visibility::EquatorialPosition jnow =
        equinox::j2000ToApparent(M42_RA, M42_DEC, QDateTime::currentDateTimeUtc());
    ASSERT_TRUE(
        server.set("EQUATORIAL_EOD_COORD.RA;DEC=" + QString::number(jnow.ra / 54000, 'f', 8) + ";" +
                   QString::number(jnow.dec / 3600, 'f', 8)));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return view->Control_Status()->text() == "Pointing"; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return std::abs(convert::HOURTOREAL(view->GoTo_RA()->text()) - M42_RA) < 2 * 15 &&
                   std::abs(convert::DEGTOREAL(view->GoTo_Dec()->text()) - M42_DEC) < 2;
        },
        5000))
        << view->GoTo_RA()->text().toStdString() << " " << view->GoTo_Dec()->text().toStdString();
    const QString before = view->tele_dec()->text();
    QTest::qWait(1000);
    EXPECT_NE(view->tele_dec()->text(), before) << "the console's telescope fields follow";
    EXPECT_EQ(server.get("EQUATORIAL_EOD_COORD._STATE"), "Busy");

    // Stop in the console: the driver's slew ends, and its state follows.
    view->findChild<QPushButton *>("B_Stop")->click();
    EXPECT_TRUE(server.waitForText("MOUNTRIX_STATUS.STATE", "Stop", 3000));
    EXPECT_TRUE(server.eval(IndiServer::name("EQUATORIAL_EOD_COORD._STATE") + "==0", 3));
    EXPECT_EQ(view->Control_Status()->text(), "Stop");
    windows.reset();
}

} // namespace

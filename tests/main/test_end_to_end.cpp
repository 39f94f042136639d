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

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace cp = ctrl_protocol;

namespace {

QColor bg(const QWidget *w) {
    return w->palette().color(w->backgroundRole());
}

class EndToEnd : public ::testing::Test {
protected:
    virtual QStringList simArguments() const {
        return {"--host",       "127.0.0.1",
                "--port",       "0",
                "--time-scale", "20",
                "--rate",       "50",
                "--start-time", "2024-03-01T22:00:00Z"};
    }
    virtual void beforeConnect() {}

    void SetUp() override {
        const QString program = QCoreApplication::applicationDirPath() + "/mountrix_sim";
        ASSERT_TRUE(QFileInfo(program).isExecutable()) << "build the mountrix_sim target first";
        sim.setProgram(program);
        sim.setArguments(simArguments());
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
        params::SET_PARAM("LX200_Server", "Off"); // no server on the shipped port
        view = windows->Main_View.get();
        params::SET_PARAM("TCP_Remote_Host", "127.0.0.1");
        params::SET_PARAM("TCP_Remote_Port", port);
        params::SET_PARAM("TCP_Server", "Off");
        params::SET_PARAM("Run_Priority", "2");
        params::SET_PARAM("Auto_save", "No");
        params::SET_PARAM("Lock_Color", "$0000FF00");
        beforeConnect();
        view->FormActivate();
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->session()->linkIsUp(); }, 10000));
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->lstm() != 0; }, 10000));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return view->LocalMainSiderialTime()->text() != "0h00m00.0s"; }));
    EXPECT_FALSE(view->conn_led_on()->isHidden());

    // A target three hours east of the meridian, high in the sky and far from the Sun.
    const double ra = convert::CHECKBOUND(view->lstm() + 3 * 54000.0, 0, 1296000);
    view->GoTo_RA()->setText(convert::REALTOHOUR(ra));
    view->GoTo_Dec()->setText(convert::REALTODEG(60 * 3600.0));
    const QColor normal = bg(view->GoTo_RA());
    const double sent = convert::HOURTOREAL(view->GoTo_RA()->text()); // truncated to 0.1 s
    view->findChild<QPushButton *>("B_GoTo")->click();
    ASSERT_TRUE(waitForState("Pointing"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bg(view->tele_RA()) == QColor(0, 255, 0); }, 20000));
    EXPECT_EQ(bg(view->tele_dec()), QColor(0, 255, 0));
    EXPECT_TRUE(waitForState("Tracking"));
    EXPECT_TRUE(view->model()->advanceArmed());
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
    EXPECT_TRUE(window->pending());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->pending(); }, 10000));
    EXPECT_EQ(window->background(), QColor(255, 0, 0));
    window->Unlock1()->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->pending(); }, 10000));
    EXPECT_FALSE(window->stopped());
}

// A controller that points in coordinates of date. M 42 on 2026-12-15 00:00 UTC: J2000
// 5h35m17.3s -5d23'28" is 5.610766594 h -5.373129647 deg as the apparent place of date
// (PyEphem, tools/make_equinox_reference.py); three hours earlier, east of the meridian, it
// differs by 0.03".
class EndToEndOfDate : public EndToEnd {
protected:
    QStringList simArguments() const override {
        return {"--host",       "127.0.0.1",
                "--port",       "0",
                "--time-scale", "20",
                "--rate",       "50",
                "--start-time", "2026-12-14T21:00:00Z",
                "--equinox",    "jnow",
                "--verbose"};
    }
    void beforeConnect() override {
        params::SET_PARAM("Mount_Equinox", "JNow");
        view->session()->utcNow = [] {
            return QDateTime(QDate(2026, 12, 14), QTime(21, 0), QTimeZone::utc());
        };
    }
};

TEST_F(EndToEndOfDate, TheCatalogueTargetReachesTheMountOfDateAndShowsInJ2000) {
    view->GoTo_RA()->setText("5h35m17.3s");
    view->GoTo_Dec()->setText("-5d23'28.0\"");
    view->findChild<QPushButton *>("B_GoTo")->click();
    ASSERT_TRUE(waitForState("Pointing"));

    // What the simulator heard, in its log's text (a tenth of a second of time, a tenth of an
    // arcsecond).
    const QRegularExpression heard(R"(in  go-to RA (\S+) Dec (\S+))");
    QRegularExpressionMatch match;
    QByteArray log;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        log += sim.readAllStandardError();
        match = heard.match(QString::fromUtf8(log));
        return match.hasMatch();
    }));
    EXPECT_NEAR(convert::HOURTOREAL(match.captured(1)), 5.610766594 * 54000, 1 + 1.5);
    EXPECT_NEAR(convert::DEGTOREAL(match.captured(2)), -5.373129647 * 3600, 1 + 0.1);

    // Locked, the telescope fields show the catalogue place again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bg(view->tele_RA()) == QColor(0, 255, 0); }, 20000))
        << QString::fromUtf8(log + sim.readAllStandardError())
               .remove(QRegularExpression("[^\n]*out [^\n]*\n"))
               .toStdString();
    // The fields follow the reports at the display's pace: the lock may be shown first.
    const double m42Dec = convert::DEGTOREAL("-5d23'28.0\"");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return std::abs(convert::DEGTOREAL(view->tele_dec()->text()) - m42Dec) < 1; }));
    EXPECT_NEAR(convert::HOURTOREAL(view->tele_RA()->text()), convert::HOURTOREAL("5h35m17.3s"),
                1.5 + 0.5);
    EXPECT_NEAR(convert::DEGTOREAL(view->tele_dec()->text()), convert::DEGTOREAL("-5d23'28.0\""),
                0.1 + 0.5);
    EXPECT_NEAR(convert::HOURTOREAL(view->GoTo_RA()->text()), convert::HOURTOREAL("5h35m17.3s"),
                1.5 + 0.5);
}

// The simulator's log of what it heard: each console message is one "in  " line.
class EndToEndHeard : public EndToEnd {
protected:
    QStringList simArguments() const override { return EndToEnd::simArguments() << "--verbose"; }
    // The messages heard since the last call, as the simulator describes them.
    QStringList heard() {
        log += sim.readAllStandardError();
        QStringList lines;
        for (const QString &line : QString::fromUtf8(log).split('\n'))
            if (line.contains("in  "))
                lines << line.mid(line.indexOf("in  ") + 4).trimmed();
        log.clear();
        return lines;
    }
    // Waits until the simulator has heard at least one message, then a little longer for any
    // second copy (at 50 reports a second, 200 ms is ten of them).
    QStringList heardAfter(const std::function<void()> &act) {
        heard();
        act();
        QStringList lines;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            lines += heard();
            return !lines.isEmpty();
        }));
        QTest::qWait(200);
        return lines + heard();
    }
    // A target high in the sky of the simulator's evening.
    signals_::Tpoint_data m13() const {
        signals_::Tpoint_data point;
        point.RA = convert::CHECKBOUND(view->lstm() + 2 * 54000.0, 0, 1296000);
        point.DE = 36 * 3600.0;
        point.NAME = "M13";
        return point;
    }
    QByteArray log;
};

TEST_F(EndToEndHeard, EveryCommandOfTheMainWindowIsOneMessageParkedAndTracking) {
    const double ra = convert::CHECKBOUND(view->lstm() + 3 * 54000.0, 0, 1296000);
    view->GoTo_RA()->setText(convert::REALTOHOUR(ra));
    view->GoTo_Dec()->setText(convert::REALTODEG(60 * 3600.0));
    const auto click = [this](const char *name) {
        return [this, name] { view->findChild<QPushButton *>(name)->click(); };
    };
    const auto menu = [this](const char *name) {
        return [this, name] { view->findChild<QAction *>(name)->trigger(); };
    };
    // Each command of the window, by button or menu entry; what moves the mount last.
    const std::pair<const char *, std::function<void()>> commands[] = {
        {"B_GoTo", click("B_GoTo")},
        {"Goto1", menu("Goto1")},
        {"B_Track", click("B_Track")},
        {"Track1", menu("Track1")},
        {"B_Flip", click("B_Flip")},
        {"B_UnFlip", click("B_UnFlip")},
        {"B_Stop", click("B_Stop")},
        {"Stop1", menu("Stop1")},
        {"catalogue", [this] { view->B_ObjectClick(); }},
        {"observing list", [this] { view->ONCHAGENEXT(m13()); }},
    };
    TMain_View::Wiring wiring = view->wiring();
    wiring.chooseObject = [this] { return std::optional(m13()); };
    view->wire(wiring);
    const auto eachOnce = [&](const char *when) {
        for (const auto &[name, act] : commands) {
            SCOPED_TRACE(std::string(when) + " " + name);
            EXPECT_EQ(heardAfter(act).size(), 1) << heard().join('\n').toStdString();
        }
    };

    view->findChild<QPushButton *>("B_GoTo")->click();
    ASSERT_TRUE(waitForState("Tracking"));
    eachOnce("tracking");

    ASSERT_EQ(heardAfter(click("B_Park1")).size(), 1);
    ASSERT_TRUE(waitForState("Parked"));
    eachOnce("parked");
    EXPECT_EQ(heardAfter(menu("Park1")).size(), 1);
    EXPECT_EQ(heardAfter(click("B_Unpark1")).size(), 1);
    EXPECT_EQ(heardAfter(menu("UnPark1")).size(), 1);
}

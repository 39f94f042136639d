// Closing the main window ends the console whatever else is open: the IO panel, the emergency
// window kept by Emergency_Button or by a latched stop. The event loop returns, every window is
// hidden, the automatic save has run, and the links close with the session as the program's
// end destroys it.
#include "frame/params.h"
#include "main_view_fixture.h"
#include "windows/emergency.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTimer>

#include <functional>

namespace {

struct EndCase {
    const char *name;
    const char *emergencyButton;
    std::function<void(TMain_View *)> open; // through the main window's own entries
};

void trigger(TMain_View *view, const char *entry) {
    QAction *action = view->findChild<QAction *>(QLatin1String(entry));
    ASSERT_TRUE(action) << entry;
    action->trigger();
}

} // namespace

TEST(ConsoleEnd, ClosingTheMainWindowEndsTheConsoleWhateverIsOpen) {
    const EndCase cases[] = {
        {"the IO panel", "No", [](TMain_View *v) { trigger(v, "IOControl1"); }},
        {"the emergency window kept by the parameter", "Yes", [](TMain_View *) {}},
        {"the emergency window of a latched stop", "No",
         [](TMain_View *v) { trigger(v, "EmergencyStop1"); }},
        {"all of them", "Yes",
         [](TMain_View *v) {
             trigger(v, "IOControl1");
             trigger(v, "EmergencyStop1");
         }},
    };
    // As the program's application object: the main window's close alone ends the console.
    QApplication::setQuitOnLastWindowClosed(false);
    for (const EndCase &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedController ctrl;
        const quint16 planetarium = closedPort();
        const QString ini = mrtest::homeDir() + "/Mountrix/mountrix_remote.ini";
        // A full save drops the comment: its absence shows that the automatic save ran.
        ASSERT_TRUE(mrtest::writeFile(
            ini, "; the user's file\r\nAuto_save = Yes\r\nRun_Priority = 2\r\nTCP_Remote_Host = "
                 "127.0.0.1\r\nTCP_Remote_Port = " +
                     QByteArray::number(ctrl.port()) +
                     "\r\nTCP_Server = On\r\nTCP_Server_Port = " + QByteArray::number(planetarium) +
                     "\r\nEmergency_Button = " + c.emergencyButton + "\r\n"));
        std::unique_ptr<TApp_Windows> windows = createWindows();
        params::SET_PARAM("LX200_Server", "Off"); // no server on the shipped port
        windows->session->scanPlan = nullptr;     // never a real network
        TMain_View *view = windows->Main_View.get();
        view->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->setupDone(); }));
        ASSERT_TRUE(ctrl.waitForClient(view->session()->CTRL));
        c.open(view);
        Application::reportError("a report on the screen"); // closed, not kept hidden
        QCoreApplication::processEvents();
        const bool emergencyShown = windows->fEmergency && windows->fEmergency->isVisible();
        EXPECT_EQ(emergencyShown,
                  c.emergencyButton == QByteArray("Yes") ||
                      windows->session->emergencyState() != ctrl_session::EmergencyState::Released);

        QTimer::singleShot(0, view, [view] { view->close(); });
        QTimer guard; // ends the loop with a failure code should the close not end it
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        guard.start(5000);
        EXPECT_EQ(QApplication::exec(), 0);
        for (QWidget *w : QApplication::topLevelWidgets())
            EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (QWidget *w : QApplication::topLevelWidgets())
            EXPECT_FALSE(qobject_cast<QMessageBox *>(w)) << "a report box left behind";
        EXPECT_FALSE(mrtest::readFile(ini).contains("the user's file"));

        // What the program does once its loop has returned: the links close with the session.
        ASSERT_TRUE(windows->session->STELL);
        windows.reset();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return !ctrl.peer || ctrl.peer->state() == QAbstractSocket::UnconnectedState; }));
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, planetarium);
        EXPECT_FALSE(probe.waitForConnected(1000));
        QFile::remove(ini);
    }
    // The next test's windows start from the defaults these cases changed.
    params::SET_PARAM("Emergency_Button", "No");
    params::SET_PARAM("Auto_save", "No");
    params::SET_PARAM("TCP_Server", "Off");
}

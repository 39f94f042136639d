// Program start: the nine windows, the start-up routine run by the main window, the general
// error report, and the end of the program when the main window closes.
#include "frame/params.h"
#include "frame/platform.h"
#include "frame/system_init.h"
#include "main/application.h"
#include "main/telescope.h"
#include "test_env.h"
#include "windows/emergency.h"
#include "windows/iocontrol.h"
#include "windows/list.h"
#include "windows/manual.h"
#include "windows/params_edit.h"
#include "windows/presel_add.h"
#include "windows/preselect.h"
#include "windows/scope_view.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QTcpServer>
#include <QTimer>
#include <gtest/gtest.h>

#include <stdexcept>

TEST(StartUp, WindowsAreCreatedWithTheParametersLoaded) {
    // A planetarium folder in the private home shows that the start-up ran its setup step.
    const QString planetarium = platform::planetariumFolder();
    ASSERT_TRUE(mrtest::writeFile(planetarium + "config.ini", "[main]\n"));
    {
        TApp_Windows windows = CREATE_WINDOWS();
        const QWidget *all[] = {
            windows.Main_View.get(),    windows.param_view.get(),  windows.F_list.get(),
            windows.F_presel_add.get(), windows.F_preselect.get(), windows.F_Manual.get(),
            windows.FScope.get(),       windows.IO_Control.get(),  windows.F_Emergency.get()};
        const char *names[] = {"Main_View",    "param_view",  "F_list",
                               "F_presel_add", "F_preselect", "F_Manual",
                               "FScope",       "IO_Control",  "F_Emergency"};
        for (std::size_t i = 0; i < std::size(all); ++i) {
            ASSERT_NE(all[i], nullptr);
            EXPECT_EQ(all[i]->objectName(), names[i]);
            EXPECT_FALSE(all[i]->isVisible());
        }
        EXPECT_EQ(Main_View, windows.Main_View.get());
        EXPECT_EQ(F_Emergency, windows.F_Emergency.get());

        // The main window's creation ran the start-up routine with the console's file name.
        EXPECT_EQ(params::PARAM_LEN, 32);
        EXPECT_EQ(system_init::CONFIGFILE, "mountrix_remote.ini");
        EXPECT_EQ(system_init::CONFIGPATH, mrtest::homeDir() + "/Mountrix/");
        EXPECT_TRUE(QFileInfo::exists(system_init::CONFIGPATH + system_init::CONFIGFILE));
        EXPECT_EQ(QLocale().decimalPoint(), ".");
        EXPECT_TRUE(QFileInfo::exists(planetarium + "config.org"));
    }
    QDir(planetarium).removeRecursively();
    EXPECT_EQ(Main_View, nullptr);
    EXPECT_EQ(F_list, nullptr);
}

TEST(StartUp, ClosingTheMainWindowEndsTheEventLoop) {
    // Showing the main window builds its links: keep them off the default ports (a closed
    // loopback port for the controller, no planetarium server) and the priority unchanged.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const QByteArray closedPort = QByteArray::number(probe.serverPort());
    probe.close();
    ASSERT_TRUE(mrtest::writeFile(mrtest::homeDir() + "/Mountrix/mountrix_remote.ini",
                                  "TCP_Remote_Port = " + closedPort +
                                      "\r\nTCP_Server = Off\r\nRun_Priority = 2\r\n"));
    TApp_Windows windows = CREATE_WINDOWS();
    windows.Main_View->show();
    windows.F_Manual->show(); // another open window does not keep the program running
    QApplication::setQuitOnLastWindowClosed(false);
    bool closed = false;
    QTimer::singleShot(0, [&] { closed = windows.Main_View->close(); });
    // Guard only: ends the loop with a failure code should the close not end it.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(10000);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(closed);
}

TEST(ErrorReport, ExceptionLeavingAHandlerIsShownAndTheProgramGoesOn) {
    QStringList reported;
    const auto report = [&](const QString &text) { reported << text; };
    EXPECT_FALSE(Application::GUARDED(
        []() -> bool { throw std::runtime_error("\"12x\" is an invalid float"); }, report));
    EXPECT_FALSE(Application::GUARDED([]() -> bool { throw 42; }, report));
    EXPECT_TRUE(Application::GUARDED([] { return true; }, report));
    EXPECT_EQ(reported, (QStringList{"\"12x\" is an invalid float", "Unknown error"}));
}

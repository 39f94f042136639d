// Program start: the nine windows, the start-up routine run by the main window, the general
// error report, and the end of the program when the main window closes or the system asks it
// to end.
#include "frame/param_table.h"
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
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QProcess>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <stdexcept>

TEST(StartUp, WindowsAreCreatedWithTheParametersLoaded) {
    // A planetarium folder in the private home shows that the start-up ran its setup step.
    const QString planetarium = platform::planetariumFolder();
    ASSERT_TRUE(mrtest::writeFile(planetarium + "config.ini", "[main]\n"));
    {
        const std::unique_ptr<TApp_Windows> owner = createWindows();
        params::SET_PARAM("LX200_Server", "Off"); // no server on the shipped port
        TApp_Windows &windows = *owner;
        // Built when first needed, not at start: only the main window comes up first.
        EXPECT_FALSE(windows.fList || windows.fPreselAdd || windows.fPreselect || windows.fManual ||
                     windows.IO_Control || windows.param_view || windows.FScope ||
                     windows.fEmergency);
        const QWidget *all[] = {
            windows.Main_View.get(), windows.paramEditor(), windows.catalogue(),
            windows.addDialog(),     windows.preselect(),   windows.manual(),
            windows.scope(),         windows.ioPanel(),     windows.emergency()};
        const char *names[] = {"Main_View",    "param_view",  "F_list",
                               "F_presel_add", "F_preselect", "F_Manual",
                               "FScope",       "IO_Control",  "F_Emergency"};
        for (std::size_t i = 0; i < std::size(all); ++i) {
            ASSERT_NE(all[i], nullptr);
            EXPECT_EQ(all[i]->objectName(), names[i]);
            EXPECT_FALSE(all[i]->isVisible());
        }

        // The main window's creation ran the start-up routine with the console's file name.
        EXPECT_EQ(params::PARAM_LEN, int(param_table::specs().size()));
        EXPECT_EQ(system_init::CONFIGFILE, "mountrix_remote.ini");
        EXPECT_EQ(system_init::CONFIGPATH, mrtest::homeDir() + "/Mountrix/");
        EXPECT_TRUE(QFileInfo::exists(system_init::CONFIGPATH + system_init::CONFIGFILE));
        EXPECT_EQ(QLocale().decimalPoint(), ".");
        EXPECT_TRUE(QFileInfo::exists(planetarium + "config.org"));
    }
    QDir(planetarium).removeRecursively();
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
    const std::unique_ptr<TApp_Windows> owner = createWindows();
    params::SET_PARAM("LX200_Server", "Off"); // no server on the shipped port
    TApp_Windows &windows = *owner;
    windows.Main_View->show();
    windows.manual()->show(); // another open window does not keep the program running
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

TEST(StartUp, WhatTheStartFoundIsSaidInOneMessageOnceTheLoopRuns) {
    // No parameter file, but its backup (recovered, with a message), which names sounds that
    // cannot be used (each named).
    const QString ini = mrtest::homeDir() + "/Mountrix/mountrix_remote.ini";
    const QString backup = mrtest::homeDir() + "/Mountrix/mountrix_remote.old";
    const QString folder = mrtest::freshDir("not_a_sound");
    QFile::remove(ini);
    ASSERT_TRUE(mrtest::writeFile(
        backup, "Sun_Sound = /dev/zero\r\nLock_Sound = " + folder.toUtf8() + "\r\n"));
    {
        const std::unique_ptr<TApp_Windows> owner = createWindows();
        params::SET_PARAM("LX200_Server", "Off"); // no server on the shipped port
        TApp_Windows &windows = *owner;
        QStringList reported;
        TMain_View::Wiring wiring = windows.Main_View->wiring();
        wiring.report = [&](const QString &text) { reported << text; };
        windows.Main_View->wire(wiring);
        EXPECT_TRUE(reported.isEmpty()); // not from inside the window's creation
        QCoreApplication::processEvents();
        ASSERT_EQ(reported.size(), 1);
        const QStringList parts = reported[0].split("\n\n");
        ASSERT_EQ(parts.size(), 3) << reported[0].toStdString();
        EXPECT_TRUE(parts[0].startsWith("The parameter file " + ini + " was missing"));
        EXPECT_TRUE(parts[0].contains(backup));
        EXPECT_EQ(parts[1], "The sound Sun_Sound cannot be used: the file /dev/zero is not a "
                            "regular file.");
        EXPECT_TRUE(parts[2].startsWith("The sound Lock_Sound cannot be used: the file " + folder));
    }
    QFile::remove(ini);
    QFile::remove(backup);
}

TEST(StartUp, EndOnSignalSavesAndEndsWithoutWaitingForAnOpenDialog) {
    // A full save drops the comment: its absence shows that the automatic save ran.
    const QString ini = mrtest::homeDir() + "/Mountrix/mountrix_remote.ini";
    const QByteArray original = "; the user's file\r\nAuto_save = Yes\r\nWarn_Time = 8\r\n";
    ASSERT_TRUE(mrtest::writeFile(ini, original));
    const std::unique_ptr<TApp_Windows> windows = createWindows();
    params::SET_PARAM("LX200_Server", "Off"); // no server on the shipped port
    bool dialogReturned = false;
    QTimer::singleShot(0, [&] {
        QMessageBox box(QMessageBox::Warning, "Mountrix Remote", "A question nobody answers");
        QTimer::singleShot(50, [] { endOnSignal(SIGTERM); });
        box.exec();
        dialogReturned = true;
    });
    QTimer guard; // ends the loop with a failure code should the signal not end it
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(10000);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(dialogReturned);
    const QByteArray saved = mrtest::readFile(ini);
    EXPECT_FALSE(saved.contains("the user's file"));
    EXPECT_TRUE(saved.contains("Warn_Time = 8\r\n"));
    QFile::remove(ini);
}

namespace {

// The process has its own handler for SIGTERM (its mask of caught signals in /proc says so).
bool catchesTerm(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
    return false;
}

} // namespace

TEST(StartUp, TheConsoleEndsOnSigtermWithItsAutomaticSave) {
    const QString program = system_init::GET_EXEPATH() + "mountrix_remote";
    if (!QFile::exists(program))
        GTEST_SKIP() << "mountrix_remote is not built";
    QTcpServer probe; // a closed loopback port for the controller link
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const QByteArray closedPort = QByteArray::number(probe.serverPort());
    probe.close();
    for (const bool folderGone : {false, true}) {
        SCOPED_TRACE(folderGone ? "the folder removed, the save fails" : "saved");
        const QString dir = mrtest::freshDir("term") + "/";
        const QByteArray original = "; the user's file\r\nAuto_save = Yes\r\nTCP_Server = Off\r\n"
                                    "Run_Priority = 2\r\nTCP_Remote_Port = " +
                                    closedPort + "\r\n";
        ASSERT_TRUE(mrtest::writeFile(dir + "mountrix_remote.ini", original));
        QProcess console;
        console.setProcessChannelMode(QProcess::SeparateChannels);
        console.start(program, {"-i" + dir, "-d" + mrtest::freshDir("term_docs")});
        ASSERT_TRUE(console.waitForStarted(10000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return catchesTerm(console.processId()); }, 10000));
        // Gone before or after the start read the file: either way the save at the end fails,
        // and an error report the start may have opened does not hold the console either.
        if (folderGone) {
            ASSERT_TRUE(QDir(dir).removeRecursively());
        }
        console.terminate(); // SIGTERM
        ASSERT_TRUE(console.waitForFinished(10000));
        EXPECT_EQ(console.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(console.exitCode(), 0);
        const QByteArray errors = console.readAllStandardError();
        if (folderGone) {
            EXPECT_TRUE(errors.contains("Unable to write the parameter file"))
                << errors.constData();
        } else {
            const QByteArray saved = mrtest::readFile(dir + "mountrix_remote.ini");
            EXPECT_FALSE(saved.contains("the user's file"));
            EXPECT_TRUE(saved.contains("Run_Priority = 2\r\n"));
            EXPECT_EQ(mrtest::readFile(dir + "mountrix_remote.old"), original);
        }
    }
}

TEST(ErrorReport, ExceptionLeavingAHandlerIsShownAndTheProgramGoesOn) {
    QStringList reported;
    const auto report = [&](const QString &text) { reported << text; };
    EXPECT_FALSE(Application::guarded(
        []() -> bool { throw std::runtime_error("\"12x\" is an invalid float"); }, report));
    EXPECT_FALSE(Application::guarded([]() -> bool { throw 42; }, report));
    EXPECT_TRUE(Application::guarded([] { return true; }, report));
    EXPECT_EQ(reported, (QStringList{"\"12x\" is an invalid float", "Unknown error"}));
}

// The report given from a timer returns at once: the cycle goes on while the box is shown,
// and a second report joins the box on the screen instead of stacking another.
TEST(ErrorReport, TheReportBoxDoesNotHoldTheCycle) {
    int ticksAfter = 0;
    bool returned = false;
    QTimer cycle;
    QObject::connect(&cycle, &QTimer::timeout, [&] {
        if (!returned) {
            Application::reportError(QStringLiteral("first"));
            Application::reportError(QStringLiteral("second"));
            returned = true;
        } else {
            ++ticksAfter;
        }
    });
    cycle.start(10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticksAfter >= 3; }, 5000));
    QList<QMessageBox *> boxes;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
            boxes << box;
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0]->text(), "first\n\nsecond");
    boxes[0]->close();
    QCoreApplication::processEvents();
}

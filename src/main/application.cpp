#include "application.h"

#include "telescope.h"
#include "windows/emergency.h"
#include "windows/iocontrol.h"
#include "windows/list.h"
#include "windows/manual.h"
#include "windows/params_edit.h"
#include "windows/presel_add.h"
#include "windows/preselect.h"
#include "windows/scope_view.h"

#include <QMessageBox>

#include <exception>

std::function<void(const QString &)> Application::ERROR_REPORTER;

Application::Application(int &argc, char **argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Mountrix Remote"));
    setApplicationVersion(QStringLiteral(MR_VERSION));
    // The main window ends the program when it closes, whatever other window is open.
    setQuitOnLastWindowClosed(false);
}

bool Application::notify(QObject *receiver, QEvent *event) {
    return GUARDED([&] { return QApplication::notify(receiver, event); });
}

bool Application::GUARDED(const std::function<bool()> &handler) {
    try {
        return handler();
    } catch (const std::exception &error) {
        REPORT_ERROR(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        REPORT_ERROR(QStringLiteral("Unknown error"));
    }
    return false;
}

void Application::REPORT_ERROR(const QString &text) {
    if (ERROR_REPORTER) {
        ERROR_REPORTER(text);
        return;
    }
    QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationName(), text);
}

TApp_Windows::TApp_Windows() = default;
TApp_Windows::~TApp_Windows() {
    // Reverse order of creation: the main window goes last.
    F_Emergency.reset();
    IO_Control.reset();
    FScope.reset();
    F_Manual.reset();
    F_preselect.reset();
    F_presel_add.reset();
    F_list.reset();
    param_view.reset();
    Main_View.reset();
}
TApp_Windows::TApp_Windows(TApp_Windows &&) noexcept = default;

TApp_Windows CREATE_WINDOWS() {
    TApp_Windows windows;
    windows.Main_View = std::make_unique<TMain_View>();
    windows.param_view = std::make_unique<Tparam_view>();
    windows.F_list = std::make_unique<TF_list>();
    windows.F_presel_add = std::make_unique<TF_presel_add>();
    windows.F_preselect = std::make_unique<TF_preselect>();
    windows.F_Manual = std::make_unique<TF_Manual>();
    windows.FScope = std::make_unique<TFScope>();
    windows.IO_Control = std::make_unique<TIO_Control>();
    windows.F_Emergency = std::make_unique<TF_Emergency>();
    return windows;
}

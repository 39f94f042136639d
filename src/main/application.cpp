#include "application.h"

#include "close_save.h"
#include "frame/guard.h"
#include "frame/signals.h"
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

#include <cstdio>
#include <exception>

Application::Application(int &argc, char **argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Mountrix Remote"));
    setApplicationVersion(QStringLiteral(MR_VERSION));
    // The main window ends the program when it closes, whatever other window is open.
    setQuitOnLastWindowClosed(false);
}

bool Application::notify(QObject *receiver, QEvent *event) {
    // The last resort: handlers connected through guard::CONNECT report their own errors.
    return GUARDED([&] { return QApplication::notify(receiver, event); }, &REPORT_ERROR);
}

bool Application::GUARDED(const std::function<bool()> &handler,
                          const std::function<void(const QString &)> &report) {
    bool handled = false;
    guard::RUN(report, [&] { handled = handler(); });
    return handled;
}

void Application::REPORT_ERROR(const QString &text) {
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

namespace {

// The one place where windows meet: the controller session of the main window feeds the
// manual window, the IO panel, the orientation view and the emergency window.
void WIRE_WINDOWS(TApp_Windows &windows) {
    static const guard::TReporter report = &Application::REPORT_ERROR;
    windows.F_Manual->REPORT = report;
    windows.IO_Control->REPORT = report;
    windows.F_Emergency->REPORT = report;
    windows.param_view->REPORT = report;
    windows.F_list->REPORT = report;
    windows.F_preselect->REPORT = report;
    windows.F_presel_add->REPORT = report;
    using ctrl_session::CtrlSession;
    CtrlSession *session = windows.Main_View->SESSION;
    TF_Manual *manual = windows.F_Manual.get();
    TIO_Control *io = windows.IO_Control.get();
    TFScope *scope = windows.FScope.get();

    // The IO panel sends through the session, which refuses its commands while the
    // controller is not responding.
    io->session = session;
    // The manual window sends through whatever client it was last given; while the controller
    // is not responding it is given none, so that its commands are dropped instead of queued
    // for whenever it wakes up.
    const auto handOver = [session, manual] {
        manual->CTRL = session->RESPONDING() ? session->CTRL.data() : nullptr;
    };
    for (auto signal : {&CtrlSession::NOT_RESPONDING, &CtrlSession::RESPONDING_AGAIN})
        guard::CONNECT(session, signal, manual, handOver, &report);
    guard::CONNECT(session, &CtrlSession::CLIENT_CHANGED, manual, handOver, &report);
    guard::CONNECT(
        session, &CtrlSession::POSITION, scope,
        [scope](const ctrl_protocol::TPosition &position) {
            scope->LSTM = position.LST;
            scope->RA = position.RA;
            scope->DE = position.DE;
            scope->REPAINT();
        },
        &report);
    // Window messages, as the IO panel and the emergency window take them from any sender.
    guard::CONNECT(
        session, &CtrlSession::IO_REPORT, io,
        [](quint16 block, quint16 bits) {
            auto data = std::make_unique<signals_::TSig_data>();
            data->MESSAGE = block;
            data->PARAM = bits;
            (signals_::SIGNAL)(QStringLiteral("IO_Control"), signals_::WM_IO_IN_MESSAGE,
                               std::move(data));
        },
        &report);
    TF_Emergency *emergency = windows.F_Emergency.get();
    guard::CONNECT(session, &CtrlSession::EMERGENCY_SENT, emergency, &TF_Emergency::ONSTOPSENT,
                   &report);
    guard::CONNECT(session, &CtrlSession::EMERGENCY_PENDING, emergency, &TF_Emergency::SHOW_PENDING,
                   &report);
    // A direction given while the mount is parked or stopped gets the main window's hint.
    guard::CONNECT(manual, &TF_Manual::DIRECTION_PRESSED, windows.Main_View.get(),
                   &TMain_View::ONMANUALCOMMAND, &report);
    guard::CONNECT(
        session, &CtrlSession::EMERGENCY, emergency,
        [](int value) {
            (signals_::SIGNAL)(QStringLiteral("Emergency"), signals_::WM_EMERGENCY_STOP, value);
        },
        &report);
}

} // namespace

void END_ON_SIGNAL(int SIGNO) {
    // The close's own save, answered without a dialog: a failure is told and the console ends.
    telescope::SAVE_ON_CLOSE([](const QString &, const QString &REASON) {
        std::fprintf(stderr, "mountrix_remote: %s\n", REASON.toLocal8Bit().constData());
        return telescope::TSaveFailed::CLOSE_WITHOUT_SAVING;
    });
    std::fprintf(stderr, "mountrix_remote: ended by signal %d\n", SIGNO);
    std::fflush(stderr);
    if (Main_View)
        Main_View->hide();
    // exit, not quit: quit would ask the windows to close, and a close can ask questions.
    // exit ends every event loop, a dialog's too.
    QCoreApplication::exit(0);
}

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
    WIRE_WINDOWS(windows);
    return windows;
}

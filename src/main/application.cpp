#include "application.h"

#include "close_save.h"
#include "console/console_model.h"
#include "frame/guard.h"
#include "frame/params.h"
#include "frame/signals.h"
#include "links/ctrl_session.h"
#include "place_window.h"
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
    model.reset();
    session.reset();
}
TApp_Windows::TApp_Windows(TApp_Windows &&) noexcept = default;

namespace {

// Opens an auxiliary window beside the main window, clear of the others on show; where
// nothing is free, the emergency stop is the last window to be covered.
struct TPlacer {
    const QWidget *main, *emergency, *scope, *manual;
    void operator()(QWidget *window) const {
        placement::PLACE_BESIDE(main, window, {emergency, scope, manual});
    }
};

// The main window's requests for the other windows.
void WIRE_MAIN(TApp_Windows &windows, const guard::TReporter &report) {
    TMain_View *main = windows.Main_View.get();
    TF_Manual *manual = windows.F_Manual.get();
    TFScope *scope = windows.FScope.get();
    TF_preselect *preselect = windows.F_preselect.get();
    TIO_Control *io = windows.IO_Control.get();
    TF_Emergency *emergency = windows.F_Emergency.get();
    Tparam_view *editor = windows.param_view.get();
    TF_list *list = windows.F_list.get();
    const TPlacer place{main, emergency, scope, manual};

    guard::CONNECT(
        main, &TMain_View::manualRequested, manual,
        [place, manual] {
            // Placed as it opens; an open window stays where the operator put it.
            if (!manual->isVisible())
                place(manual);
            manual->show();
        },
        &report);
    guard::CONNECT(
        main, &TMain_View::scopeRequested, scope,
        [place, scope] {
            place(scope);
            scope->show();
        },
        &report);
    guard::CONNECT(main, &TMain_View::preselectRequested, preselect, &QWidget::show, &report);
    guard::CONNECT(main, &TMain_View::ioPanelRequested, io, &QWidget::show, &report);
    guard::CONNECT(
        main, &TMain_View::activated, emergency,
        [place, main, scope, manual, editor, emergency](bool first) {
            if (first) {
                place(scope);
                scope->setVisible(params::GET_BPARAM(QStringLiteral("Scope_View")));
                place(manual);
                const QRect frame = main->frameGeometry();
                editor->move(frame.x() + 20, frame.y() + 20);
            }
            const bool shown = params::GET_BPARAM(QStringLiteral("Emergency_Button"));
            // Placed as it appears; where the operator moves it afterwards, it stays.
            if (shown && !emergency->isVisible())
                place(emergency);
            emergency->setVisible(shown);
        },
        &report);
    main->PRESELECT_SHOWN = [preselect] { return preselect->isVisible(); };
    guard::CONNECT(preselect, &TF_preselect::pointChosen, main, &TMain_View::ONCHAGENEXT, &report);
    guard::CONNECT(main, &TMain_View::pointForPreselect, preselect, &TF_preselect::ONPOINT,
                   &report);
    console::ConsoleModel *model = windows.model.get();
    model->setReporter(report);
    // The model's timed texts and the observing list's advance follow the session's cycle.
    guard::CONNECT(
        windows.session.get(), &ctrl_session::CtrlSession::ticked, model,
        [model, preselect] {
            model->setPreselectVisible(preselect->isVisible());
            model->tick();
        },
        &report);
    guard::CONNECT(model, &console::ConsoleModel::advancePreselect, preselect,
                   &TF_preselect::ONNEXT, &report);
    guard::CONNECT(
        model, &console::ConsoleModel::focusPreselect, preselect,
        [preselect] {
            if (!preselect->isActiveWindow())
                preselect->activateWindow();
        },
        &report);
    main->CHOOSE_OBJECT = [list]() -> std::optional<signals_::Tpoint_data> {
        if (list->exec() != QDialog::Accepted)
            return std::nullopt;
        return list->POINT;
    };
    const auto centre = [main, editor] {
        const QRect frame = main->frameGeometry();
        editor->move(frame.x() + frame.width() / 2, frame.y() + frame.height() / 2);
    };
    main->EDIT_OWN_PARAMS = [editor, centre] {
        centre();
        const int result = editor->EDIT_OWN();
        return result != Tparam_view::MR_CANCEL && result != QDialog::Rejected;
    };
    main->EDIT_REMOTE_PARAMS = [editor, centre](params::PARAM_LIST_T &table) {
        if (editor->isVisible())
            return false;
        centre();
        editor->EDIT_REMOTE(table);
        return editor->REM_PARAM_SEND;
    };
}

// The one place where windows meet: the controller session feeds the manual window, the IO
// panel, the orientation view and the emergency window.
void WIRE_WINDOWS(TApp_Windows &windows) {
    static const guard::TReporter report = &Application::REPORT_ERROR;
    windows.session->REPORT = report;
    windows.F_Manual->REPORT = report;
    windows.IO_Control->REPORT = report;
    windows.F_Emergency->REPORT = report;
    windows.param_view->REPORT = report;
    windows.F_list->REPORT = report;
    windows.F_preselect->REPORT = report;
    windows.F_presel_add->REPORT = report;
    using ctrl_session::CtrlSession;
    CtrlSession *session = windows.session.get();
    TF_Manual *manual = windows.F_Manual.get();
    TIO_Control *io = windows.IO_Control.get();
    TFScope *scope = windows.FScope.get();

    // The IO panel sends through the session, which refuses its commands while the
    // controller is not responding.
    io->session = session;
    guard::CONNECT(
        session, &CtrlSession::POSITION, scope,
        [scope](const ctrl_protocol::TPosition &position) {
            scope->LSTM = position.LST;
            scope->RA = position.RA;
            scope->DE = position.DE;
            scope->REPAINT();
        },
        &report);
    // The IO reports of the controller: the panel shows its inputs.
    guard::CONNECT(
        session, &CtrlSession::IO_REPORT, io,
        [io](quint16 block, quint16 bits) { io->IO_SHOW(block, bits); }, &report);
    // A direction given while the mount is parked or stopped gets the main window's hint.
    guard::CONNECT(manual, &TF_Manual::DIRECTION_PRESSED, windows.Main_View.get(),
                   &TMain_View::ONMANUALCOMMAND, &report);
    WIRE_MAIN(windows, report);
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
    for (QWidget *window : QApplication::topLevelWidgets())
        window->hide();
    // exit, not quit: quit would ask the windows to close, and a close can ask questions.
    // exit ends every event loop, a dialog's too.
    QCoreApplication::exit(0);
}

TApp_Windows CREATE_WINDOWS() {
    TApp_Windows windows;
    windows.session = std::make_unique<ctrl_session::CtrlSession>();
    ctrl_session::CtrlSession *session = windows.session.get();
    windows.model = std::make_unique<console::ConsoleModel>(session->time());
    windows.Main_View = std::make_unique<TMain_View>(session, windows.model.get());
    windows.param_view = std::make_unique<Tparam_view>();
    windows.F_list = std::make_unique<TF_list>();
    windows.F_presel_add = std::make_unique<TF_presel_add>();
    windows.F_preselect =
        std::make_unique<TF_preselect>(windows.F_list.get(), windows.F_presel_add.get());
    windows.F_Manual = std::make_unique<TF_Manual>(session);
    windows.FScope = std::make_unique<TFScope>();
    windows.IO_Control = std::make_unique<TIO_Control>();
    windows.F_Emergency = std::make_unique<TF_Emergency>(session);
    WIRE_WINDOWS(windows);
    return windows;
}

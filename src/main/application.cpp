#include "application.h"

#include "close_save.h"
#include "console/console_model.h"
#include "frame/guard.h"
#include "frame/params.h"
#include "frame/settings.h"
#include "frame/signals.h"
#include "links/client_gateway.h"
#include "links/ctrl_session.h"
#include "links/journal.h"
#include "links/lx200_server.h"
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

#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QThread>
#include <QUrl>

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
    return guarded([&] { return QApplication::notify(receiver, event); }, &reportError);
}

bool Application::guarded(const std::function<bool()> &handler,
                          const std::function<void(const QString &)> &report) {
    bool handled = false;
    guard::run(report, [&] { handled = handler(); });
    return handled;
}

void Application::reportError(const QString &text) {
    // Shown without a loop of its own: a report can come from the cycle's tick or a socket
    // handler, which go on while the operator reads it. Reports that come while one is on the
    // screen join it (the last few), so a fault that repeats cannot bury the screen in boxes.
    static QPointer<QMessageBox> shown;
    static QStringList texts;
    constexpr qsizetype KEPT = 5;
    if (!shown) {
        texts.clear();
        shown = new QMessageBox(QMessageBox::Critical, QApplication::applicationName(), QString(),
                                QMessageBox::Ok, QApplication::activeWindow());
        shown->setAttribute(Qt::WA_DeleteOnClose);
        shown->setWindowModality(Qt::NonModal);
    }
    texts.append(text);
    while (texts.size() > KEPT)
        texts.removeFirst();
    shown->setText(texts.join(QStringLiteral("\n\n")));
    shown->show();
    shown->raise();
}

TApp_Windows::TApp_Windows() = default;
TApp_Windows::~TApp_Windows() {
    // Reverse order of creation: the main window goes last.
    fEmergency.reset();
    IO_Control.reset();
    FScope.reset();
    fManual.reset();
    fPreselect.reset();
    fPreselAdd.reset();
    fList.reset();
    param_view.reset();
    Main_View.reset();
    lx200.reset();
    journal.reset();
    gateway.reset();
    model.reset();
    session.reset();
}

namespace {

const guard::TReporter REPORT = &Application::reportError;

// The auxiliary windows that matter most when a window opening finds no free place: the
// emergency stop is the last to be covered.
QList<const QWidget *> firstWindows(const TApp_Windows &w) {
    return {w.fEmergency.get(), w.FScope.get(), w.fManual.get()};
}

// Every window goes and the event loop ends, a dialog's loop included: exit, not quit, which
// would ask each window again and let one keep the console running. The main window is hidden
// (its close would ask for its save again); the others close, a dialog as when cancelled, and
// what refuses (the emergency window keeping its stop within reach) is hidden. The links close
// with the session when the program start destroys the windows after the loop. Outside any
// loop there is none to end, and an exit would make the next loop (a dialog's) return at once.
void endConsole() {
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible() && (qobject_cast<TMain_View *>(window) || !window->close()))
            window->hide();
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(0);
}

} // namespace

Tparam_view *TApp_Windows::paramEditor() {
    if (!param_view) {
        param_view = std::make_unique<Tparam_view>();
        param_view->report = REPORT;
    }
    return param_view.get();
}

TFScope *TApp_Windows::scope() {
    if (FScope)
        return FScope.get();
    FScope = std::make_unique<TFScope>();
    TFScope *view = FScope.get();
    guard::connect(
        session.get(), &ctrl_session::CtrlSession::position, view,
        [view](const ctrl_protocol::TPosition &position) {
            view->LSTM = position.LST;
            view->RA = position.RA;
            view->DE = position.DE;
            view->repaintSketch();
        },
        &REPORT);
    return view;
}

TF_Emergency *TApp_Windows::emergency() {
    if (!fEmergency) {
        fEmergency = std::make_unique<TF_Emergency>(session.get());
        fEmergency->report = REPORT;
    }
    return fEmergency.get();
}

TF_list *TApp_Windows::catalogue() {
    if (!fList) {
        fList = std::make_unique<TF_list>();
        fList->report = REPORT;
    }
    return fList.get();
}

TF_presel_add *TApp_Windows::addDialog() {
    if (!fPreselAdd) {
        fPreselAdd = std::make_unique<TF_presel_add>();
        fPreselAdd->report = REPORT;
    }
    return fPreselAdd.get();
}

TF_preselect *TApp_Windows::preselect() {
    if (fPreselect)
        return fPreselect.get();
    fPreselect = std::make_unique<TF_preselect>(catalogue(), addDialog());
    TF_preselect *list = fPreselect.get();
    list->report = REPORT;
    list->restoreLast(); // the list the operator left, also after a crash
    TMain_View *main = Main_View.get();
    guard::connect(list, &TF_preselect::pointChosen, main, &TMain_View::ONCHAGENEXT, &REPORT);
    // Queued: a planetarium go-to arrives in a socket handler and the advance in the cycle's
    // tick, and the list may open its add dialog or report an entry it cannot send; neither
    // may hold the link or the cycle.
    guard::connect(main, &TMain_View::pointForPreselect, list, &TF_preselect::ONPOINT, &REPORT,
                   Qt::QueuedConnection);
    guard::connect(model.get(), &console::ConsoleModel::advancePreselect, list,
                   &TF_preselect::ONNEXT, &REPORT, Qt::QueuedConnection);
    guard::connect(
        model.get(), &console::ConsoleModel::focusPreselect, list,
        [list] {
            if (!list->isActiveWindow())
                list->activateWindow();
        },
        &REPORT);
    return list;
}

TF_Manual *TApp_Windows::manual() {
    if (fManual)
        return fManual.get();
    fManual = std::make_unique<TF_Manual>(session.get());
    fManual->report = REPORT;
    // A direction given while the mount is parked or stopped gets the main window's hint.
    guard::connect(fManual.get(), &TF_Manual::directionPressed, Main_View.get(),
                   &TMain_View::onManualCommand, &REPORT);
    return fManual.get();
}

TIO_Control *TApp_Windows::ioPanel() {
    if (IO_Control)
        return IO_Control.get();
    IO_Control = std::make_unique<TIO_Control>();
    TIO_Control *io = IO_Control.get();
    io->report = REPORT;
    // It sends through the session, which refuses its commands while the controller is not
    // responding, and shows the inputs the controller reports (the session keeps the last
    // report of each block for its first build).
    io->session = session.get();
    guard::connect(
        session.get(), &ctrl_session::CtrlSession::ioReport, io,
        [io](quint16 block, quint16 bits) { io->IO_SHOW(block, bits); }, &REPORT);
    return io;
}

namespace {

// The emergency window is on the screen while Emergency_Button asks for it and whenever a stop
// is latched, whoever gave it, so that its release is always within reach. Placed as it
// appears (keepWithMainWindow, as every window); where the operator moves it afterwards, it
// stays.
void showEmergency(TApp_Windows &w) {
    const bool shown =
        settings::emergencyButton() || TF_Emergency::latched(w.session->emergencyState());
    w.emergency()->setVisible(shown);
}

// The main window's requests for the other windows, which are built as they are first asked
// for.
void wireRequests(TApp_Windows &w) {
    TMain_View *main = w.Main_View.get();
    TApp_Windows *all = &w;
    guard::connect(
        main, &TMain_View::manualRequested, main,
        [all] {
            // Placed as it opens; an open window stays where the operator put it.
            all->manual()->show();
        },
        &REPORT);
    guard::connect(
        main, &TMain_View::scopeRequested, main,
        [all] {
            // Asked for again while open: placed anew, as when it opens.
            TFScope *scope = all->scope();
            if (scope->isVisible())
                placement::placeBeside(all->Main_View.get(), scope, firstWindows(*all));
            scope->show();
        },
        &REPORT);
    guard::connect(
        main, &TMain_View::preselectRequested, main, [all] { all->preselect()->show(); }, &REPORT);
    guard::connect(
        main, &TMain_View::ioPanelRequested, main, [all] { all->ioPanel()->show(); }, &REPORT);
    guard::connect(
        main, &TMain_View::activated, main,
        [all](bool first) {
            if (first) {
                all->scope()->setVisible(settings::scopeView());
                // The LX200 server opens with the other links, once the parameters are read.
                all->lx200->reopen();
            }
            showEmergency(*all);
        },
        &REPORT);
    guard::connect(
        main, &TMain_View::serversChanged, main, [all] { all->lx200->reopen(); }, &REPORT);
    guard::connect(
        w.session.get(), &ctrl_session::CtrlSession::emergencyStateChanged, main,
        [all] { showEmergency(*all); }, &REPORT);
    guard::connect(main, &TMain_View::closed, main, &endConsole, &REPORT);
    // A client's go-to becomes a candidate while the observing list is open.
    w.gateway->setListOpen([all] { return all->fPreselect && all->fPreselect->isVisible(); });
}

// What the main window is given: the general error report, the save question, the catalogue,
// the journal and the two parameter editors (placed beside it as they open, keepWithMainWindow).
TMain_View::Wiring mainWiring(TApp_Windows &w) {
    TApp_Windows *all = &w;
    TMain_View::Wiring wiring;
    wiring.report = REPORT;
    TMain_View *main = w.Main_View.get();
    wiring.askSaveFailed = [main](const QString &FILE, const QString &REASON) {
        return telescope::askSaveFailedBox(main, FILE, REASON);
    };
    wiring.chooseObject = [all]() -> std::optional<signals_::Tpoint_data> {
        TF_list *list = all->catalogue();
        if (list->exec() != QDialog::Accepted)
            return std::nullopt;
        return list->POINT;
    };
    wiring.openJournal = [all]() -> std::optional<std::pair<QString, bool>> {
        // Opened by the desktop's viewer for text files; the lines of the last half second
        // follow in the file as the worker writes them.
        all->journal->flushSoon();
        const QString path = all->journal->path();
        if (!QFileInfo::exists(path))
            return std::make_pair(path, false);
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
            return std::make_pair(path, true);
        return std::nullopt;
    };
    wiring.editOwnParams = [all] {
        const int result = all->paramEditor()->editOwn();
        return result != Tparam_view::MR_CANCEL && result != QDialog::Rejected;
    };
    wiring.editRemoteParams = [all](params::PARAM_LIST_T &table) {
        if (all->param_view && all->param_view->isVisible())
            return false;
        Tparam_view *editor = all->paramEditor();
        editor->editRemote(table);
        return editor->REM_PARAM_SEND;
    };
    return wiring;
}

// The one place where windows meet: the session's cycle drives the model.
void wireWindows(TApp_Windows &w) {
    using ctrl_session::CtrlSession;
    w.session->report = REPORT;
    console::ConsoleModel *model = w.model.get();
    model->setReporter(REPORT);
    TApp_Windows *all = &w;
    // The model's timed texts and the observing list's advance follow the session's cycle.
    guard::connect(
        w.session.get(), &CtrlSession::ticked, model,
        [model, all] {
            model->setPreselectVisible(all->fPreselect && all->fPreselect->isVisible());
            model->tick();
        },
        &REPORT);
    w.Main_View->wire(mainWiring(w));
    wireRequests(w);
}

} // namespace

void endOnSignal(int SIGNO) {
    // The close's own save, answered without a dialog: a failure is told and the console ends.
    telescope::saveOnClose([](const QString &, const QString &REASON) {
        std::fprintf(stderr, "mountrix_remote: %s\n", REASON.toLocal8Bit().constData());
        return telescope::TSaveFailed::CloseWithoutSaving;
    });
    std::fprintf(stderr, "mountrix_remote: ended by signal %d\n", SIGNO);
    std::fflush(stderr);
    endConsole();
}

std::unique_ptr<TApp_Windows> createWindows() {
    auto windows = std::make_unique<TApp_Windows>();
    windows->session = std::make_unique<ctrl_session::CtrlSession>();
    ctrl_session::CtrlSession *session = windows->session.get();
    windows->model = std::make_unique<console::ConsoleModel>(session->time());
    windows->gateway = std::make_unique<ClientGateway>(*session);
    windows->lx200 = std::make_unique<lx200::Lx200Service>(*session, *windows->gateway);
    windows->journal = std::make_unique<Journal>();
    windows->journal->watch(*session, *windows->gateway);
    windows->Main_View =
        std::make_unique<TMain_View>(session, windows->model.get(), windows->gateway.get());
    TApp_Windows *all = windows.get();
    placement::keepWithMainWindow(windows->Main_View.get(), [all] { return firstWindows(*all); });
    wireWindows(*windows);
    return windows;
}

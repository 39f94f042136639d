#pragma once
// The application object: the general error report, and the program's windows created once at
// start in their fixed order.
#include <QApplication>
#include <QString>

#include <functional>
#include <memory>

class TMain_View;
class Tparam_view;
class TF_list;
class TF_presel_add;
class TF_preselect;
class TF_Manual;
class TFScope;
class TIO_Control;
class TF_Emergency;
namespace ctrl_session {
class CtrlSession;
}
namespace console {
class ConsoleModel;
}
class ClientGateway;
namespace lx200 {
class Lx200Service;
}
class Journal;

class Application : public QApplication {
    Q_OBJECT
public:
    Application(int &argc, char **argv);

    // An exception that leaves an event handler is reported and the program goes on.
    bool notify(QObject *receiver, QEvent *event) override;

    // Runs an event handler; an exception leaving it goes to report and counts as not handled.
    static bool guarded(const std::function<bool()> &handler,
                        const std::function<void(const QString &)> &report);
    // The general error report: the text in a message box that does not wait (no modal loop),
    // so it may be given from a timer or a socket handler; reports while it is shown join it.
    static void reportError(const QString &text);
};

// The controller session, the console model and the program's windows, owned for the whole
// run. Only the main window is built at start; the orientation view, the emergency window and
// the parameter editor at the main window's first activation (just after it is mapped), which
// shows and places them; the others when first needed. Each is wired as it is built. Destroyed
// in reverse order of creation, the session last.
struct TApp_Windows {
    std::unique_ptr<ctrl_session::CtrlSession> session;
    std::unique_ptr<console::ConsoleModel> model;
    // Every served client's commands reach the session through it.
    std::unique_ptr<ClientGateway> gateway;
    // The LX200 server, its pseudo-terminal and serial line (they submit to the gateway).
    std::unique_ptr<lx200::Lx200Service> lx200;
    // One line for every command that reaches the session.
    std::unique_ptr<Journal> journal;
    std::unique_ptr<TMain_View> Main_View;
    std::unique_ptr<Tparam_view> param_view;
    std::unique_ptr<TF_list> fList;
    std::unique_ptr<TF_presel_add> fPreselAdd;
    std::unique_ptr<TF_preselect> fPreselect;
    std::unique_ptr<TF_Manual> fManual;
    std::unique_ptr<TFScope> FScope;
    std::unique_ptr<TIO_Control> IO_Control;
    std::unique_ptr<TF_Emergency> fEmergency;

    // The windows built when first needed: made and wired at the first call.
    Tparam_view *paramEditor();
    TFScope *scope();
    TF_Emergency *emergency();
    TF_list *catalogue();
    TF_presel_add *addDialog();
    TF_preselect *preselect();
    TF_Manual *manual();
    TIO_Control *ioPanel();

    TApp_Windows();
    ~TApp_Windows();
    TApp_Windows(const TApp_Windows &) = delete;
    TApp_Windows &operator=(const TApp_Windows &) = delete;
};

// The console asked by the system to end (SIGTERM, SIGINT; platform::TTerminationSignals):
// it ends as when its main window is closed, the automatic save included (SAVE_ON_CLOSE), but
// asks nothing and waits for nobody: a save that fails is reported on the standard error
// output and taken as "Close without saving", and a dialog that is open is closed as when
// cancelled, its event loop ending with the others.
void endOnSignal(int SIGNO);

// Creates the controller session and the nine windows, the main window first (its creation
// runs the start-up routine, so every later window sees the loaded parameters), and wires them.
std::unique_ptr<TApp_Windows> createWindows();

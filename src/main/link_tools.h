#pragma once
// The main window's tools of the controller link: the search for the controller (its menu
// entry reads Cancel while a search runs) and the exchange of the controller's parameter set,
// whose editor opens from the event loop once the set has arrived.
#include "frame/guard.h"
#include "frame/params.h"

#include <QObject>
#include <QString>

#include <functional>

struct MainTexts;
namespace Ui {
class Main_View;
}
namespace ctrl_session {
class CtrlSession;
}
namespace console {
class ConsoleModel;
}

class LinkTools : public QObject {
public:
    // The editor of the controller's set: true when the edited entries are to be sent.
    using TEditRemote = std::function<bool(params::PARAM_LIST_T &)>;

    // texts, editRemote and report belong to the window and live as long as the tools.
    LinkTools(Ui::Main_View *ui, ctrl_session::CtrlSession *session, console::ConsoleModel *model,
              const MainTexts *texts, const TEditRemote *editRemote,
              const guard::TReporter *report);
    ~LinkTools() override;

    // Starts the search for the controller, or cancels the one under way.
    void scan();
    // The search's menu entry: its own caption, or Cancel while a search runs.
    void scanEntry();
    // The captions have been translated: the entry's own is the one the form now shows.
    void captionsChanged();
    // Asks the controller for its set ("Receiving parameters" shows while it runs).
    void requestParams();

private:
    // The search's progress and end in the object line, and its menu entry.
    void connectScan();
    // The controller's parameter set: the object line while it travels, the editor once here.
    void connectTransfer();
    // Cycle steps 4 and 5 and the type-4 receive path: the parameter exchange.
    void remoteParamEdit();

    Ui::Main_View *const ui;
    ctrl_session::CtrlSession *const session;
    console::ConsoleModel *const model;
    const MainTexts *const texts;
    const TEditRemote *const editRemote;
    const guard::TReporter *const report;
    QString scanCaption;              // the search entry's caption as the language file gives it
    bool REM_PARAMS_RECEIVED = false; // the controller's set has arrived, the editor is due
};

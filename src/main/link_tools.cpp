#include "link_tools.h"

#include "console/console_model.h"
#include "links/ctrl_session.h"
#include "main_texts.h"
#include "ui_main_view.h"

#include <QTimer>

LinkTools::LinkTools(Ui::Main_View *ui, ctrl_session::CtrlSession *session,
                     console::ConsoleModel *model, const MainTexts *texts,
                     const TEditRemote *editRemote, const guard::TReporter *report)
    : ui(ui), session(session), model(model), texts(texts), editRemote(editRemote), report(report),
      scanCaption(ui->Scan1->text()) {
    using ctrl_session::CtrlSession;
    const auto on = [this, report](auto *sender, auto signal, auto handler) {
        guard::connect(sender, signal, this, handler, report);
    };
    on(session, &CtrlSession::scanProgress,
       [this](const QString &line) { this->model->scanProgress(line); });
    on(session, &CtrlSession::scanAnswer,
       [this](const QString &HOST, quint16 PORT) { this->model->scanAnswer(HOST, PORT); });
    on(session, &CtrlSession::scanExhausted, [this](const QString &line) {
        this->model->scanExhausted(line);
        scanEntry();
    });
    on(session, &CtrlSession::scanCancelled, [this] {
        this->model->scanCancelled();
        scanEntry();
    });
    on(session, &CtrlSession::scanAnswer, &LinkTools::scanEntry);

    // The controller's parameter set, which saves and brings back the object line.
    using param_transfer::TParamTransfer;
    session->objectLine = [this] { return this->model->objectLine(); };
    on(session->transfer, &TParamTransfer::objectText,
       [this](const QString &text) { this->model->setObjectLineText(text); });
    on(session->transfer, &TParamTransfer::failed,
       [this](const QString &text) { this->model->showWarning(text); });
    // The editor is a modal dialog: opened from the event loop, never from inside the receive
    // handler, so the cycle and the link go on while it is open.
    on(session->transfer, &TParamTransfer::arrived, [this] {
        REM_PARAMS_RECEIVED = true;
        QTimer::singleShot(0, this,
                           [this] { guard::run(*this->report, [this] { remoteParamEdit(); }); });
    });
}

LinkTools::~LinkTools() {
    session->objectLine = nullptr;
}

void LinkTools::scan() {
    if (session->SCANNING())
        session->cancelScan();
    else
        session->requestScan();
    scanEntry();
}

void LinkTools::scanEntry() {
    ui->Scan1->setText(session->SCANNING() ? texts->cancelScanMsg : scanCaption);
}

void LinkTools::captionsChanged() {
    scanCaption = ui->Scan1->text();
    scanEntry();
}

void LinkTools::requestParams() {
    // The editor opens once the set is complete and its digest matches.
    session->transfer->request();
}

void LinkTools::remoteParamEdit() {
    // Cleared before the editor opens: the ticks that run while it is open find nothing to do.
    if (!REM_PARAMS_RECEIVED || !*editRemote)
        return;
    REM_PARAMS_RECEIVED = false;
    param_transfer::TParamTransfer *transfer = session->transfer;
    // (Edited entries go back paced by the transfer's own timer, not by the cycle.)
    if ((*editRemote)(transfer->REM_PARAMS))
        transfer->sendModified();
}

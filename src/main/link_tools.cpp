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
    connectScan();
    connectTransfer();
}

void LinkTools::connectScan() {
    using ctrl_session::CtrlSession;
    const auto on = [this](auto signal, auto handler) {
        guard::connect(session, signal, this, handler, report);
    };
    on(&CtrlSession::scanProgress, [this](const QString &line) { model->scanProgress(line); });
    on(&CtrlSession::scanAnswer,
       [this](const QString &HOST, quint16 PORT) { model->scanAnswer(HOST, PORT); });
    on(&CtrlSession::scanExhausted, [this](const QString &line) {
        model->scanExhausted(line);
        scanEntry();
    });
    on(&CtrlSession::scanCancelled, [this] {
        model->scanCancelled();
        scanEntry();
    });
    on(&CtrlSession::scanAnswer, &LinkTools::scanEntry);
}

void LinkTools::connectTransfer() {
    using param_transfer::TParamTransfer;
    const auto on = [this](auto signal, auto handler) {
        guard::connect(session->transfer, signal, this, handler, report);
    };
    // The transfer saves the object line and brings it back.
    session->objectLine = [this] { return model->objectLine(); };
    on(&TParamTransfer::objectText,
       [this](const QString &text) { model->setObjectLineText(text); });
    on(&TParamTransfer::failed, [this](const QString &text) { model->showWarning(text); });
    // The editor is a modal dialog: opened from the event loop, never from inside the receive
    // handler, so the cycle and the link go on while it is open.
    on(&TParamTransfer::arrived, [this] {
        REM_PARAMS_RECEIVED = true;
        QTimer::singleShot(0, this, [this] { guard::run(*report, [this] { remoteParamEdit(); }); });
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

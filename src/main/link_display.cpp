#include "link_display.h"

#include "main_look.h"
#include "main_texts.h"
#include "sky/convert.h"
#include "sky/target_text.h"
#include "ui_main_view.h"

#include <QTimer>

namespace {

constexpr int DISPLAY_MS = 33; // the position fields' refresh at most: about the screen's pace

} // namespace

LinkDisplay::LinkDisplay(Ui::Main_View *ui, MainLook *look,
                         const ctrl_session::CtrlSession *session, const MainTexts *texts,
                         const double *lstm, const guard::TReporter *report)
    : ui(ui), look(look), session(session), texts(texts), lstm(lstm), timer(new QTimer(this)) {
    timer->setSingleShot(true);
    guard::connect(timer, &QTimer::timeout, this, &LinkDisplay::showPosition, report);
}

void LinkDisplay::showReport(const ctrl_protocol::TPosition &POS) {
    // The model takes every report; the fields follow at most at the screen's pace (a report
    // DISPLAY_MS or more after the last refresh at once, a flood DISPLAY_MS apart), never older
    // than that. The timer runs only for a report that must wait: at the usual pace of a few
    // reports a second the console wakes once per report.
    shownPosition = POS;
    positionDue = true;
    if (timer->isActive())
        return;
    const qint64 since = session->time().nowMs() - positionShownMs;
    if (positionShownMs < 0 || since >= DISPLAY_MS)
        showPosition();
    else
        timer->start(int(DISPLAY_MS - since));
}

void LinkDisplay::showPosition() {
    if (!positionDue)
        return;
    positionDue = false;
    positionShownMs = session->time().nowMs();
    ui->tele_RA->setText(target_text::raText(shownPosition.raRanged()));
    ui->tele_dec->setText(convert::REALTODEG(shownPosition.DE));
    // The report's sidereal time in the same redraw, not one cycle later in a second one.
    showSidereal();
    if (look->stale())
        look->showStale(false);
    showState(shownPosition.state);
}

void LinkDisplay::showSidereal() {
    // Formatted only when it has changed.
    if (*lstm != shownLstm) {
        shownLstm = *lstm;
        ui->LocalMainSiderialTime->setText(target_text::raText(*lstm));
    }
}

void LinkDisplay::showState(int MSG) {
    if (MSG >= 0 && MSG < int(texts->VIEW_STATUS.size()))
        ui->Control_Status->setText(texts->VIEW_STATUS[size_t(MSG)]);
}

void LinkDisplay::showLink(ctrl_session::LinkState state, ctrl_session::LinkState previous) {
    using ctrl_session::LinkState;
    switch (state) {
    case LinkState::NotConnected:
        linkDown();
        break;
    case LinkState::NotResponding:
        notResponding();
        break;
    case LinkState::Connected:
        if (previous == LinkState::NotResponding)
            dataArrived();
        else
            connected();
        break;
    }
}

void LinkDisplay::linkDown() {
    ui->conn_led_on->hide();
    ui->Control_Status->setText(texts->notConnectedMsg);
    look->showStale(true);
}

void LinkDisplay::notResponding() {
    ui->Control_Status->setText(texts->notRespondingMsg);
    ui->conn_led_on->hide();
    look->showStale(true);
}

void LinkDisplay::connected() {
    // The controller has spoken on a new connection: the lamp is lit. The state and the
    // position stay as they are (greyed) until its next report says what they are now, rather
    // than showing the state from before the loss as if it were current.
    ui->conn_led_on->show();
}

void LinkDisplay::dataArrived() {
    // Dark while the controller is silent, whatever the planetarium sends meanwhile.
    if (session->responding())
        ui->conn_led_on->show();
}

#pragma once
// What the main window shows of the controller link: its lamp, the state field, the position
// fields (at most at the screen's pace) and the sidereal time; while the link is down or the
// controller silent the position is greyed (stale) until the next report.
#include "frame/guard.h"
#include "links/ctrl_protocol.h"
#include "links/ctrl_session.h"

#include <QObject>

class QTimer;
class MainLook;
struct MainTexts;
namespace Ui {
class Main_View;
}

class LinkDisplay : public QObject {
public:
    // The session, the look, the texts and the sidereal time (arcseconds) belong to the window
    // and live as long as the display.
    LinkDisplay(Ui::Main_View *ui, MainLook *look, const ctrl_session::CtrlSession *session,
                const MainTexts *texts, const double *lstm, const guard::TReporter *report);

    // The link's state: down, silent, connected anew, or a silent controller speaking again.
    void showLink(ctrl_session::LinkState state, ctrl_session::LinkState previous);
    void linkDown();
    void notResponding();
    void connected();
    // The lamp at every receive event of either link, dark while the controller is silent.
    void dataArrived();

    // A report: shown at once, or at the next refresh when the last was under DISPLAY_MS ago.
    void showReport(const ctrl_protocol::TPosition &POS);
    // A report is waiting for the next refresh of the fields.
    bool pending() const { return positionDue; }
    void showPosition();
    void showSidereal();
    // The state field's text for a controller state 0..10 (others leave it).
    void showState(int MSG);

private:
    Ui::Main_View *const ui;
    MainLook *const look;
    const ctrl_session::CtrlSession *const session;
    const MainTexts *const texts;
    const double *const lstm;
    QTimer *timer = nullptr;
    ctrl_protocol::TPosition shownPosition; // the last report, shown at the next refresh
    bool positionDue = false;
    qint64 positionShownMs = -1; // the session's time of the last refresh of the fields
    double shownLstm = -1;       // the sidereal time on show
};

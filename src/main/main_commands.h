#pragma once
// The main window's mount commands: the buttons and menu entries that send to the controller
// through the session, the target fields they read, the keys that give the stop and the
// emergency stop, and what became of each command (a refusal, or a hint when the mount will
// not follow it) as the console model says it.
#include "frame/guard.h"
#include "frame/signals.h"
#include "links/ctrl_session.h"

#include <QObject>

class QMainWindow;
namespace Ui {
class Main_View;
}
namespace console {
class ConsoleModel;
}

class MainCommands : public QObject {
public:
    // report receives a target the fields cannot give and what the handlers throw; it must
    // live as long as these commands (the window's own reporter).
    MainCommands(QMainWindow *window, Ui::Main_View *ui, ctrl_session::CtrlSession *session,
                 console::ConsoleModel *model, const guard::TReporter *report);

    // Esc and Ctrl+Space in every console window, the emergency stop's menu entries, and the
    // target fields' tidying as the operator leaves them.
    void setupKeys();

    // A target typed into the fields is no catalogue object: the object line loses its name.
    void goTo();
    // The object's name in the object line, its position in the target fields, and the go-to.
    void goToObject(const signals_::Tpoint_data &POINT);
    void track();
    void stop();
    void park();
    void unpark();
    void flip();
    void unflip();
    // Sets the calibration at the target fields' position.
    void calibrate();
    void calibrateReference();
    // Sent even to a controller that has gone quiet, and kept while the link is down.
    void emergency(bool engage);
    // The release of a stop that is latched (a release already under way is not sent again).
    void releaseEmergency();

    // What became of a command: a refusal is said in the object line; with HINT, a command
    // that went out to a mount that will ignore it is said too.
    void sent(ctrl_session::TSendResult RESULT, bool HINT = false);
    // A target from a catalogue, a list or a report: not one the operator typed.
    void setTarget(double RA, double DE);
    // The target fields hold a target the controller refused (the warning colour).
    void markTarget(bool REFUSED);
    // The target fields: red while the text cannot be read, the warning colour while the
    // controller has refused the target they hold.
    void raChanged();
    void decChanged();

private:
    bool readTarget(double &RA, double &DE);
    // Sends the target fields' target; UNNAMED: it was typed, the object line loses the name.
    void goToTarget(bool UNNAMED);
    // The emergency stop's entry beside Stop, and its release.
    void emergencyEntries();
    void targetFields();

    QMainWindow *const window;
    Ui::Main_View *const ui;
    ctrl_session::CtrlSession *const session;
    console::ConsoleModel *const model;
    const guard::TReporter *const report;
    bool targetMarked = false; // the target fields hold a refused target
    bool targetTyped = false;  // the operator typed into the target fields since the last go-to
};

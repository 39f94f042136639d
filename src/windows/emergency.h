#pragma once
// The emergency window: a large stop button floating above every window. A click on the
// picture gives the emergency stop through the session; the window turns amber while the stop
// waits for the controller's confirmation, red once the controller reports it, and its entry
// "Release the emergency stop" (Unlock1) releases the stop again. It follows the emergency state as
// the session knows it. Its picture and entry take the mouse while a modal dialog of the
// console runs (modal_reach.h), which blocks every other window.
#include "frame/guard.h"
#include <QColor>
#include <QMainWindow>

#include <memory>

namespace Ui {
class F_Emergency;
}
class QAction;
class QFrame;
class QLabel;
namespace ctrl_session {
class CtrlSession;
enum class EmergencyState;
} // namespace ctrl_session

class TF_Emergency : public QMainWindow {
    Q_OBJECT
public:
    explicit TF_Emergency(ctrl_session::CtrlSession *session, QWidget *parent = nullptr);
    ~TF_Emergency() override;

    // File name of the picture in the program folder.
    static inline const QString PICTURE_FILE = QStringLiteral("emergency.png");

    // Receives the text of an exception that left one of this window's handlers.
    guard::TReporter report;
    ctrl_session::CtrlSession *const session;
    void FormCreate();
    void FormActivate();
    void FormResize();
    void Image1Click();
    void Unlock1Click();
    // The emergency state as the session knows it: amber while waiting, red when stopped.
    void showState(ctrl_session::EmergencyState state);
    // The caption for the state: what waits for the controller, or the window's own.
    void showTitle(ctrl_session::EmergencyState state);
    bool pending() const { return pending_; }

    // A stop that its release can withdraw: given (also one not yet confirmed or sent) or
    // reported by the controller. The release entries are enabled in these states.
    static bool releasable(ctrl_session::EmergencyState state);
    // A stop is latched (given, reported or its release not yet confirmed): the window stays
    // on the screen whatever Emergency_Button says.
    static bool latched(ctrl_session::EmergencyState state);

    // Stopped state: the release entry is enabled.
    bool stopped() const;
    // The background colour shown behind the picture.
    QColor background() const;

    QFrame *Shape1() const;
    QLabel *Image1() const;
    QAction *UnlockEnable1() const;
    QAction *Unlock1() const;

protected:
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void setBackground(const QColor &colour);
    std::unique_ptr<Ui::F_Emergency> ui;
    bool pending_ = false;
    QString title; // the caption while nothing waits
    QString stopWaitingText = QStringLiteral("Stop waiting for the controller");
    QString releaseWaitingText = QStringLiteral("Release waiting for the controller");
    bool resizing = false;
};

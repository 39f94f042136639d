#include "emergency.h"

#include "form_language.h"
#include "frame/params.h"
#include "frame/settings.h"
#include "frame/system_init.h"
#include "links/ctrl_session.h"
#include "modal_reach.h"
#include "ui_emergency.h"
#include "windows/form_size.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPixmap>

namespace {
// Stopped: pure red ($000000FF as a colour number).
const QColor STOP_COLOUR(255, 0, 0);
const QColor PENDING_COLOUR(255, 170, 0); // amber: asked for, not yet confirmed
} // namespace

TF_Emergency::TF_Emergency(ctrl_session::CtrlSession *session, QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                              Qt::WindowTitleHint),
      session(session), ui(std::make_unique<Ui::F_Emergency>()) {
    ui->setupUi(this);
    setObjectName(QStringLiteral("F_Emergency"));
    ui->Image1->setPixmap(QPixmap(system_init::EXTEND_PATH(PICTURE_FILE)));
    ui->Image1->installEventFilter(this);
    ui->Image1->setAttribute(Qt::WA_TranslucentBackground);
    ui->UnlockEnable1->menuAction()->setEnabled(false);
    guard::connect(ui->Unlock1, &QAction::triggered, this, &TF_Emergency::Unlock1Click, &report);
    setBackground(palette().color(QPalette::Window));
    FormCreate();
    size::GET_OBJECTS(this); // the design the main window's scale starts from
    // The stop takes the mouse while any of the console's modal dialogs runs.
    modal_reach::keepWithinReach(this);
}

TF_Emergency::~TF_Emergency() = default;

QFrame *TF_Emergency::Shape1() const {
    return ui->Shape1;
}
QLabel *TF_Emergency::Image1() const {
    return ui->Image1;
}
QAction *TF_Emergency::UnlockEnable1() const {
    return ui->UnlockEnable1->menuAction();
}
QAction *TF_Emergency::Unlock1() const {
    return ui->Unlock1;
}

void TF_Emergency::FormCreate() {
    guard::connect(session, &ctrl_session::CtrlSession::emergencyStateChanged, this,
                   &TF_Emergency::showState, &report);
    title = windowTitle();
    // Built after the start: a stop given before is shown as the session knows it.
    showState(session->emergencyState());
}

void TF_Emergency::FormActivate() {
    // The caption is translated from the resting one, whatever waits: then shown as the state
    // asks, so that an activation never hides that a stop or release is still waiting.
    setWindowTitle(title);
    language::SETALL(this);
    title = windowTitle();
    const QString form = objectName();
    language::SETSTRING(form, QStringLiteral("Stop_waiting_msg"), stopWaitingText);
    language::SETSTRING(form, QStringLiteral("Release_waiting_msg"), releaseWaitingText);
    showTitle(session->emergencyState());
}

void TF_Emergency::showTitle(ctrl_session::EmergencyState state) {
    using ctrl_session::EmergencyState;
    setWindowTitle(state == EmergencyState::StopWaiting      ? stopWaitingText
                   : state == EmergencyState::ReleaseWaiting ? releaseWaitingText
                                                             : title);
}

bool TF_Emergency::stopped() const {
    return UnlockEnable1()->isEnabled();
}

QColor TF_Emergency::background() const {
    return ui->Shape1->palette().color(QPalette::Window);
}

void TF_Emergency::setBackground(const QColor &colour) {
    QPalette pal = ui->Shape1->palette();
    pal.setColor(QPalette::Window, colour);
    ui->Shape1->setPalette(pal);
}

// The window shows red only once the controller has confirmed the stop: until then a stop or
// release shows as waiting (written to a controller that has not answered, or kept for the
// link).
void TF_Emergency::Image1Click() {
    if (!stopped())
        session->emergency(true);
}

void TF_Emergency::Unlock1Click() {
    if (stopped())
        session->emergency(false);
}

void TF_Emergency::showState(ctrl_session::EmergencyState state) {
    using ctrl_session::EmergencyState;
    const bool waiting =
        state == EmergencyState::StopWaiting || state == EmergencyState::ReleaseWaiting;
    pending_ = waiting;
    showTitle(state);
    setBackground(waiting                            ? PENDING_COLOUR
                  : state == EmergencyState::Stopped ? STOP_COLOUR
                                                     : palette().color(QPalette::Window));
    UnlockEnable1()->setEnabled(releasable(state));
}

bool TF_Emergency::releasable(ctrl_session::EmergencyState state) {
    using ctrl_session::EmergencyState;
    return state == EmergencyState::StopWaiting || state == EmergencyState::Stopped;
}

bool TF_Emergency::latched(ctrl_session::EmergencyState state) {
    return state != ctrl_session::EmergencyState::Released;
}

void TF_Emergency::FormResize() {
    // Keep the client area (below the menu bar) square: its height follows its width.
    QWidget *client = centralWidget();
    ui->Shape1->setGeometry(client->rect());
    ui->Image1->setGeometry(client->rect());
    if (resizing || client->height() == client->width())
        return;
    resizing = true;
    resize(width(), height() - client->height() + client->width());
    resizing = false;
}

bool TF_Emergency::event(QEvent *e) {
    // Also when shown: a window may appear without becoming the active one (a window manager
    // can keep the focus where it is), and it would show its design captions until then.
    if (e->type() == QEvent::WindowActivate || e->type() == QEvent::Show)
        FormActivate();
    // Opened at the main window's scale.
    if (e->type() == QEvent::Show && !e->spontaneous())
        size::RESIZE_WIN(this);
    return QMainWindow::event(e);
}

bool TF_Emergency::eventFilter(QObject *watched, QEvent *e) {
    if (watched == ui->Image1 && e->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(e);
        if (mouse->button() == Qt::LeftButton &&
            ui->Image1->rect().contains(mouse->position().toPoint()))
            Image1Click();
    }
    return QMainWindow::eventFilter(watched, e);
}

void TF_Emergency::resizeEvent(QResizeEvent *e) {
    QMainWindow::resizeEvent(e);
    FormResize();
}

void TF_Emergency::closeEvent(QCloseEvent *e) {
    // The stop button stays within reach while the parameter asks for it, and the window with
    // its release while a stop is latched: the main window hides it when neither holds any
    // more, and when the console ends. (Where it opens is the main window's choice: beside
    // it, clear of its fields and buttons.)
    if (settings::emergencyButton() || latched(session->emergencyState()))
        e->ignore();
    else
        QMainWindow::closeEvent(e);
}

#include "manual.h"

#include "form_language.h"
#include "links/ctrl_session.h"
#include "ui_manual.h"
#include "windows/form_size.h"

#include <QEvent>
#include <QKeyEvent>

TF_Manual::TF_Manual(ctrl_session::CtrlSession *session, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), session(session),
      ui(std::make_unique<Ui::F_Manual>()) {
    ui->setupUi(this);
    setObjectName(QStringLiteral("F_Manual"));
    // The direction buttons' mouse events; the keys act whichever control has the focus, and before
    // a focused button would take Space as a click or the arrows as focus moves.
    for (QWidget *w : {static_cast<QWidget *>(this), static_cast<QWidget *>(ui->Button1),
                       static_cast<QWidget *>(ui->Button2), static_cast<QWidget *>(ui->Button3),
                       static_cast<QWidget *>(ui->Button4), static_cast<QWidget *>(ui->Button5)})
        w->installEventFilter(this);
    guard::connect(ui->Button3, &QPushButton::clicked, this, &TF_Manual::Button3Click, &report);
    FormCreate();
    size::GET_OBJECTS(this); // the design the main window's scale starts from
}

TF_Manual::~TF_Manual() = default;

QPushButton *TF_Manual::Button1() const {
    return ui->Button1;
}
QPushButton *TF_Manual::Button2() const {
    return ui->Button2;
}
QPushButton *TF_Manual::Button3() const {
    return ui->Button3;
}
QPushButton *TF_Manual::Button4() const {
    return ui->Button4;
}
QPushButton *TF_Manual::Button5() const {
    return ui->Button5;
}

void TF_Manual::FormCreate() {
    SPEED_STR = {QStringLiteral("Slow"), QStringLiteral("Middle"), QStringLiteral("Fast")};
}

void TF_Manual::FormActivate() {
    language::SETALL(this);
    language::SETMULTI(SPEED_STR, ui->Button3);
    ui->Button3->setText(SPEED_STR[size_t(CURSPEED - 1)]);
}

void TF_Manual::Button3Click() {
    CURSPEED = CURSPEED % 3 + 1;
    ui->Button3->setText(SPEED_STR[size_t(CURSPEED - 1)]);
}

void TF_Manual::press(quint16 direction) {
    Q_EMIT directionPressed(int(session->press(direction, CURSPEED)));
}

void TF_Manual::release(quint16 direction) {
    session->release(direction, CURSPEED);
}

void TF_Manual::Button1MouseDown() {
    press(signals_::BUP);
}

void TF_Manual::Button1MouseUp() {
    release(signals_::BUP); // also Down
}

void TF_Manual::button5MouseDown() {
    press(signals_::BDOWN);
}

void TF_Manual::button5MouseUp() {
    release(signals_::BDOWN);
}

void TF_Manual::button2MouseDown() {
    press(signals_::BLEFT);
}

void TF_Manual::button2MouseUp() {
    release(signals_::BLEFT);
}

void TF_Manual::button4MouseDown() {
    press(signals_::BRIGHT);
}

void TF_Manual::button4MouseUp() {
    release(signals_::BRIGHT);
}

bool TF_Manual::event(QEvent *e) {
    // Also when shown: a window may appear without becoming the active one (a window manager
    // can keep the focus where it is), and it would show its design captions until then.
    if (e->type() == QEvent::WindowActivate || e->type() == QEvent::Show)
        FormActivate();
    // Opened at the main window's scale.
    if (e->type() == QEvent::Show && !e->spontaneous())
        size::RESIZE_WIN(this);
    // The release of a held key or button would go to another window, or nowhere.
    if (e->type() == QEvent::WindowDeactivate || e->type() == QEvent::Hide)
        session->releaseAll();
    return QWidget::event(e);
}

bool TF_Manual::keyEvent(QKeyEvent *key) {
    const bool down = key->type() == QEvent::KeyPress;
    if (key->modifiers() & ~Qt::KeypadModifier)
        return false; // Ctrl+Space and the like belong to the whole console
    using Handler = void (TF_Manual::*)();
    struct Direction {
        int key;
        Handler press, release;
    };
    static const Direction directions[] = {
        {Qt::Key_Up, &TF_Manual::Button1MouseDown, &TF_Manual::Button1MouseUp},
        {Qt::Key_Down, &TF_Manual::button5MouseDown, &TF_Manual::button5MouseUp},
        {Qt::Key_Left, &TF_Manual::button2MouseDown, &TF_Manual::button2MouseUp},
        {Qt::Key_Right, &TF_Manual::button4MouseDown, &TF_Manual::button4MouseUp}};
    for (const Direction &d : directions) {
        if (key->key() != d.key)
            continue;
        // A held key repeats press and release: only the first press and the last release
        // count, exactly like holding the button with the mouse.
        if (!key->isAutoRepeat())
            (this->*(down ? d.press : d.release))();
        return true;
    }
    if (key->key() == Qt::Key_Space) {
        if (down && !key->isAutoRepeat())
            Button3Click();
        return true;
    }
    return false;
}

bool TF_Manual::eventFilter(QObject *watched, QEvent *e) {
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
        if (keyEvent(static_cast<QKeyEvent *>(e)))
            return true;
    }
    // Any mouse button counts. The second press of a double click arrives as a double-click
    // event, which is a press as well.
    const bool down =
        e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick;
    const bool up = e->type() == QEvent::MouseButtonRelease;
    if (down || up) {
        if (watched == ui->Button1)
            down ? Button1MouseDown() : Button1MouseUp();
        else if (watched == ui->Button2)
            down ? button2MouseDown() : button2MouseUp();
        else if (watched == ui->Button4)
            down ? button4MouseDown() : button4MouseUp();
        else if (watched == ui->Button5)
            down ? button5MouseDown() : button5MouseUp();
    }
    return QWidget::eventFilter(watched, e);
}

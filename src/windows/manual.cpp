#include "manual.h"

#include "form_language.h"
#include "links/ctrl_protocol.h"
#include "ui_manual.h"

#include <QEvent>
#include <QKeyEvent>

TF_Manual *F_Manual = nullptr;

TF_Manual::TF_Manual(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), ui(std::make_unique<Ui::F_Manual>()) {
    ui->setupUi(this);
    setObjectName(QStringLiteral("F_Manual"));
    F_Manual = this;
    SNDDATA = ipconnect::NEWBUF();
    // The direction buttons' mouse events; the keys act whichever control has the focus, and before
    // a focused button would take Space as a click or the arrows as focus moves.
    for (QWidget *w : {static_cast<QWidget *>(this), static_cast<QWidget *>(ui->Button1),
                       static_cast<QWidget *>(ui->Button2), static_cast<QWidget *>(ui->Button3),
                       static_cast<QWidget *>(ui->Button4), static_cast<QWidget *>(ui->Button5)})
        w->installEventFilter(this);
    guard::CONNECT(ui->Button3, &QPushButton::clicked, this, &TF_Manual::Button3Click, &REPORT);
    FormCreate();
}

TF_Manual::~TF_Manual() {
    if (F_Manual == this)
        F_Manual = nullptr;
}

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
    DATA = signals_::THWdata();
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

void TF_Manual::Button1MouseDown() {
    DATA.BUTTONS = (DATA.BUTTONS | signals_::BUP) & ~signals_::BDOWN;
    SEND_BUTTONS();
    Q_EMIT DIRECTION_PRESSED();
}

void TF_Manual::Button1MouseUp() {
    DATA.BUTTONS &= ~(signals_::BUP | signals_::BDOWN);
    SEND_BUTTONS();
}

void TF_Manual::Button5MouseDown() {
    DATA.BUTTONS |= signals_::BDOWN;
    SEND_BUTTONS();
    Q_EMIT DIRECTION_PRESSED();
}

void TF_Manual::Button5MouseUp() {
    DATA.BUTTONS &= ~signals_::BDOWN;
    SEND_BUTTONS();
}

void TF_Manual::Button2MouseDown() {
    DATA.BUTTONS |= signals_::BLEFT;
    SEND_BUTTONS();
    Q_EMIT DIRECTION_PRESSED();
}

void TF_Manual::Button2MouseUp() {
    DATA.BUTTONS &= ~signals_::BLEFT;
    SEND_BUTTONS();
}

void TF_Manual::Button4MouseDown() {
    DATA.BUTTONS |= signals_::BRIGHT;
    SEND_BUTTONS();
    Q_EMIT DIRECTION_PRESSED();
}

void TF_Manual::Button4MouseUp() {
    DATA.BUTTONS &= ~signals_::BRIGHT;
    SEND_BUTTONS();
}

void TF_Manual::SEND_BUTTONS() {
    SNDDATA = ctrl_protocol::ENCODE_BUTTONS(quint16(DATA.BUTTONS), quint16(CURSPEED));
    SNDDATA.resize(ipconnect::BUFSIZE, '\0');
    if (CTRL)
        CTRL->TCPSEND(SNDDATA, ctrl_protocol::CONSOLE_MSG_LEN);
}

bool TF_Manual::event(QEvent *e) {
    // Also when shown: a window may appear without becoming the active one (a window manager
    // can keep the focus where it is), and it would show its design captions until then.
    if (e->type() == QEvent::WindowActivate || e->type() == QEvent::Show)
        FormActivate();
    return QWidget::event(e);
}

bool TF_Manual::KEY_EVENT(QKeyEvent *key) {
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
        {Qt::Key_Down, &TF_Manual::Button5MouseDown, &TF_Manual::Button5MouseUp},
        {Qt::Key_Left, &TF_Manual::Button2MouseDown, &TF_Manual::Button2MouseUp},
        {Qt::Key_Right, &TF_Manual::Button4MouseDown, &TF_Manual::Button4MouseUp}};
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
        if (KEY_EVENT(static_cast<QKeyEvent *>(e)))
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
            down ? Button2MouseDown() : Button2MouseUp();
        else if (watched == ui->Button4)
            down ? Button4MouseDown() : Button4MouseUp();
        else if (watched == ui->Button5)
            down ? Button5MouseDown() : Button5MouseUp();
    }
    return QWidget::eventFilter(watched, e);
}

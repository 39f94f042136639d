#include "telescope.h"

#include "application.h"
#include "close_save.h"
#include "frame/colors.h"
#include "frame/language.h"
#include "frame/params.h"
#include "frame/settings.h"
#include "frame/system_init.h"
#include "links/ctrl_protocol.h"
#include "links/stellarium_setup.h"
#include "sky/convert.h"
#include "sky/target_text.h"
#include "ui_main_view.h"
#include "windows/form_size.h"
#include "windows/night_view.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <clocale>
#include <exception>
#include <limits>

namespace telescope {

sound::TSound *PLAYSND = nullptr;

} // namespace telescope

using namespace telescope;
namespace cp = ctrl_protocol;

namespace {

constexpr int DISPLAY_MS = 33; // the position fields' refresh at most: about the screen's pace

// A readout draws itself again only when its text changes.
void showText(Readout *field, const QString &text) {
    field->setText(text);
}

// An indicator lamp of 20 x 20 pixels.
QPixmap lampPicture(const QColor &colour) {
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(40, 40, 40), 1.5));
    QRadialGradient shade(QPointF(7, 7), 12);
    shade.setColorAt(0, colour.lighter(160));
    shade.setColorAt(1, colour);
    painter.setBrush(shade);
    painter.drawEllipse(QRectF(2, 2, 16, 16));
    return pixmap;
}

// An indicator lamp of 20 x 20 pixels as the night view shows it, where every colour is red:
// a lit lamp is a filled shape, a dark one only its outline, and the link (a disc) and the
// flip (a square) have shapes of their own, so that neither is read by its colour.
QPixmap nightLamp(bool square, bool lit) {
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(240, 0, 0), 2));
    painter.setBrush(lit ? QBrush(QColor(255, 0, 0)) : QBrush(Qt::NoBrush));
    const QRectF shape(3, 3, 14, 14);
    square ? painter.drawRect(shape) : painter.drawEllipse(shape);
    return pixmap;
}

// Sets a lamp's picture for the day and the one the night view shows.
void setLamp(QLabel *lamp, const QColor &colour, bool square, bool lit) {
    lamp->setPixmap(lampPicture(colour));
    lamp->setProperty(night_view::NIGHT_DRAWING, nightLamp(square, lit));
}

// The form gives font sizes in points at 96 dots per inch; the design sizes are character cell
// heights in pixels (24 and 16). Each font gets the pixel size whose line height fits that cell,
// whatever the screen's resolution and the font's own proportions.
void pixelFonts(QWidget *root) {
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (!w->testAttribute(Qt::WA_SetFont))
            continue;
        QFont font = w->font();
        if (font.pointSizeF() <= 0)
            continue;
        const int cell = qRound(font.pointSizeF() * 4 / 3);
        font.setPixelSize(cell);
        const int height = QFontMetrics(font).height();
        if (height > cell)
            font.setPixelSize(qMax(1, cell * cell / height));
        w->setFont(font);
    }
}

} // namespace

TMain_View::TMain_View(ctrl_session::CtrlSession *session, console::ConsoleModel *model,
                       QWidget *parent)
    : QMainWindow(parent), session(session), model(model), report(&Application::reportError),
      askSaveFailed([this](const QString &FILE, const QString &REASON) {
          return telescope::askSaveFailedBox(this, FILE, REASON);
      }),
      ui(new Ui::Main_View) {
    ui->setupUi(this);
    setObjectName(QStringLiteral("Main_View"));

    pixelFonts(this);
    setLamp(ui->conn_led_off, QColor(70, 70, 70), false, false);
    setLamp(ui->conn_led_on, QColor(0, 200, 0), false, true);
    setLamp(ui->data_led_off, QColor(70, 70, 70), true, false);
    setLamp(ui->data_led_on, QColor(255, 190, 0), true, true);
    ui->conn_led_on->hide();
    ui->data_led_on->hide();
    ui->Allign1->menuAction()->setVisible(false);
    setBackground(ui->L_Object, colors::CL_BTNFACE);
    ui->centralwidget->installEventFilter(this);

    displayTimer = new QTimer(this);
    displayTimer->setSingleShot(true);
    guard::connect(displayTimer, &QTimer::timeout, this, &TMain_View::showPosition, &report);

    connectHandlers();
    setupKeys();
    menuEntries();
    FormCreate();
}

TMain_View::~TMain_View() {
    // Closing the window (in the base class's destructor) moves the focus out of a target
    // field, whose handlers must not run on a half-destroyed window.
    for (QLineEdit *field : {ui->GoTo_RA, ui->GoTo_Dec})
        field->disconnect(this);
    session->disconnect(this);
    model->disconnect(this);
    session->transfer->disconnect(this);
    session->objectLine = nullptr;
    if (PLAYSND && PLAYSND->parent() == this)
        PLAYSND = nullptr;
}

void TMain_View::connectHandlers() {
    // Every handler runs guarded: what it throws is reported, never unwound through Qt.
    const auto on = [this](auto *sender, auto signal, auto handler) {
        guard::connect(sender, signal, this, handler, &report);
    };
    // The program's one cycle is the session's: this window's periodic work follows its tick.
    on(session, &ctrl_session::CtrlSession::ticked, &TMain_View::siderialTimer);

    const std::pair<QPushButton *, void (TMain_View::*)()> buttons[] = {
        {ui->B_GoTo, &TMain_View::B_GoToClick},
        {ui->B_Track, &TMain_View::B_TrackClick},
        {ui->B_Stop, &TMain_View::B_StopClick},
        {ui->B_Park1, &TMain_View::Park1Click},
        {ui->B_Unpark1, &TMain_View::UnPark1Click},
        {ui->B_Flip, &TMain_View::B_FlipClick},
        {ui->B_UnFlip, &TMain_View::B_UnFlipClick},
        {ui->B_Manual, &TMain_View::B_ManualClick},
        {ui->B_Hardware, &TMain_View::B_HardwareClick},
        {ui->B_Object, &TMain_View::B_ObjectClick},
        {ui->B_Preselect, &TMain_View::B_PreselectClick},
        {ui->B_IOControl1, &TMain_View::IOControl1Click}};
    for (const auto &[button, handler] : buttons)
        on(button, &QPushButton::clicked, handler);
    const std::pair<QAction *, void (TMain_View::*)()> items[] = {
        {ui->Goto1, &TMain_View::B_GoToClick},
        {ui->Track1, &TMain_View::B_TrackClick},
        {ui->Stop1, &TMain_View::B_StopClick},
        {ui->Park1, &TMain_View::Park1Click},
        {ui->UnPark1, &TMain_View::UnPark1Click},
        {ui->Calibrate1, &TMain_View::Calibrate1Click},
        {ui->Calibrate3, &TMain_View::Calibrate3Click},
        {ui->Manual1, &TMain_View::B_ManualClick},
        {ui->Hardware1, &TMain_View::B_HardwareClick},
        {ui->IOControl1, &TMain_View::IOControl1Click},
        {ui->Parameters1, &TMain_View::Parameters1Click},
        {ui->Parameters2, &TMain_View::Parameters2Click},
        {ui->Scan1, &TMain_View::Scan1Click}};
    for (const auto &[action, handler] : items)
        on(action, &QAction::triggered, handler);
    on(ui->GoTo_RA, &QLineEdit::textChanged, &TMain_View::GoTo_RAChange);
    on(ui->GoTo_Dec, &QLineEdit::textChanged, &TMain_View::GoTo_DecChange);

    using ctrl_session::CtrlSession;
    on(session, &CtrlSession::dataArrived, &TMain_View::linkOn);
    on(session, &CtrlSession::siderealTime, [this](double lstm) { LSTM = lstm; });
    on(session, &CtrlSession::position, &TMain_View::onPositionReport);
    on(session, &CtrlSession::alert, &TMain_View::onAlertRcv);
    on(session, &CtrlSession::position, [this](const cp::TPosition &p) { model->onPosition(p); });
    on(session, &CtrlSession::linkChanged, &TMain_View::onLinkChanged);
    on(session, &CtrlSession::commandUncertain, [this] { model->commandUncertain(); });
    on(session, &CtrlSession::scanProgress,
       [this](const QString &line) { model->scanProgress(line); });
    on(session, &CtrlSession::scanAnswer, &TMain_View::onScanAnswer);
    on(session, &CtrlSession::scanExhausted, [this](const QString &line) {
        model->scanExhausted(line);
        scanEntry();
    });
    on(session, &CtrlSession::scanCancelled, [this] {
        model->scanCancelled();
        scanEntry();
    });
    on(session, &CtrlSession::scanAnswer, &TMain_View::scanEntry);

    // The controller's parameter set.
    using param_transfer::TParamTransfer;
    session->objectLine = [this] { return model->objectLine(); };
    on(session->transfer, &TParamTransfer::objectText,
       [this](const QString &text) { model->setObjectLineText(text); });
    on(session->transfer, &TParamTransfer::failed,
       [this](const QString &text) { model->showWarning(text); });

    // What the console model says, drawn.
    using console::ConsoleModel;
    on(model, &ConsoleModel::objectLineChanged, &TMain_View::showObjectLine);
    on(model, &ConsoleModel::positionStateChanged, &TMain_View::showPositionState);
    on(model, &ConsoleModel::flipLampChanged,
       [this] { ui->data_led_on->setVisible(model->flipLamp()); });
    on(model, &ConsoleModel::targetRefusedChanged, [this] { markTarget(model->targetRefused()); });
    on(model, &ConsoleModel::targetReported, &TMain_View::setTarget);
    on(model, &ConsoleModel::playSound, [](const QString &name) {
        if (PLAYSND)
            PLAYSND->PLAY(name);
    });
    // The editor is a modal dialog: opened from the event loop, never from inside the receive
    // handler, so the cycle and the link go on while it is open.
    on(session->transfer, &TParamTransfer::arrived, [this] {
        REM_PARAMS_RECEIVED = true;
        QTimer::singleShot(0, this, [this] { guard::run(report, [this] { remoteParamEdit(); }); });
    });
}

// ---------------------------------------------------------------------------------------------
// Form events

void TMain_View::FormCreate() {
    SETUP_DONE = false;
    // The design geometry that proportional scaling starts from; the Version label keeps its
    // own (FormResize keeps it at the bottom edge).
    size::GET_OBJECTS(this);
    size::ADD_NONRESIZE(QStringLiteral("version"));
    menuFont = menuBar()->font();
    menuHeight = menuBar()->sizeHint().height();

    // Numbers in texts and files use "." whatever the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(QLocale::c());

    system_init::DEFAULT_NAME = QStringLiteral("mountrix_remote.ini");
    QStringList notes;
    try {
        system_init::INIT([] { stellarium_setup::SETUP_STELARIUM(); });
    } catch (const std::exception &error) {
        // The parameter file could not be written: the console runs on with its defaults.
        notes << QString::fromLocal8Bit(error.what());
    }
    // What the start-up found in the parameter file and the sounds that cannot be used are
    // said once, in one message, when the event loop runs.
    notes << system_init::START_NOTES;

    PLAYSND = new sound::TSound(this);
    for (const char *name : {"Sun_Sound", "Horizon_Sound", "Lock_Sound"}) {
        const QString problem =
            PLAYSND->ADD(QLatin1String(name), settings::soundFile(QLatin1String(name)));
        if (!problem.isEmpty())
            notes << problem;
    }
    if (!notes.isEmpty()) {
        const QString text = notes.join(QStringLiteral("\n\n"));
        QTimer::singleShot(0, this, [this, text] { guard::run(report, [&] { report(text); }); });
    }

    for (int state = 0; state < cp::CTRL_STATE_COUNT; ++state)
        VIEW_STATUS[state] = cp::ctrlStateText(state);
    SUN_MSG = QStringLiteral("Sun in viewer");
    HORIZON_MSG = QStringLiteral("Below horizon");
    notConnectedMsg = QStringLiteral("Not connected");
    notRespondingMsg = QStringLiteral("Not responding");
    uncertainMsg =
        QStringLiteral("The last command may not have reached the mount: check its state");
    noControllerMsg = QStringLiteral("No controller found");
    cancelScanMsg = QStringLiteral("&Cancel the search");
    scanCaption = ui->Scan1->text();
    refusedMsg = QStringLiteral("Go-to refused: %1");
    parkedHintMsg = QStringLiteral("The mount is parked and ignores this: Unpark it first");
    emergencyHintMsg =
        QStringLiteral("Emergency stop: ignored until \"Release the emergency stop\"");
    gotoFromMsg = QStringLiteral("Go-to from %1 (%2)");
    syncFromMsg = QStringLiteral("Sync from %1 (%2)");
    journalEmptyMsg = QStringLiteral("No command has been written to the journal yet");
    journalNoViewerMsg = QStringLiteral("No program opens text files here: the journal is %1");
    // A timed warning with an empty text would blank the object line.
    FLIP_PASSED_MSG = QStringLiteral("Flip position passed");
    RANGE_MSG = QStringLiteral("Stopped at the range limit");
    modelTexts();
}

void TMain_View::modelTexts() {
    console::Texts texts = model->texts();
    texts.horizon = HORIZON_MSG;
    texts.sun = SUN_MSG;
    texts.flipPassed = FLIP_PASSED_MSG;
    texts.range = RANGE_MSG;
    texts.notResponding = notRespondingMsg;
    texts.noControllerFound = noControllerMsg;
    texts.uncertain = uncertainMsg;
    texts.refused = refusedMsg;
    texts.parkedHint = parkedHintMsg;
    texts.emergencyHint = emergencyHintMsg;
    model->setTexts(texts);
}

void TMain_View::FormActivate() {
    if (!SETUP_DONE) {
        const QString languageProblem =
            language::initChosen(settings::languageFile(), QStringLiteral("mountrix_remote.lng"));
        language::useQtTranslation(language::LOADED_FILE);
        if (!languageProblem.isEmpty())
            QTimer::singleShot(0, this, [this, languageProblem] {
                guard::run(report, [&] { report(languageProblem); });
            });
        SETLANGUAGE();
        convert::SETPRIORITYLEVEL(quint8(settings::runPriority() & 0xFF));
        session->start();
        ui->Version->setText(QStringLiteral("Mountrix Remote %1").arg(convert::GET_INFO()));
        SETUP_DONE = true;
        Q_EMIT activated(true);
    } else {
        Q_EMIT activated(false);
    }
    // The parameter may have changed in the editor.
    setNightView(settings::nightView());
}

bool TMain_View::eventFilter(QObject *watched, QEvent *e) {
    // The client area (below the menu bar) changed its size.
    if (watched == ui->centralwidget && e->type() == QEvent::Resize)
        FormResize();
    return QMainWindow::eventFilter(watched, e);
}

void TMain_View::closeEvent(QCloseEvent *event) {
    // FormClose: a failed save asks the operator to retry, to close without saving or to keep
    // the window open. A close event starts accepted, and an accepted one hides the window.
    event->ignore();
    if (!saveOnClose(askSaveFailed))
        return;
    QMainWindow::closeEvent(event);
    // Not QCoreApplication::quit: it asks every window again, and the emergency window refuses
    // while its stop must stay within reach, which kept the console running unseen.
    if (event->isAccepted())
        Q_EMIT closed();
}

bool TMain_View::event(QEvent *e) {
    if (e->type() == QEvent::WindowActivate)
        FormActivate();
    // Without a window manager nothing activates the window: its first showing builds the
    // links all the same.
    if (e->type() == QEvent::Show && !SETUP_DONE)
        QTimer::singleShot(0, this, [this] {
            if (!SETUP_DONE)
                FormActivate();
        });
    return QMainWindow::event(e);
}

// ---------------------------------------------------------------------------------------------
// Controller link

void TMain_View::linkOn() {
    // Dark while the controller is silent, whatever the planetarium sends meanwhile.
    if (session->responding())
        ui->conn_led_on->show();
}

void TMain_View::ONCTRLDISC() {
    ui->conn_led_on->hide();
    ui->Control_Status->setText(notConnectedMsg);
    showStale(true);
}

void TMain_View::onLinkChanged(ctrl_session::LinkState state, ctrl_session::LinkState previous) {
    using ctrl_session::LinkState;
    switch (state) {
    case LinkState::NotConnected:
        ONCTRLDISC();
        break;
    case LinkState::NotResponding:
        onNotResponding();
        break;
    case LinkState::Connected:
        if (previous == LinkState::NotResponding)
            linkOn();
        else
            onCtrlConn();
        break;
    }
}

void TMain_View::onCtrlConn() {
    // The controller has spoken on a new connection: the lamp is lit. The state and the
    // position stay as they are (greyed) until its next report says what they are now, rather
    // than showing the state from before the loss as if it were current.
    ui->conn_led_on->show();
}

void TMain_View::onNotResponding() {
    ui->Control_Status->setText(notRespondingMsg);
    ui->conn_led_on->hide();
    showStale(true);
}

void TMain_View::onScanAnswer(const QString &HOST, quint16 PORT) {
    model->scanAnswer(HOST, PORT);
}

void TMain_View::ONSTATEMESSAGE(int MSG) {
    if (MSG >= 0 && MSG <= 10)
        showText(ui->Control_Status, VIEW_STATUS[MSG]);
}

void TMain_View::onPositionReport(const cp::TPosition &POS) {
    // The model takes every report; the fields follow at most at the screen's pace (a report
    // DISPLAY_MS or more after the last refresh at once, a flood DISPLAY_MS apart), never older
    // than that. The timer runs only for a report that must wait: at the usual pace of a few
    // reports a second the console wakes once per report.
    shownPosition = POS;
    positionDue = true;
    if (displayTimer->isActive())
        return;
    const qint64 since = session->time().nowMs() - positionShownMs;
    if (positionShownMs < 0 || since >= DISPLAY_MS)
        showPosition();
    else
        displayTimer->start(int(DISPLAY_MS - since));
}

void TMain_View::showPosition() {
    if (!positionDue)
        return;
    positionDue = false;
    positionShownMs = session->time().nowMs();
    showText(ui->tele_RA, target_text::raText(shownPosition.raRanged()));
    showText(ui->tele_dec, convert::REALTODEG(shownPosition.DE));
    // The report's sidereal time in the same redraw, not one cycle later in a second one.
    showSidereal();
    if (staleShown)
        showStale(false);
    ONSTATEMESSAGE(shownPosition.state);
}

void TMain_View::onAlertRcv(const cp::TAlert &ALERT) {
    // The model keeps the alerts' texts, timings and sounds; the window draws what it says.
    model->onAlert(ALERT);
}

// ---------------------------------------------------------------------------------------------
// The periodic cycle

void TMain_View::siderialTimer() {
    // (The session has kept the link up before this: reconnection, scan, watchdog; the
    // console model has counted the observing list's advance.)

    // 3. Sidereal time (a report's is shown with its position already).
    showSidereal();
}

void TMain_View::showSidereal() {
    // Formatted only when it has changed.
    if (LSTM != shownLstm) {
        shownLstm = LSTM;
        showText(ui->LocalMainSiderialTime, target_text::raText(LSTM));
    }
}

void TMain_View::remoteParamEdit() {
    // Cleared before the editor opens: the ticks that run while it is open find nothing to do.
    if (!REM_PARAMS_RECEIVED || !editRemoteParams)
        return;
    REM_PARAMS_RECEIVED = false;
    param_transfer::TParamTransfer *transfer = session->transfer;
    // (Edited entries go back paced by the transfer's own timer, not by the cycle.)
    if (editRemoteParams(transfer->REM_PARAMS))
        transfer->sendModified();
}

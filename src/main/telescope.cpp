#include "telescope.h"

#include "client_display.h"
#include "console/console_model.h"
#include "frame/language.h"
#include "frame/settings.h"
#include "frame/sound.h"
#include "frame/system_init.h"
#include "link_display.h"
#include "link_tools.h"
#include "links/controller_finder.h"
#include "links/ctrl_protocol.h"
#include "links/stellarium_setup.h"
#include "main_commands.h"
#include "sky/convert.h"
#include "ui_main_view.h"
#include "windows/form_language.h"

#include <QCloseEvent>
#include <QLocale>
#include <QTimer>

#include <clocale>
#include <exception>

namespace cp = ctrl_protocol;

TMain_View::TMain_View(ctrl_session::CtrlSession *session, console::ConsoleModel *model,
                       ClientGateway *gateway, QWidget *parent)
    : QMainWindow(parent), session_(session), model_(model), ui(new Ui::Main_View) {
    ui->setupUi(this);
    setObjectName(QStringLiteral("Main_View"));
    ui->Allign1->menuAction()->setVisible(false);
    ui->centralwidget->installEventFilter(this);

    // The window's parts, each given the controls it draws or reads and the window's reporter.
    look = std::make_unique<MainLook>(this, ui.get());
    readouts = std::make_unique<LinkDisplay>(ui.get(), look.get(), session, &texts_, &LSTM,
                                             &wiring_.report);
    commands = std::make_unique<MainCommands>(this, ui.get(), session, model, &wiring_.report);
    tools = std::make_unique<LinkTools>(ui.get(), session, model, &texts_,
                                        &wiring_.editRemoteParams, &wiring_.report);
    clients =
        std::make_unique<ClientDisplay>(gateway, model, commands.get(), &texts_, &wiring_.report);
    connect(clients.get(), &ClientDisplay::pointForList, this, &TMain_View::pointForPreselect);

    connectControls();
    connectLink();
    connectModel();
    commands->setupKeys();
    menuEntries();
    FormCreate();
}

TMain_View::~TMain_View() {
    // Closing the window (in the base class's destructor) moves the focus out of a target
    // field, whose handlers must not run on a half-destroyed window: the parts that handle
    // them go first.
    for (QLineEdit *field : {ui->GoTo_RA, ui->GoTo_Dec})
        field->disconnect(this);
    clients.reset();
    tools.reset();
    commands.reset();
    readouts.reset();
    session_->disconnect(this);
    model_->disconnect(this);
}

void TMain_View::wire(const Wiring &wiring) {
    wiring_ = wiring;
}

void TMain_View::connectControls() {
    // Every handler runs guarded: what it throws is reported, never unwound through Qt.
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
        guard::connect(button, &QPushButton::clicked, this, handler, &wiring_.report);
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
        guard::connect(action, &QAction::triggered, this, handler, &wiring_.report);
    guard::connect(ui->GoTo_RA, &QLineEdit::textChanged, this, &TMain_View::GoTo_RAChange,
                   &wiring_.report);
    guard::connect(ui->GoTo_Dec, &QLineEdit::textChanged, this, &TMain_View::GoTo_DecChange,
                   &wiring_.report);
}

void TMain_View::connectLink() {
    using ctrl_session::CtrlSession;
    const auto on = [this](auto signal, auto handler) {
        guard::connect(session_, signal, this, handler, &wiring_.report);
    };
    // The program's one cycle is the session's: this window's periodic work follows its tick.
    on(&CtrlSession::ticked, &TMain_View::siderialTimer);
    on(&CtrlSession::dataArrived, [this] { readouts->dataArrived(); });
    on(&CtrlSession::siderealTime, [this](double lstm) { LSTM = lstm; });
    on(&CtrlSession::position, &TMain_View::onPositionReport);
    on(&CtrlSession::alert, &TMain_View::onAlertRcv);
    on(&CtrlSession::position, [this](const cp::TPosition &p) { model_->onPosition(p); });
    on(&CtrlSession::linkChanged,
       [this](ctrl_session::LinkState state, ctrl_session::LinkState previous) {
           readouts->showLink(state, previous);
       });
    on(&CtrlSession::commandUncertain, [this] { model_->commandUncertain(); });
}

void TMain_View::connectModel() {
    using console::ConsoleModel;
    const auto on = [this](auto signal, auto handler) {
        guard::connect(model_, signal, this, handler, &wiring_.report);
    };
    on(&ConsoleModel::objectLineChanged, &TMain_View::showObjectLine);
    on(&ConsoleModel::positionStateChanged, &TMain_View::showPositionState);
    on(&ConsoleModel::flipLampChanged, [this] { ui->data_led_on->setVisible(model_->flipLamp()); });
    on(&ConsoleModel::targetRefusedChanged,
       [this] { commands->markTarget(model_->targetRefused()); });
    on(&ConsoleModel::targetReported,
       [this](double ra, double dec) { commands->setTarget(ra, dec); });
    on(&ConsoleModel::playSound, [this](const QString &name) {
        if (PLAYSND)
            PLAYSND->PLAY(name);
    });
}

// ---------------------------------------------------------------------------------------------
// Form events

void TMain_View::FormCreate() {
    SETUP_DONE = false;
    look->rememberDesign();

    // Numbers in texts and files use "." whatever the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(QLocale::c());

    // What the start-up found in the parameter file and the sounds that cannot be used are
    // said once, in one message, when the event loop runs.
    const QStringList notes = startSystem();
    if (!notes.isEmpty())
        reportLater(notes.join(QStringLiteral("\n\n")));

    texts_ = MainTexts();
    modelTexts();
}

QStringList TMain_View::startSystem() {
    system_init::DEFAULT_NAME = QStringLiteral("mountrix_remote.ini");
    QStringList notes;
    try {
        system_init::INIT([] { stellarium_setup::SETUP_STELARIUM(); });
    } catch (const std::exception &error) {
        // The parameter file could not be written: the console runs on with its defaults.
        notes << QString::fromLocal8Bit(error.what());
    }
    notes << system_init::START_NOTES;

    PLAYSND = new sound::TSound(this);
    for (const char *name : {"Sun_Sound", "Horizon_Sound", "Lock_Sound"}) {
        const QString problem =
            PLAYSND->ADD(QLatin1String(name), settings::soundFile(QLatin1String(name)));
        if (!problem.isEmpty())
            notes << problem;
    }
    return notes;
}

void TMain_View::reportLater(const QString &text) {
    QTimer::singleShot(0, this, [this, text] {
        guard::run(wiring_.report, [&] {
            if (wiring_.report)
                wiring_.report(text);
            else
                qWarning("%s", qPrintable(text));
        });
    });
}

void TMain_View::modelTexts() {
    console::Texts texts = model_->texts();
    main_texts::fill(texts, texts_);
    model_->setTexts(texts);
}

void TMain_View::SETLANGUAGE() {
    language::SETALL(this);
    main_texts::translate(texts_);
    controller_finder::translate(session_->scanTexts);
    main_texts::translate(session_->transfer->texts);
    tools->captionsChanged();
    const QString shown = ui->Control_Status->text();
    language::SETMULTI(texts_.VIEW_STATUS, ui->Control_Status);
    // The state field opens with the built-in text of Stop: it shows the translated one.
    if (shown == cp::ctrlStateText(cp::CTRL_STOP))
        ui->Control_Status->setText(texts_.VIEW_STATUS[cp::CTRL_STOP]);
    modelTexts();
    showObjectLine(); // the object line is the model's, whatever the captions say
}

void TMain_View::FormActivate() {
    if (!SETUP_DONE) {
        const QString languageProblem =
            language::initChosen(settings::languageFile(), QStringLiteral("mountrix_remote.lng"));
        language::useQtTranslation(language::LOADED_FILE);
        if (!languageProblem.isEmpty())
            reportLater(languageProblem);
        SETLANGUAGE();
        convert::SETPRIORITYLEVEL(quint8(settings::runPriority() & 0xFF));
        session_->start();
        ui->Version->setText(QStringLiteral("Mountrix Remote %1").arg(convert::GET_INFO()));
        SETUP_DONE = true;
        Q_EMIT activated(true);
    } else {
        Q_EMIT activated(false);
    }
    // The parameter may have changed in the editor.
    look->setNightView(settings::nightView());
}

void TMain_View::FormResize() {
    look->resize();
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
    if (!telescope::saveOnClose(wiring_.askSaveFailed))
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

void TMain_View::ONCTRLDISC() {
    readouts->linkDown();
}

void TMain_View::ONSTATEMESSAGE(int MSG) {
    readouts->showState(MSG);
}

void TMain_View::onPositionReport(const cp::TPosition &POS) {
    readouts->showReport(POS);
}

bool TMain_View::displayPending() const {
    return readouts->pending();
}

void TMain_View::showPosition() {
    readouts->showPosition();
}

void TMain_View::onAlertRcv(const cp::TAlert &ALERT) {
    // The model keeps the alerts' texts, timings and sounds; the window draws what it says.
    model_->onAlert(ALERT);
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
    readouts->showSidereal();
}

// ---------------------------------------------------------------------------------------------
// Commands (MainCommands sends them and says what became of them)

void TMain_View::B_GoToClick() {
    commands->goTo();
}
void TMain_View::B_TrackClick() {
    commands->track();
}
void TMain_View::B_StopClick() {
    commands->stop();
}
void TMain_View::Park1Click() {
    commands->park();
}
void TMain_View::UnPark1Click() {
    commands->unpark();
}
void TMain_View::B_FlipClick() {
    commands->flip();
}
void TMain_View::B_UnFlipClick() {
    commands->unflip();
}
void TMain_View::Calibrate1Click() {
    commands->calibrate();
}
void TMain_View::Calibrate3Click() {
    commands->calibrateReference();
}
void TMain_View::ONEMERGENCY(qint64 PARAM) {
    commands->emergency(PARAM != 0);
}
void TMain_View::emergencyStopKey() {
    commands->emergency(true);
}
void TMain_View::emergencyRelease1Click() {
    commands->releaseEmergency();
}
void TMain_View::ONCHAGENEXT(const signals_::Tpoint_data &POINT) {
    commands->goToObject(POINT);
}
void TMain_View::onManualCommand(int result) {
    commands->sent(ctrl_session::TSendResult(result), true);
}
void TMain_View::GoTo_RAChange() {
    commands->raChanged();
}
void TMain_View::GoTo_DecChange() {
    commands->decChanged();
}

// ---------------------------------------------------------------------------------------------
// Windows and menus

void TMain_View::menuEntries() {
    // Entries without an action of their own are not shown.
    for (QAction *idle : {ui->Calibrate2, ui->Park2})
        idle->setVisible(false);
    const auto on = [this](QAction *action, void (TMain_View::*handler)()) {
        guard::connect(action, &QAction::triggered, this, handler, &wiring_.report);
    };
    on(ui->Objects1, &TMain_View::B_ObjectClick);
    on(ui->Preselect1, &TMain_View::B_PreselectClick);
    on(ui->Exit1, &TMain_View::Exit1Click);
    on(ui->Journal1, &TMain_View::journal1Click);
    on(ui->NightView1, &TMain_View::nightView1Click);
}

void TMain_View::B_ManualClick() {
    Q_EMIT manualRequested();
}

void TMain_View::B_HardwareClick() {
    Q_EMIT scopeRequested();
}

void TMain_View::B_ObjectClick() {
    if (!wiring_.chooseObject)
        return;
    if (const std::optional<signals_::Tpoint_data> point = wiring_.chooseObject())
        commands->goToObject(*point);
}

void TMain_View::B_PreselectClick() {
    Q_EMIT preselectRequested();
}

void TMain_View::IOControl1Click() {
    Q_EMIT ioPanelRequested();
}

void TMain_View::Parameters1Click() {
    if (!wiring_.editOwnParams)
        return;
    // Cancel leaves everything as it was; Save and Exit changed the running values.
    if (wiring_.editOwnParams()) {
        session_->newCtrl();
        session_->newStell();
        Q_EMIT serversChanged();
    }
    FormActivate();
}

void TMain_View::Parameters2Click() {
    tools->requestParams();
}

void TMain_View::Scan1Click() {
    tools->scan();
}

void TMain_View::Exit1Click() {
    // As the window's close button: saves with Auto_save and ends the program.
    close();
}

void TMain_View::journal1Click() {
    if (!wiring_.openJournal)
        return;
    if (const auto failed = wiring_.openJournal())
        model_->showWarning(failed->second ? texts_.journalNoViewerMsg.arg(failed->first)
                                           : texts_.journalEmptyMsg);
}

void TMain_View::nightView1Click() {
    const bool night = ui->NightView1->isChecked();
    params::SET_PARAM(QStringLiteral("Night_View"),
                      night ? QStringLiteral("Yes") : QStringLiteral("No"));
    look->setNightView(night);
}

// ---------------------------------------------------------------------------------------------
// What the console model says, and the controls

void TMain_View::showObjectLine() {
    look->showObjectLine(*model_);
}

void TMain_View::showPositionState() {
    look->showPositionState(*model_);
}

QLabel *TMain_View::L_Object() const {
    return ui->L_Object;
}
Readout *TMain_View::Control_Status() const {
    return ui->Control_Status;
}
Readout *TMain_View::LocalMainSiderialTime() const {
    return ui->LocalMainSiderialTime;
}
Readout *TMain_View::tele_RA() const {
    return ui->tele_RA;
}
Readout *TMain_View::tele_dec() const {
    return ui->tele_dec;
}
QLineEdit *TMain_View::GoTo_RA() const {
    return ui->GoTo_RA;
}
QLineEdit *TMain_View::GoTo_Dec() const {
    return ui->GoTo_Dec;
}
QLabel *TMain_View::conn_led_on() const {
    return ui->conn_led_on;
}
QLabel *TMain_View::data_led_on() const {
    return ui->data_led_on;
}
QLabel *TMain_View::Version() const {
    return ui->Version;
}

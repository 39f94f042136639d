// The main window as a person reads it: captions and texts from the language file, the
// colours of its fields, the rescaling of its controls with the window, the menu entries beyond
// the commands, and the night view.
#include "telescope.h"

#include "frame/colors.h"
#include "frame/language.h"
#include "frame/params.h"
#include "frame/settings.h"
#include "frame/size.h"
#include "links/controller_finder.h"
#include "links/ctrl_protocol.h"
#include "ui_main_view.h"
#include "windows/form_language.h"
#include "windows/form_size.h"
#include "windows/night_view.h"

#include <QMenu>
#include <QMenuBar>

#include <algorithm>

namespace cp = ctrl_protocol;

namespace telescope {

namespace {

// Marks a control whose value is not current (the last known position): its text is greyed.
const char *const GREYED = "mr_greyed";

// The text colour of a control for its day background (the night view shows it in red);
// greyed text lies half-way between the readable colour and the background.
void setTextColour(QWidget *w) {
    QPalette palette = w->palette();
    const QColor bg = night_view::dayColour(w, w->backgroundRole());
    const QColor text = colors::contrastText(bg);
    const QColor greyed((text.red() + bg.red()) / 2, (text.green() + bg.green()) / 2,
                        (text.blue() + bg.blue()) / 2);
    const QColor shown = w->property(GREYED).toBool() ? greyed : text;
    palette.setColor(QPalette::Active, w->foregroundRole(), shown);
    palette.setColor(QPalette::Inactive, w->foregroundRole(), shown);
    palette.setColor(QPalette::Disabled, w->foregroundRole(), greyed);
    w->setPalette(palette);
}

} // namespace

void setBackground(QWidget *w, quint32 colour) {
    QPalette palette = w->palette();
    palette.setColor(w->backgroundRole(), colors::color(colour));
    w->setPalette(palette);
    setTextColour(w);
}

} // namespace telescope

using telescope::GREYED;
using telescope::setTextColour;

void TMain_View::showStale(bool STALE) {
    // Greyed text: the position is the last one known, not the mount's position now.
    for (Readout *field : {ui->tele_RA, ui->tele_dec}) {
        field->setProperty(GREYED, STALE);
        setTextColour(field);
    }
    staleShown = STALE;
}

void TMain_View::FormResize() {
    // The size of the window is that of its client area, below the menu bar.
    if (settings::windowScale()) {
        scaleMenuBar();
        size::SET_OBJECTS(this);
        const size::win_obj design =
            size::GET_CTRL(QStringLiteral("Main_view"), QStringLiteral("Main_view"));
        const QSize client = ui->centralwidget->size();
        if (design.HEIGHT > 0 && design.WIDTH > 0) {
            size::WIN_RESIZE = std::min(double(client.height()) / design.HEIGHT,
                                        double(client.width()) / design.WIDTH);
            size::WIN_SCALE = true;
        }
    }
    placeVersion();
}

void TMain_View::scaleMenuBar() {
    // Taken from the whole window less the menu bar's design height, not from the client area
    // (which the grown menu bar makes smaller): a scale taken from the client would shrink the
    // font it grew, and the two would chase each other at every layout.
    const size::win_obj design =
        size::GET_CTRL(QStringLiteral("Main_view"), QStringLiteral("Main_view"));
    if (design.HEIGHT <= 0 || design.WIDTH <= 0)
        return;
    const double scale = std::min(double(height() - menuHeight) / design.HEIGHT,
                                  double(ui->centralwidget->width()) / design.WIDTH);
    const QFont font = size::scaledFont(menuFont, std::max(scale, 0.1));
    if (menuBar()->font() == font)
        return;
    menuBar()->setFont(font);
    // The drop-down menus are windows of their own, which take no font from the bar.
    for (QMenu *menu : menuBar()->findChildren<QMenu *>())
        menu->setFont(font);
}

void TMain_View::placeVersion() {
    // The Version label follows the bottom edge of the client area; with Window_Scale it
    // grows with the controls (its design record, at the smaller factor).
    QLabel *version = ui->Version;
    const size::win_obj window =
        size::GET_CTRL(QStringLiteral("Main_view"), QStringLiteral("Main_view"));
    const size::win_obj design = size::GET_CTRL(QStringLiteral("Main_view"), version->objectName());
    const QSize client = ui->centralwidget->size();
    double h = 1, w = 1, r = 1;
    if (settings::windowScale() && design.WIDTH > 0 &&
        size::factors(window, client.height(), client.width(), h, w, r)) {
        const size::TScaled scaled = size::scale(design, QStringLiteral("TLabel"), h, w, r);
        version->resize(scaled.WIDTH, scaled.HEIGHT);
        if (scaled.FONTSIZE > 0) {
            QFont font = version->font();
            font.setPixelSize(scaled.FONTSIZE);
            version->setFont(font);
        }
        version->move(scaled.LEFT, version->y());
    }
    version->move(version->x(), client.height() - (version->height() + 2));
}

void TMain_View::SETLANGUAGE() {
    language::SETALL(this);
    const QString form = QStringLiteral("Main_View");
    language::SETSTRING(form, QStringLiteral("Horizon_msg"), HORIZON_MSG);
    language::SETSTRING(form, QStringLiteral("Sun_msg"), SUN_MSG);
    language::SETSTRING(form, QStringLiteral("Flip_passed_msg"), FLIP_PASSED_MSG);
    language::SETSTRING(QStringLiteral("Main_view"), QStringLiteral("Range_msg"), RANGE_MSG);
    language::SETSTRING(form, QStringLiteral("Not_connected_msg"), notConnectedMsg);
    language::SETSTRING(form, QStringLiteral("Not_responding_msg"), notRespondingMsg);
    language::SETSTRING(form, QStringLiteral("No_controller_msg"), noControllerMsg);
    language::SETSTRING(form, QStringLiteral("Uncertain_msg"), uncertainMsg);
    language::SETSTRING(form, QStringLiteral("Cancel_scan_msg"), cancelScanMsg);
    language::SETSTRING(form, QStringLiteral("Emergency_hint_msg"), emergencyHintMsg);
    language::SETSTRING(form, QStringLiteral("Refused_msg"), refusedMsg);
    language::SETSTRING(form, QStringLiteral("Parked_hint_msg"), parkedHintMsg);
    language::SETSTRING(form, QStringLiteral("Goto_from_msg"), gotoFromMsg);
    language::SETSTRING(form, QStringLiteral("Sync_from_msg"), syncFromMsg);
    language::SETSTRING(form, QStringLiteral("Journal_empty_msg"), journalEmptyMsg);
    language::SETSTRING(form, QStringLiteral("Journal_no_viewer_msg"), journalNoViewerMsg);
    controller_finder::translate(session->scanTexts);
    // The parameter transfer's words in the object line.
    param_transfer::TTexts &transfer = session->transfer->texts;
    language::SETSTRING(form, QStringLiteral("Receiving_msg"), transfer.receiving);
    language::SETSTRING(form, QStringLiteral("Sending_msg"), transfer.sending);
    language::SETSTRING(form, QStringLiteral("No_link_msg"), transfer.noLink);
    language::SETSTRING(form, QStringLiteral("No_answer_msg"), transfer.noAnswer);
    language::SETSTRING(form, QStringLiteral("Damaged_msg"), transfer.digest);
    language::SETSTRING(form, QStringLiteral("Link_lost_msg"), transfer.linkLost);
    scanCaption = ui->Scan1->text();
    scanEntry();
    const QString shown = ui->Control_Status->text();
    language::SETMULTI(VIEW_STATUS, ui->Control_Status);
    // The state field opens with the built-in text of Stop: it shows the translated one.
    if (shown == cp::ctrlStateText(cp::CTRL_STOP))
        ui->Control_Status->setText(VIEW_STATUS[cp::CTRL_STOP]);
    modelTexts();
    showObjectLine(); // the object line is the model's, whatever the captions say
}

void TMain_View::menuEntries() {
    // Entries without an action of their own are not shown.
    for (QAction *idle : {ui->Calibrate2, ui->Park2})
        idle->setVisible(false);
    const auto on = [this](QAction *action, void (TMain_View::*handler)()) {
        guard::connect(action, &QAction::triggered, this, handler, &report);
    };
    on(ui->Objects1, &TMain_View::B_ObjectClick);
    on(ui->Preselect1, &TMain_View::B_PreselectClick);
    on(ui->Exit1, &TMain_View::Exit1Click);
    on(ui->Journal1, &TMain_View::journal1Click);
    on(ui->NightView1, &TMain_View::nightView1Click);
}

void TMain_View::Exit1Click() {
    // As the window's close button: saves with Auto_save and ends the program.
    close();
}

void TMain_View::journal1Click() {
    if (!openJournal)
        return;
    if (const auto failed = openJournal())
        model->showWarning(failed->second ? journalNoViewerMsg.arg(failed->first)
                                          : journalEmptyMsg);
}

void TMain_View::nightView1Click() {
    const bool night = ui->NightView1->isChecked();
    params::SET_PARAM(QStringLiteral("Night_View"),
                      night ? QStringLiteral("Yes") : QStringLiteral("No"));
    setNightView(night);
}

void TMain_View::setNightView(bool NIGHT) {
    night_view::setNightView(NIGHT);
    ui->NightView1->setChecked(NIGHT);
}

// ---------------------------------------------------------------------------------------------
// Windows and menus (the mount commands are in main_commands.cpp)

void TMain_View::B_ManualClick() {
    Q_EMIT manualRequested();
}

void TMain_View::B_HardwareClick() {
    Q_EMIT scopeRequested();
}

void TMain_View::B_ObjectClick() {
    if (!chooseObject)
        return;
    const std::optional<signals_::Tpoint_data> point = chooseObject();
    if (!point)
        return;
    // The model keeps the object line: a text set past it would be lost at its next change.
    model->setCurrentObject(point->NAME);
    setTarget(point->RA, point->DE);
    goToTarget(false);
}

void TMain_View::B_PreselectClick() {
    Q_EMIT preselectRequested();
}

void TMain_View::IOControl1Click() {
    Q_EMIT ioPanelRequested();
}

void TMain_View::Parameters1Click() {
    if (!editOwnParams)
        return;
    // Cancel leaves everything as it was; Save and Exit changed the running values.
    if (editOwnParams()) {
        session->newCtrl();
        session->newStell();
        Q_EMIT serversChanged();
    }
    FormActivate();
}

void TMain_View::Parameters2Click() {
    // "Receiving parameters" shows while it runs; the editor opens from the cycle once the set
    // is complete and its digest matches.
    session->transfer->request();
}

void TMain_View::Scan1Click() {
    if (session->SCANNING())
        session->cancelScan();
    else
        session->requestScan();
    scanEntry();
}

void TMain_View::scanEntry() {
    ui->Scan1->setText(session->SCANNING() ? cancelScanMsg : scanCaption);
}

// ---------------------------------------------------------------------------------------------
// Controls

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

// ---------------------------------------------------------------------------------------------
// What the console model says

void TMain_View::showObjectLine() {
    if (ui->L_Object->text() != model->objectLine())
        ui->L_Object->setText(model->objectLine());
    telescope::setBackground(ui->L_Object, model->objectLineColour());
}

void TMain_View::showPositionState() {
    const bool enabled = model->fieldsEnabled();
    for (QWidget *field :
         std::initializer_list<QWidget *>{ui->tele_RA, ui->tele_dec, ui->GoTo_RA, ui->GoTo_Dec})
        field->setEnabled(enabled);
    telescope::setBackground(ui->tele_RA, model->positionColour());
    telescope::setBackground(ui->tele_dec, model->positionColour());
}

// The main window's mount commands: the buttons and menu entries that send to the controller,
// the target fields they read, the keys that give the stop and the emergency stop, and the
// hints shown when the mount will not follow a command.
#include "telescope.h"

#include "frame/colors.h"
#include "frame/language.h"
#include "frame/params.h"
#include "frame/settings.h"
#include "sky/convert.h"
#include "sky/target_text.h"
#include "ui_main_view.h"
#include "windows/emergency.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

using namespace telescope;

namespace {

// Keys that act in every console window: Esc stops the mount, Ctrl+Space is the emergency
// stop. In the main window its menu entries' shortcuts take them first; this filter serves the
// other windows. Esc is left to modal dialogs and open menus, where it closes them: closing a
// dialog must never stop a tracking mount.
class TConsoleKeys : public QObject {
public:
    TConsoleKeys(TMain_View *view) : QObject(view), view(view) {}

protected:
    bool eventFilter(QObject *watched, QEvent *e) override {
        if (e->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        auto *key = static_cast<QKeyEvent *>(e);
        const auto mods = key->modifiers() & ~Qt::KeypadModifier;
        if (key->key() == Qt::Key_Space && mods == Qt::ControlModifier) {
            if (!key->isAutoRepeat())
                guard::run(view->report, [this] { view->emergencyStopKey(); });
            return true;
        }
        if (key->key() == Qt::Key_Escape && mods == Qt::NoModifier &&
            !QApplication::activeModalWidget() && !QApplication::activePopupWidget()) {
            if (!key->isAutoRepeat())
                guard::run(view->report, [this] { view->B_StopClick(); });
            return true;
        }
        return false;
    }

private:
    TMain_View *view;
};

// A lone number in the RA field may have been meant as degrees; it is read as hours, and the
// field's tooltip says so ("Read as 5.5877 h") until the text changes.
void showHoursReading(QLineEdit *field, const QString &typed, const target_text::TParsed &ra) {
    if (!ra.OK || !ra.bare)
        return;
    const QString words =
        language::GETCAPTION(QStringLiteral("Main_View"), QStringLiteral("Read_as_hours_msg"),
                             QStringLiteral("Read as %1 h"));
    field->setToolTip(words.arg(convert::trim(typed)));
}

// Why a target field was refused, in the words of the language file: %1 the field's name,
// %2 the text as typed without its outer blanks.
QString targetRefusal(const target_text::TParsed &parsed, bool rightAscension,
                      const QString &typed) {
    using target_text::Refusal;
    const auto words = [](const char *name, const char *english) {
        return language::GETCAPTION(QStringLiteral("Main_View"), QLatin1String(name),
                                    QString::fromUtf8(english));
    };
    const QString field = rightAscension ? words("Target_RA_name", "Target RA")
                                         : words("Target_Dec_name", "Target Dec");
    QString why;
    switch (parsed.refusal) {
    case Refusal::Empty:
        why = words("Target_empty_msg", "%1 \"%2\" is empty");
        break;
    case Refusal::BeyondPole:
        why = words("Target_beyond_msg", "%1 \"%2\" lies beyond \u00B190\u00B0");
        break;
    case Refusal::Unreadable:
    case Refusal::None:
        why = words("Target_unreadable_msg", "%1 \"%2\" cannot be read as a position");
        break;
    }
    return why.arg(field, convert::trim(typed));
}

} // namespace

void TMain_View::setupKeys() {
    // Shown in the menu beside the entries they trigger.
    ui->Stop1->setShortcut(QKeySequence(Qt::Key_Escape));
    auto *emergency = new QAction(QStringLiteral("Emergency stop"), this);
    emergency->setObjectName(QStringLiteral("EmergencyStop1"));
    emergency->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Space));
    guard::connect(emergency, &QAction::triggered, this, &TMain_View::emergencyStopKey, &report);
    for (QMenu *menu : menuBar()->findChildren<QMenu *>()) {
        const QList<QAction *> actions = menu->actions();
        const qsizetype at = actions.indexOf(ui->Stop1);
        if (at >= 0) {
            menu->insertAction(actions.value(at + 1), emergency);
            break;
        }
    }
    // Its release beside it (from the form, after Stop): enabled while there is a stop to release.
    ui->EmergencyRelease1->setEnabled(TF_Emergency::releasable(session->emergencyState()));
    guard::connect(
        session, &ctrl_session::CtrlSession::emergencyStateChanged, this,
        [this](ctrl_session::EmergencyState state) {
            ui->EmergencyRelease1->setEnabled(TF_Emergency::releasable(state));
        },
        &report);
    guard::connect(ui->EmergencyRelease1, &QAction::triggered, this,
                   &TMain_View::emergencyRelease1Click, &report);
    qApp->installEventFilter(new TConsoleKeys(this));
    // Enter (or leaving the field) tidies the text; it never sends anything.
    guard::connect(
        ui->GoTo_RA, &QLineEdit::editingFinished, this,
        [this] {
            const QString typed = ui->GoTo_RA->text();
            ui->GoTo_RA->setText(target_text::normaliseRa(typed));
            showHoursReading(ui->GoTo_RA, typed, target_text::parseRa(typed));
        },
        &report);
    // The operator's own typing (not a target set from a catalogue, a list or a report) makes
    // the fields' target a typed one.
    for (QLineEdit *field : {ui->GoTo_RA, ui->GoTo_Dec})
        guard::connect(
            field, &QLineEdit::textEdited, this, [this] { targetTyped = true; }, &report);
    // A reading shown for the previous text is gone with it.
    guard::connect(
        ui->GoTo_RA, &QLineEdit::textChanged, this, [this] { ui->GoTo_RA->setToolTip(QString()); },
        &report);
    guard::connect(
        ui->GoTo_Dec, &QLineEdit::editingFinished, this,
        [this] { ui->GoTo_Dec->setText(target_text::normaliseDec(ui->GoTo_Dec->text())); },
        &report);
}

void TMain_View::emergencyStopKey() {
    ONEMERGENCY(1);
}

void TMain_View::emergencyRelease1Click() {
    // Only a stop that is latched: a release already under way is not sent again.
    if (TF_Emergency::releasable(session->emergencyState()))
        ONEMERGENCY(0);
}

// ---------------------------------------------------------------------------------------------
// Commands

void TMain_View::sent(ctrl_session::TSendResult RESULT, bool HINT) {
    // Every command ends what was said about the one before. A send while the link is down is
    // lost (the state field says "Not connected"); a silent controller refuses it now rather
    // than execute it whenever it wakes up.
    if (RESULT == ctrl_session::TSendResult::NotResponding)
        model->commandRefused();
    else
        model->commandGiven(RESULT == ctrl_session::TSendResult::SENT && HINT);
}

void TMain_View::setTarget(double RA, double DE) {
    targetTyped = false;
    ui->GoTo_RA->setText(target_text::raText(RA));
    ui->GoTo_Dec->setText(convert::REALTODEG(DE));
}

bool TMain_View::readTarget(double &RA, double &DE) {
    // A text that cannot be read, or a declination beyond the pole, stops the command here:
    // nothing goes to the mount.
    const target_text::TParsed ra = target_text::parseRa(ui->GoTo_RA->text());
    const target_text::TParsed de = target_text::parseDec(ui->GoTo_Dec->text());
    if (!ra.OK || !de.OK) {
        report(!ra.OK ? targetRefusal(ra, true, ui->GoTo_RA->text())
                      : targetRefusal(de, false, ui->GoTo_Dec->text()));
        return false;
    }
    showHoursReading(ui->GoTo_RA, ui->GoTo_RA->text(), ra);
    RA = ra.VALUE;
    DE = de.VALUE;
    return true;
}

void TMain_View::B_GoToClick() {
    // A target typed into the fields is no catalogue object: the name of the previous one
    // would claim what the mount is not pointing at.
    goToTarget(targetTyped);
}

void TMain_View::goToTarget(bool UNNAMED) {
    double ra = 0, dec = 0;
    if (!readTarget(ra, dec))
        return;
    const ctrl_session::TSendResult result = session->goTo(ra, dec);
    if (result == ctrl_session::TSendResult::SENT) {
        if (UNNAMED)
            model->setCurrentObject(QString());
        targetTyped = false;
        model->goToSent();
    }
    sent(result, true);
}

void TMain_View::B_TrackClick() {
    sent(session->track(), true);
}

void TMain_View::B_StopClick() {
    sent(session->stop()); // always goes out while connected
}

void TMain_View::Park1Click() {
    sent(session->park());
}

void TMain_View::UnPark1Click() {
    sent(session->unpark());
}

void TMain_View::B_FlipClick() {
    sent(session->flip());
}

void TMain_View::B_UnFlipClick() {
    sent(session->unflip());
}

void TMain_View::Calibrate1Click() {
    double ra = 0, dec = 0;
    if (readTarget(ra, dec))
        sent(session->calibrate(ra, dec));
}

void TMain_View::Calibrate3Click() {
    sent(session->calibrateReference());
}

void TMain_View::ONEMERGENCY(qint64 PARAM) {
    // Sent even to a controller that has gone quiet (it may only be slow), and kept for the
    // next connection while the link is down.
    session->emergency(PARAM != 0);
    model->commandGiven(false);
}

void TMain_View::ONCHAGENEXT(const signals_::Tpoint_data &POINT) {
    model->setCurrentObject(POINT.NAME);
    setTarget(POINT.RA, POINT.DE);
    goToTarget(false);
}

void TMain_View::onManualCommand(int result) {
    sent(ctrl_session::TSendResult(result), true);
}

// ---------------------------------------------------------------------------------------------
// The target fields

void TMain_View::markTarget(bool REFUSED) {
    targetMarked = REFUSED;
    GoTo_RAChange();
    GoTo_DecChange();
}

// The target fields: red while the text cannot be read, the warning colour while the
// controller has refused the target they hold.
void TMain_View::GoTo_RAChange() {
    const bool readable = target_text::parseRa(ui->GoTo_RA->text()).OK;
    setBackground(ui->GoTo_RA, !readable      ? colors::CL_RED
                               : targetMarked ? settings::warnColour()
                                              : colors::CL_WINDOW);
}

void TMain_View::GoTo_DecChange() {
    const bool readable = target_text::parseDec(ui->GoTo_Dec->text()).OK;
    setBackground(ui->GoTo_Dec, !readable      ? colors::CL_RED
                                : targetMarked ? settings::warnColour()
                                               : colors::CL_WINDOW);
}

#include "main_commands.h"

#include "console/console_model.h"
#include "frame/colors.h"
#include "frame/language.h"
#include "frame/settings.h"
#include "main_look.h"
#include "sky/convert.h"
#include "sky/target_text.h"
#include "ui_main_view.h"
#include "windows/emergency.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

using ctrl_session::TSendResult;

namespace {

// Keys that act in every console window: Esc stops the mount, Ctrl+Space is the emergency
// stop. In the main window its menu entries' shortcuts take them first; this filter serves the
// other windows. Esc is left to modal dialogs and open menus, where it closes them: closing a
// dialog must never stop a tracking mount.
class TConsoleKeys : public QObject {
public:
    TConsoleKeys(MainCommands *commands, const guard::TReporter *report)
        : QObject(commands), commands(commands), report(report) {}

protected:
    bool eventFilter(QObject *watched, QEvent *e) override {
        if (e->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        auto *key = static_cast<QKeyEvent *>(e);
        const auto mods = key->modifiers() & ~Qt::KeypadModifier;
        if (key->key() == Qt::Key_Space && mods == Qt::ControlModifier) {
            if (!key->isAutoRepeat())
                guard::run(*report, [this] { commands->emergency(true); });
            return true;
        }
        if (key->key() == Qt::Key_Escape && mods == Qt::NoModifier &&
            !QApplication::activeModalWidget() && !QApplication::activePopupWidget()) {
            if (!key->isAutoRepeat())
                guard::run(*report, [this] { commands->stop(); });
            return true;
        }
        return false;
    }

private:
    MainCommands *commands;
    const guard::TReporter *report;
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

// A target field's colour: red while unreadable, the warning colour while refused.
quint32 targetColour(bool readable, bool refused) {
    return !readable ? colors::CL_RED : refused ? settings::warnColour() : colors::CL_WINDOW;
}

} // namespace

MainCommands::MainCommands(QMainWindow *window, Ui::Main_View *ui,
                           ctrl_session::CtrlSession *session, console::ConsoleModel *model,
                           const guard::TReporter *report)
    : window(window), ui(ui), session(session), model(model), report(report) {}

void MainCommands::setupKeys() {
    emergencyEntries();
    qApp->installEventFilter(new TConsoleKeys(this, report));
    targetFields();
}

void MainCommands::emergencyEntries() {
    // Shown in the menu beside the entries they trigger.
    ui->Stop1->setShortcut(QKeySequence(Qt::Key_Escape));
    auto *entry = new QAction(QStringLiteral("Emergency stop"), window);
    entry->setObjectName(QStringLiteral("EmergencyStop1"));
    entry->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Space));
    guard::connect(
        entry, &QAction::triggered, this, [this] { emergency(true); }, report);
    for (QMenu *menu : window->menuBar()->findChildren<QMenu *>()) {
        const QList<QAction *> actions = menu->actions();
        const qsizetype at = actions.indexOf(ui->Stop1);
        if (at >= 0) {
            menu->insertAction(actions.value(at + 1), entry);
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
        report);
    guard::connect(ui->EmergencyRelease1, &QAction::triggered, this,
                   &MainCommands::releaseEmergency, report);
}

void MainCommands::targetFields() {
    // Enter (or leaving the field) tidies the text; it never sends anything.
    guard::connect(
        ui->GoTo_RA, &QLineEdit::editingFinished, this,
        [this] {
            const QString typed = ui->GoTo_RA->text();
            ui->GoTo_RA->setText(target_text::normaliseRa(typed));
            showHoursReading(ui->GoTo_RA, typed, target_text::parseRa(typed));
        },
        report);
    // The operator's own typing (not a target set from a catalogue, a list or a report) makes
    // the fields' target a typed one.
    for (QLineEdit *field : {ui->GoTo_RA, ui->GoTo_Dec})
        guard::connect(
            field, &QLineEdit::textEdited, this, [this] { targetTyped = true; }, report);
    // A reading shown for the previous text is gone with it.
    guard::connect(
        ui->GoTo_RA, &QLineEdit::textChanged, this, [this] { ui->GoTo_RA->setToolTip(QString()); },
        report);
    guard::connect(
        ui->GoTo_Dec, &QLineEdit::editingFinished, this,
        [this] { ui->GoTo_Dec->setText(target_text::normaliseDec(ui->GoTo_Dec->text())); }, report);
}

void MainCommands::sent(TSendResult RESULT, bool HINT) {
    // Every command ends what was said about the one before. A send while the link is down is
    // lost (the state field says "Not connected"); a silent controller refuses it now rather
    // than execute it whenever it wakes up.
    if (RESULT == TSendResult::NotResponding)
        model->commandRefused();
    else
        model->commandGiven(RESULT == TSendResult::SENT && HINT);
}

void MainCommands::setTarget(double RA, double DE) {
    targetTyped = false;
    ui->GoTo_RA->setText(target_text::raText(RA));
    ui->GoTo_Dec->setText(convert::REALTODEG(DE));
}

bool MainCommands::readTarget(double &RA, double &DE) {
    // A text that cannot be read, or a declination beyond the pole, stops the command here:
    // nothing goes to the mount.
    const target_text::TParsed ra = target_text::parseRa(ui->GoTo_RA->text());
    const target_text::TParsed de = target_text::parseDec(ui->GoTo_Dec->text());
    if (!ra.OK || !de.OK) {
        (*report)(!ra.OK ? targetRefusal(ra, true, ui->GoTo_RA->text())
                         : targetRefusal(de, false, ui->GoTo_Dec->text()));
        return false;
    }
    showHoursReading(ui->GoTo_RA, ui->GoTo_RA->text(), ra);
    RA = ra.VALUE;
    DE = de.VALUE;
    return true;
}

void MainCommands::goTo() {
    goToTarget(targetTyped);
}

void MainCommands::goToObject(const signals_::Tpoint_data &POINT) {
    // The model keeps the object line: a text set past it would be lost at its next change.
    model->setCurrentObject(POINT.NAME);
    setTarget(POINT.RA, POINT.DE);
    goToTarget(false);
}

void MainCommands::goToTarget(bool UNNAMED) {
    double ra = 0, dec = 0;
    if (!readTarget(ra, dec))
        return;
    const TSendResult result = session->goTo(ra, dec);
    if (result == TSendResult::SENT) {
        if (UNNAMED)
            model->setCurrentObject(QString());
        targetTyped = false;
        model->goToSent();
    }
    sent(result, true);
}

void MainCommands::track() {
    sent(session->track(), true);
}

void MainCommands::stop() {
    sent(session->stop()); // always goes out while connected
}

void MainCommands::park() {
    sent(session->park());
}

void MainCommands::unpark() {
    sent(session->unpark());
}

void MainCommands::flip() {
    sent(session->flip());
}

void MainCommands::unflip() {
    sent(session->unflip());
}

void MainCommands::calibrate() {
    double ra = 0, dec = 0;
    if (readTarget(ra, dec))
        sent(session->calibrate(ra, dec));
}

void MainCommands::calibrateReference() {
    sent(session->calibrateReference());
}

void MainCommands::emergency(bool engage) {
    session->emergency(engage);
    model->commandGiven(false);
}

void MainCommands::releaseEmergency() {
    if (TF_Emergency::releasable(session->emergencyState()))
        emergency(false);
}

void MainCommands::markTarget(bool REFUSED) {
    targetMarked = REFUSED;
    raChanged();
    decChanged();
}

void MainCommands::raChanged() {
    const bool readable = target_text::parseRa(ui->GoTo_RA->text()).OK;
    telescope::setBackground(ui->GoTo_RA, targetColour(readable, targetMarked));
}

void MainCommands::decChanged() {
    const bool readable = target_text::parseDec(ui->GoTo_Dec->text()).OK;
    telescope::setBackground(ui->GoTo_Dec, targetColour(readable, targetMarked));
}

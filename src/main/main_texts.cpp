/*
 * Supplies the main window's wording: built-in English first, then the language file's words
 * written over it in place. The window translates its MainTexts and then calls fill to hand the
 * console model its share, so a translation reaches the model only when fill runs again
 * afterwards. The transfer's words go straight into the caller's own structure.
 */
#include "main_texts.h"

#include "console/console_model.h"
#include "frame/language.h"
#include "links/ctrl_protocol.h"
#include "links/param_transfer.h"

#include <utility>

namespace main_texts {

namespace {

// The language file's entry of each message (section Main_View).
const std::pair<const char *, QString MainTexts::*> ENTRIES[] = {
    {"Horizon_msg", &MainTexts::HORIZON_MSG},
    {"Sun_msg", &MainTexts::SUN_MSG},
    {"Flip_passed_msg", &MainTexts::FLIP_PASSED_MSG},
    {"Not_connected_msg", &MainTexts::notConnectedMsg},
    {"Not_responding_msg", &MainTexts::notRespondingMsg},
    {"No_controller_msg", &MainTexts::noControllerMsg},
    {"Uncertain_msg", &MainTexts::uncertainMsg},
    {"Cancel_scan_msg", &MainTexts::cancelScanMsg},
    {"Emergency_hint_msg", &MainTexts::emergencyHintMsg},
    {"Refused_msg", &MainTexts::refusedMsg},
    {"Parked_hint_msg", &MainTexts::parkedHintMsg},
    {"Goto_from_msg", &MainTexts::gotoFromMsg},
    {"Sync_from_msg", &MainTexts::syncFromMsg},
    {"Journal_empty_msg", &MainTexts::journalEmptyMsg},
    {"Journal_no_viewer_msg", &MainTexts::journalNoViewerMsg}};

} // namespace

std::array<QString, 11> builtInStates() {
    std::array<QString, 11> states;
    // The array has 11 places, so CTRL_STATE_COUNT must not exceed 11; with a smaller count the
    // remaining places stay empty strings.
    for (int state = 0; state < ctrl_protocol::CTRL_STATE_COUNT; ++state)
        states[state] = ctrl_protocol::ctrlStateText(state);
    return states;
}

void translate(MainTexts &texts) {
    // Each row pairs a key with a pointer to member, so texts.*text is the field itself: "Sun_msg"
    // reaches texts.SUN_MSG. A new message in this section needs only a row in ENTRIES.
    for (const auto &[name, text] : ENTRIES)
        language::SETSTRING(QStringLiteral("Main_View"), QLatin1String(name), texts.*text);
    // The language files keep this one in a section of its own, spelled Main_view.
    language::SETSTRING(QStringLiteral("Main_view"), QStringLiteral("Range_msg"), texts.RANGE_MSG);
}

void translate(param_transfer::TTexts &texts) {
    const QString form = QStringLiteral("Main_View");
    language::SETSTRING(form, QStringLiteral("Receiving_msg"), texts.receiving);
    language::SETSTRING(form, QStringLiteral("Sending_msg"), texts.sending);
    language::SETSTRING(form, QStringLiteral("No_link_msg"), texts.noLink);
    language::SETSTRING(form, QStringLiteral("No_answer_msg"), texts.noAnswer);
    // The key and the field differ in name here: Damaged_msg fills digest.
    language::SETSTRING(form, QStringLiteral("Damaged_msg"), texts.digest);
    language::SETSTRING(form, QStringLiteral("Link_lost_msg"), texts.linkLost);
}

// Assigns only the fields below; whatever else the model's texts hold stays, which is why the
// window passes in a copy of the model's current texts.
void fill(console::Texts &model, const MainTexts &texts) {
    model.horizon = texts.HORIZON_MSG;
    model.sun = texts.SUN_MSG;
    model.flipPassed = texts.FLIP_PASSED_MSG;
    model.range = texts.RANGE_MSG;
    model.notResponding = texts.notRespondingMsg;
    model.noControllerFound = texts.noControllerMsg;
    model.uncertain = texts.uncertainMsg;
    // Copied as a pattern, with %1 still to be replaced by the reason.
    model.refused = texts.refusedMsg;
    model.parkedHint = texts.parkedHintMsg;
    model.emergencyHint = texts.emergencyHintMsg;
}

} // namespace main_texts

#pragma once
// The main window's own words: the state field's text per controller state and the messages
// of the state field and the object line; built in English (as initialised here), replaced
// from the language file's Main_View section as the window's captions are.
#include <QString>

#include <array>

namespace console {
struct Texts;
}
namespace param_transfer {
struct TTexts;
}

namespace main_texts {
// The state field's built-in text per controller state.
std::array<QString, 11> builtInStates();
} // namespace main_texts

struct MainTexts {
    std::array<QString, 11> VIEW_STATUS = main_texts::builtInStates(); // per state 0..10
    QString HORIZON_MSG = QStringLiteral("Below horizon");
    QString SUN_MSG = QStringLiteral("Sun in viewer");
    // A timed warning with an empty text would blank the object line.
    QString FLIP_PASSED_MSG = QStringLiteral("Flip position passed");
    QString RANGE_MSG = QStringLiteral("Stopped at the range limit");
    // The state field while the controller link is down.
    QString notConnectedMsg = QStringLiteral("Not connected");
    // The state field and the refusal while the controller is silent.
    QString notRespondingMsg = QStringLiteral("Not responding");
    // The search probed every address without an answer.
    QString noControllerMsg = QStringLiteral("No controller found");
    // A command went into a connection that was then lost.
    QString uncertainMsg =
        QStringLiteral("The last command may not have reached the mount: check its state");
    // The search's menu entry while it runs.
    QString cancelScanMsg = QStringLiteral("&Cancel the search");
    // The object line of a refused go-to, %1 the reason.
    QString refusedMsg = QStringLiteral("Go-to refused: %1");
    // A command given to a parked mount, and to a mount in emergency stop.
    QString parkedHintMsg = QStringLiteral("The mount is parked and ignores this: Unpark it first");
    QString emergencyHintMsg =
        QStringLiteral("Emergency stop: ignored until \"Release the emergency stop\"");
    // The object line of a client's go-to and sync, %1 its address, %2 its protocol.
    QString gotoFromMsg = QStringLiteral("Go-to from %1 (%2)");
    QString syncFromMsg = QStringLiteral("Sync from %1 (%2)");
    // The journal has no file yet; nothing opens it, %1 its path.
    QString journalEmptyMsg = QStringLiteral("No command has been written to the journal yet");
    QString journalNoViewerMsg =
        QStringLiteral("No program opens text files here: the journal is %1");
};

namespace main_texts {

// The words the language file gives (an entry it lacks keeps its text); the state texts are
// translated with the state field (language::SETMULTI), not here.
void translate(MainTexts &texts);
// The parameter transfer's words in the object line, from the same section.
void translate(param_transfer::TTexts &texts);
// The console model's texts with the words of this window.
void fill(console::Texts &model, const MainTexts &texts);

} // namespace main_texts

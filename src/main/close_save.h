#pragma once
// Closing the main window with Auto_save on: the save of the parameter file, and the
// operator's choice when it fails, so that the console can always be closed.
#include <QString>

#include <functional>

class QWidget;

namespace telescope {

// The operator's answer when the automatic save on close fails.
enum class TSaveFailed { RETRY, CloseWithoutSaving, CANCEL };
// Asks it, with the parameter file that could not be written and why.
using TAskSaveFailed = std::function<TSaveFailed(const QString &FILE, const QString &REASON)>;

// The dialog: a warning message box with Retry, Close without saving and Cancel (also Esc).
TSaveFailed askSaveFailedBox(QWidget *PARENT, const QString &FILE, const QString &REASON);

// Writes the parameter file when Auto_save is on, asking ASK after every failure. True when
// the window may close: saved, no automatic save, or closed without saving; false on Cancel
// (also when there is nobody to ask).
bool saveOnClose(const TAskSaveFailed &ASK);

} // namespace telescope

#pragma once
// The console's file dialogs end whole.
//
// The file name box completes what is typed with a list of matching names. Enter accepts the
// dialog while that list is open, and the list stayed on the screen without its dialog, over
// whatever lay below it, and took the operator's next click (a click meant for a window below
// chose a file name there instead). Every file dialog of the console runs through run(), which
// closes such lists with their dialog.
class QFileDialog;

namespace file_dialog {

// Runs DIALOG modally and returns its result (QDialog::Accepted or Rejected).
int run(QFileDialog &dialog);

} // namespace file_dialog

/*
 * Runs a file dialog to its end, then hides those completion lists among its descendants that are
 * still showing.
 */
#include "file_dialog.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileDialog>

namespace file_dialog {

int run(QFileDialog &dialog) {
    const int result = dialog.exec();
    for (QCompleter *completer : dialog.findChildren<QCompleter *>())
        if (completer->popup() && completer->popup()->isVisible())
            completer->popup()->hide();
    return result;
}

} // namespace file_dialog

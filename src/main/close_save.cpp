/*
 * Saves the parameters as the console closes and, when that fails, lets a callback choose between
 * another try, closing anyway and staying open. saveOnClose runs the loop and knows no dialog;
 * askSaveFailedBox is a modal box that fits as its callback.
 */
#include "close_save.h"

#include "frame/language.h"
#include "frame/params.h"
#include "frame/settings.h"
#include "frame/system_init.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <exception>

namespace telescope {

TSaveFailed askSaveFailedBox(QWidget *PARENT, const QString &FILE, const QString &REASON) {
    const auto words = [](const char *name, const char *english) {
        return language::GETCAPTION(QStringLiteral("Main_View"), QLatin1String(name),
                                    QLatin1String(english));
    };
    // The caption's literal \n becomes a line break before the path goes in, so a path such as
    // C:\new stays whole.
    QMessageBox box(QMessageBox::Warning, QApplication::applicationName(),
                    words("Save_failed_msg", "The settings could not be saved."),
                    QMessageBox::NoButton, PARENT);
    // %1 the parameter file, %2 why it could not be written (the system's words).
    box.setInformativeText(
        words("Save_failed_where_msg", "They would have been written to %1.\n\n%2")
            .replace(QLatin1String("\\n"), QLatin1String("\n"))
            .arg(FILE, REASON));
    QPushButton *retry = box.addButton(QMessageBox::Retry);
    QPushButton *discard = box.addButton(words("Close_unsaved_msg", "Close without saving"),
                                         QMessageBox::DestructiveRole);
    QPushButton *cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(retry);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == retry)
        return TSaveFailed::RETRY;
    // Whatever is neither Retry nor discard counts as Cancel.
    return box.clickedButton() == discard ? TSaveFailed::CloseWithoutSaving : TSaveFailed::CANCEL;
}

bool saveOnClose(const TAskSaveFailed &ASK) {
    if (!settings::autoSave())
        return true;
    const QString file = system_init::CONFIGPATH + system_init::CONFIGFILE;
    // Fail, RETRY, fail, RETRY, success makes three saves and two questions, then returns true.
    for (;;) {
        QString reason;
        try {
            params::SAVE_PARAM(QString());
            return true;
        } catch (const std::exception &error) {
            reason = QString::fromLocal8Bit(error.what());
        }
        // Without a callback a failure counts as CANCEL, or the loop would never end.
        switch (ASK ? ASK(file, reason) : TSaveFailed::CANCEL) {
        case TSaveFailed::RETRY:
            // Leaves only the switch, so the loop saves again.
            break;
        case TSaveFailed::CloseWithoutSaving:
            return true;
        case TSaveFailed::CANCEL:
            return false;
        }
    }
}

} // namespace telescope

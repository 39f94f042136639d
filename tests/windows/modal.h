#pragma once
// Answering modal windows from a test: the answer runs inside the window's own event loop,
// as soon as a visible window of the wanted class shows up.
#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace mrtest {

// Runs ANSWER once on the first visible window of class T (checked every 10 ms for 10 s).
template <class T> void onModal(std::function<void(T *)> ANSWER) {
    auto *timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, ANSWER] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *window = qobject_cast<T *>(w); window && window->isVisible()) {
                timer->stop();
                timer->deleteLater();
                ANSWER(window);
                return;
            }
        }
        if (++*tries > 1000) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(10);
}

// Confirms the next file dialog with PATH, or cancels it when PATH is empty.
inline void answerFileDialog(const QString &PATH) {
    onModal<QFileDialog>([PATH](QFileDialog *dialog) {
        if (PATH.isEmpty()) {
            dialog->reject();
            return;
        }
        // Typed into the name box, as the operator would (selectFile waits for the folder
        // to be read).
        if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            name->setText(PATH);
        else
            dialog->selectFile(PATH);
        static_cast<QDialog *>(dialog)->accept(); // QFileDialog::accept checks the name
    });
}

// Closes the next message box with OK and keeps its title and text.
inline void answerMessageBox(QStringList *SEEN) {
    onModal<QMessageBox>([SEEN](QMessageBox *box) {
        if (SEEN)
            *SEEN << box->windowTitle() + ": " + box->text();
        if (QAbstractButton *ok = box->button(QMessageBox::Ok))
            ok->click();
        else
            box->accept();
    });
}

} // namespace mrtest

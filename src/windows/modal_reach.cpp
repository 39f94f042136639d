#include "modal_reach.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace modal_reach {

namespace {

// Watches every window of the program (an application event filter, so dialogs opened
// anywhere, with exec() or otherwise, are seen without their code knowing of it).
class TReach : public QObject {
public:
    explicit TReach(QWidget *window) : QObject(window), window(window) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override {
        if (!watched->isWindowType())
            return false;
        // Blocked: a modal window has just come up, or the window was shown under one. Made a
        // child of the modal window on top it is unblocked at once; the block it was told of
        // is then out of date and goes no further.
        if (e->type() == QEvent::WindowBlocked && watched == window->windowHandle())
            return follow();
        // A modal window has gone (it is off the toolkit's list by now): the next one down is
        // the one to follow, or none. Without this the toolkit, which looks again only at
        // windows it has blocked, would keep the window's old standing.
        if (e->type() == QEvent::Hide && static_cast<QWindow *>(watched)->isModal())
            follow();
        return false;
    }

private:
    // True when the window now follows a modal window.
    bool follow() {
        QWindow *own = window->windowHandle();
        if (!own)
            return false;
        QWindow *modal = QGuiApplication::modalWindow();
        // Never under a window of its own: the chain of parents would turn into a circle.
        if (modal && (modal == own || own->isAncestorOf(modal, QWindow::IncludeTransients)))
            modal = nullptr;
        if (modal) {
            if (!following)
                kept = own->transientParent();
            following = true;
            if (own->transientParent() != modal)
                own->setTransientParent(modal);
            return true;
        }
        if (following) {
            following = false;
            own->setTransientParent(kept);
        }
        return false;
    }

    QWidget *window;
    bool following = false;
    // Its own transient parent (on Wayland the main window), given back once no modal window
    // is left.
    QPointer<QWindow> kept;
};

} // namespace

void keepWithinReach(QWidget *WINDOW) {
    new TReach(WINDOW);
}

} // namespace modal_reach

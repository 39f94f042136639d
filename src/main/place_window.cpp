#include "place_window.h"

#include "frame/placement.h"
#include "windows/form_size.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace placement {

bool compositorPlacesWindows() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void placeBeside(const QWidget *MAIN, QWidget *WINDOW, const QList<const QWidget *> &OTHERS) {
    if (compositorPlacesWindows())
        return;
    QList<QRect> taken;
    for (const QWidget *other : OTHERS)
        if (other && other != WINDOW && other->isVisible())
            taken << other->frameGeometry();
    const QRect mainFrame = MAIN->frameGeometry();
    // A window gets a frame like the main window's (known only once it has been shown).
    const QSize frame = mainFrame.size() - MAIN->size();
    const QScreen *screen = MAIN->screen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    if (!available.isEmpty()) {
        const QSize room = available.size() - frame;
        if (WINDOW->width() > room.width() || WINDOW->height() > room.height()) {
            WINDOW->resize(WINDOW->size().boundedTo(room));
            // Controls placed by the proportional scaling follow the smaller window, rather
            // than standing beyond its edge.
            size::SET_OBJECTS(WINDOW);
        }
    }
    WINDOW->move(beside(mainFrame, WINDOW->size() + frame, available, taken));
}

namespace {

bool isWindowKind(const QWidget *window) {
    const Qt::WindowType type = window->windowType();
    return window->isWindow() && (type == Qt::Window || type == Qt::Dialog || type == Qt::Tool);
}

// Watches every widget's Show, and every native window's: a window's native handle exists by
// the first, and it is not yet mapped, so the transient parent goes out with the window's
// first appearance. The second comes after the widget's own showing (which sets the size of a
// scaled window and the place Qt would centre a dialog at) and just before the screen maps it.
class TransientKeeper : public QObject {
public:
    TransientKeeper(QWidget *main, TFirstWindows first)
        : QObject(main), main(main), first(std::move(first)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::Show)
            return false;
        if (watched->isWidgetType())
            keep(static_cast<QWidget *>(watched));
        else if (auto *handle = qobject_cast<QWindow *>(watched))
            place(handle);
        return false;
    }

private:
    void keep(QWidget *window) const {
        if (window == main || window->parentWidget() || !isWindowKind(window))
            return;
        QWindow *handle = window->windowHandle();
        if (!handle || handle->transientParent())
            return;
        main->winId(); // the main window's native handle, made if it has none yet
        if (QWindow *mainHandle = main->windowHandle())
            handle->setTransientParent(mainHandle);
    }

    void place(const QWindow *handle) const {
        if (handle == main->windowHandle() || !main->isVisible())
            return;
        for (QWidget *window : QApplication::topLevelWidgets())
            if (window->windowHandle() == handle && isWindowKind(window)) {
                QList<const QWidget *> others = first ? first() : QList<const QWidget *>();
                for (const QWidget *other : QApplication::topLevelWidgets())
                    if (other != main && isWindowKind(other) && !others.contains(other))
                        others << other;
                placeBeside(main, window, others);
                return;
            }
    }

    QWidget *main;
    TFirstWindows first;
};

} // namespace

void keepWithMainWindow(QWidget *MAIN, TFirstWindows FIRST) {
    QCoreApplication::instance()->installEventFilter(new TransientKeeper(MAIN, std::move(FIRST)));
}

} // namespace placement

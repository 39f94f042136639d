#include "place_window.h"

#include "frame/placement.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace placement {

bool compositorPlacesWindows() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void PLACE_BESIDE(const QWidget *MAIN, QWidget *WINDOW,
                  std::initializer_list<const QWidget *> OTHERS) {
    if (compositorPlacesWindows())
        return;
    QList<QRect> taken;
    for (const QWidget *other : OTHERS)
        if (other && other != WINDOW && other->isVisible())
            taken << other->frameGeometry();
    const QRect mainFrame = MAIN->frameGeometry();
    // A window gets a frame like the main window's (known only once it has been shown).
    const QSize size = WINDOW->size() + (mainFrame.size() - MAIN->size());
    const QScreen *screen = MAIN->screen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    WINDOW->move(BESIDE(mainFrame, size, available, taken));
}

namespace {

// Watches every widget's Show: a window's native handle exists by then, and it is not yet
// mapped, so the transient parent goes out with the window's first appearance.
class TransientKeeper : public QObject {
public:
    explicit TransientKeeper(QWidget *main) : QObject(main), main(main) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType())
            keep(static_cast<QWidget *>(watched));
        return false;
    }

private:
    void keep(QWidget *window) const {
        const Qt::WindowType type = window->windowType();
        if (window == main || !window->isWindow() || window->parentWidget() ||
            (type != Qt::Window && type != Qt::Dialog && type != Qt::Tool))
            return;
        QWindow *handle = window->windowHandle();
        if (!handle || handle->transientParent())
            return;
        main->winId(); // the main window's native handle, made if it has none yet
        if (QWindow *mainHandle = main->windowHandle())
            handle->setTransientParent(mainHandle);
    }

    QWidget *main;
};

} // namespace

void keepWithMainWindow(QWidget *MAIN) {
    QCoreApplication::instance()->installEventFilter(new TransientKeeper(MAIN));
}

} // namespace placement

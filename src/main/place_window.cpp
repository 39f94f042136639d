#include "place_window.h"

#include "frame/placement.h"

#include <QScreen>
#include <QWidget>

namespace placement {

void PLACE_BESIDE(const QWidget *MAIN, QWidget *WINDOW,
                  std::initializer_list<const QWidget *> OTHERS) {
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

} // namespace placement

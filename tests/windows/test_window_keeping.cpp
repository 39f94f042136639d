// The auxiliary windows belong to the main window as far as the desktop can tell: each one is
// transient for it when it appears, so that a window manager or a Wayland compositor (which
// places windows itself and ignores the positions a program asks for) keeps it with the main
// window: above it, raised and minimised with it. Where the platform honours positions, each
// opens beside the main window at the size it opens with, inside the screen.
#include "frame/params.h"
#include "frame/placement.h"
#include "frame/size.h"
#include "main/application.h"
#include "main/place_window.h"
#include "main/telescope.h"
#include "windows/emergency.h"
#include "windows/iocontrol.h"
#include "windows/list.h"
#include "windows/manual.h"
#include "windows/params_edit.h"
#include "windows/presel_add.h"
#include "windows/preselect.h"
#include "windows/scope_view.h"

#include <QMessageBox>
#include <QScreen>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>
#include <tuple>

namespace {

// Whether a window of frame size SIZE fits on AVAILABLE beside MAIN (right, left, below or
// above it, GAP apart) without covering it.
bool roomBeside(const QRect &main, const QSize &size, const QRect &available) {
    const int gap = placement::GAP;
    const bool high = size.height() <= available.height(), wide = size.width() <= available.width();
    return (high && (available.right() - main.right() - gap >= size.width() ||
                     main.left() - available.left() - gap >= size.width())) ||
           (wide && (available.bottom() - main.bottom() - gap >= size.height() ||
                     main.top() - available.top() - gap >= size.height()));
}

// The main window small at the top left of the screen, its scale (which the other windows
// take over as they open) given: design size 1, or grown by the operator to 1.8.
class WindowPlaces : public ::testing::TestWithParam<double> {
protected:
    void SetUp() override {
        params::clearParams();
        params::INIT_PARAM();
        params::SET_PARAM("Window_Scale", "No"); // the scale below stays as set
        windows = createWindows();
        params::SET_PARAM("LX200_Server", "Off"); // no server on the shipped port
        main = windows->Main_View.get();
        available = main->screen()->availableGeometry();
        main->setGeometry(QRect(available.topLeft(), QSize(300, 260)));
        main->show();
        size::WIN_SCALE = GetParam() != 1.0;
        size::WIN_RESIZE = GetParam();
    }
    void TearDown() override {
        size::WIN_SCALE = false;
        size::WIN_RESIZE = 1.0;
    }

    // The window as it opens: inside the screen, clear of the main window where there is room.
    void expectPlaced(const char *name, const QWidget *window) const {
        SCOPED_TRACE(name);
        const QRect frame = window->frameGeometry();
        EXPECT_TRUE(available.contains(frame))
            << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        if (roomBeside(main->frameGeometry(), frame.size(), available)) {
            EXPECT_FALSE(frame.intersects(main->frameGeometry()))
                << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        }
    }

    std::unique_ptr<TApp_Windows> windows;
    TMain_View *main = nullptr;
    QRect available;
};

TEST_P(WindowPlaces, EveryWindowOpensBesideTheMainWindowInsideTheScreen) {
    // Opened as the operator opens them: the main window's requests, else the window's show.
    const auto asked = [this](void (TMain_View::*request)()) {
        return [this, request] { (main->*request)(); };
    };
    const auto shown = [](QWidget *window) { return [window] { window->show(); }; };
    const std::tuple<const char *, std::function<void()>, QWidget *> auxiliary[] = {
        {"manual", asked(&TMain_View::manualRequested), windows->manual()},
        {"orientation", asked(&TMain_View::scopeRequested), windows->scope()},
        {"observing list", asked(&TMain_View::preselectRequested), windows->preselect()},
        {"IO panel", asked(&TMain_View::ioPanelRequested), windows->ioPanel()},
        {"add dialog", shown(windows->addDialog()), windows->addDialog()},
        {"catalogue", shown(windows->catalogue()), windows->catalogue()},
        {"emergency", shown(windows->emergency()), windows->emergency()},
        {"parameters", shown(windows->paramEditor()), windows->paramEditor()},
    };
    for (const auto &[name, open, window] : auxiliary) {
        open();
        expectPlaced(name, window);
        window->hide();
    }
    // The error report, whichever window is active.
    Application::reportError(QStringLiteral("a fault"));
    QMessageBox *report = nullptr;
    for (QWidget *window : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(window); box && box->isVisible())
            report = box;
    ASSERT_TRUE(report);
    expectPlaced("error report", report);
    report->close();
}

// The observing list at 1.8 is larger than the offscreen screen: shrunk to it, not run off it.
TEST_P(WindowPlaces, AWindowLargerThanTheScreenIsShrunkToIt) {
    TF_preselect *list = windows->preselect();
    list->show();
    EXPECT_LE(list->frameGeometry().width(), available.width());
    EXPECT_LE(list->frameGeometry().height(), available.height());
    list->hide();
}

INSTANTIATE_TEST_SUITE_P(Scales, WindowPlaces, ::testing::Values(1.0, 1.8));

} // namespace

TEST(WindowKeeping, EveryAuxiliaryWindowIsTransientForTheMainWindowAsItAppears) {
    params::clearParams();
    params::INIT_PARAM();
    const std::unique_ptr<TApp_Windows> windows = createWindows();
    params::SET_PARAM("LX200_Server", "Off"); // no server on the shipped port
    TMain_View *main = windows->Main_View.get();
    main->show();
    ASSERT_TRUE(main->windowHandle());
    EXPECT_EQ(main->windowHandle()->transientParent(), nullptr);

    const std::pair<const char *, QWidget *> auxiliary[] = {
        {"manual", windows->manual()},
        {"orientation", windows->scope()},
        {"observing list", windows->preselect()},
        {"add dialog", windows->addDialog()},
        {"catalogue", windows->catalogue()},
        {"IO panel", windows->ioPanel()},
        {"emergency", windows->emergency()},
        {"parameters", windows->paramEditor()},
    };
    for (const auto &[name, window] : auxiliary) {
        SCOPED_TRACE(name);
        window->show();
        ASSERT_TRUE(window->windowHandle());
        EXPECT_EQ(window->windowHandle()->transientParent(), main->windowHandle());
        // Hidden and shown again: still its main window's.
        window->hide();
        window->show();
        EXPECT_EQ(window->windowHandle()->transientParent(), main->windowHandle());
        window->hide();
    }
    // A window with a parent of its own keeps it: a message box over the observing list
    // belongs to the list.
    QMessageBox box(QMessageBox::Information, "Mountrix Remote", "text", QMessageBox::Ok,
                    windows->preselect());
    windows->preselect()->show();
    box.show();
    EXPECT_EQ(box.windowHandle()->transientParent(), windows->preselect()->windowHandle());
    box.hide();
    windows->preselect()->hide();
    // Here the platform (offscreen) honours positions; only a compositor's platform is left to
    // place the windows itself.
    EXPECT_FALSE(placement::compositorPlacesWindows());
}

// The auxiliary windows belong to the main window as far as the desktop can tell: each one is
// transient for it when it appears, so that a window manager or a Wayland compositor (which
// places windows itself and ignores the positions a program asks for) keeps it with the main
// window: above it, raised and minimised with it.
#include "frame/params.h"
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
#include <QWindow>
#include <gtest/gtest.h>

TEST(WindowKeeping, EveryAuxiliaryWindowIsTransientForTheMainWindowAsItAppears) {
    params::CLEAR_PARAMS();
    params::INIT_PARAM();
    const std::unique_ptr<TApp_Windows> windows = createWindows();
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

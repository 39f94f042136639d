// The emergency window takes the mouse while the console's modal dialogs run: clicks that come
// as the window system's (through the window, where the toolkit applies modality) reach its
// picture under one dialog, under nested ones, after the inner one has closed and after the
// dialog has gone; every other window stays blocked while a dialog runs.
#include "links/ctrl_session.h"
#include "windows/emergency.h"

#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>

namespace {

using ctrl_session::EmergencyState;

// Counts the left-button releases that reach a widget.
class Releases : public QObject {
public:
    explicit Releases(QWidget *target) : target(target) { target->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override {
        if (watched == target && e->type() == QEvent::MouseButtonRelease)
            ++count;
        return false;
    }

private:
    QWidget *target;
};

// A left click on the middle of TARGET as the window system delivers one: to its top-level
// window, which a modal window may block. True when the click reached TARGET.
bool clickReaches(QWidget *target) {
    Releases releases(target);
    QWindow *window = target->window()->windowHandle();
    if (!window)
        return false;
    QTest::mouseClick(window, Qt::LeftButton, {},
                      target->mapTo(target->window(), target->rect().center()));
    return releases.count == 1;
}

// Runs DIALOG with exec(), as the console does, and WHILE inside its loop; the dialog is
// rejected afterwards.
void whileRunning(QDialog &dialog, const std::function<void()> &WHILE) {
    QTimer::singleShot(0, &dialog, [&dialog, WHILE] {
        WHILE();
        dialog.reject();
    });
    dialog.exec();
}

class EmergencyReach : public ::testing::Test {
protected:
    void SetUp() override {
        emergency.show();
        other.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&emergency));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    }
    ctrl_session::CtrlSession session; // no link: the stop waits for one
    TF_Emergency emergency{&session};
    QPushButton other{QStringLiteral("another console window")};
};

TEST_F(EmergencyReach, TheStopIsGivenByAClickWhileACatalogueLikeDialogRuns) {
    QDialog catalogue; // parentless, as the console's dialogs are
    whileRunning(catalogue, [&] {
        EXPECT_TRUE(QApplication::activeModalWidget() == &catalogue);
        EXPECT_FALSE(clickReaches(&other)); // still modal to the rest of the console
        EXPECT_TRUE(clickReaches(emergency.Image1()));
    });
    EXPECT_EQ(session.emergencyState(), EmergencyState::StopWaiting);
    EXPECT_FALSE(catalogue.isVisible());
}

// Dialogs with and without a parent, nested: the stop within reach at every level, after the
// inner one has closed, and once none is left; the other window blocked until then. The window's
// own transient parent (the main window, on Wayland) is given back.
TEST_F(EmergencyReach, NestedDialogsWithAndWithoutParentsNeverHideTheStop) {
    emergency.windowHandle()->setTransientParent(other.windowHandle());
    const struct {
        const char *name;
        bool innerHasParent;
    } cases[] = {{"inner box of the outer dialog", true}, {"inner parentless dialog", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDialog outer;
        whileRunning(outer, [&] {
            EXPECT_TRUE(clickReaches(emergency.Image1()));
            {
                QMessageBox inner(QMessageBox::Information, QStringLiteral("t"),
                                  QStringLiteral("x"), QMessageBox::Ok,
                                  c.innerHasParent ? &outer : nullptr);
                whileRunning(inner, [&] {
                    EXPECT_FALSE(clickReaches(&other));
                    EXPECT_TRUE(clickReaches(emergency.Image1()));
                });
            }
            // The inner one is closed and gone: the outer one still runs.
            EXPECT_FALSE(clickReaches(&other));
            EXPECT_TRUE(clickReaches(emergency.Image1()));
        });
        EXPECT_TRUE(clickReaches(&other));
        EXPECT_TRUE(clickReaches(emergency.Image1()));
        EXPECT_EQ(emergency.windowHandle()->transientParent(), other.windowHandle());
    }
}

// Shown while a dialog runs (a stop latched from the keyboard brings it up), and hidden and
// shown again under it.
TEST_F(EmergencyReach, AWindowShownWhileADialogRunsTakesTheClickToo) {
    emergency.hide();
    QDialog dialog;
    whileRunning(dialog, [&] {
        emergency.show();
        EXPECT_TRUE(clickReaches(emergency.Image1()));
        emergency.hide();
        emergency.show();
        EXPECT_TRUE(clickReaches(emergency.Image1()));
    });
    EXPECT_EQ(session.emergencyState(), EmergencyState::StopWaiting);
}

// The release is within reach as well: its menu opens from the window's menu bar and its entry
// takes the click.
TEST_F(EmergencyReach, TheReleaseEntryTakesTheClickWhileADialogRuns) {
    session.emergency(true);
    QDialog dialog;
    whileRunning(dialog, [&] {
        QMenuBar *bar = emergency.menuBar();
        const QRect entry = bar->actionGeometry(emergency.UnlockEnable1());
        QTest::mouseClick(emergency.windowHandle(), Qt::LeftButton, {},
                          bar->mapTo(&emergency, entry.center()));
        QMenu *menu = emergency.UnlockEnable1()->menu();
        ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 5000));
        QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {},
                          menu->actionGeometry(emergency.Unlock1()).center());
    });
    EXPECT_EQ(session.emergencyState(), EmergencyState::ReleaseWaiting);
}

} // namespace

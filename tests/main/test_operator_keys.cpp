// The operator's safety paths through the whole console: the emergency stop that waits for the
// link instead of pretending, and the keys that send exactly what the mouse sends.
#include "links/ctrl_protocol.h"
#include "main_view_fixture.h"
#include "windows/emergency.h"
#include "windows/manual.h"

#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>

namespace cp = ctrl_protocol;

TEST_F(MainViewTest, EmergencyStopWithoutLinkWaitsAndGoesOutFirstOnReconnect) {
    const quint16 port = ctrl.port();
    ctrl.server.close();
    view->FormActivate();
    QTest::mouseClick(F_Emergency->Image1(), Qt::LeftButton);
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(F_Emergency->PENDING());
    EXPECT_NE(F_Emergency->BACKGROUND(), QColor(255, 0, 0)); // not shown as done
    EXPECT_TRUE(view->SESSION->EMERGENCY_IS_PENDING());

    // The controller comes: the stop is its first message, and only then the window is red.
    view->GoTo_RA()->setText("5h");
    view->GoTo_Dec()->setText("10");
    ASSERT_TRUE(ctrl.server.listen(QHostAddress::LocalHost, port));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->SESSION->LINK_IS_UP(); }));
    view->B_GoToClick();
    EXPECT_EQ(ctrl.take(20).toHex(), cp::ENCODE_EMERGENCY(true).toHex());
    EXPECT_EQ(cp::MSG_TYPE(ctrl.take(20)), cp::MT_POSITION); // the go-to after it
    EXPECT_FALSE(F_Emergency->PENDING());
    EXPECT_EQ(F_Emergency->BACKGROUND(), QColor(255, 0, 0));
    EXPECT_FALSE(view->SESSION->EMERGENCY_IS_PENDING());

    // Connected, Unlock is sent at once and shown at once.
    F_Emergency->Unlock1()->trigger();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(ctrl.take(20).toHex(), cp::ENCODE_EMERGENCY(false).toHex());
    EXPECT_FALSE(F_Emergency->STOPPED());
}

TEST_F(MainViewTest, KeysSendWhatTheMouseSends) {
    connectLink();
    F_Manual->show();
    const auto key = [](QWidget *to, QEvent::Type type, int code, bool repeat = false,
                        Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent event(type, code, mods, QString(), repeat);
        QApplication::sendEvent(to, &event);
    };

    // The mouse on the Up button, then the Up key: the same press and release bytes.
    F_Manual->Button1MouseDown();
    F_Manual->Button1MouseUp();
    const QByteArray mouse = ctrl.take(40);
    key(F_Manual->Button3(), QEvent::KeyPress, Qt::Key_Up);
    key(F_Manual->Button3(), QEvent::KeyRelease, Qt::Key_Up, true); // auto-repeat: ignored
    key(F_Manual->Button3(), QEvent::KeyPress, Qt::Key_Up, true);
    key(F_Manual->Button3(), QEvent::KeyRelease, Qt::Key_Up);
    EXPECT_EQ(ctrl.take(40).toHex(), mouse.toHex());

    // Space cycles the speed (nothing sent), and the next direction carries it.
    const QString slow = F_Manual->Button3()->text();
    key(F_Manual, QEvent::KeyPress, Qt::Key_Space);
    key(F_Manual, QEvent::KeyRelease, Qt::Key_Space);
    EXPECT_NE(F_Manual->Button3()->text(), slow);
    key(F_Manual, QEvent::KeyPress, Qt::Key_Left);
    EXPECT_EQ(ctrl.take(20).toHex(), cp::ENCODE_BUTTONS(signals_::BLEFT, 2).toHex());
    key(F_Manual, QEvent::KeyRelease, Qt::Key_Left);
    EXPECT_EQ(ctrl.take(20).toHex(), cp::ENCODE_BUTTONS(0, 2).toHex());

    // Esc from another console window stops; Ctrl+Space is the emergency stop.
    key(F_Manual->Button1(), QEvent::KeyPress, Qt::Key_Escape);
    EXPECT_EQ(ctrl.take(20).toHex(), cp::ENCODE_BUTTONS(signals_::BSTOP, 0).toHex());
    key(F_Manual, QEvent::KeyPress, Qt::Key_Space, false, Qt::ControlModifier);
    EXPECT_EQ(ctrl.take(20).toHex(), cp::ENCODE_EMERGENCY(true).toHex());

    // In the main window the menu shows them.
    EXPECT_EQ(view->findChild<QAction *>("Stop1")->shortcut(), QKeySequence(Qt::Key_Escape));
    EXPECT_EQ(view->findChild<QAction *>("EmergencyStop1")->shortcut(),
              QKeySequence(Qt::CTRL | Qt::Key_Space));

    // Esc closes a modal dialog and stops nothing.
    QDialog dialog;
    dialog.setModal(true);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeModalWidget() == &dialog; }));
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    view->B_TrackClick();
    EXPECT_EQ(ctrl.take(20).toHex(), cp::ENCODE_BUTTONS(signals_::BTRACK, 0).toHex());
}

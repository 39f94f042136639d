// The operator's safety paths through the whole console: the emergency stop that waits for the
// link instead of pretending, and the keys that send exactly what the mouse sends.
#include "links/ctrl_protocol.h"
#include "main_view_fixture.h"
#include "windows/emergency.h"
#include "windows/manual.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

namespace cp = ctrl_protocol;

TEST_F(MainViewTest, EmergencyStopIsRedOnlyOnceTheControllerConfirmsIt) {
    const quint16 port = ctrl.port();
    ctrl.server.close();
    // Given before the main window's first activation, with Emergency_Button = No: the window
    // with its release comes at once, showing the wait, and the activation leaves it shown.
    view->session()->emergency(true);
    ASSERT_TRUE(windows->fEmergency);
    TF_Emergency *emergency = windows->emergency();
    EXPECT_TRUE(emergency->isVisible());
    view->FormActivate();
    EXPECT_TRUE(emergency->isVisible());
    EXPECT_TRUE(emergency->pending());
    QTest::mouseClick(emergency->Image1(), Qt::LeftButton);
    EXPECT_TRUE(emergency->pending());
    EXPECT_NE(emergency->background(), QColor(255, 0, 0)); // not shown as done
    EXPECT_TRUE(view->session()->emergencyIsPending());

    // The controller comes: the stop is its first message; written is not yet done.
    view->GoTo_RA()->setText("5h");
    view->GoTo_Dec()->setText("10");
    ASSERT_TRUE(ctrl.server.listen(QHostAddress::LocalHost, port));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->session()->linkIsUp(); }));
    view->B_GoToClick();
    EXPECT_EQ(ctrl.take(20).toHex(), cp::encodeEmergency(true).toHex());
    EXPECT_EQ(cp::msgType(ctrl.take(20)), cp::MT_POSITION); // the go-to after it
    EXPECT_TRUE(emergency->pending());
    EXPECT_FALSE(view->session()->emergencyIsPending());
    deliver(cp::encodeEmergencyState(1));
    EXPECT_FALSE(emergency->pending());
    EXPECT_EQ(emergency->background(), QColor(255, 0, 0));

    // The release goes out at once and waits for the controller's word too.
    emergency->Unlock1()->trigger();
    EXPECT_EQ(ctrl.take(20).toHex(), cp::encodeEmergency(false).toHex());
    EXPECT_TRUE(emergency->pending());
    EXPECT_FALSE(emergency->stopped());
    deliver(cp::encodeEmergencyState(0));
    EXPECT_FALSE(emergency->pending());
    EXPECT_NE(emergency->background(), QColor(255, 0, 0));
}

// The path black-holes: the emergency stop given now goes into a connection that leads
// nowhere. It is not lost: once that connection is dropped for its silence, the stop is the
// first message of the next one, and the window turns red only on the controller's report.
TEST_F(MainViewTest, AnEmergencyStopIntoASilentLinkIsTheNextConnectionsFirstMessage) {
    view->session()->watchdog.silent = 200; // ms: the shipped 3 s and 10 s, shortened
    view->session()->watchdog.drop = 600;
    connectLink();
    deliver(cp::encodePosition(0, 0, 0, cp::CTRL_TRACKING));
    view->emergencyStopKey();
    TF_Emergency *emergency = windows->emergency();
    EXPECT_TRUE(emergency->pending());
    EXPECT_EQ(ctrl.take(20).toHex(), cp::encodeEmergency(true).toHex()); // into the void
    ASSERT_TRUE(QTest::qWaitFor([&] { return ctrl.accepted == 2; }, 5000));
    EXPECT_EQ(ctrl.take(20).toHex(), cp::encodeEmergency(true).toHex());
    EXPECT_TRUE(emergency->pending());
    deliver(cp::encodeEmergencyState(1));
    EXPECT_FALSE(emergency->pending());
    EXPECT_EQ(emergency->background(), QColor(255, 0, 0));
}

// With Emergency_Button = No the stop still has its release within reach: the Telescope menu's
// entry beside "Emergency stop", and the emergency window shown while the stop is latched,
// whether the controller reported it or the operator gave it; it goes once released.
TEST_F(MainViewTest, EveryLatchedStopCanBeReleasedFromTheMainWindow) {
    params::SET_PARAM("Emergency_Button", "No");
    connectLink();
    QAction *release = view->findChild<QAction *>("EmergencyRelease1");
    ASSERT_TRUE(release);
    const QList<QAction *> entries = view->findChild<QMenu *>("File3")->actions(); // Telescope
    const qsizetype stopAt = entries.indexOf(view->findChild<QAction *>("EmergencyStop1"));
    ASSERT_GE(stopAt, 0);
    EXPECT_EQ(entries.value(stopAt + 1), release);
    EXPECT_FALSE(release->isEnabled());
    const auto shown = [this] { return windows->fEmergency && windows->fEmergency->isVisible(); };
    EXPECT_FALSE(shown());

    deliver(cp::encodeEmergencyState(1)); // the controller's own stop, answered with ours
    EXPECT_EQ(ctrl.take(20).toHex(), cp::encodeEmergency(true).toHex());
    EXPECT_TRUE(shown());
    EXPECT_TRUE(release->isEnabled());
    view->FormActivate(); // the main window activated again: the parameter does not hide it
    EXPECT_TRUE(shown());
    // One name for the release, in the menu, in the window and in the hint.
    const QString name = QString(release->text()).remove('&');
    EXPECT_EQ(QString(windows->fEmergency->Unlock1()->text()).remove('&'), name);
    EXPECT_TRUE(view->texts().emergencyHintMsg.contains(name))
        << view->texts().emergencyHintMsg.toStdString();

    release->trigger();
    release->trigger(); // disabled while the release waits: nothing more
    view->emergencyRelease1Click();
    EXPECT_EQ(ctrl.take(20).toHex(), cp::encodeEmergency(false).toHex());
    QTest::qWait(50);
    EXPECT_TRUE(ctrl.received.isEmpty());
    EXPECT_FALSE(release->isEnabled());
    EXPECT_TRUE(shown()); // not released until the controller says so
    deliver(cp::encodeEmergencyState(0));
    EXPECT_FALSE(shown());
    EXPECT_FALSE(release->isEnabled());

    view->findChild<QAction *>("EmergencyStop1")->trigger(); // the operator's Ctrl+Space
    EXPECT_EQ(ctrl.take(20).toHex(), cp::encodeEmergency(true).toHex());
    EXPECT_TRUE(shown());
    EXPECT_TRUE(release->isEnabled()); // also before the controller has confirmed it
}

// The release on focus loss comes at once, well before the 3 s after which a silent controller
// would have everything released anyway: this controller keeps reporting, and the release must
// arrive within a second.
TEST_F(MainViewTest, ManualWindowReleasesWhatWasHeldWhenItLosesTheFocus) {
    connectLink();
    QTimer reports;
    QObject::connect(&reports, &QTimer::timeout, [this] { ctrl.send(quietMessage()); });
    reports.start(100);
    view->show();
    TF_Manual *manual = windows->manual();
    manual->show();
    manual->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return manual->isActiveWindow(); }));
    QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    QApplication::sendEvent(manual, &left);
    EXPECT_EQ(ctrl.take(20).toHex(), cp::encodeButtons(signals_::BLEFT, 1).toHex());
    // The key-up goes to whichever window has the focus now: the main window takes it.
    QElapsedTimer clock;
    clock.start();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ctrl.received.size() >= 20; }, 1000))
        << "nothing released within a second of the focus loss";
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_EQ(ctrl.take(20).toHex(), cp::encodeButtons(0, 1).toHex());
    EXPECT_EQ(view->session()->heldDirections(), 0);
    EXPECT_TRUE(view->session()->linkIsUp()); // the controller never went silent
}

TEST_F(MainViewTest, KeysSendWhatTheMouseSends) {
    connectLink();
    TF_Manual *manual = windows->manual();
    manual->show();
    const auto key = [](QWidget *to, QEvent::Type type, int code, bool repeat = false,
                        Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent event(type, code, mods, QString(), repeat);
        QApplication::sendEvent(to, &event);
    };

    // The mouse on the Up button, then the Up key: the same press and release bytes.
    manual->Button1MouseDown();
    manual->Button1MouseUp();
    const QByteArray mouse = ctrl.take(40);
    key(manual->Button3(), QEvent::KeyPress, Qt::Key_Up);
    key(manual->Button3(), QEvent::KeyRelease, Qt::Key_Up, true); // auto-repeat: ignored
    key(manual->Button3(), QEvent::KeyPress, Qt::Key_Up, true);
    key(manual->Button3(), QEvent::KeyRelease, Qt::Key_Up);
    EXPECT_EQ(ctrl.take(40).toHex(), mouse.toHex());

    // Space cycles the speed (nothing sent), and the next direction carries it.
    const QString slow = manual->Button3()->text();
    key(manual, QEvent::KeyPress, Qt::Key_Space);
    key(manual, QEvent::KeyRelease, Qt::Key_Space);
    EXPECT_NE(manual->Button3()->text(), slow);
    key(manual, QEvent::KeyPress, Qt::Key_Left);
    EXPECT_EQ(ctrl.take(20).toHex(), cp::encodeButtons(signals_::BLEFT, 2).toHex());
    key(manual, QEvent::KeyRelease, Qt::Key_Left);
    EXPECT_EQ(ctrl.take(20).toHex(), cp::encodeButtons(0, 2).toHex());

    // Esc from another console window stops; Ctrl+Space is the emergency stop.
    key(manual->Button1(), QEvent::KeyPress, Qt::Key_Escape);
    EXPECT_EQ(ctrl.take(20).toHex(), cp::encodeButtons(signals_::BSTOP, 0).toHex());
    key(manual, QEvent::KeyPress, Qt::Key_Space, false, Qt::ControlModifier);
    EXPECT_EQ(ctrl.take(20).toHex(), cp::encodeEmergency(true).toHex());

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
    EXPECT_EQ(ctrl.take(20).toHex(), cp::encodeButtons(signals_::BTRACK, 0).toHex());
}

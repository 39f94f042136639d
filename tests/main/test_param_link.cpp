// The controller's parameter set through the main window: Parameters2 requests it, the object
// line says so, the editor opens from the periodic cycle once the set is complete, and the
// object line comes back afterwards.
#include "links/ctrl_protocol.h"
#include "main_view_fixture.h"
#include "windows/params_edit.h"

#include <QElapsedTimer>

namespace cp = ctrl_protocol;

TEST_F(MainViewTest, ControllerParametersOpenTheEditorOnceComplete) {
    connectLink();
    view->model()->setCurrentObject("M 42");
    view->findChild<QAction *>("Parameters2")->trigger();
    EXPECT_EQ(ctrl.take(20).toHex(), cp::encodeParamRequest().toHex());
    EXPECT_EQ(view->L_Object()->text(), "Receiving parameters");

    const QByteArray text = "[Site]\nLatitude = 52\n";
    QByteArray answer;
    for (const QByteArray &line :
         {QByteArray("[Site]\n"), QByteArray("Latitude = 52\n"), cp::digestLine(text)})
        for (const QByteArray &packet : cp::ctrlTextPackets(line))
            answer += packet;
    answer += cp::encodeCtrlParamEnd();

    // The editor is shown modally from a tick: Exit closes it without sending anything.
    int opened = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (windows->paramEditor()->isVisible()) {
            ++opened;
            EXPECT_TRUE(windows->paramEditor()->REMOTE_EDIT);
            windows->paramEditor()->done(Tparam_view::MR_CLOSE);
        }
    });
    watch.start(5);
    ctrl.send(answer);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return opened > 0 && !windows->paramEditor()->isVisible(); }));
    QTest::qWait(50); // more ticks: the editor does not open again
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(view->L_Object()->text(), "M 42");
    EXPECT_TRUE(ctrl.received.isEmpty());
}

// The editor is modal, but the cycle goes on while it is open: a lost link is rebuilt, a stop
// given meanwhile goes out first on the new connection, and the watchdog still counts.
TEST_F(MainViewTest, TheCycleGoesOnWhileTheEditorIsOpen) {
    connectLink();
    view->session()->watchdog = {300, 60000};
    Tparam_view *editor = windows->paramEditor();
    QByteArray answer;
    const QByteArray text = "[Site]\nLatitude = 52\n";
    for (const QByteArray &line :
         {QByteArray("[Site]\n"), QByteArray("Latitude = 52\n"), cp::digestLine(text)})
        for (const QByteArray &packet : cp::ctrlTextPackets(line))
            answer += packet;
    answer += cp::encodeCtrlParamEnd();
    view->Parameters2Click();
    ctrl.take(20);

    // Run from inside the editor's own event loop.
    enum { WaitEditor, WaitDown, WaitReconnect, WaitSilent, DONE } step = WaitEditor;
    QElapsedTimer running;
    running.start();
    int accepted = 0;
    int stuckAt = -1;
    QByteArray firstOnNewLink;
    // The stop is given the moment the session sees the link go: it must wait for the next one.
    QObject context; // the connection ends with this test
    QObject::connect(view->session(), &ctrl_session::CtrlSession::linkChanged, &context,
                     [&](ctrl_session::LinkState state) {
                         if (state != ctrl_session::LinkState::NotConnected || step != WaitDown)
                             return;
                         ctrl.received.clear();
                         view->emergencyStopKey();
                         step = WaitReconnect;
                     });
    QTimer script;
    QObject::connect(&script, &QTimer::timeout, [&] {
        if (step == WaitEditor && editor->isVisible()) {
            accepted = ctrl.accepted;
            ctrl.peer->abort();
            step = WaitDown;
        } else if (step == WaitReconnect && ctrl.accepted > accepted &&
                   ctrl.received.size() >= 20) {
            firstOnNewLink = ctrl.received.left(20);
            step = WaitSilent;
        } else if (step == WaitSilent && !view->session()->responding()) {
            step = DONE;
            editor->done(Tparam_view::MR_CLOSE);
        } else if (running.elapsed() > 8000 && editor->isVisible()) {
            stuckAt = step; // the cycle stood still while the editor was open
            editor->done(Tparam_view::MR_CLOSE);
        }
    });
    script.start(5);
    ctrl.send(answer);
    (void)QTest::qWaitFor([&] { return step == DONE || running.elapsed() > 9000; }, 10000);
    ASSERT_EQ(stuckAt, -1);
    ASSERT_EQ(step, DONE);
    EXPECT_EQ(firstOnNewLink.toHex(), cp::encodeEmergency(true).toHex());
}

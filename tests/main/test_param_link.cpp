// The controller's parameter set through the main window: Parameters2 requests it, the object
// line says so, the editor opens from the periodic cycle once the set is complete, and the
// object line comes back afterwards.
#include "links/ctrl_protocol.h"
#include "main_view_fixture.h"
#include "windows/params_edit.h"

namespace cp = ctrl_protocol;

TEST_F(MainViewTest, ControllerParametersOpenTheEditorOnceComplete) {
    connectLink();
    view->L_Object()->setText("M 42");
    view->findChild<QAction *>("Parameters2")->trigger();
    EXPECT_EQ(ctrl.take(20).toHex(), cp::ENCODE_PARAM_REQUEST().toHex());
    EXPECT_EQ(view->L_Object()->text(), "Receiving parameters");

    const QByteArray text = "[Site]\nLatitude = 52\n";
    QByteArray answer;
    for (const QByteArray &line :
         {QByteArray("[Site]\n"), QByteArray("Latitude = 52\n"), cp::DIGEST_LINE(text)})
        for (const QByteArray &packet : cp::CTRL_TEXT_PACKETS(line))
            answer += packet;
    answer += cp::ENCODE_CTRL_PARAM_END();

    // The editor is shown modally from a tick: Exit closes it without sending anything.
    int opened = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (param_view->isVisible()) {
            ++opened;
            EXPECT_TRUE(param_view->REMOTE_EDIT);
            param_view->done(Tparam_view::MR_CLOSE);
        }
    });
    watch.start(5);
    ctrl.send(answer);
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened > 0 && !param_view->isVisible(); }));
    QTest::qWait(50); // more ticks: the editor does not open again
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(view->L_Object()->text(), "M 42");
    EXPECT_TRUE(ctrl.received.isEmpty());
}

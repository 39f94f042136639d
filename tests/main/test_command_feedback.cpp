// The main window against a scripted controller on loopback: what it says about a command
// lasts until the next one, and its object line and position fields claim nothing the
// controller has not reported.
#include "frame/colors.h"
#include "links/ctrl_protocol.h"
#include "main_view_fixture.h"

#include <QPushButton>

#include <optional>

namespace cp = ctrl_protocol;

namespace {

QColor background(const QWidget *w) {
    return w->palette().color(w->backgroundRole());
}

} // namespace

// Fixed faults: "Unpark it first" stayed after Unpark, the refused target's warning colour
// stayed through later commands, a typed target kept the previous object's name and the
// lock colour stayed on through the slew to a new target.
TEST_F(MainViewTest, TheWindowSaysOnlyWhatHoldsForTheLastCommand) {
    params::SET_PARAM("Warn_Color", "$000000FF");
    params::SET_PARAM("Lock_Color", "$0000FF00");
    connectLink();
    const auto sent = [this] { return ctrl.take(20).size() == 20; };
    view->GoTo_RA()->setText("6h00m00.0s");
    view->GoTo_Dec()->setText("10d00'00.0\"");
    view->model()->setCurrentObject("M42");
    deliver(cp::encodePosition(0, 0, 0, cp::CTRL_PARK));
    view->B_TrackClick();
    EXPECT_TRUE(view->L_Object()->text().contains("Unpark it first"));
    view->findChild<QPushButton *>("B_Unpark1")->click();
    ASSERT_TRUE(sent() && sent());
    EXPECT_EQ(view->L_Object()->text(), "M42");
    EXPECT_EQ(background(view->L_Object()), colors::color(colors::CL_BTNFACE));

    deliver(cp::encodePosition(0, 0, 0, cp::CTRL_STOP));
    deliver(cp::encodeAlert(cp::MSG_HOR, cp::MSG_HOR));
    EXPECT_EQ(background(view->GoTo_RA()), QColor(255, 0, 0));
    view->B_TrackClick();
    ASSERT_TRUE(sent());
    EXPECT_EQ(background(view->GoTo_RA()), colors::color(colors::CL_WINDOW));
    EXPECT_EQ(view->L_Object()->text(), "M42");

    // Locked on M42; a go-to to a target typed by hand: no name, no lock.
    deliver(cp::encodeAlert(cp::MSG_LOCK | cp::MSG_PARK | cp::MSG_FLRNG, cp::MSG_LOCK));
    EXPECT_EQ(background(view->tele_RA()), QColor(0, 255, 0));
    view->GoTo_RA()->clear();
    QTest::keyClicks(view->GoTo_RA(), "7h");
    view->findChild<QPushButton *>("B_GoTo")->click();
    ASSERT_TRUE(sent());
    EXPECT_EQ(view->L_Object()->text(), "");
    EXPECT_EQ(background(view->tele_RA()), colors::color(colors::CL_WINDOW));

    // A catalogue object keeps its name, also when GoTo sends its untouched target again.
    signals_::Tpoint_data m13;
    m13.RA = 16.7 * 54000;
    m13.DE = 36.5 * 3600;
    m13.NAME = "M13";
    TMain_View::Wiring wiring = view->wiring();
    wiring.chooseObject = [&] { return std::optional(m13); };
    view->wire(wiring);
    view->B_ObjectClick();
    view->B_GoToClick();
    ASSERT_TRUE(sent() && sent());
    EXPECT_EQ(view->L_Object()->text(), "M13");
}

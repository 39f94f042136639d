// The manual slewing window: held-direction rules and the type-2 messages of presses and
// releases, sent through a session connected to a loopback stand-in for the controller.
#include "loopback_capture.h"
#include "windows/manual.h"

#include <QApplication>
#include <QPushButton>
#include <gtest/gtest.h>

using ctrl_protocol::decodeConsole;
using mrtest::TLoopbackCapture;

namespace {

// Presses and releases the window's buttons, then compares the messages captured on the loopback
// link with the expected pairs of button word and speed. The word is a sum of flags: 8 up, 16
// down, 32 left, 64 right, and 0 when nothing is held. Draining the link takes out what has been
// captured, so each check sees just the messages since the previous drain.
struct Sent {
    int buttons;
    int speed;
    bool operator==(const Sent &o) const { return buttons == o.buttons && speed == o.speed; }
};
// Lets GoogleTest print a failed comparison as {32, 1} instead of raw bytes.
std::ostream &operator<<(std::ostream &os, const Sent &s) {
    return os << "{" << s.buttons << ", " << s.speed << "}";
}

std::vector<Sent> decode(const QList<QByteArray> &messages) {
    std::vector<Sent> out;
    for (const QByteArray &m : messages) {
        const auto d = decodeConsole(m);
        EXPECT_EQ(d.kind, ctrl_protocol::TConsoleMsg::Kind::BUTTONS);
        out.push_back({d.BUTTONS, d.SPEED});
    }
    return out;
}

class ManualWindow : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(link.ready()); }
    TLoopbackCapture link;
    TF_Manual window{link.session()};
};

TEST_F(ManualWindow, HoldingLeftSendsItsFlagThenNothingHeldWithTheShownSpeed) {
    window.FormActivate();
    EXPECT_EQ(window.Button3()->text(), "Slow");
    QTest::mousePress(window.Button2(), Qt::LeftButton);
    QTest::mouseRelease(window.Button2(), Qt::LeftButton);
    EXPECT_EQ(decode(link.drain()), (std::vector<Sent>{{32, 1}, {0, 1}}));

    // The whole message: length 20, type 2, button word, speed, zeros after.
    window.button2MouseDown();
    const QList<QByteArray> raw = link.drain();
    ASSERT_EQ(raw.size(), 1);
    QByteArray expected(20, '\0');
    expected[0] = 20;
    expected[2] = 2;
    expected[4] = 32;
    expected[6] = 1;
    EXPECT_EQ(raw[0], expected);
}

TEST_F(ManualWindow, SpeedButtonCyclesNamesAndSendsNothingUntilTheNextDirectionEvent) {
    QTest::mousePress(window.Button4(), Qt::LeftButton);
    EXPECT_EQ(decode(link.drain()), (std::vector<Sent>{{64, 1}}));

    // Starts from Slow and goes one step past a full round, which shows that Fast wraps to Slow.
    const char *names[] = {"Middle", "Fast", "Slow", "Middle"};
    for (const char *name : names) {
        QTest::mouseClick(window.Button3(), Qt::LeftButton);
        EXPECT_EQ(window.Button3()->text(), name);
    }
    EXPECT_TRUE(link.drain().isEmpty());

    QTest::mouseRelease(window.Button4(), Qt::LeftButton);
    // The release carries the speed chosen meanwhile, 2 for Middle, though the press went out with
    // 1.
    EXPECT_EQ(decode(link.drain()), (std::vector<Sent>{{0, 2}}));
}

// Each row: a sequence of direction events and the button words they send, in order.
struct Sequence {
    const char *name;
    std::vector<std::pair<char, bool>> events; // button (U, D, L, R) and down
    std::vector<int> words;
};

TEST_F(ManualWindow, HeldDirectionRules) {
    const Sequence table[] = {
        {"up release clears a held down", {{'U', 1}, {'D', 1}, {'U', 0}, {'D', 0}}, {8, 24, 0, 0}},
        {"down release leaves up", {{'U', 1}, {'D', 1}, {'D', 0}, {'U', 0}}, {8, 24, 8, 0}},
        {"up press clears down", {{'D', 1}, {'U', 1}}, {16, 8}},
        {"second press of a held direction", {{'L', 1}, {'L', 1}, {'L', 0}}, {32, 32, 0}},
        {"left and right together", {{'L', 1}, {'R', 1}, {'L', 0}, {'R', 0}}, {32, 96, 64, 0}},
    };
    for (const Sequence &row : table) {
        SCOPED_TRACE(row.name);
        link.session()->releaseAll();
        link.drain();
        for (auto [button, down] : row.events) {
            QPushButton *b = button == 'U'   ? window.Button1()
                             : button == 'D' ? window.Button5()
                             : button == 'L' ? window.Button2()
                                             : window.Button4();
            // Any mouse button counts, a repeated press comes from another button.
            const Qt::MouseButton mouse = button == 'L' && down && link.session()->heldDirections()
                                              ? Qt::RightButton
                                              : Qt::LeftButton;
            down ? QTest::mousePress(b, mouse) : QTest::mouseRelease(b, mouse);
        }
        std::vector<int> words;
        for (const Sent &s : decode(link.drain()))
            words.push_back(s.buttons);
        EXPECT_EQ(words, row.words);
    }
}

TEST_F(ManualWindow, HiddenOrLeftWindowReleasesWhatIsHeld) {
    window.show();
    window.button2MouseDown();
    window.Button1MouseDown();
    window.hide(); // the button's release would never come
    EXPECT_EQ(decode(link.drain()), (std::vector<Sent>{{32, 1}, {40, 1}, {0, 1}}));
    // Another window takes the focus while a direction is held: released at once (the link's
    // clock stands still, so no silence of the controller can be what releases it).
    window.show();
    window.button4MouseDown();
    QEvent away(QEvent::WindowDeactivate);
    QApplication::sendEvent(&window, &away);
    EXPECT_EQ(decode(link.drain()), (std::vector<Sent>{{64, 1}, {0, 1}}));
    QApplication::sendEvent(&window, &away); // nothing held: nothing to send
    EXPECT_TRUE(link.drain().isEmpty());
}

} // namespace

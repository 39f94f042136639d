// The driver's link rules on plain calls: what goes out, when, and what stays owed.
#include "driver_link.h"
#include "frame/button_flags.h"

#include <gtest/gtest.h>

namespace {

namespace cp = ctrl_protocol;
using ctrl_session::EmergencyState;
using ctrl_session::OwedKind;
using ctrl_session::Quiet;
using mountrix_indi::DriverLink;
using mountrix_indi::Sent;

// Runs a DriverLink without socket or clock. Outgoing messages land in written through the
// callback, incoming ones are encoded and fed to received(), and time is whatever millisecond
// value a test passes in, so limits can be checked to the millisecond.
class LinkFixture : public ::testing::Test {
protected:
    DriverLink link{[this](const QByteArray &message) {
        written.append(message);
        return writable;
    }};
    QList<QByteArray> written;
    bool writable = true;

    // Position and time fields stay zero because these tests depend only on the state and on the
    // moment of arrival.
    void report(qint32 state, qint64 now) {
        link.received(cp::encodePosition(0, 0, 0, state), now);
    }
    static QByteArray buttons(quint16 word, quint16 speed) {
        return cp::encodeButtons(word, speed);
    }
};

// A stop stays owed until a report shows the controller stopped. Writing it is not enough, so each
// new connection gets it again until then.
TEST_F(LinkFixture, StopWithoutConnectionIsWrittenFirstOnTheNextAndForgottenWhenTaken) {
    EXPECT_EQ(link.stop(), Sent::KEPT);
    EXPECT_TRUE(written.isEmpty());
    link.connected(0);
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(written[0], buttons(signals_::BSTOP, 0));
    report(cp::CTRL_POINTING, 100); // not taken yet
    EXPECT_TRUE(link.owed().owes(OwedKind::Stop));
    link.disconnected();
    link.connected(200); // written again on the new connection
    EXPECT_EQ(written.size(), 2);
    // CTRL_STOP is the proof that the stop was taken; the CTRL_POINTING report above was not.
    report(cp::CTRL_STOP, 300);
    EXPECT_FALSE(link.owed().owes(OwedKind::Stop));
}

// Being connected is not enough for a move: the controller must have reported on this connection
// and not have gone silent since. A stop is written even into a silent connection.
TEST_F(LinkFixture, MovesWaitForALiveRespondingControllerWhileStopsAlwaysGoOut) {
    const QByteArray track = buttons(signals_::BTRACK, 0);
    EXPECT_EQ(link.move(track), Sent::NotConnected);
    link.connected(0);
    EXPECT_EQ(link.move(track), Sent::NotConnected) << "nothing said on the connection yet";
    report(cp::CTRL_STOP, 10);
    EXPECT_EQ(link.move(track), Sent::SENT);
    EXPECT_EQ(link.press(signals_::BUP, 2), Sent::SENT);
    // The last report came at 10, so 3009 is 2999 ms of quiet and still fine, while 3010 reaches
    // the 3000 ms limit.
    EXPECT_EQ(link.tick(3009), Quiet::Fine);
    written.clear();
    EXPECT_EQ(link.tick(3010), Quiet::Silent);
    // The held direction is released into the silent connection, and owed.
    ASSERT_EQ(written.size(), 1);
    // The release carries no direction bit but keeps speed 2 of the press it ends.
    EXPECT_EQ(written[0], buttons(0, 2));
    EXPECT_EQ(link.held(), 0);
    EXPECT_TRUE(link.owed().owes(OwedKind::Release));
    EXPECT_EQ(link.move(track), Sent::NotResponding);
    EXPECT_EQ(link.press(signals_::BLEFT, 1), Sent::NotResponding);
    EXPECT_EQ(link.held(), 0) << "a refused press holds nothing";
    EXPECT_EQ(link.stop(), Sent::SENT);
    EXPECT_EQ(link.tick(5000), Quiet::Fine) << "silent once";
    // Quiet is still counted from the report at 10, not from the moment the link turned silent:
    // 10010 - 10 = 10000 ms.
    EXPECT_EQ(link.tick(10010), Quiet::Drop);
    report(cp::CTRL_STOP, 10020); // a report makes it respond again
    EXPECT_TRUE(link.responding());
}

TEST_F(LinkFixture, AConnectionThatNeverSpeaksIsDroppedAfterTenSeconds) {
    link.connected(1000);
    // 3500 ms have passed since connecting, which would count as silent had a report come before.
    EXPECT_EQ(link.tick(4500), Quiet::Fine) << "not live: never silent";
    // With no report to count from, the limit runs from the connect: 11000 - 1000 = 10000 ms.
    EXPECT_EQ(link.tick(11000), Quiet::Drop);
}

// Up and down share one axis, left and right the other. A new press replaces the held direction on
// its own axis and leaves the other alone, and each message carries the full set of held
// directions.
TEST_F(LinkFixture, PressesKeepOneDirectionPerAxisAndTheLastReleaseIsOwed) {
    link.connected(0);
    report(cp::CTRL_STOP, 1);
    link.press(signals_::BUP, 3);
    link.press(signals_::BLEFT, 3);
    link.press(signals_::BDOWN, 3); // north gives way to south
    EXPECT_EQ(link.held(), signals_::BDOWN | signals_::BLEFT);
    EXPECT_EQ(written.last(), buttons(signals_::BDOWN | signals_::BLEFT, 3));
    // A speed change while directions are held goes out at once, with the same directions.
    link.setSpeed(1);
    EXPECT_EQ(written.last(), buttons(signals_::BDOWN | signals_::BLEFT, 1));
    link.release(signals_::BLEFT);
    EXPECT_FALSE(link.owed().owes(OwedKind::Release)) << "south still moves on purpose";
    link.release(signals_::BDOWN);
    EXPECT_EQ(written.last(), buttons(0, 1));
    EXPECT_TRUE(link.owed().owes(OwedKind::Release));
    // A report of CTRL_MOVING means the release has not taken effect, so it stays owed until
    // CTRL_STOP arrives.
    report(cp::CTRL_MOVING, 2);
    EXPECT_TRUE(link.owed().owes(OwedKind::Release));
    report(cp::CTRL_STOP, 3);
    EXPECT_FALSE(link.owed().owes(OwedKind::Release));
}

// A request only puts the link into a waiting state; the controller's own report completes it and
// settles what is owed. A change nobody here asked for is adopted and answered with a message of
// the same value.
TEST_F(LinkFixture, EmergencyIsConfirmedByTheControllerAndAnUnaskedOneIsAnswered) {
    link.connected(0);
    report(cp::CTRL_STOP, 1);
    link.emergency(true);
    EXPECT_EQ(link.emergencyState(), EmergencyState::StopWaiting);
    link.received(cp::encodeEmergencyState(1), 2);
    EXPECT_EQ(link.emergencyState(), EmergencyState::Stopped);
    EXPECT_FALSE(link.owed().owes(OwedKind::Emergency));
    // Another client releases it: the release is answered with ours, once.
    written.clear();
    link.received(cp::encodeEmergencyState(0), 3);
    EXPECT_EQ(link.emergencyState(), EmergencyState::Released);
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(cp::decodeConsole(written[0]).kind, cp::TConsoleMsg::Kind::EMERGENCY);
    EXPECT_EQ(cp::decodeConsole(written[0]).VALUE, 0);
    // The controller stops by itself (alert form): answered with our stop.
    written.clear();
    // The alert message leads to the same step as an emergency state of 1, here from Released, so
    // the answer carries VALUE 1.
    link.received(cp::encodeAlert(cp::MSG_EXT, 0, cp::MSG_EXT_EMR), 4);
    EXPECT_EQ(link.emergencyState(), EmergencyState::Stopped);
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(cp::decodeConsole(written[0]).VALUE, 1);
}

TEST_F(LinkFixture, MessagesCutAcrossReadsComeOutWholeAndOthersAreLeftOut) {
    link.connected(0);
    // Two valid messages with five filler bytes between them, cut at byte 30. The first read must
    // yield the position alone, the second only the emergency state: the filler is skipped without
    // losing the message behind it.
    const QByteArray both = cp::encodePosition(0, 54000, 3600, cp::CTRL_TRACKING) +
                            QByteArray(5, '\x07') + cp::encodeEmergencyState(0);
    EXPECT_TRUE(link.received(both.left(30), 1).size() == 1);
    EXPECT_TRUE(link.live());
    const QList<DriverLink::Received> rest = link.received(both.mid(30), 2);
    ASSERT_EQ(rest.size(), 1);
    EXPECT_EQ(rest[0].message.kind, cp::TCtrlMsg::Kind::EmergencyState);
    // The raw bytes handed back are exactly those of the one message, with no filler in front.
    EXPECT_EQ(rest[0].bytes, cp::encodeEmergencyState(0));
}

// Covers all four states with both reported values. An answer is due only when a settled state is
// contradicted: Released on a 1, Stopped on a 0. While a request is waiting, the opposite report
// changes nothing, and the matching one completes it without an answer.
TEST(LinkRules, EmergencyReports) {
    struct Case {
        EmergencyState now;
        int value;
        EmergencyState next;
        std::optional<bool> answer;
    } cases[] = {
        {EmergencyState::Released, 1, EmergencyState::Stopped, true},
        {EmergencyState::StopWaiting, 1, EmergencyState::Stopped, std::nullopt},
        {EmergencyState::Stopped, 1, EmergencyState::Stopped, std::nullopt},
        {EmergencyState::ReleaseWaiting, 1, EmergencyState::ReleaseWaiting, std::nullopt},
        {EmergencyState::Stopped, 0, EmergencyState::Released, false},
        {EmergencyState::ReleaseWaiting, 0, EmergencyState::Released, std::nullopt},
        {EmergencyState::StopWaiting, 0, EmergencyState::StopWaiting, std::nullopt},
        {EmergencyState::Released, 0, EmergencyState::Released, std::nullopt},
    };
    for (const Case &c : cases) {
        const ctrl_session::EmergencyStep step = ctrl_session::emergencyReported(c.now, c.value);
        EXPECT_EQ(step.next, c.next) << int(c.now) << " " << c.value;
        EXPECT_EQ(step.answer, c.answer) << int(c.now) << " " << c.value;
    }
}

// With 2000 as the third argument the limits move out from 3000 and 10000 to 6000 and 20000, three
// and ten times that value, so 3500 is still fine.
TEST(LinkRules, SlowControllersStretchTheWatchdog) {
    const ctrl_session::TWatchdog w;
    EXPECT_EQ(ctrl_session::quietVerdict(w, 3500, 2000, true, false), Quiet::Fine);
    EXPECT_EQ(ctrl_session::quietVerdict(w, 6000, 2000, true, false), Quiet::Silent);
    // With the last flag set, 15000 is past the silent limit but is not reported as Silent again;
    // only the drop is left to come.
    EXPECT_EQ(ctrl_session::quietVerdict(w, 15000, 2000, true, true), Quiet::Fine);
    EXPECT_EQ(ctrl_session::quietVerdict(w, 20000, 2000, true, true), Quiet::Drop);
    // The delay doubles from 100 with each attempt, so the third waits 400, and it is capped at
    // 800. Attempt 30 checks the cap: plain doubling would give 100 * 2^29, too large for 32 bits.
    EXPECT_EQ(ctrl_session::retryDelay(w, 1), 100);
    EXPECT_EQ(ctrl_session::retryDelay(w, 3), 400);
    EXPECT_EQ(ctrl_session::retryDelay(w, 30), 800);
}

} // namespace

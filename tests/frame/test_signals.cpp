// Window message signals: posted, ordered delivery by registered name, and payload ownership.
// A payload's NAME shares its text with a string the test keeps; once the payload is freed
// that string is the text's only owner again (isDetached), which shows the free without hooks.
#include "frame/signals.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace signals_;

namespace {

// Copy of one delivered message, kept because the event and its payload are gone by the time a
// test looks. An ra of -1 with an empty name means that no Tpoint_data was taken.
struct Received {
    quint32 message;
    qint64 param;
    double ra = -1;
    QString name;
};

class Receiver : public QObject {
public:
    // With takePayload false the payload stays in the event. The sharedLog is borrowed and may be
    // null; otherwise it has to outlive the receiver.
    explicit Receiver(bool takePayload = true, std::vector<qint64> *sharedLog = nullptr)
        : take(takePayload), log(sharedLog) {}
    std::vector<Received> got;

protected:
    bool event(QEvent *e) override {
        // MESSAGE gives null for other kinds of event, which go on to QObject below.
        if (TMessageEvent *msg = MESSAGE(e)) {
            Received r{msg->MESSAGE(), msg->PARAM(), -1, QString()};
            if (log)
                log->push_back(msg->PARAM());
            if (take) {
                // The payload is freed at the end of this block, but r.name goes on sharing its
                // text.
                if (std::unique_ptr<Tpoint_data> p = msg->takePayload<Tpoint_data>()) {
                    r.ra = p->RA;
                    r.name = p->NAME;
                }
            }
            got.push_back(r);
            return true;
        }
        return QObject::event(e);
    }

private:
    bool take;
    std::vector<qint64> *log;
};

// The copy into NAME shares the text of the caller's string, so the caller's isDetached() stays
// false while the payload lives.
std::unique_ptr<Tpoint_data> point(double ra, const QString &name, TSRC src = SRCPRE) {
    auto p = std::make_unique<Tpoint_data>();
    p->RA = ra;
    p->DE = -36000;
    p->SRC = src;
    p->NAME = name;
    return p;
}

// Delivers what is queued on the test's own thread, so the handlers have run when it returns.
void pump() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

} // namespace

// SIGNAL stands in parentheses in these tests because Qt has a macro of that name, and a
// function-like macro is not expanded when a closing parenthesis follows its name.
TEST(Signals, DeliveredLaterInPostingOrder) {
    Receiver main;
    ADD_HANDLE("Main_view", &main);
    (SIGNAL)("Main_view", WM_EMERGENCY_STOP, 1);
    (SIGNAL)("Main_view", WM_POINT_MESSAGE, point(54000, "M 31"));
    (SIGNAL)("Main_view", WM_EMERGENCY_STOP, 0);
    EXPECT_TRUE(main.got.empty()) << "posting returns before the handler runs";

    pump();
    // ASSERT stops the test here, as the lines below index into got.
    ASSERT_EQ(main.got.size(), 3u);
    EXPECT_EQ(main.got[0].message, WM_EMERGENCY_STOP);
    EXPECT_EQ(main.got[0].param, 1);
    EXPECT_EQ(main.got[1].message, WM_POINT_MESSAGE);
    EXPECT_EQ(main.got[1].ra, 54000);
    EXPECT_EQ(main.got[1].name, "M 31");
    EXPECT_NE(main.got[1].param, 0) << "a payload message carries the payload's address";
    EXPECT_EQ(main.got[2].param, 0);
}

TEST(Signals, OrderHoldsAcrossReceivers) {
    // The got lists show the order within one receiver; this common log shows it across both. It
    // is declared first so that it outlives the receivers pointing to it.
    std::vector<qint64> order;
    Receiver a(true, &order), b(true, &order);
    ADD_HANDLE("Order_A", &a);
    ADD_HANDLE("Order_B", &b);
    (SIGNAL)("Order_A", WM_IO_IN_MESSAGE, 1);
    (SIGNAL)("Order_B", WM_IO_IN_MESSAGE, 2);
    (SIGNAL)("Order_A", WM_IO_IN_MESSAGE, 3);
    pump();
    ASSERT_EQ(a.got.size(), 2u);
    ASSERT_EQ(b.got.size(), 1u);
    EXPECT_EQ(a.got[0].param, 1);
    EXPECT_EQ(a.got[1].param, 3);
    EXPECT_EQ(b.got[0].param, 2);
    EXPECT_EQ(order, (std::vector<qint64>{1, 2, 3}));
}

TEST(Signals, LaterRegistrationWins) {
    clearHandles(); // the table holds this test's registrations only
    Receiver older, newer;
    ADD_HANDLE("Twice", &older);
    ADD_HANDLE("Twice", &newer);
    (SIGNAL)("Twice", WM_NEXTPRE_MESSAGE, 0);
    pump();
    EXPECT_TRUE(older.got.empty());
    ASSERT_EQ(newer.got.size(), 1u);
    EXPECT_EQ(newer.got[0].message, WM_NEXTPRE_MESSAGE);
    // Both registrations stay in the table, in registration order.
    ASSERT_EQ(registrations().size(), 2);
    EXPECT_EQ(registrations()[0].NAME, "Twice");
    // HNDL holds the object's address as a number, which tells the two entries of the same name
    // apart.
    EXPECT_EQ(registrations()[0].HNDL, quint64(reinterpret_cast<quintptr>(&older)));
    EXPECT_EQ(registrations()[1].NAME, "Twice");
    EXPECT_EQ(registrations()[1].HNDL, quint64(reinterpret_cast<quintptr>(&newer)));
    // Both receivers are still alive, so the silence that follows comes from the empty table; the
    // count stays at the 1 from before.
    clearHandles();
    (SIGNAL)("Twice", WM_NEXTPRE_MESSAGE, 0);
    pump();
    EXPECT_EQ(newer.got.size(), 1u) << "a cleared table delivers nothing";
}

// The name is looked up when the message is posted, not when it is delivered: registering before
// pump() is already too late.
TEST(Signals, NothingReachesAWindowBeforeItRegisters) {
    Receiver pre;
    (SIGNAL)("F_preselect_early", WM_NEXTPRE_MESSAGE, 0);
    ADD_HANDLE("F_preselect_early", &pre);
    pump();
    EXPECT_TRUE(pre.got.empty());
}

TEST(Signals, UndeliverablePayloadIsFreedAtOnce) {
    Receiver main;
    ADD_HANDLE("Case_view", &main);
    const QString unknown = QString("never registered").append('!');
    (SIGNAL)("Nobody", WM_POINT_MESSAGE, point(1, unknown));
    // Checked before any pump(): the payload is freed within the posting call, not by the event
    // loop.
    EXPECT_TRUE(unknown.isDetached());

    const QString wrongCase = QString("wrong case").append('!');
    (SIGNAL)("Case_View", WM_POINT_MESSAGE, point(2, wrongCase));
    EXPECT_TRUE(wrongCase.isDetached());

    pump();
    EXPECT_TRUE(main.got.empty()) << "names are matched with their case";
}

TEST(Signals, PayloadFreedWhenNobodyTakesIt) {
    // It must not take the payload: a copy of the name in got would share the text, and
    // isDetached() would stay false even after the free.
    Receiver ignoring(false);
    ADD_HANDLE("Ignoring", &ignoring);
    const QString name = QString("ignored").append('!');
    (SIGNAL)("Ignoring", WM_POINT_MESSAGE, point(3, name));
    EXPECT_FALSE(name.isDetached()) << "the payload travels with the posted event";
    pump();
    ASSERT_EQ(ignoring.got.size(), 1u);
    // Qt deletes the event after delivery, and the untaken payload goes with it.
    EXPECT_TRUE(name.isDetached());
}

TEST(Signals, TakingTheWrongClassLeavesThePayloadToTheEvent) {
    // Built on the stack and never posted, so the calls below act on the same event in turn: the
    // failed request for TSig_data must leave the payload for the next one.
    TMessageEvent e(WM_POINT_MESSAGE, 0, point(4, "x"));
    EXPECT_EQ(e.takePayload<TSig_data>(), nullptr);
    EXPECT_NE(e.takePayload<Tpoint_data>(), nullptr);
    EXPECT_EQ(e.takePayload<Tpoint_data>(), nullptr) << "a payload is taken once";
    QEvent other(QEvent::Timer);
    EXPECT_EQ(MESSAGE(&other), nullptr);
    EXPECT_EQ(MESSAGE(&e, WM_IO_IN_MESSAGE), nullptr);
    // The event is still recognised by its message number after its payload has been taken.
    EXPECT_EQ(MESSAGE(&e, WM_POINT_MESSAGE), &e);
}

TEST(Signals, DestroyedWindowGetsNothingAndFreesPayloads) {
    const QString pending = QString("pending").append('!');
    const QString late = QString("late").append('!');
    {
        auto gone = std::make_unique<Receiver>();
        ADD_HANDLE("Gone", gone.get());
        (SIGNAL)("Gone", WM_POINT_MESSAGE, point(5, pending));
        // Qt drops the events still queued for an object when it is destroyed, so the payload is
        // freed before any pump().
        gone.reset(); // destroyed with a message still queued
    }
    EXPECT_TRUE(pending.isDetached());
    // A new object may now live at the old address; the stale registration must not reach it.
    Receiver newcomer;
    (SIGNAL)("Gone", WM_POINT_MESSAGE, point(6, late));
    // The registration outlived its window, and posting to it has to free the payload as for an
    // unknown name.
    EXPECT_TRUE(late.isDetached());
    pump();
    EXPECT_TRUE(newcomer.got.empty());
}

TEST(Signals, OtherPayloadClassesTravelToo) {
    class IoReceiver : public QObject {
    public:
        qint32 block = -1, bits = -1, buttons = -1, speed = -1;

    protected:
        // QObject::event() passes events of user types on to customEvent(), so a window can
        // receive messages here without overriding event() as Receiver does.
        void customEvent(QEvent *e) override {
            if (TMessageEvent *m = MESSAGE(e, WM_IO_IN_MESSAGE)) {
                auto d = m->takePayload<TSig_data>();
                block = d->MESSAGE;
                bits = d->PARAM;
            } else if (TMessageEvent *b = MESSAGE(e, WM_BUTTON_MESSAGE)) {
                auto d = b->takePayload<THWdata>();
                buttons = d->BUTTONS;
                speed = d->SPEED;
            }
        }
    } io;
    ADD_HANDLE("IO_Control", &io);
    auto sig = std::make_unique<TSig_data>();
    // This MESSAGE is a field of the payload, separate from the number WM_IO_IN_MESSAGE that picks
    // the handler's branch; it ends up in block.
    sig->MESSAGE = 2;
    sig->PARAM = 0x5a;
    (SIGNAL)("IO_Control", WM_IO_IN_MESSAGE, std::move(sig));
    auto hw = std::make_unique<THWdata>();
    // Two flags in one value: both have to arrive, and the -1 that buttons starts with would show
    // that nothing came.
    hw->BUTTONS = BUP | BLEFT;
    hw->SPEED = 3;
    (SIGNAL)("IO_Control", WM_BUTTON_MESSAGE, std::move(hw));
    pump();
    EXPECT_EQ(io.block, 2);
    EXPECT_EQ(io.bits, 0x5a);
    EXPECT_EQ(io.buttons, BUP | BLEFT);
    EXPECT_EQ(io.speed, 3);
}

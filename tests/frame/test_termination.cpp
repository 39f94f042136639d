// Requests from the system to end the program (SIGTERM, SIGINT) as a signal on the event loop:
// served once, outside the system's signal handler; the next request meets the system's
// default again.
#include "frame/platform_signals.h"

#include <QTest>
#include <gtest/gtest.h>

#include <csignal>

using platform::TTerminationSignals;

namespace {

bool isDefault(int signo) {
    struct sigaction now {};
    sigaction(signo, nullptr, &now);
    return now.sa_handler == SIG_DFL;
}

} // namespace

TEST(TerminationSignals, EachRequestArrivesOnTheEventLoopAndIsServedOnce) {
    for (const int signo : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signo);
        TTerminationSignals termination;
        ASSERT_TRUE(termination.active());
        EXPECT_FALSE(isDefault(SIGTERM));
        EXPECT_FALSE(isDefault(SIGINT));
        EXPECT_FALSE(TTerminationSignals().active()) << "one holder at a time";
        QList<int> got;
        QObject::connect(&termination, &TTerminationSignals::termination,
                         [&](int which) { got << which; });
        std::raise(signo);
        EXPECT_TRUE(got.isEmpty()) << "not from inside the signal handler";
        ASSERT_TRUE(QTest::qWaitFor([&] { return !got.isEmpty(); }, 5000));
        EXPECT_EQ(got, QList<int>{signo});
        // Served: a second request, of either kind, would end the process at once.
        EXPECT_TRUE(isDefault(SIGTERM));
        EXPECT_TRUE(isDefault(SIGINT));
    }
    // Without a holder the system's defaults stand.
    EXPECT_TRUE(isDefault(SIGTERM));
    EXPECT_TRUE(isDefault(SIGINT));
}

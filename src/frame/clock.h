#pragma once
// The console's sense of time for its timed rules (the controller watchdog, timed warnings,
// the observing list's advance): milliseconds on a steady clock, injected so that tests run
// the rules on simulated time without sleeping.
#include <QElapsedTimer>
#include <QtGlobal>

namespace clock_ {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since some fixed start; never goes back.
    virtual qint64 nowMs() const = 0;
};

// The machine's monotonic clock, from construction.
class SteadyClock : public Clock {
public:
    SteadyClock() { timer.start(); }
    qint64 nowMs() const override { return timer.elapsed(); }

private:
    QElapsedTimer timer;
};

// A clock that moves only when told (tests).
class ManualClock : public Clock {
public:
    qint64 nowMs() const override { return now; }
    void advance(qint64 ms) { now += ms; }

private:
    qint64 now = 0;
};

} // namespace clock_

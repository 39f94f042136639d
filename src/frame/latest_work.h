#pragma once
// Work kept off the window thread where only the newest request counts: the search as the
// operator types, a catalogue file being read, a table being sorted. One job runs at a time on
// a thread of the owner's own; a request made while one runs replaces any that waits, and the
// running job sees that it was superseded (Ticket::superseded) so it can stop early. What a
// job hands back runs on the window thread, and only for the newest request: the last
// keystroke's result is the one shown, never an older one arriving late.
#include "frame/guard.h"

#include <QObject>
#include <QThreadPool>

#include <atomic>
#include <functional>

class LatestWork : public QObject {
    Q_OBJECT
public:
    // What a job sees of its request.
    class Ticket {
    public:
        Ticket(const std::atomic<quint64> &latest, quint64 own) : latest(latest), own(own) {}
        // A newer request was made: the job's result would be thrown away.
        bool superseded() const { return latest.load(std::memory_order_relaxed) != own; }
        // Ends the job at once when superseded (a check every few thousand items costs
        // nothing and keeps a stale search over a million objects from running to its end).
        void stopIfSuperseded() const;

    private:
        const std::atomic<quint64> &latest;
        quint64 own;
    };
    // Runs on the window thread with the job's result, for the newest request only.
    using Apply = std::function<void()>;
    // Runs off the window thread; answers what is to be done with its result.
    using Job = std::function<Apply(const Ticket &)>;

    // REPORT receives what a job or its result throws (it must outlive this object).
    explicit LatestWork(const guard::TReporter *report, QObject *parent = nullptr);
    // Supersedes the job that runs and waits for it to stop.
    ~LatestWork() override;

    void request(Job job);
    // Forgets the request that waits and supersedes the one that runs: nothing is applied.
    void cancel();
    // A request is waiting or running, or its result is not yet applied.
    bool busy() const { return running || bool(waiting); }

    // Destroys WHAT on a worker thread: a catalogue of a million objects takes some 50 ms to
    // free, which the window thread does not wait for.
    static void disposeElsewhere(std::function<void()> what);

private:
    void startWaiting();
    void finished(quint64 generation, Apply apply);

    const guard::TReporter *report;
    QThreadPool pool;
    std::atomic<quint64> latest{0};
    Job waiting;
    bool running = false;
};

#include "latest_work.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QString>

namespace {

// Thrown by a job that was superseded; caught where the job runs.
struct Superseded {};

} // namespace

void LatestWork::Ticket::stopIfSuperseded() const {
    if (superseded())
        throw Superseded{};
}

LatestWork::LatestWork(const guard::TReporter *report, QObject *parent)
    : QObject(parent), report(report) {
    pool.setMaxThreadCount(1);
    // The thread stays for the next keystroke instead of being made anew for each.
    pool.setExpiryTimeout(-1);
}

LatestWork::~LatestWork() {
    cancel();
    pool.waitForDone();
}

void LatestWork::request(Job job) {
    ++latest;
    waiting = std::move(job);
    if (!running)
        startWaiting();
}

void LatestWork::cancel() {
    waiting = nullptr;
    ++latest;
}

void LatestWork::startWaiting() {
    running = true;
    const quint64 generation = latest.load();
    pool.start([this, job = std::move(waiting), generation] {
        Apply apply;
        const Ticket ticket(latest, generation);
        try {
            apply = job(ticket);
        } catch (const Superseded &) {
        } catch (...) {
            // Reported on the window thread, as any handler's fault.
            apply = [error = std::current_exception()] { std::rethrow_exception(error); };
        }
        // The pool's thread ends only after this object waited for it, and the object's
        // posted events go with it: the call never reaches a destroyed object.
        QMetaObject::invokeMethod(
            this,
            [this, generation, apply = std::move(apply)]() mutable {
                finished(generation, std::move(apply));
            },
            Qt::QueuedConnection);
    });
    waiting = nullptr;
}

void LatestWork::finished(quint64 generation, Apply apply) {
    running = false;
    if (waiting)
        startWaiting();
    else if (generation == latest.load() && apply)
        guard::run(report ? *report : guard::TReporter(), apply);
    // What the result held (or what it replaced) is freed elsewhere.
    disposeElsewhere(std::move(apply));
}

void LatestWork::disposeElsewhere(std::function<void()> what) {
    if (!what)
        return;
    // The global pool's thread destroys the function once it has run (doing nothing).
    QThreadPool::globalInstance()->start([what = std::move(what)] {});
}

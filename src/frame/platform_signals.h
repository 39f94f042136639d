#pragma once
// The platform layer: requests from the system to end the program. SIGTERM (a desktop logout,
// a service manager's stop, kill) and SIGINT (Ctrl+C in a terminal) arrive on the window
// thread as the signal TERMINATION, so the program can end as it ends by itself: its handler
// runs like any other event handler, not inside the system's signal handler. A second such
// request ends the process at once, as if no handler were installed (a save that hangs must
// not keep the program alive against the user's will).
//
// The handlers are installed while one TTerminationSignals exists (one at a time) and the
// system's default is put back when it goes. Where the system has no such signals the object
// does nothing.
#include <QObject>

class QSocketNotifier;

namespace platform {

class TTerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TTerminationSignals(QObject *parent = nullptr);
    ~TTerminationSignals() override;

    // The handlers are installed (false where the system has none, or another object holds
    // them).
    bool active() const { return notifier != nullptr; }

Q_SIGNALS:
    // The number of the signal that asked the program to end (SIGTERM or SIGINT).
    void termination(int SIGNO);

private:
    void onReadable();

    QSocketNotifier *notifier = nullptr;
    bool requested = false;
};

} // namespace platform

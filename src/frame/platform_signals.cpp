#include "platform_signals.h"

#include <QSocketNotifier>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace platform {

#if defined(Q_OS_UNIX)

namespace {

// The self-pipe: the signal handler writes the signal's number into it, the window thread
// reads it when the notifier says it is readable. -1 while no object holds the handlers.
int pipeEnds[2] = {-1, -1};
constexpr int SIGNALS[] = {SIGTERM, SIGINT};

extern "C" void onSignal(int signo) {
    // Only what is safe inside a signal handler: one write, errno kept for the interrupted
    // code. A full pipe already holds a request, so a lost byte changes nothing.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signo);
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &byte, 1);
    errno = saved;
}

void setHandler(int signo, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    ::sigaction(signo, &action, nullptr);
}

} // namespace

TTerminationSignals::TTerminationSignals(QObject *parent) : QObject(parent) {
    if (pipeEnds[0] >= 0 || ::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
        if (pipeEnds[0] < 0)
            pipeEnds[0] = pipeEnds[1] = -1;
        return; // held by another object, or no pipe to be had
    }
    notifier = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &TTerminationSignals::onReadable);
    // SA_RESETHAND: the handler serves one request; the next one meets the default and ends
    // the process. SA_RESTART: system calls of the interrupted code carry on.
    for (int signo : SIGNALS)
        setHandler(signo, &onSignal, SA_RESETHAND | SA_RESTART);
}

TTerminationSignals::~TTerminationSignals() {
    if (!notifier)
        return;
    for (int signo : SIGNALS)
        setHandler(signo, SIG_DFL, 0);
    delete notifier;
    notifier = nullptr;
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

void TTerminationSignals::onReadable() {
    unsigned char received[16];
    const ssize_t n = ::read(pipeEnds[0], received, sizeof received);
    if (n <= 0 || requested)
        return;
    // One request is served; from now on either signal ends the process at once.
    requested = true;
    for (int signo : SIGNALS)
        setHandler(signo, SIG_DFL, 0);
    Q_EMIT termination(int(received[0]));
}

#else

TTerminationSignals::TTerminationSignals(QObject *parent) : QObject(parent) {}
TTerminationSignals::~TTerminationSignals() = default;
void TTerminationSignals::ONREADABLE() {}

#endif

} // namespace platform

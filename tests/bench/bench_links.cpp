// Benchmark (run by hand, not a test): the console's controller session against a minimal
// single-threaded epoll relay doing the same forwarding, side by side in one run, on loopback.
//
// A load generator plays the controller and two planetarium clients. It measures
//   - a position report from the controller to a planetarium client, p50 / p99 (one at a time),
//   - a planetarium go-to to the controller's GoTo, p50 / p99 (one at a time),
//   - reports per second forwarded to both clients without loss (a flood), and the forwarding
//     thread's CPU time per report.
//     bench_links [samples, default 3000] [flood seconds, default 3]
#include "frame/params.h"
#include "links/ctrl_protocol.h"
#include "links/ctrl_session.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <QTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace cp = ctrl_protocol;

namespace {

double nowUs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

double threadCpuUs(pthread_t thread) {
    clockid_t id;
    timespec t;
    if (pthread_getcpuclockid(thread, &id) != 0 || clock_gettime(id, &t) != 0)
        return 0;
    return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

int listenLoopback(int &port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::listen(fd, 16);
    socklen_t n = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &n);
    port = ntohs(a.sin_port);
    return fd;
}

int connectLoopback(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(quint16(port));
    for (int i = 0; i < 500; ++i) {
        if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0)
            break;
        usleep(10000);
    }
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

bool readExact(int fd, char *buf, size_t n) {
    size_t got = 0;
    while (got < n) {
        const ssize_t r = ::read(fd, buf + got, n - got);
        if (r <= 0)
            return false;
        got += size_t(r);
    }
    return true;
}

void writeAll(int fd, const char *buf, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, buf, n);
        if (w <= 0)
            return;
        buf += w;
        n -= size_t(w);
    }
}

// The minimal relay: one thread, epoll, one send per message per client.
class Relay {
public:
    int serverPort = 0;
    pthread_t thread{};

    void start(int controllerPort) {
        listener = listenLoopback(serverPort);
        controller = connectLoopback(controllerPort);
        stopFd = eventfd(0, 0);
        worker = std::thread([this] {
            thread = pthread_self();
            started = true;
            loop();
        });
        while (!started)
            usleep(1000);
    }
    void stop() {
        const uint64_t one = 1;
        (void)!::write(stopFd, &one, sizeof one);
        worker.join();
        for (int fd : clients)
            ::close(fd);
        ::close(controller);
        ::close(listener);
        ::close(stopFd);
    }

private:
    void loop() {
        const int ep = epoll_create1(0);
        for (int fd : {listener, controller, stopFd}) {
            epoll_event e{EPOLLIN, {.fd = fd}};
            epoll_ctl(ep, EPOLL_CTL_ADD, fd, &e);
        }
        std::vector<char> fromController, fromClient(4096);
        char buf[65536];
        epoll_event events[16];
        for (;;) {
            const int n = epoll_wait(ep, events, 16, -1);
            for (int i = 0; i < n; ++i) {
                const int fd = events[i].data.fd;
                if (fd == stopFd) {
                    ::close(ep);
                    return;
                }
                if (fd == listener) {
                    const int c = ::accept(listener, nullptr, nullptr);
                    const int one = 1;
                    ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                    clients.push_back(c);
                    epoll_event e{EPOLLIN, {.fd = c}};
                    epoll_ctl(ep, EPOLL_CTL_ADD, c, &e);
                } else if (fd == controller) {
                    const ssize_t r = ::read(fd, buf, sizeof buf);
                    if (r <= 0)
                        continue;
                    fromController.insert(fromController.end(), buf, buf + r);
                    size_t at = 0;
                    for (; at + 24 <= fromController.size(); at += 24)
                        for (int c : clients)
                            writeAll(c, fromController.data() + at, 24);
                    fromController.erase(fromController.begin(), fromController.begin() + long(at));
                } else {
                    const ssize_t r = ::read(fd, buf, sizeof buf);
                    if (r >= 20) // the planetarium's go-to becomes the controller's GoTo
                        writeAll(controller, buf, 20);
                }
            }
        }
    }

    int listener = -1, controller = -1, stopFd = -1;
    std::vector<int> clients;
    std::thread worker;
    std::atomic<bool> started{false};
};

struct Figures {
    double reportP50 = 0, reportP99 = 0, gotoP50 = 0, gotoP99 = 0;
    double reportsPerSecond = 0, cpuPerReportUs = 0;
    long lost = 0;
};

double percentile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}

// Plays the controller (listening on controllerFd) and two planetarium clients against a
// forwarder whose planetarium port is known once connected.
Figures drive(int controllerFd, const std::function<int()> &serverPort, pthread_t forwarder,
              int samples, double floodSeconds) {
    Figures f;
    const int ctrl = ::accept(controllerFd, nullptr, nullptr);
    const int one = 1;
    ::setsockopt(ctrl, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    const int a = connectLoopback(serverPort()), b = connectLoopback(serverPort());
    usleep(300000); // both clients taken into the forwarder's table

    char buf[24];
    std::vector<double> lat;
    for (int i = 0; i < samples; ++i) {
        const QByteArray report = cp::encodePosition(54000, i * 10.0, 0, cp::CTRL_TRACKING);
        const double t0 = nowUs();
        writeAll(ctrl, report.constData(), 24);
        readExact(a, buf, 24);
        lat.push_back(nowUs() - t0);
        readExact(b, buf, 24);
    }
    f.reportP50 = percentile(lat, 0.5);
    f.reportP99 = percentile(lat, 0.99);
    lat.clear();
    QByteArray request(20, '\0');
    request[0] = 20;
    for (int i = 0; i < samples; ++i) {
        request[12] = char(i);
        const double t0 = nowUs();
        writeAll(a, request.constData(), 20);
        readExact(ctrl, buf, 20);
        lat.push_back(nowUs() - t0);
    }
    f.gotoP50 = percentile(lat, 0.5);
    f.gotoP99 = percentile(lat, 0.99);

    // The flood: batches of 100 reports, both clients read on their own threads.
    std::atomic<long> gotA{0}, gotB{0};
    std::atomic<bool> flooding{true};
    auto reader = [&](int fd, std::atomic<long> &got) {
        char chunk[65536];
        while (flooding || got % 24) {
            const ssize_t r = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
            if (r > 0)
                got += r;
            else
                usleep(50);
        }
    };
    QByteArray batch;
    for (int i = 0; i < 100; ++i)
        batch += cp::encodePosition(54000, i, 0, cp::CTRL_TRACKING);
    std::thread ra(reader, a, std::ref(gotA)), rb(reader, b, std::ref(gotB));
    long sent = 0;
    const double cpu0 = threadCpuUs(forwarder), t0 = nowUs();
    while (nowUs() - t0 < floodSeconds * 1e6) {
        writeAll(ctrl, batch.constData(), size_t(batch.size()));
        sent += 100;
    }
    const double sendEnd = nowUs();
    const double deadline = sendEnd + 3e6;
    while ((gotA < sent * 24 || gotB < sent * 24) && nowUs() < deadline)
        usleep(1000);
    const double done = nowUs();
    const double cpu = threadCpuUs(forwarder) - cpu0;
    flooding = false;
    ra.join();
    rb.join();
    f.lost = 2 * sent - (gotA + gotB) / 24;
    f.reportsPerSecond = double(sent) / ((done - t0) / 1e6);
    f.cpuPerReportUs = cpu / double(sent);
    for (int fd : {a, b, ctrl})
        ::close(fd);
    return f;
}

void print(const char *name, const Figures &f) {
    std::printf("%-8s report->planetarium p50 %7.1f us p99 %7.1f us | go-to->controller p50 %7.1f "
                "us p99 %7.1f us | %9.0f reports/s, lost %ld | CPU %.2f us/report\n",
                name, f.reportP50, f.reportP99, f.gotoP50, f.gotoP99, f.reportsPerSecond, f.lost,
                f.cpuPerReportUs);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int samples = argc > 1 ? std::atoi(argv[1]) : 3000;
    const double flood = argc > 2 ? std::atof(argv[2]) : 3;

    // The console's session on this (the event loop's) thread.
    int ctrlPort = 0;
    const int ctrlListen = listenLoopback(ctrlPort);
    params::INIT_PARAM();
    params::SET_PARAM("TCP_Remote_Host", "127.0.0.1");
    params::SET_PARAM("TCP_Remote_Port", QString::number(ctrlPort));
    params::SET_PARAM("TCP_Server", "On");
    {
        // A port nobody holds: taken from the system and given back.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        params::SET_PARAM("TCP_Server_Port", QString::number(probe.serverPort()));
    }
    params::SET_PARAM("TCP_Clients", "127.0.0.1");
    ctrl_session::CtrlSession session;
    session.scanPlan = nullptr;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &session, &ctrl_session::CtrlSession::tick);
    // What the main window does with a planetarium go-to (the window is not there).
    QObject::connect(&session, &ctrl_session::CtrlSession::planetariumGoto, &session,
                     [&session](double ra, double de) { session.planetariumGoTo(ra, de); });
    tick.start(10);
    session.start();
    const int serverPort = session.STELL->serverPort();
    const pthread_t mainThread = pthread_self();
    Figures console;
    std::thread driver([&] {
        console = drive(
            ctrlListen, [&] { return serverPort; }, mainThread, samples, flood);
        QMetaObject::invokeMethod(
            &app, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    });
    app.exec();
    driver.join();
    ::close(ctrlListen);

    // The relay on its own thread, with the same load.
    int relayCtrlPort = 0;
    const int relayListen = listenLoopback(relayCtrlPort);
    Relay relay;
    relay.start(relayCtrlPort); // its connection waits in the listen queue until accepted
    const Figures relayFigures = drive(
        relayListen, [&] { return relay.serverPort; }, relay.thread, samples, flood);
    relay.stop();
    ::close(relayListen);

    print("console", console);
    print("relay", relayFigures);
    return 0;
}

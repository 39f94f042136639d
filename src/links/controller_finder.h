#pragma once
// The controller discovery: probes the hosts of a scan plan (scan_plan.h) on the controller's
// ports, many at once, and names the first host and port that speaks as a controller.
//
// A probe is one TCP connection attempt and never sends a byte: its socket is read-only, so
// no device on the network is ever told anything. Once connected it waits for the peer's first
// messages; the first probe that delivers a valid controller message (24 bytes with length
// field 24, of a message type the console reads, cut from the stream by the controller link's
// framer) wins: every probe is closed, that one included, and found() names its host and port.
// Connecting to it and keeping its address is the caller's business.
//
// Order: port by port in the order given (the default port first), on each port the plan's
// hosts in the plan's order (the default route's network first, each network's hosts outward
// from the machine's own address). A host that shows it is there (it refuses a port, or it
// accepts and then stays silent, talks nonsense or closes) has its other ports probed next,
// ahead of the hosts not yet reached: a controller on another port of a machine that answers
// is found without waiting for the rest of the network.
//
// Times (Timing, milliseconds): an attempt without an answer is given up after connectMs. On a
// LAN a host answers within a few ms; Linux repeats a lost connection request after 1 s, so
// 1.5 s lets one repetition through and covers a VPN's round trip of some hundred ms. An absent
// host on a LAN usually never answers at all, so this time is what a silent network costs: a
// /24 on 11 ports is 2794 probes, 128 at a time, so about 35 s in all. A connected peer gets
// answerMs for its first valid message; a controller reports several times a second, and 3 s
// is also how long the console's link waits before it calls a controller not responding. At
// most inFlight probes are open at once, each one descriptor, and never more than a quarter of
// the process's descriptor limit.
//
// Everything runs on the calling thread's event loop: no call waits, a step starts at most
// BATCH probes (each a socket and a non-blocking connect, some microseconds). Every signal
// comes from the event loop, never from within start() or cancel(). A slot connected to the
// finder's signals that wants to drop it uses deleteLater().
#include "frame/platform.h"
#include "links/scan_plan.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>

#include <deque>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QTimer;

namespace controller_finder {

// The object line's texts during a search (the language file may replace them).
struct Texts {
    // %1 what is searched (the plan's description), %2 addresses (host and port) tried so
    // far, %3 addresses in all.
    QString progress = QStringLiteral("Searching %1: %2 of %3 addresses tried");
    // %1 what was searched.
    QString nothingFound = QStringLiteral("No controller found in %1");
    // The plan holds no network: the machine has no private network.
    QString noNetwork = QStringLiteral("No controller found: no private network to search");
    // A network limited to the part around the machine's address: see scan_plan::LIMITED_TEXT.
    QString limited = scan_plan::LIMITED_TEXT;
};

// The language file's entries for the texts, all in section TEXTS_SECTION.
inline const QString TEXTS_SECTION = QStringLiteral("Main_View");
struct TextKey {
    const char *name;
    QString Texts::*text;
};
inline constexpr TextKey TEXT_KEYS[] = {
    {"Scan_progress_msg", &Texts::progress},
    {"Scan_nothing_msg", &Texts::nothingFound},
    {"Scan_no_network_msg", &Texts::noNetwork},
    {"Scan_limited_msg", &Texts::limited},
};
// The texts as the language file in use words them (language::SETSTRING); a text without an
// entry keeps its own.
void translate(Texts &texts);

struct Timing {
    int connectMs = 1500; // an attempt without an answer is given up
    int answerMs = 3000;  // a connected peer's time for its first valid message
    int inFlight = 128;   // probes open at once at the most
};

class ControllerFinder : public QObject {
    Q_OBJECT
public:
    // The controller's ports: 10000 is its default.
    static constexpr quint16 FIRST_PORT = 10000;
    static constexpr quint16 LAST_PORT = 10010;
    static QList<quint16> defaultPorts();
    // Probes started in one step of the event loop at the most.
    static constexpr int BATCH = 32;
    // progress() comes at most this often while probes end (ms), and once at the end.
    static constexpr int PROGRESS_MS = 100;

    // Searches the plan's hosts on `ports` (a port given twice counts once).
    explicit ControllerFinder(scan_plan::Plan plan, QList<quint16> ports = defaultPorts(),
                              QObject *parent = nullptr);
    ~ControllerFinder() override;

    // Read by start(): changes during a search count from the next one.
    Timing timing;
    Texts texts;

    // The machine's own addresses (each network's own) are not probed on `port`: the
    // console's planetarium server listens there, and it passes the controller's position
    // reports on byte for byte, so it would pass for a controller. For the next start().
    void skipOwnPort(quint16 port);

    // Starts the search; nothing while one runs. After an end (found, nothing found or
    // cancelled) it starts afresh.
    void start();
    // Ends a search quietly: every probe closed, no further signal.
    void cancel();
    bool running() const { return running_; }

    const scan_plan::Plan &plan() const { return plan_; }
    const QList<quint16> &ports() const { return ports_; }
    // Probes ended so far of all the search makes (hosts times ports), and probes open now.
    int probed() const { return probed_; }
    int total() const { return int(hosts_.size() * ports_.size()) - skipped_; }
    int open() const { return int(open_.size()); }

    // The object line now: texts.progress filled in.
    QString progressLine() const;
    // The object line when nothing answered: texts.nothingFound naming what was searched, or
    // texts.noNetwork.
    QString nothingFoundLine() const;

Q_SIGNALS:
    // A controller answered at host:port; the search is over.
    void found(const QString &host, quint16 port);
    // Probes ended of all the search makes.
    void progress(int probed, int total);
    // Every probe ended without a controller's message; the search is over.
    void nothingFound();

private:
    struct Probe;

    std::optional<std::pair<int, int>> nextProbe();
    int openLimit() const;
    void schedulePump();
    void pump();
    bool startProbe(int host, int port);
    void onWritable(Probe *probe);
    void settle(Probe *probe, platform::TConnectState state, bool refused);
    void onConnected(Probe *probe);
    void onReadable(Probe *probe);
    void endProbe(Probe *probe, bool hostPresent);
    void expire();
    void closeAll();
    void win(Probe *probe);
    void reportProgress(bool now);
    void leaveOutOwn();

    scan_plan::Plan plan_;
    QList<quint16> ports_;
    QList<quint32> hosts_;      // every host of the plan, in plan order
    std::vector<bool> started_; // per host and port index: host * ports + port
    QList<quint16> ownPortsSkipped_;
    int skipped_ = 0;                        // probes left out by skipOwnPort
    std::deque<std::pair<int, int>> urgent_; // host and port index, probed first
    qsizetype cursor_ = 0;                   // next index of the port-by-port order
    std::vector<std::unique_ptr<Probe>> open_;
    QTimer *sweep_ = nullptr; // ends probes whose time is up
    QElapsedTimer clock_;
    Timing used_;
    bool running_ = false;
    bool pumpQueued_ = false;
    int probed_ = 0;
    int reported_ = -1;
    qint64 reportedAt_ = 0;
};

} // namespace controller_finder

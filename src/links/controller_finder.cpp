/*
 * Runs the search as a chain of short event-loop steps around one list of open probes. start()
 * resets the counters and queues pump(), which takes index pairs from nextProbe() and opens them
 * through startProbe(). A socket notifier, or an immediate result, leads through settle() to
 * onConnected() and onReadable(), where a valid message ends in win(). Failed, closed and overdue
 * probes go through endProbe(), which frees the place and queues the next pump(). The list owns
 * the probes and the signal handlers hold plain pointers to them, so a probe's handlers are cut
 * off before it is erased.
 */
#include "controller_finder.h"

#include "frame/language.h"
#include "frame/platform.h"
#include "links/ctrl_protocol.h"
#include "links/framing.h"

#include <QHostAddress>
#include <QSet>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace controller_finder {

namespace {

// How often the probes' times are looked at, ms: a probe ends at most this much late.
constexpr int SWEEP_MS = 50;
// Bytes of a peer's stream kept while no whole message has come: a controller's message is 24.
constexpr int MAX_BUFFERED = 256;

// A message the console reads from a controller; not one of a length or type it never sends.
bool isControllerMessage(const QByteArray &message) {
    const ctrl_protocol::TCtrlMsg::Kind kind = ctrl_protocol::decodeCtrl(message).kind;
    return kind != ctrl_protocol::TCtrlMsg::Kind::INVALID &&
           kind != ctrl_protocol::TCtrlMsg::Kind::UNKNOWN;
}

} // namespace

struct ControllerFinder::Probe {
    int host = 0; // index into hosts_
    int port = 0; // index into ports_
    QHostAddress address;
    quint16 portNumber = 0;
    qintptr handle = -1;                 // the socket while the attempt is under way
    QSocketNotifier *writable = nullptr; // tells when the attempt has its answer
    QTcpSocket *socket = nullptr;        // the connection, read-only, once it stands
    framing::TFramer framer{ctrl_protocol::CTRL_MSG_LEN, framing::TBadLength::DROP, MAX_BUFFERED};
    qint64 deadline = 0; // ms on clock_

    // Releases what the probe holds; nothing it owns signals afterwards.
    void close() {
        // The notifier is disabled before its descriptor is closed below, and deleted later
        // because close() can run inside its own activated signal.
        if (writable) {
            writable->setEnabled(false);
            writable->disconnect();
            writable->deleteLater();
            writable = nullptr;
        }
        platform::closeHandle(handle);
        handle = -1;
        if (socket) {
            // Disconnected first, because abort() can emit disconnected, which would lead back
            // into endProbe() for this probe.
            socket->disconnect();
            socket->abort();
            socket->deleteLater();
            socket = nullptr;
        }
    }
};

void translate(Texts &texts) {
    for (const TextKey &key : TEXT_KEYS)
        language::SETSTRING(TEXTS_SECTION, QString::fromLatin1(key.name), texts.*key.text);
}

QList<quint16> ControllerFinder::defaultPorts() {
    QList<quint16> ports;
    for (int port = FIRST_PORT; port <= LAST_PORT; ++port)
        ports.append(quint16(port));
    return ports;
}

ControllerFinder::ControllerFinder(scan_plan::Plan plan, QList<quint16> ports, QObject *parent)
    : QObject(parent), plan_(std::move(plan)) {
    for (quint16 port : ports)
        if (!ports_.contains(port))
            ports_.append(port);
    for (const scan_plan::Network &net : plan_.networks)
        hosts_.append(net.hosts);
    sweep_ = new QTimer(this);
    sweep_->setInterval(SWEEP_MS);
    connect(sweep_, &QTimer::timeout, this, &ControllerFinder::expire);
}

ControllerFinder::~ControllerFinder() {
    closeAll();
}

void ControllerFinder::start() {
    if (running_)
        return;
    used_ = timing;
    // Sized before leaveOutOwn(), which sets flags in it. The index runs host by host: with 11
    // ports, host 2 and port 3 give 2 * 11 + 3 = 25.
    started_.assign(std::size_t(hosts_.size() * ports_.size()), false);
    leaveOutOwn();
    urgent_.clear();
    cursor_ = 0;
    probed_ = 0;
    // No real count equals -1, so even a search with nothing to probe reports its 0 once at the
    // end.
    reported_ = -1;
    clock_.start();
    reportedAt_ = clock_.elapsed();
    running_ = true;
    sweep_->start();
    schedulePump();
}

void ControllerFinder::skipOwnPort(quint16 port) {
    if (!ownPortsSkipped_.contains(port))
        ownPortsSkipped_.append(port);
}

// Marking a pair as started makes both paths of nextProbe() pass it by, and skipped_ takes it out
// of total(). With 254 hosts, one of them the machine's own, and 11 ports, one of them skipped,
// total() is 2794 - 1 = 2793.
void ControllerFinder::leaveOutOwn() {
    skipped_ = 0;
    QSet<quint32> own;
    for (const scan_plan::Network &net : plan_.networks)
        own.insert(net.own);
    for (qsizetype host = 0; host < hosts_.size(); ++host) {
        if (!own.contains(hosts_[host]))
            continue;
        for (qsizetype port = 0; port < ports_.size(); ++port)
            if (ownPortsSkipped_.contains(ports_[port])) {
                started_[std::size_t(host * ports_.size() + port)] = true;
                ++skipped_;
            }
    }
}

void ControllerFinder::cancel() {
    closeAll();
}

void ControllerFinder::closeAll() {
    // A pump still queued sees this flag and does nothing, unless start() has run again by then;
    // in that case it serves the new search. The counters are kept, so the progress line stays
    // valid after the end.
    running_ = false;
    sweep_->stop();
    for (const std::unique_ptr<Probe> &probe : open_)
        probe->close();
    open_.clear();
    urgent_.clear();
}

QString ControllerFinder::progressLine() const {
    return texts.progress.arg(plan_.description(texts.limited), QString::number(probed_),
                              QString::number(total()));
}

QString ControllerFinder::nothingFoundLine() const {
    if (plan_.networks.isEmpty())
        return texts.noNetwork;
    return texts.nothingFound.arg(plan_.description(texts.limited));
}

// The result is at least 1, so a search can move on even with inFlight at 0. A descriptor limit of
// 256 gives at most 64 probes; a limit of 3 gives 3 / 4 = 0, raised to 1.
int ControllerFinder::openLimit() const {
    int limit = std::max(1, used_.inFlight);
    const int descriptors = platform::descriptorLimit();
    if (descriptors > 0)
        limit = std::min(limit, std::max(1, descriptors / 4));
    return limit;
}

// Hands out a pair without marking it; startProbe() does that. The cursor has already moved past
// the pair, so a caller that cannot start it must put it back into urgent_. A pair queued there
// twice is dropped by the started_ check.
std::optional<std::pair<int, int>> ControllerFinder::nextProbe() {
    const auto ports = qsizetype(ports_.size());
    while (!urgent_.empty()) {
        const std::pair<int, int> next = urgent_.front();
        urgent_.pop_front();
        if (!started_[std::size_t(next.first * ports + next.second)])
            return next;
    }
    const auto hosts = qsizetype(hosts_.size());
    while (cursor_ < hosts * ports) {
        // The cursor counts through the hosts before the port changes, unlike the index of
        // started_. With 254 hosts, cursor 300 is host 46 on port index 1. Without hosts the loop
        // is not entered, so there is no division by zero.
        const auto host = int(cursor_ % hosts);
        const auto port = int(cursor_ / hosts);
        ++cursor_;
        if (!started_[std::size_t(host * ports + port)])
            return std::make_pair(host, port);
    }
    return std::nullopt;
}

// Several probes ending in one step share a single queued pump.
void ControllerFinder::schedulePump() {
    if (pumpQueued_)
        return;
    pumpQueued_ = true;
    QTimer::singleShot(0, this, &ControllerFinder::pump);
}

void ControllerFinder::pump() {
    pumpQueued_ = false;
    if (!running_)
        return;
    const int limit = openLimit();
    bool more = true;
    for (int started = 0; started < BATCH && int(open_.size()) < limit; ++started) {
        const std::optional<std::pair<int, int>> next = nextProbe();
        if (!next) {
            more = false;
            break;
        }
        if (!startProbe(next->first, next->second))
            break; // no socket to be had now: an open probe's end brings the next pump
        if (!running_)
            return; // it won at once
    }
    if (more && int(open_.size()) < limit)
        schedulePump();
    reportProgress(false);
    // While a probe is open the search is not over: its end may queue more ports of its host, and
    // endProbe() brings another pump to look. Closing before the signals lets a nothingFound slot
    // see running() as false and start again.
    if (!more && open_.empty()) {
        closeAll();
        reportProgress(true);
        Q_EMIT nothingFound();
    }
}

bool ControllerFinder::startProbe(int host, int port) {
    auto probe = std::make_unique<Probe>();
    probe->host = host;
    probe->port = port;
    probe->address = QHostAddress(hosts_[host]);
    probe->portNumber = ports_[port];
    bool refused = false;
    const platform::TConnectState state =
        platform::startConnect(probe->address, probe->portNumber, probe->handle, &refused);
    // With no other probe open, no later end could bring a retry, so the pair then counts as tried
    // and the search still reaches its end.
    if (state == platform::TConnectState::FAILED && probe->handle < 0 && !open_.empty()) {
        // No socket (out of descriptors): tried again once an open probe has ended.
        urgent_.push_front({host, port});
        return false;
    }
    // Set before settle(), which may end the probe at once; endProbe() would otherwise queue this
    // same port again.
    started_[std::size_t(host * ports_.size() + port)] = true;
    Probe *raw = probe.get();
    open_.push_back(std::move(probe));
    // settle() may destroy the probe, so raw is not touched after it.
    if (state != platform::TConnectState::PENDING) {
        settle(raw, state, refused);
        return true;
    }
    raw->deadline = clock_.elapsed() + used_.connectMs;
    raw->writable = new QSocketNotifier(raw->handle, QSocketNotifier::Write, this);
    connect(raw->writable, &QSocketNotifier::activated, this, [this, raw] { onWritable(raw); });
    return true;
}

void ControllerFinder::onWritable(Probe *probe) {
    bool refused = false;
    const platform::TConnectState state =
        platform::connectState(probe->handle, probe->address, probe->portNumber, &refused);
    if (state != platform::TConnectState::PENDING)
        settle(probe, state, refused);
}

void ControllerFinder::settle(Probe *probe, platform::TConnectState state, bool refused) {
    if (state == platform::TConnectState::CONNECTED)
        onConnected(probe);
    else
        endProbe(probe, refused);
}

void ControllerFinder::onConnected(Probe *probe) {
    // Removed before the QTcpSocket takes the descriptor, since that sets up notifiers of its own
    // on it.
    if (probe->writable) {
        probe->writable->setEnabled(false);
        probe->writable->disconnect();
        probe->writable->deleteLater();
        probe->writable = nullptr;
    }
    // An attempt on a local port without a listener can meet itself when the system picks the same
    // number as source port. That says nothing about a listener, so the host's other ports gain no
    // priority.
    if (platform::connectedToItself(probe->handle)) {
        endProbe(probe, false);
        return;
    }
    // Read-only: a probe has nothing to say, and the socket could not say it.
    auto *socket = new QTcpSocket(this);
    // On failure the handle still belongs to the probe, and endProbe() closes it.
    if (!socket->setSocketDescriptor(probe->handle, QAbstractSocket::ConnectedState,
                                     QIODevice::ReadOnly)) {
        delete socket;
        endProbe(probe, true);
        return;
    }
    probe->handle = -1; // the socket owns it now
    probe->socket = socket;
    // The answer time starts afresh: with the default timing, a connection made at 1400 ms has
    // until 4400 ms.
    probe->deadline = clock_.elapsed() + used_.answerMs;
    connect(socket, &QTcpSocket::readyRead, this, [this, probe] { onReadable(probe); });
    // A peer's close can raise both an error and disconnected; the first to arrive ends the probe
    // and cuts the other connection.
    connect(socket, &QTcpSocket::disconnected, this, [this, probe] { endProbe(probe, true); });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, probe] { endProbe(probe, true); });
}

void ControllerFinder::onReadable(Probe *probe) {
    // The framer keeps an incomplete message between calls, so 24 bytes may arrive as 10 and then
    // 14. win() destroys the probe, hence the immediate return.
    for (const QByteArray &message : probe->framer.feed(probe->socket->readAll()))
        if (isControllerMessage(message)) {
            win(probe);
            return;
        }
}

void ControllerFinder::endProbe(Probe *probe, bool hostPresent) {
    // Compares addresses without reading through the pointer, so a probe already removed is simply
    // not found.
    const auto at = std::find_if(open_.begin(), open_.end(),
                                 [probe](const auto &open) { return open.get() == probe; });
    if (at == open_.end())
        return;
    const int host = probe->host;
    probe->close();
    open_.erase(at); // `probe` is gone from here on
    ++probed_;
    // A host refusing the first of 11 ports gets the 10 others queued, less those already started
    // or skipped.
    if (hostPresent)
        for (int port = 0; port < int(ports_.size()); ++port)
            if (!started_[std::size_t(host * ports_.size() + port)])
                urgent_.push_back({host, port});
    schedulePump();
}

void ControllerFinder::expire() {
    const qint64 now = clock_.elapsed();
    // Collected first, because endProbe() erases from open_ and would break a loop over it.
    std::vector<Probe *> due;
    for (const std::unique_ptr<Probe> &probe : open_)
        if (probe->deadline <= now)
            due.push_back(probe.get());
    // A connected peer that said nothing valid is there all the same.
    for (Probe *probe : due)
        endProbe(probe, probe->socket != nullptr);
    // Delivers a count that the rate limit held back when no further probe ends soon.
    reportProgress(false);
}

void ControllerFinder::win(Probe *probe) {
    // Host and port are copied out before closeAll() frees the probe. found() comes last, when the
    // search is already over, so its slot may start a new one.
    const QString host = scan_plan::addressText(hosts_[probe->host]);
    const quint16 port = probe->portNumber;
    ++probed_;
    closeAll();
    Q_EMIT found(host, port);
}

// After a report at 1000 ms, a change at 1050 is held back and goes out with the first call from
// 1100 on. With now set the wait is skipped, but an unchanged count is still not repeated.
void ControllerFinder::reportProgress(bool now) {
    if (probed_ == reported_)
        return;
    if (!now && clock_.elapsed() - reportedAt_ < PROGRESS_MS)
        return;
    reported_ = probed_;
    reportedAt_ = clock_.elapsed();
    Q_EMIT progress(probed_, total());
}

} // namespace controller_finder

/*
 * Turns handled commands into tab-separated lines and appends them to a size-limited text file
 * from a worker thread. Signals from the session and the gateway reach write(), which formats a
 * line and queues it under the mutex. run() swaps the queue out under that mutex and hands the
 * batch to append() with the mutex released, so callers don't wait for the disk. Two running
 * counters, lines queued and lines handled, let flush() know when its lines have been dealt with.
 */
#include "links/journal.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <chrono>

using ctrl_session::TSendResult;

namespace {

// Lines waiting beyond this many are dropped (a file that cannot be written must not fill
// the memory instead).
constexpr qsizetype MAX_QUEUED = 10000;

// A field of a line: tabs and line ends would break the line apart.
QString field(QString text) {
    // Each control character becomes one space, so a line keeps exactly four fields: "a\tb" is
    // written as "a b".
    for (QChar &c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char(' ');
    return text;
}

} // namespace

// The thread starts inside the initializer list, so worker must stay the last member declared:
// run() uses the mutex, the conditions and the queue at once.
Journal::Journal(const QString &folder, qint64 maxBytes, QObject *parent)
    : QObject(parent), folder(folder), maxBytes(maxBytes), worker([this] { run(); }) {}

Journal::~Journal() {
    {
        std::lock_guard lock(mutex);
        // Set under the mutex, so the worker can't miss it between testing its condition and going
        // to sleep.
        ending = true;
    }
    wake.notify_all();
    worker.join();
}

QString Journal::defaultFolder() {
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // Only an absolute path counts, as the XDG rules say.
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/mountrix-remote");
}

QString Journal::path() const {
    return folder + QStringLiteral("/journal.txt");
}

void Journal::watch(ctrl_session::CtrlSession &session, ClientGateway &gateway) {
    // The session may outlive the gateway; the guarded pointer then reads null and commands count
    // as the console's.
    QPointer<ClientGateway> from(&gateway);
    guard::connect(
        &session, &ctrl_session::CtrlSession::commandHandled, this,
        [this, from](const QString &command, TSendResult result) {
            // The gateway's calls are written with their origin, below.
            if (!from || !from->acting())
                write(QStringLiteral("console"), command, resultText(result));
        },
        &session.report);
    guard::connect(
        &gateway, &ClientGateway::requestHandled, this,
        [this](const ClientOrigin &origin, const ClientRequest &request,
               const GatewayResult &result) {
            write(originText(origin), requestText(request), resultText(result));
        },
        &session.report);
}

void Journal::write(const QString &origin, const QString &command, const QString &result) {
    const QString line = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs) +
                         QLatin1Char('\t') + field(origin) + QLatin1Char('\t') + field(command) +
                         QLatin1Char('\t') + field(result) + QLatin1Char('\n');
    std::lock_guard lock(mutex);
    // Dropped lines are counted too, so the counters cover lines offered rather than lines stored.
    ++queuedCount;
    if (queued.size() < MAX_QUEUED)
        queued.append(line);
}

void Journal::flush() {
    std::unique_lock lock(mutex);
    const quint64 target = queuedCount;
    // The flag is needed besides the notification: the worker's wait goes back to sleep while its
    // predicate is false.
    flushing = true;
    wake.notify_all();
    // The worker advances the count even when the file could not be written, so an unwritable
    // folder does not hang this wait.
    written.wait(lock, [&] { return writtenCount >= target; });
}

void Journal::flushSoon() {
    {
        std::lock_guard lock(mutex);
        flushing = true;
    }
    wake.notify_all();
}

void Journal::run() {
    std::unique_lock lock(mutex);
    for (;;) {
        // The result is ignored on purpose: a timeout also leads to a pass, which is what writes
        // lines nobody flushed.
        wake.wait_for(lock, std::chrono::milliseconds(FLUSH_MS),
                      [this] { return ending || flushing; });
        QStringList lines;
        lines.swap(queued);
        const quint64 upTo = queuedCount;
        // Read in the same locked stretch as the swap. If ending is set during the append, this
        // pass still sees false and another pass collects the late lines before the thread ends.
        const bool end = ending;
        flushing = false;
        lock.unlock();
        if (!lines.isEmpty())
            append(lines);
        lock.lock();
        writtenCount = upTo;
        written.notify_all();
        if (end && queued.isEmpty())
            return;
    }
}

void Journal::append(const QStringList &lines) {
    const QByteArray bytes = lines.join(QString()).toUtf8();
    if (!QDir().mkpath(folder))
        return;
    QFile file(path());
    // Rotation comes before opening, so the batch starts a new file. With a limit of 1000, a
    // 900-byte file and a 200-byte batch rotate; a batch above the limit still goes whole into an
    // empty file.
    if (file.exists() && file.size() > 0 && file.size() + bytes.size() > maxBytes)
        rotate();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    file.write(bytes);
}

void Journal::rotate() {
    const QString base = path();
    QFile::remove(base + QStringLiteral(".%1").arg(KEPT));
    // From the highest number down, because QFile::rename does not overwrite: with KEPT at 3, .3
    // is removed, .2 becomes .3, .1 becomes .2, and the current file becomes .1.
    for (int i = KEPT - 1; i >= 1; --i)
        QFile::rename(base + QStringLiteral(".%1").arg(i), base + QStringLiteral(".%1").arg(i + 1));
    QFile::rename(base, base + QStringLiteral(".1"));
}

QString Journal::originText(const ClientOrigin &origin) {
    return origin.address.isEmpty() ? origin.protocol
                                    : origin.protocol + QLatin1Char(' ') + origin.address;
}

QString Journal::requestText(const ClientRequest &request) {
    using ctrl_session::directionNames;
    const auto position = [&request](const char *what) {
        const char *equinox = request.equinox == Equinox::J2000  ? "J2000"
                              : request.equinox == Equinox::JNow ? "JNow"
                                                                 : "mount's equinox";
        // One arg() call with three texts substitutes them in a single pass, so a percent sign
        // inside one is not taken as a marker.
        return QStringLiteral("%1 %2 (%3)")
            .arg(QLatin1String(what), ctrl_session::placeText(request.ra, request.dec),
                 QLatin1String(equinox));
    };
    switch (request.kind) {
    case RequestKind::GoTo:
        return position("go-to");
    case RequestKind::Sync:
        return position("sync");
    case RequestKind::Stop:
        return QStringLiteral("stop");
    case RequestKind::Press:
        return QStringLiteral("press %1 (speed %2)")
            .arg(directionNames(request.direction))
            .arg(request.speed);
    case RequestKind::Release:
        return QStringLiteral("release %1").arg(directionNames(request.direction));
    case RequestKind::Park:
        return QStringLiteral("park");
    case RequestKind::Unpark:
        return QStringLiteral("unpark");
    case RequestKind::Pulse:
        return QStringLiteral("pulse %1 %2 ms")
            .arg(directionNames(request.direction))
            .arg(request.durationMs);
    }
    return QStringLiteral("?");
}

QString Journal::resultText(TSendResult result) {
    switch (result) {
    case TSendResult::SENT:
        return QStringLiteral("sent");
    case TSendResult::KEPT:
        return QStringLiteral("kept for the next connection");
    default:
        break;
    }
    const QString reason = ClientGateway::reasonFor(result);
    // The bare word "refused" stands alone, which avoids "refused: refused".
    return reason == QStringLiteral("refused") ? reason : QStringLiteral("refused: ") + reason;
}

QString Journal::resultText(const GatewayResult &result) {
    // The list case is tested first, so the send result is not looked at there; a refusal uses the
    // gateway's own reason instead of the general text for the code.
    QString text = result.toList ? QStringLiteral("to the observing list")
                   : result.sent == TSendResult::REFUSED
                       ? QStringLiteral("refused: ") + result.reason
                       : resultText(result.sent);
    if (!result.note.isEmpty())
        text += QStringLiteral(" (%1)").arg(result.note);
    return text;
}

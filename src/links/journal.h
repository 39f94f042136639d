#pragma once
// The journal: one line for every command that reaches the controller session, from the
// console's own windows or from a served client through the client gateway, with the time
// (UTC), the origin, the command and what became of it:
//
//   2027-01-03T21:14:05.120Z<TAB>LX200 192.168.1.33<TAB>go-to 5h35m17.3s -5d23'28.0" (JNow)
//       <TAB>sent
//
// (one line; the origin of the console's own commands is "console"). The file is journal.txt
// in the user's state folder (XDG_STATE_HOME, else ~/.local/state, then mountrix-remote/);
// past MAX_BYTES it becomes journal.txt.1 (the older ones .2 .. .KEPT, the oldest dropped).
//
// Writing never holds up the window thread or the session's cycle: lines are queued in memory
// and a worker thread of the journal's own appends them about every FLUSH_MS, and at the end.
// A file that cannot be written loses its lines and nothing else. The lines are in English
// (a record for the operator and for reports, as the controller's own logs).
#include "links/client_gateway.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <mutex>
#include <thread>

class Journal : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 MAX_BYTES = 1024 * 1024;
    static constexpr int KEPT = 3;
    static constexpr int FLUSH_MS = 500;

    // Writes into FOLDER (made when the first line is written), rotating past MAXBYTES.
    explicit Journal(const QString &folder = defaultFolder(), qint64 maxBytes = MAX_BYTES,
                     QObject *parent = nullptr);
    // Writes what is still queued, then ends the worker.
    ~Journal() override;
    Journal(const Journal &) = delete;
    Journal &operator=(const Journal &) = delete;

    static QString defaultFolder();
    // The current journal file.
    QString path() const;

    // Every command the session is given, and every request the gateway handles: the
    // gateway's own go to the journal once, with their origin.
    void watch(ctrl_session::CtrlSession &session, ClientGateway &gateway);

    // Queues one line.
    void write(const QString &origin, const QString &command, const QString &result);
    // Waits until everything queued so far is in the file (tests).
    void flush();
    // Has the worker write what is queued now, without waiting for it.
    void flushSoon();

    // The texts of a line's parts.
    static QString originText(const ClientOrigin &origin);
    static QString requestText(const ClientRequest &request);
    static QString resultText(ctrl_session::TSendResult result);
    static QString resultText(const GatewayResult &result);

private:
    void run();
    void append(const QStringList &lines);
    void rotate();

    const QString folder;
    const qint64 maxBytes;
    std::mutex mutex;
    std::condition_variable wake;
    QStringList queued;
    quint64 queuedCount = 0;  // lines ever queued
    quint64 writtenCount = 0; // lines ever handled by the worker
    bool ending = false;
    bool flushing = false;
    std::condition_variable written;
    std::thread worker;
};

#pragma once
// The controller's parameter set from a script, without a window:
//
//   mountrix_remote --controller HOST:PORT --save-params FILE
//   mountrix_remote --controller HOST:PORT --load-params FILE [--dry-run]
//
// Saving fetches the set (a set whose digest does not match is fetched again, as the console
// does) and writes it in the format of param_set_file. Loading reads the file first, fetches
// the set, prints every value of the file that differs from it (and the file's entries the
// controller does not know, which are not sent), sends the differing values through the
// session's parameter transfer and fetches the set again: the run succeeds only when the new
// set holds every value sent. A dry run stops after printing.
//
// The run uses a controller session of its own that knows only HOST:PORT: it reads no setting
// of the console, writes no parameter file, serves no planetarium and opens no window.
#include "links/ctrl_session.h"
#include "links/param_set_file.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <optional>

namespace param_script {

// Exit status of a run, and what it means.
enum ExitCode {
    Confirmed = 0,   // saved, or sent and found in the set fetched again (dry run: compared)
    NotTaken = 1,    // the controller kept other values than the ones sent, or lacks names
    Usage = 2,       // the arguments do not make a run
    FileError = 3,   // the file cannot be read, written or understood
    Unreachable = 4, // no connection to the controller
    Timeout = 5,     // the controller did not answer, or the run took too long
    Damaged = 6,     // the set arrived with a wrong digest every time it was asked for
    LinkLost = 7,    // the connection ended during the transfer
    Failed = 8       // anything else (the error's text says what)
};

constexpr int DEFAULT_PORT = 10000;
constexpr int DEFAULT_TIMEOUT_S = 60;
// A controller not connected within this many milliseconds (or the run's whole time, if
// shorter) counts as unreachable.
constexpr int CONNECT_MS = 10000;
// Milliseconds between the end of a send and the fetch that checks it: a controller applies
// the values when the end packet has come.
constexpr int SETTLE_MS = 300;

struct Options {
    QString host;
    int port = DEFAULT_PORT;
    QString saveFile;
    QString loadFile;
    bool dryRun = false;
    int timeoutMs = DEFAULT_TIMEOUT_S * 1000;
};

// True when the arguments (program name first) ask for a run from a script rather than for
// the console's windows: any of the options above is among them.
bool wanted(const QStringList &arguments);
// The run the arguments ask for; none, with the reason in error, when they do not make one.
std::optional<Options> parseOptions(const QStringList &arguments, QString &error);

// One run on a session that the caller owns and has not started.
class ParamScript : public QObject {
    Q_OBJECT
public:
    ParamScript(Options options, ctrl_session::CtrlSession &session, QObject *parent = nullptr);

    // Receives each line for the standard output.
    std::function<void(const QString &)> print;

    // Reads the file to load (if any), starts the session and the transfer.
    void start();

    bool done() const { return phase == Phase::Done; }
    int exitCode() const { return code; }
    // Why the run failed, one line; empty after success.
    QString reason() const { return why; }

Q_SIGNALS:
    void finished(int code, const QString &reason);

private:
    enum class Phase { Connecting, Fetching, Sending, Settling, Confirming, Done };

    bool readLoadFile();
    void onLinkUp();
    void onLinkDown();
    void onArrived();
    void onFailed(const QString &text);
    void onSent();
    void onDeadline();
    void saveSet();
    void compareAndSend();
    void confirm();
    void fetch(Phase next);
    void finish(int exitCode, const QString &reason);
    void say(const QString &line);
    QString address() const;

    Options options;
    ctrl_session::CtrlSession &session;
    Phase phase = Phase::Connecting;
    param_set_file::Contents file;
    param_set_file::Comparison sent;
    QTimer deadline;
    QTimer connectLimit;
    QTimer settle;
    int code = Confirmed;
    QString why;
};

// The text with every control character (and line or paragraph separator) written as \xHH or
// \uHHHH, for a terminal: what the run prints passes through it.
QString printable(const QString &text);

// The whole run from the command line: parses the arguments, runs the transfer on the
// application's event loop, prints the reason of a failure on the standard error output and
// returns the exit status. Needs a QCoreApplication.
int runFromCommandLine(const QStringList &arguments);

} // namespace param_script

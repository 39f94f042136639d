#pragma once
// The simulator's TCP side: it listens for consoles, cuts their byte streams into 20-byte
// messages, hands commands to the mount model and the parameter table, and sends every
// report to every connected console. A console host that connects again replaces its older
// connection, unless the options keep them all.
#include "links/framing.h"
#include "sim_model.h"
#include "sim_options.h"
#include "sim_params.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <memory>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace sim {

// Readable form of a console message and of a controller message (for --verbose).
QString describeConsole(const ctrl_protocol::TConsoleMsg &msg);
QString describeCtrl(const QByteArray &msg);

class TSimServer : public QObject {
    Q_OBJECT
public:
    // Consoles served at once; more are turned away.
    static constexpr int MAX_CLIENTS = 16;
    // Unsent bytes a console may leave queued before it is dropped (it stopped reading).
    static constexpr qint64 MAX_QUEUED = 256 * 1024;
    // Model step interval, real milliseconds.
    static constexpr int TICK_MS = 20;

    explicit TSimServer(const TSimOptions &options, QObject *parent = nullptr);
    ~TSimServer() override;

    // Loads the parameter file, applies the command-line settings and starts listening.
    bool start(QString *error = nullptr);
    quint16 PORT() const;
    int clientCount() const { return int(clients.size()); }

    // Writes the parameter table to the --param-file, when one was given (true when there is
    // none); the reason of a failure goes to `why`.
    bool saveParams(QString *why = nullptr) const;

    TMount &mount() { return *mount_; }
    TSimParams &PARAMS() { return params; }

private Q_SLOTS:
    void onNewConnection();
    void onTick();
    void onReport();

private:
    struct TClient {
        QTcpSocket *socket = nullptr;
        framing::TFramer framer{ctrl_protocol::CONSOLE_MSG_LEN, framing::TBadLength::DROP};
        TSimParams::TInbox inbox;
    };

    void onReadyRead(QTcpSocket *socket);
    void onDisconnected(QTcpSocket *socket);
    // Drops every connection from the host of `newer` but `newer` (not yet among the clients).
    void dropOlderFrom(const QTcpSocket &newer);
    // Resets a client's connection and forgets the client.
    void drop(QTcpSocket *socket);
    void handle(TClient &from, const QByteArray &message);
    void send(QTcpSocket *to, const QByteArray &message);
    void broadcast(const QByteArray &message);
    void flushOutbox();
    void applySettings();
    void log(const QString &text) const;

    TSimOptions options;
    TSimParams params;
    std::unique_ptr<TMount> mount_;
    QTcpServer *server = nullptr;
    std::vector<std::unique_ptr<TClient>> clients;
    QTimer tickTimer;
    QTimer reportTimer;
    QElapsedTimer clock;
    qint64 lastTickMs = 0;
};

} // namespace sim

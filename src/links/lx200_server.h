#pragma once
// The LX200 server: SkySafari, Stellarium's direct LX200 connection and INDI's LX200 drivers
// (KStars/Ekos, PHD2, Cartes du Ciel) drive the mount through it, over TCP, over the console's
// pseudo-terminal (apps that speak LX200 only over a serial line) and over a real serial
// device (a Bluetooth serial link is one). Every command goes to the client gateway.
//
// TCP: one conversation per connection (lx200_client.h), on all IPv4 interfaces; a peer
// whose address the allow-list (LX200_Clients: addresses and networks, allow_list.h)
// refuses is dropped at once. Answers go out at
// once (no Nagle delay: apps wait for each answer before the next command). A client is
// dropped, and the gateway told it is gone, when it has sent no command of the set for
// IDLE_TIMEOUT (the apps poll the position about every second, so only a client that sends
// garbage or nothing is), or when it leaves more than MAX_UNREAD bytes of answers unread. At
// MAX_CLIENTS a newcomer replaces the client that has gone longest without a command.
//
// The pseudo-terminal: opened with the server, its terminal reached through a symbolic link
// at a stable place, settings::lx200TerminalLink() (the runtime folder's
// "mountrix-remote/lx200"). Each
// program that opens the terminal is a new client; when it closes it, the gateway is told.
//
// Everything runs on the window thread; nothing here waits.
#include "links/client_gateway.h"
#include "links/lx200_client.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class QSerialPort;
class QSocketNotifier;
class QTcpServer;
class QTcpSocket;
class QTimer;

namespace ctrl_session {
class CtrlSession;
}

namespace lx200 {

class Lx200Server : public QObject {
    Q_OBJECT
public:
    static constexpr int MAX_CLIENTS = 64;
    static constexpr int IDLE_TIMEOUT_MS = 30000;
    static constexpr qint64 MAX_UNREAD = 64 * 1024;
    static constexpr int MAX_READ = 4096; // bytes taken from a client per read

    // Listens on PORT (0: the system chooses) when it can; listening() tells.
    Lx200Server(ClientGateway &gateway, const Lx200Mount &mount, quint16 port,
                QObject *parent = nullptr);
    ~Lx200Server() override;

    bool listening() const;
    quint16 serverPort() const;
    int clientCount() const { return int(clients.size()); }
    // The idle time after which a client is dropped, in milliseconds, and the clients served
    // at once (tests make them smaller).
    int idleTimeout = IDLE_TIMEOUT_MS;
    int maxClients = MAX_CLIENTS;

private:
    struct Client {
        QTcpSocket *socket = nullptr;
        std::unique_ptr<Lx200Conversation> conversation;
        qint64 lastCommand = 0; // accepted or last command, ms on the server's clock
        bool spoken = false;    // it has sent a whole command
    };
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void drop(QTcpSocket *socket);
    void checkIdle();
    Client *find(QTcpSocket *socket);

    ClientGateway &gateway;
    const Lx200Mount &mount;
    QTcpServer *server;
    QTimer *idleCheck;
    QElapsedTimer clock;
    std::vector<Client> clients;
};

// The console's pseudo-terminal, served as one serial line.
class Lx200Terminal : public QObject {
    Q_OBJECT
public:
    // How often a terminal that no program holds open is looked at again, in milliseconds.
    static constexpr int REOPEN_CHECK_MS = 200;

    // Opens the pseudo-terminal and points LINK at it (an empty LINK: no link).
    Lx200Terminal(ClientGateway &gateway, const Lx200Mount &mount, const QString &link,
                  QObject *parent = nullptr);
    ~Lx200Terminal() override;

    bool isOpen() const { return handle >= 0; }
    // The terminal's own path (/dev/pts/N) and the link to it.
    QString path() const { return terminalPath; }
    QString link() const { return linkPath; }

private:
    void onReadable();
    void take(const QByteArray &bytes);
    void lookAgain();
    void closed();

    ClientGateway &gateway;
    const Lx200Mount &mount;
    qintptr handle = -1;
    QString terminalPath, linkPath;
    QSocketNotifier *notifier = nullptr;
    QTimer *reopen;
    std::unique_ptr<Lx200Conversation> conversation; // while a program holds it open
};

// A real serial device (LX200_Serial), 9600 baud 8N1 as the hand box.
class Lx200SerialLine : public QObject {
    Q_OBJECT
public:
    Lx200SerialLine(ClientGateway &gateway, const Lx200Mount &mount, const QString &device,
                    QObject *parent = nullptr);
    ~Lx200SerialLine() override;
    bool isOpen() const;

private:
    void onReadyRead();

    ClientGateway &gateway;
    QSerialPort *port;
    std::unique_ptr<Lx200Conversation> conversation;
};

// The servers as the parameters ask for them: built by the program start, rebuilt by reopen()
// after the parameters changed.
class Lx200Service : public QObject {
    Q_OBJECT
public:
    Lx200Service(ctrl_session::CtrlSession &session, ClientGateway &gateway,
                 QObject *parent = nullptr);
    ~Lx200Service() override;

    // Closes what is open (its clients are gone) and opens what LX200_Server, LX200_Port and
    // LX200_Serial ask for.
    void reopen();
    Lx200Server *server() const { return tcp; }
    Lx200Terminal *terminal() const { return pty; }
    Lx200SerialLine *serialLine() const { return serial; }
    const Lx200Mount &mount() const { return *mount_; }

private:
    void closeAll();

    ClientGateway &gateway;
    Lx200Mount *mount_;
    QPointer<Lx200Server> tcp;
    QPointer<Lx200Terminal> pty;
    QPointer<Lx200SerialLine> serial;
};

} // namespace lx200

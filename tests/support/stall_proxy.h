#pragma once
// A relay on loopback that can stall, for tests of what a link does when its path stops
// carrying anything without closing: a WiFi path that stalls, while the host that sent the
// bytes and the one that should get them both keep their connections.
//
// It listens on 127.0.0.1 (port chosen by the system) and relays each connection it accepts to
// a target on loopback. stall() black-holes the connections that exist at that moment: from
// then on every byte that reaches the relay on them, in either direction, is held, and so is
// the end of a side (its close or reset), as if they were still on their way. Connections
// made while stalled are relayed normally, as a host's new connection over a path that works
// is. heal() delivers what was held on each connection, in order, and then the end that came
// after it. Each connection's report says how each side ended and how many bytes were
// delivered and dropped (meant for a side that had ended already). A connection that the
// target refuses is reset at once.
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpServer>

#include <memory>
#include <vector>

namespace mrtest {

class StallProxy : public QObject {
    Q_OBJECT
public:
    // How a side of a relayed connection ended, as far as the relay has seen it.
    enum class End { Open, Closed, Reset };

    struct Report {
        int index = 0; // 0 for the first connection accepted
        bool stalled = false;
        End client = End::Open; // the side that connected to the relay
        End target = End::Open;
        qint64 toTarget = 0, toClient = 0; // bytes delivered
        qint64 held = 0;                   // bytes held now, both directions
        qint64 dropped = 0;                // bytes whose receiving side had ended
    };

    // The target must be a loopback address: the relay's traffic stays on this machine.
    StallProxy(const QHostAddress &target, quint16 targetPort, QObject *parent = nullptr);
    ~StallProxy() override;

    // Listens on 127.0.0.1; false with the reason in why.
    bool listen(QString *why = nullptr);
    quint16 port() const { return server.serverPort(); }

    void stall();
    void heal();
    std::vector<Report> reports() const;

Q_SIGNALS:
    void accepted(int index);
    // A side of a connection ended (seen by the relay, held or not).
    void ended(int index);

private:
    struct Relay;
    class Server : public QTcpServer {
    public:
        explicit Server(StallProxy &owner) : owner(owner) {}

    protected:
        void incomingConnection(qintptr handle) override { owner.accept(int(handle)); }

    private:
        StallProxy &owner;
    };

    void accept(int clientFd);
    void onReadable(Relay &relay, bool fromClient);
    void onWritable(Relay &relay, bool toClient);
    void pass(Relay &relay, bool toClient, const QByteArray &bytes, End end);
    void flush(Relay &relay, bool toClient);

    QHostAddress target;
    quint16 targetPort;
    Server server{*this};
    std::vector<std::unique_ptr<Relay>> relays;
};

} // namespace mrtest

// Typing into the catalogue window over a million objects holds up nothing else: while the
// operator types a search, a planetarium's go-to and an emergency stop reach the controller
// within 50 ms each, and the result shown once the typing stops is the search's. The
// controller and the planetarium run on a thread of their own, so that the times they take
// are not the window thread's: a window thread that stalls shows as a late arrival.
#include "frame/params.h"
#include "links/ctrl_protocol.h"
#include "links/ctrl_session.h"
#include "main/application.h"
#include "main/telescope.h"
#include "quiet_message.h"
#include "test_env.h"
#include "windows/emergency.h"
#include "windows/list.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QMutex>
#include <QTableView>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace cp = ctrl_protocol;

namespace {

// The bound for a go-to and a stop, for the sanitizer build too: there they took up to 6 ms
// with three runs sharing two cores, the window thread's longest step while typing 19 ms.
constexpr qint64 BOUND_MS = 50;

constexpr int OBJECTS = 1000000;

// The name of object I of the generated catalogue.
QByteArray objectName(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "GC %06d", i);
    return name;
}

// A catalogue of OBJECTS objects "GC_000000" upwards (35 MB) in sections of 10,000,
// every tenth with a common name.
QByteArray millionObjects() {
    QByteArray text;
    text.reserve(OBJECTS * 44);
    char line[96];
    for (int i = 0; i < OBJECTS; ++i) {
        if (i % 10000 == 0)
            text += "[Part " + QByteArray::number(i / 10000) + "]\n";
        const int n = std::snprintf(
            line, sizeof line, "GC_%06d %dh%02dm%02d.0s %s%dd%02d'00.0\"%s\n", i, i % 24, i % 60,
            (i / 7) % 60, i % 2 ? "-" : "", i % 89, i % 60, i % 10 == 0 ? " Field star" : "");
        text.append(line, n);
    }
    return text;
}

// The controller and the planetarium client on their own thread, both on loopback. The
// controller reports every 100 ms and notes when each go-to and emergency stop arrives.
class Peers {
public:
    Peers() {
        clock.start();
        context.moveToThread(&thread);
        thread.start();
        onThread(Qt::BlockingQueuedConnection, [this] { setUp(); });
    }
    ~Peers() {
        onThread(Qt::BlockingQueuedConnection, [this] {
            delete planetarium;
            delete server;
        });
        thread.quit();
        thread.wait();
    }
    quint16 controllerPort() const { return port; }

    // Connects the planetarium client to the console's server on PORT.
    void connectPlanetarium(quint16 to) {
        onThread(Qt::BlockingQueuedConnection, [this, to] {
            planetarium = new QTcpSocket;
            planetarium->connectToHost(QHostAddress::LocalHost, to);
            planetarium->waitForConnected(5000);
        });
    }
    // A go-to to 6h, +30° from the planetarium AFTER ms from now on the peers' own clock (the
    // window thread may be busy then), noted as it is written.
    void sendGoto(int after) {
        onThread(Qt::QueuedConnection, [this, after] {
            QTimer::singleShot(after, &context, [this] {
                QByteArray msg(20, '\0');
                cp::puT16(msg, 0, 20);
                cp::puT32(msg, 12, 0x40000000);
                cp::puT32(msg, 16, 0x15555555);
                note(gotoSent, clock.elapsed());
                planetarium->write(msg);
                planetarium->flush();
            });
        });
    }
    // A click on the emergency window's picture AFTER ms from now, queued for the window thread
    // as the window system's input is (past any modal window: only the thread is measured).
    void clickEmergency(QLabel *picture, int after) {
        const QPointF at(picture->width() / 2.0, picture->height() / 2.0);
        onThread(Qt::QueuedConnection, [this, picture, at, after] {
            QTimer::singleShot(after, &context, [this, picture, at] {
                note(stopSent, clock.elapsed());
                QCoreApplication::postEvent(picture,
                                            new QMouseEvent(QEvent::MouseButtonRelease, at, at,
                                                            Qt::LeftButton, Qt::NoButton, {}));
            });
        });
    }
    // Milliseconds from sending to arriving; -1 while either is missing.
    qint64 gotoLatency() const { return latency(gotoSent, gotoArrived); }
    qint64 stopLatency() const { return latency(stopSent, stopArrived); }

private:
    template <class F> void onThread(Qt::ConnectionType type, F f) {
        QMetaObject::invokeMethod(&context, f, type);
    }
    void setUp() {
        server = new QTcpServer;
        server->listen(QHostAddress::LocalHost, 0);
        port = server->serverPort();
        QObject::connect(server, &QTcpServer::newConnection, server, [this] {
            while (QTcpSocket *socket = server->nextPendingConnection())
                accept(socket);
        });
    }
    void accept(QTcpSocket *socket) {
        socket->setParent(server);
        socket->write(quietMessage());
        auto *reports = new QTimer(socket);
        QObject::connect(reports, &QTimer::timeout, socket,
                         [socket] { socket->write(quietMessage()); });
        reports->start(100);
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            *buffer += socket->readAll();
            while (buffer->size() >= 4 && buffer->size() >= cp::msgLength(*buffer)) {
                const int length = qMax(4, cp::msgLength(*buffer));
                const QByteArray msg = buffer->left(length);
                buffer->remove(0, length);
                if (cp::msgType(msg) == cp::MT_POSITION)
                    note(gotoArrived, clock.elapsed());
                else if (cp::msgType(msg) == cp::MT_IO && cp::geT16(msg, 4) == cp::IO_EMERGENCY)
                    note(stopArrived, clock.elapsed());
            }
        });
    }
    void note(qint64 &at, qint64 now) {
        const QMutexLocker lock(&mutex);
        if (at < 0)
            at = now;
    }
    qint64 latency(const qint64 &sent, const qint64 &arrived) const {
        const QMutexLocker lock(&mutex);
        return sent < 0 || arrived < 0 ? -1 : arrived - sent;
    }

    QThread thread;
    QObject context;
    QElapsedTimer clock;
    QTcpServer *server = nullptr;
    QTcpSocket *planetarium = nullptr;
    quint16 port = 0;
    mutable QMutex mutex;
    qint64 gotoSent = -1, gotoArrived = -1, stopSent = -1, stopArrived = -1;
};

quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// What the search for TEXT (a folded key: lower case, no blanks) finds in the generated
// catalogue: the equal name, the names starting with it, then those holding it elsewhere.
QStringList expectedFinds(const QByteArray &key) {
    QStringList groups[3];
    for (int i = 0; i < OBJECTS; ++i) {
        const QByteArray name = objectName(i);
        const qsizetype at = ("gc" + name.mid(3)).indexOf(key);
        if (at >= 0)
            groups[at > 0 ? 2 : name.size() - 1 == key.size() ? 0 : 1] << QString::fromLatin1(name);
    }
    return groups[0] + groups[1] + groups[2];
}

TEST(CatalogueTyping, GoToAndStopReachTheControllerWhileAMillionObjectsAreSearched) {
    const QString file = mrtest::freshDir("catalogue") + "/million.lst";
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_GT(out.write(millionObjects()), 34 * 1000 * 1000);
    }
    Peers peers;
    params::clearParams();
    params::INIT_PARAM();
    std::unique_ptr<TApp_Windows> windows = createWindows();
    TMain_View *view = windows->Main_View.get();
    windows->session->scanPlan = nullptr; // never a real network
    QStringList errors;
    const auto record = [&errors](const QString &text) { errors << text; };
    TMain_View::Wiring wiring = view->wiring();
    wiring.report = record;
    view->wire(wiring);
    windows->catalogue()->report = record;
    params::SET_PARAM("TCP_Remote_Host", "127.0.0.1");
    params::SET_PARAM("TCP_Remote_Port", QString::number(peers.controllerPort()));
    params::SET_PARAM("TCP_Server", "On");
    params::SET_PARAM("TCP_Server_Port", QString::number(freePort()));
    params::SET_PARAM("TCP_Clients", "127.0.0.1");
    params::SET_PARAM("Emergency_Button", "Yes");
    params::SET_PARAM("Run_Priority", "2");
    params::SET_PARAM("Auto_save", "No");
    params::SET_PARAM("Object_File", file);
    view->FormActivate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->session()->linkIsUp(); }, 10000));
    ASSERT_TRUE(view->session()->STELL && view->session()->STELL->listening());
    const int clients = view->session()->STELL->CONNECTIONCOUNT;
    peers.connectPlanetarium(view->session()->STELL->serverPort());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return view->session()->STELL->CONNECTIONCOUNT == clients + 1; }));
    TF_Emergency *emergency = windows->emergency();
    ASSERT_TRUE(emergency->isVisible());

    TF_list *catalogue = windows->catalogue();
    catalogue->show();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return catalogue->loadedCatalogue() &&
                   catalogue->loadedCatalogue()->objects.size() == OBJECTS;
        },
        60000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !catalogue->busy(); }, 60000));
    const QAbstractItemModel *table = catalogue->ListBox1()->model();
    EXPECT_EQ(table->rowCount(), 10000); // the first section

    // "g" finds every object: the million rows are shown before the typing goes on.
    QTest::keyClicks(catalogue->SearchStr(), "g");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !catalogue->busy(); }, 60000));
    EXPECT_EQ(table->rowCount(), OBJECTS);
    // The longest gap between two ticks of a 1 ms timer on the window thread, for the record.
    QElapsedTimer steps;
    steps.start();
    qint64 lastTick = 0, longestStep = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestStep = qMax(longestStep, steps.elapsed() - lastTick);
        lastTick = steps.elapsed();
    });
    ticker.start(1);
    const auto type = [&](const QString &keys) {
        for (const QChar c : keys) {
            QTest::keyClicks(catalogue->SearchStr(), QString(c));
            QTest::qWait(25);
        }
    };
    // Every keystroke now finds the million again ("gc", "g", "gc", ...), each search superseding
    // the one before, while the go-to and the stop come in at times of the peers' own choosing.
    peers.sendGoto(150);
    peers.clickEmergency(emergency->Image1(), 400);
    for (int i = 0; i < 24; ++i) {
        if (i % 2)
            QTest::keyClick(catalogue->SearchStr(), Qt::Key_Backspace);
        else
            QTest::keyClicks(catalogue->SearchStr(), "c");
        QTest::qWait(25);
    }
    type("c 99999");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !catalogue->busy(); }, 60000));
    ticker.stop();

    EXPECT_EQ(catalogue->SearchStr()->text(), "gc 99999");
    QStringList shown;
    for (int row = 0; row < table->rowCount(); ++row)
        shown << table->index(row, 0).data().toString();
    EXPECT_EQ(shown, expectedFinds("gc99999"));
    EXPECT_EQ(shown.size(), 10);
    const qint64 gotoMs = peers.gotoLatency(), stopMs = peers.stopLatency();
    std::printf("go-to %lld ms, emergency stop %lld ms (bound %lld ms); longest step of the "
                "window thread %lld ms\n",
                gotoMs, stopMs, BOUND_MS, longestStep);
    EXPECT_GE(gotoMs, 0) << "the go-to never reached the controller";
    EXPECT_GE(stopMs, 0) << "the emergency stop never reached the controller";
    EXPECT_LE(gotoMs, BOUND_MS);
    EXPECT_LE(stopMs, BOUND_MS);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    catalogue->hide();
}

} // namespace

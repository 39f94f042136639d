// The console side of the parameter exchange: a set split over packets and over TCP reads, the
// digest and its repeat limit, no answer, a link lost in either direction, the values and gaps
// on the wire when edited entries go back, sending again, and a timer that keeps its pace
// while a long set goes out.
#include "controller_answer.h"
#include "links/ipconnect.h"
#include "links/param_transfer.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace ctrl_protocol;
using param_transfer::TParamTransfer;

namespace {

constexpr int WAIT_MS = 10000;

const QByteArray SET = "[Mount]\n"
                       "Name = \"Mountrix \\\"North\\\"; pier 2\"\n"
                       "Slew_Rate = 4\n"
                       "[Limits]\n"
                       "Sun_Check = True\n"
                       "Horizon = 0\n"
                       "[Site]\n"
                       "Latitude = \"52d24\\'54.0\\\"\"\n"
                       "[Tracking]\n"
                       "Auto_Flip = Off\n";

// One packet the console sent, with the time it went out.
struct TSent {
    QByteArray packet;
    qint64 atMs;
};

// A transfer whose packets go into a list (or nowhere while `linkUp` is false), with what it
// reports.
struct TFakeLink {
    TFakeLink()
        : transfer([this](const QByteArray &p) { return take(p); }, [this] { return objectLine; }) {
        clock.start();
        QObject::connect(&transfer, &TParamTransfer::objectText, [this](const QString &t) {
            texts << t;
            objectLine = t;
        });
        QObject::connect(&transfer, &TParamTransfer::failed,
                         [this](const QString &m) { failures << m; });
        QObject::connect(&transfer, &TParamTransfer::arrived,
                         [this](const params::PARAM_LIST_T &) { ++arrived; });
        QObject::connect(&transfer, &TParamTransfer::sent, [this] { ++sent; });
    }

    bool take(const QByteArray &p) {
        if (!linkUp)
            return false;
        out.append({p, clock.elapsed()});
        return true;
    }
    void feed(const QList<QByteArray> &packets) {
        for (const QByteArray &p : packets)
            transfer.receive(p);
    }
    int requests() const {
        int n = 0;
        for (const TSent &s : out)
            n += decodeConsole(s.packet).kind == TConsoleMsg::Kind::ParamRequest ? 1 : 0;
        return n;
    }
    const params::param_t *entry(const QString &name) const {
        for (const params::param_t &p : transfer.REM_PARAMS)
            if (p.NAME == name)
                return &p;
        return nullptr;
    }
    bool waitSent(int n) {
        return QTest::qWaitFor([&] { return sent >= n; }, WAIT_MS);
    }
    // The text of the console's parameter packets from index `from` on.
    QByteArray sentText(int from = 0) const {
        QByteArray text;
        for (int i = from; i < out.size(); ++i)
            text += decodeConsole(out[i].packet).TEXT;
        return text;
    }

    QElapsedTimer clock;
    QList<TSent> out;
    bool linkUp = true;
    QString objectLine = "M 31";
    QStringList texts;
    QStringList failures;
    int arrived = 0;
    int sent = 0;
    TParamTransfer transfer;
};

} // namespace

TEST(ParamTransferReceive, ASetSplitOverPacketsArrivesWithTheControllersWords) {
    TFakeLink link;
    ASSERT_TRUE(link.transfer.request());
    ASSERT_EQ(link.out.size(), 1);
    EXPECT_EQ(decodeConsole(link.out[0].packet).kind, TConsoleMsg::Kind::ParamRequest);
    EXPECT_EQ(link.texts, QStringList{"Receiving parameters"});
    EXPECT_TRUE(link.transfer.receiving());
    // A second request while the first waits sends nothing.
    EXPECT_TRUE(link.transfer.request());
    EXPECT_EQ(link.out.size(), 1);

    const QList<QByteArray> packets = answer(SET);
    link.feed(packets.mid(0, packets.size() - 1));
    EXPECT_EQ(link.arrived, 0);
    EXPECT_TRUE(link.transfer.REM_PARAMS.empty()) << "nothing before the digest is checked";
    link.feed({packets.last()});

    EXPECT_EQ(link.arrived, 1);
    EXPECT_FALSE(link.transfer.receiving());
    EXPECT_EQ(link.texts, (QStringList{"Receiving parameters", "M 31"}));
    EXPECT_TRUE(link.failures.isEmpty());
    ASSERT_EQ(link.transfer.REM_PARAM_LEN, 6);
    struct Case {
        const char *name, *value, *section, *allowed, *source;
    } cases[] = {
        {"Name", "Mountrix \"North\"; pier 2", "Mount", "", ""}, // longer than one packet
        {"Slew_Rate", "4", "Mount", "", ""},
        {"Sun_Check", "Yes", "Limits", "No;Yes", "False;True"},
        {"Latitude", "52d24'54.0\"", "Site", "", ""},
        {"Auto_Flip", "Off", "Tracking", "Off;On", "Off;On"},
    };
    for (const Case &c : cases) {
        const params::param_t *p = link.entry(c.name);
        ASSERT_TRUE(p) << c.name;
        EXPECT_EQ(p->VALUE, c.value) << c.name;
        EXPECT_EQ(p->SECTION, c.section) << c.name;
        EXPECT_EQ(p->POS_VAL, c.allowed) << c.name;
        EXPECT_EQ(p->SOURCE, c.source) << c.name;
        EXPECT_FALSE(p->MODIFIED) << c.name;
    }

    // A later set replaces what it names and keeps the rest.
    link.feed(answer("[Mount]\nSlew_Rate = 2\n"));
    EXPECT_EQ(link.arrived, 2);
    EXPECT_EQ(link.entry("Slew_Rate")->VALUE, "2");
    EXPECT_EQ(link.transfer.REM_PARAM_LEN, 6);
}

TEST(ParamTransferReceive, AWrongDigestIsAskedForAgainAtMostThreeTimes) {
    // Wrong answers before a good one, and whether the set arrives.
    struct Case {
        int wrong;
        bool arrives;
    } cases[] = {{1, true}, {3, true}, {4, false}};
    for (const Case &c : cases) {
        TFakeLink link;
        ASSERT_TRUE(link.transfer.request());
        for (int i = 0; i < c.wrong; ++i)
            link.feed(answer(SET, false));
        if (c.arrives)
            link.feed(answer(SET));
        EXPECT_EQ(link.requests(), std::min(c.wrong, 3) + 1) << c.wrong;
        EXPECT_EQ(link.arrived, c.arrives ? 1 : 0) << c.wrong;
        EXPECT_FALSE(link.transfer.receiving());
        EXPECT_EQ(link.texts.last(), "M 31") << "the object line is restored";
        if (c.arrives) {
            EXPECT_TRUE(link.failures.isEmpty());
            EXPECT_EQ(link.transfer.REM_PARAM_LEN, 6);
        } else {
            EXPECT_EQ(link.failures, QStringList{param_transfer::DIGEST_TEXT});
            EXPECT_TRUE(link.transfer.REM_PARAMS.empty()) << "nothing of a damaged set is kept";
            // The repeat count starts afresh with the next request.
            ASSERT_TRUE(link.transfer.request());
            link.feed(answer(SET));
            EXPECT_EQ(link.arrived, 1);
        }
    }
}

TEST(ParamTransferReceive, NoAnswerAndNoLinkEndWithAMessage) {
    TFakeLink link;
    link.transfer.setAnswerTimeout(100);
    ASSERT_TRUE(link.transfer.request());
    // Half a set, then silence: the wait ends, and the half set is dropped.
    const QList<QByteArray> packets = answer(SET);
    link.feed(packets.mid(0, 4));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !link.failures.isEmpty(); }, WAIT_MS));
    EXPECT_EQ(link.failures, QStringList{param_transfer::NO_ANSWER_TEXT});
    EXPECT_EQ(link.texts, (QStringList{"Receiving parameters", "M 31"}));
    EXPECT_FALSE(link.transfer.receiving());
    // The rest arriving late cannot complete the dropped half.
    link.feed(packets.mid(4));
    EXPECT_EQ(link.arrived, 0);
    EXPECT_TRUE(link.transfer.REM_PARAMS.empty());

    // Without a link the request fails at once and the object line is not touched.
    TFakeLink down;
    down.linkUp = false;
    EXPECT_FALSE(down.transfer.request());
    EXPECT_EQ(down.failures, QStringList{param_transfer::NO_LINK_TEXT});
    EXPECT_TRUE(down.texts.isEmpty());
    EXPECT_FALSE(down.transfer.receiving());
}

namespace {

// A controller stand-in on loopback: the console's client connects, and the stand-in writes
// whatever the test gives it in pieces of `chunk` bytes, so messages cross read boundaries.
class TLoopbackController {
public:
    TLoopbackController() {
        server.listen(QHostAddress::LocalHost, 0);
        client = std::make_unique<ipconnect::TTCP_Client>("127.0.0.1", server.serverPort());
        transfer = std::make_unique<TParamTransfer>(
            [this](const QByteArray &p) { return client->TCPSEND(p, CONSOLE_MSG_LEN); },
            [] { return QStringLiteral("M 31"); });
        QObject::connect(client.get(), &ipconnect::TTCP_Client::received, transfer.get(),
                         &TParamTransfer::receive);
        QObject::connect(client.get(), &ipconnect::TTCP_Client::disconnectedEvent, transfer.get(),
                         &TParamTransfer::linkLost);
        QObject::connect(transfer.get(), &TParamTransfer::failed,
                         [this](const QString &m) { failures << m; });
        QObject::connect(transfer.get(), &TParamTransfer::arrived,
                         [this](const params::PARAM_LIST_T &) { ++arrived; });
        (void)QTest::qWaitFor([&] { return server.hasPendingConnections(); }, WAIT_MS);
        peer = server.nextPendingConnection();
        if (peer)
            QObject::connect(peer, &QTcpSocket::readyRead,
                             [this] { fromConsole += peer->readAll(); });
        (void)QTest::qWaitFor([&] { return client->connected(); }, WAIT_MS);
    }
    bool ready() const { return peer && client->connected(); }

    bool waitForRequest() {
        return QTest::qWaitFor([&] { return fromConsole.size() >= CONSOLE_MSG_LEN; }, WAIT_MS);
    }
    void write(const QList<QByteArray> &packets, int chunk) {
        const QByteArray bytes = packets.join();
        for (qsizetype i = 0; i < bytes.size(); i += chunk) {
            peer->write(bytes.mid(i, chunk));
            peer->flush();
            QTest::qWait(1);
        }
    }

    QTcpServer server;
    QTcpSocket *peer = nullptr;
    QByteArray fromConsole;
    std::unique_ptr<ipconnect::TTCP_Client> client;
    std::unique_ptr<TParamTransfer> transfer;
    QStringList failures;
    int arrived = 0;
};

} // namespace

TEST(ParamTransferLoopback, MessagesSplitAcrossReadsAreAssembled) {
    TLoopbackController ctrl;
    ASSERT_TRUE(ctrl.ready());
    ASSERT_TRUE(ctrl.transfer->request());
    ASSERT_TRUE(ctrl.waitForRequest());
    EXPECT_EQ(decodeConsole(ctrl.fromConsole.left(20)).kind, TConsoleMsg::Kind::ParamRequest);
    ctrl.write(answer(SET), 7);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ctrl.arrived == 1; }, WAIT_MS));
    EXPECT_EQ(ctrl.transfer->REM_PARAM_LEN, 6);
    EXPECT_TRUE(ctrl.failures.isEmpty());
}

TEST(ParamTransferLoopback, ALinkLostMidTransferEndsItAndKeepsNothingOfIt) {
    TLoopbackController ctrl;
    ASSERT_TRUE(ctrl.ready());
    ASSERT_TRUE(ctrl.transfer->request());
    ASSERT_TRUE(ctrl.waitForRequest());
    const QList<QByteArray> packets = answer(SET);
    ctrl.write(packets.mid(0, 5), 24);
    ctrl.peer->abort();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ctrl.failures.isEmpty(); }, WAIT_MS));
    EXPECT_EQ(ctrl.failures, QStringList{param_transfer::LINK_LOST_TEXT});
    EXPECT_FALSE(ctrl.transfer->receiving());
    EXPECT_EQ(ctrl.arrived, 0);
    EXPECT_TRUE(ctrl.transfer->REM_PARAMS.empty());
}

TEST(ParamTransferReceive, ALinkLostMidTransferKeepsNoHalfEntryInTheNextSet) {
    TFakeLink link;
    ASSERT_TRUE(link.transfer.request());
    link.feed(answer("[Mount]\nHalf = 1\nSlew_Rate = 4\n").mid(0, 2));
    link.transfer.linkLost();
    EXPECT_EQ(link.failures, QStringList{param_transfer::LINK_LOST_TEXT});
    EXPECT_EQ(link.texts.last(), "M 31");
    ASSERT_TRUE(link.transfer.request());
    link.feed(answer("[Mount]\nSlew_Rate = 4\n"));
    EXPECT_EQ(link.arrived, 1);
    EXPECT_EQ(link.transfer.REM_PARAM_LEN, 1);
    EXPECT_FALSE(link.entry("Half"));
}

namespace {

// What each sent packet is: a line's text packet (its line, whether it is the line's last
// packet, whether the line is a section line) or the end packet.
struct TWirePacket {
    bool end = false;
    QByteArray line;
    bool lastOfLine = false;
    bool section = false;
    qint64 atMs = 0;
};

QList<TWirePacket> wire(const QList<TSent> &out) {
    QList<TWirePacket> result;
    QByteArray line;
    int firstOfLine = 0;
    for (const TSent &s : out) {
        const TConsoleMsg m = decodeConsole(s.packet);
        TWirePacket w;
        w.atMs = s.atMs;
        w.end = m.kind == TConsoleMsg::Kind::ParamEnd;
        if (!w.end) {
            line += m.TEXT;
            // A line ends with the first packet that is not full (14 characters).
            if (m.TEXT.size() < CONSOLE_TEXT_CHARS) {
                for (int i = firstOfLine; i < result.size(); ++i)
                    result[i].line = line;
                w.line = line;
                w.lastOfLine = true;
                w.section = line.startsWith("#[");
                for (int i = firstOfLine; i < result.size(); ++i)
                    result[i].section = w.section;
                line.clear();
                firstOfLine = int(result.size()) + 1;
            }
        }
        result.append(w);
    }
    return result;
}

// The least gap the controller is owed after a packet, given the one that follows it.
int owedGap(const TWirePacket &p, const TWirePacket &next) {
    if (p.section)
        return TParamTransfer::SECTION_GAP_MS + (p.lastOfLine ? TParamTransfer::STEP_MS : 0);
    if (!p.lastOfLine)
        return TParamTransfer::PACKET_GAP_MS;
    return next.end ? TParamTransfer::END_GAP_MS : TParamTransfer::STEP_MS;
}

} // namespace

TEST(ParamTransferSend, EditedEntriesGoBackInTheControllersWordsWithTheirGaps) {
    TFakeLink link;
    ASSERT_TRUE(link.transfer.request());
    link.feed(answer(SET));
    ASSERT_EQ(link.arrived, 1);
    struct Edit {
        const char *name, *value;
    } edits[] = {
        {"Sun_Check", "No"},          // back as the controller's word
        {"Auto_Flip", "On"},          // a word the controller uses itself
        {"Latitude", "10d00'00.0\""}, // an angle: quoted, its quotes escaped
        {"Horizon", "123"},           // 13 characters and a line feed: one full packet
        {"Name", "Mountrix; pier 3"}, // ";" is quoted as well
    };
    for (const Edit &e : edits) {
        auto &entries = link.transfer.REM_PARAMS;
        const auto it = std::find_if(entries.begin(), entries.end(),
                                     [&](const params::param_t &p) { return p.NAME == e.name; });
        ASSERT_NE(it, entries.end());
        it->VALUE = e.value;
        it->MODIFIED = true;
    }
    const int from = int(link.out.size());
    link.objectLine = "M 42";
    link.transfer.sendModified();
    ASSERT_TRUE(link.waitSent(1));
    EXPECT_FALSE(link.transfer.sending());

    const QByteArray lines = "#[Mount]\n"
                             "Name = \"Mountrix; pier 3\"\n"
                             "#[Limits]\n"
                             "Sun_Check = False\n"
                             "Horizon = 123\n"
                             "#[Site]\n"
                             "Latitude = \"10d00\\'00.0\\\"\"\n"
                             "#[Tracking]\n"
                             "Auto_Flip = On\n";
    EXPECT_EQ(link.sentText(from), lines + digestLine(lines));
    const QList<TWirePacket> packets = wire(link.out.mid(from));
    ASSERT_FALSE(packets.isEmpty());
    EXPECT_TRUE(packets.last().end);
    for (int i = 0; i + 1 < packets.size(); ++i) {
        EXPECT_FALSE(packets[i].end);
        EXPECT_GE(packets[i + 1].atMs - packets[i].atMs, owedGap(packets[i], packets[i + 1]))
            << "after a packet of " << packets[i].line.constData();
    }
    // Progress dots, one step per line, then the object line as it was when the send began.
    ASSERT_GE(link.texts.size(), 5);
    EXPECT_EQ(link.texts.mid(2, 4), (QStringList{"Send parameters", "Send parameters .",
                                                 "Send parameters ..", "Send parameters ..."}));
    EXPECT_EQ(link.texts.last(), "M 42");
    EXPECT_TRUE(link.failures.isEmpty());
}

TEST(ParamTransferSend, AnEmptyEndPacketOrASecondSaveSendsTheEntriesAgain) {
    TFakeLink link;
    ASSERT_TRUE(link.transfer.request());
    link.feed(answer(SET));
    link.transfer.REM_PARAMS[1].VALUE = "3"; // Slew_Rate
    link.transfer.REM_PARAMS[1].MODIFIED = true;
    const QByteArray once = "#[Mount]\nSlew_Rate = 3\n";

    link.transfer.sendModified();
    link.transfer.sendModified(); // saved again while the first send runs: a second one follows
    ASSERT_TRUE(link.waitSent(2));
    int from = 1;
    EXPECT_EQ(link.sentText(from), (once + digestLine(once)).repeated(2));

    // The controller's end packet without text asks for the entries again.
    from = int(link.out.size());
    link.feed({encodeCtrlParamEnd()});
    ASSERT_TRUE(link.waitSent(3));
    EXPECT_EQ(link.sentText(from), once + digestLine(once));
    EXPECT_EQ(link.requests(), 1);
    EXPECT_TRUE(link.failures.isEmpty());
}

TEST(ParamTransferSend, ALinkLostWhileSendingStopsIt) {
    TFakeLink link;
    ASSERT_TRUE(link.transfer.request());
    link.feed(answer(SET));
    for (auto &p : link.transfer.REM_PARAMS)
        p.MODIFIED = true;
    link.transfer.sendModified();
    ASSERT_TRUE(QTest::qWaitFor([&] { return link.out.size() >= 4; }, WAIT_MS));
    link.linkUp = false;
    link.transfer.linkLost();
    const qsizetype sentBefore = link.out.size();
    QTest::qWait(200);
    EXPECT_EQ(link.out.size(), sentBefore);
    EXPECT_FALSE(link.transfer.sending());
    EXPECT_EQ(link.sent, 0);
    EXPECT_EQ(link.failures, QStringList{param_transfer::LINK_LOST_TEXT});
    EXPECT_EQ(link.texts.last(), "M 31");

    // A send that finds no link ends at once with a message.
    link.transfer.sendModified();
    ASSERT_TRUE(QTest::qWaitFor([&] { return link.failures.size() == 2; }, WAIT_MS));
    EXPECT_EQ(link.failures.last(), param_transfer::NO_LINK_TEXT);
    EXPECT_FALSE(link.transfer.sending());
}

TEST(ParamTransferSend, ATimerKeepsFiringWhileSixtyEntriesGoOut) {
    TFakeLink link;
    QByteArray set;
    for (int n = 0; n < 60; ++n) {
        if (n % 15 == 0)
            set += "[Section" + QByteArray::number(n / 15) + "]\n";
        set += "Setting_" + QByteArray::number(n) + " = " + QByteArray::number(n) + "\n";
    }
    ASSERT_TRUE(link.transfer.request());
    link.feed(answer(set));
    ASSERT_EQ(link.transfer.REM_PARAM_LEN, 60);
    for (auto &p : link.transfer.REM_PARAMS) {
        p.VALUE += "0";
        p.MODIFIED = true;
    }

    // A 10 ms timer like the main window's cycle, and the ticks seen at every packet.
    QTimer ticker;
    ticker.setInterval(10);
    ticker.setTimerType(Qt::PreciseTimer);
    int ticks = 0;
    qint64 lastTick = link.clock.elapsed();
    qint64 longestGap = 0;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        ++ticks;
        longestGap = std::max(longestGap, link.clock.elapsed() - lastTick);
        lastTick = link.clock.elapsed();
    });
    QList<int> ticksAt;
    QObject::connect(&link.transfer, &TParamTransfer::objectText, [&] { ticksAt << ticks; });
    ticker.start();
    const int from = int(link.out.size());
    link.transfer.sendModified();
    ASSERT_TRUE(link.waitSent(1));
    ticker.stop();

    // Every entry and section went out, one line per step.
    const QByteArray text = link.sentText(from);
    EXPECT_EQ(text.count('\n'), 60 + 4 + 1);
    // Two packets per entry line, one per section line, three for the digest, the end.
    EXPECT_EQ(link.out.size() - from, 60 * 2 + 4 + 3 + 1);
    // Between two steps the event loop ran the ticker: no step follows another without it.
    ASSERT_GE(ticksAt.size(), 65);
    for (int i = 1; i + 1 < ticksAt.size(); ++i)
        EXPECT_GT(ticksAt[i], ticksAt[i - 1]) << "step " << i;
    ::testing::Test::RecordProperty("longest_tick_gap_ms", int(longestGap));
    std::printf("longest gap between 10 ms ticks while sending: %lld ms over %lld ms\n",
                static_cast<long long>(longestGap),
                static_cast<long long>(link.out.last().atMs - link.out[from].atMs));
}

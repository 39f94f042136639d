// The parameter exchange between the console's side (ctrl_protocol) and the simulator's
// table, the parameter file, and the command-line options.
#include "sim_options.h"
#include "sim_params.h"
#include "test_env.h"

#include <gtest/gtest.h>

using namespace ctrl_protocol;
using sim::TSimParams;

namespace {

// The console's side of one request: every packet of the answer through the receiver.
TReceiveResult fetch(const TSimParams &sim, params::PARAM_LIST_T &table, int &count,
                     TParamExchange &state) {
    // Nothing goes over a socket: answer() yields the packets and each is passed straight to the
    // receiver. The result kept is that of the last packet, the end packet, where the digest
    // verdict falls. The caller owns state, because the same exchange goes on to send edits.
    TReceiveResult result = TReceiveResult::NONE;
    for (const QByteArray &packet : sim.answer())
        result = receiveParamPacket(state, packet, table, count);
    return result;
}

params::param_t *entry(params::PARAM_LIST_T &table, const QString &name) {
    // Exact match on the name, first hit wins. The pointer leads into the table, so fetch it again
    // after the table has been refilled.
    for (auto &p : table)
        if (p.NAME == name)
            return &p;
    return nullptr;
}

// The console's sender run to its end; returns every packet, in order.
QList<QByteArray> sendAll(TParamExchange &state, const params::PARAM_LIST_T &table) {
    QList<QByteArray> packets;
    beginSend(state);
    // The limit of 100 steps keeps a sender that never reports done from hanging the test; the
    // packets gathered so far are then returned. Packets are added before done is looked at, so
    // the last step's are included.
    for (int tick = 0; tick < 100; ++tick) {
        const TSendStep step = sendStep(state, table);
        packets += step.packets;
        if (step.done)
            break;
    }
    return packets;
}

// Feeds console packets to the simulator; returns true when a transfer was applied.
bool deliver(TSimParams &sim, TSimParams::TInbox &inbox, const QList<QByteArray> &packets,
             QList<QByteArray> &reply) {
    bool applied = false;
    // feed() stands on the left of || so that it runs for every packet. The other way round, the
    // first applied transfer would short-circuit the rest. The inbox belongs to the caller and
    // carries an unfinished transfer from one packet to the next.
    for (const QByteArray &p : packets)
        applied = sim.feed(inbox, decodeConsole(p), reply) || applied;
    return applied;
}

} // namespace

TEST(SimParams, AnswerIsReceivedWholeByTheConsole) {
    TSimParams sim;
    const QList<QByteArray> answer = sim.answer();
    // Each line starts in a fresh packet: a line feed is always the last text of its packet,
    // and the answer ends with the digest line and the end packet.
    for (const QByteArray &p : answer) {
        const QByteArray text = decodeCtrl(p).TEXT;
        const qsizetype lf = text.indexOf('\n');
        // indexOf gives -1 for a packet without a line feed. Otherwise it must be the last byte:
        // in "ab\n" it is found at 2, and the size is 3.
        EXPECT_TRUE(lf < 0 || lf == text.size() - 1) << text.constData();
    }
    EXPECT_EQ(decodeCtrl(answer.last()).kind, TCtrlMsg::Kind::ParamEnd);
    // An MD5 in hex has 32 characters, 33 with the line feed. The line is spread over the two
    // packets before the end packet, so their texts are joined for the comparison.
    EXPECT_EQ(decodeCtrl(answer[answer.size() - 3]).TEXT +
                  decodeCtrl(answer[answer.size() - 2]).TEXT,
              mD5Hex(sim.TEXT()).toLatin1() + '\n');

    params::PARAM_LIST_T table;
    int count = 0;
    TParamExchange state;
    ASSERT_EQ(fetch(sim, table, count, state), TReceiveResult::DigestOk);
    // No entry was lost or received twice.
    EXPECT_EQ(count, sim.table().size());
    // The semicolon belongs to the value, so it must come through without cutting the text short.
    EXPECT_EQ(entry(table, "Name")->VALUE, "Mountrix simulator; German equatorial mount");
    EXPECT_EQ(entry(table, "Name")->SECTION, "Mount");
    // The console shows a word of its own for the stored value: the table keeps "True" where "Yes"
    // is seen here, and the source list below ties the two together.
    EXPECT_EQ(entry(table, "Sun_Check")->VALUE, "Yes");
    EXPECT_EQ(entry(table, "Sun_Check")->SOURCE, "False;True");
    EXPECT_EQ(entry(table, "Loop")->POS_VAL, "No;Yes");
    EXPECT_EQ(entry(table, "Auto_Flip")->POS_VAL, "Off;On");
    EXPECT_EQ(entry(table, "Latitude")->VALUE, "52d24'54.0\"");
    EXPECT_EQ(entry(table, "Latitude")->SECTION, "Site");
}

TEST(SimParams, EditsSentByTheConsoleAreApplied) {
    TSimParams sim;
    TSimParams::TInbox inbox;
    params::PARAM_LIST_T table;
    int count = 0;
    TParamExchange state;
    ASSERT_EQ(fetch(sim, table, count, state), TReceiveResult::DigestOk);

    // For each entry, what the console types and what the simulator's table must hold afterwards.
    // The two differ where a choice is translated back or a value is refused.
    const struct {
        const char *name, *edited, *stored;
    } edits[] = {
        {"Name", "Scope \"B\"; it's mine", "Scope \"B\"; it's mine"},
        {"Sun_Check", "No", "False"}, // back through the source list
        {"Loop", "Yes", "Yes"},
        {"Auto_Flip", "On", "On"},
        {"Latitude", "-33d52'00.0\"", "-33d52'00.0\""}, // an angle travels quoted
        {"Slew_Rate", "6.5", "6.5"},
        {"Horizon", "high", "0"}, // not a number: that line alone is ignored
    };
    for (const auto &e : edits) {
        params::param_t *p = entry(table, e.name);
        ASSERT_NE(p, nullptr) << e.name;
        p->VALUE = QString::fromUtf8(e.edited);
        p->MODIFIED = true;
    }
    QList<QByteArray> reply;
    // The transfer counts as applied although the Horizon line in it is refused, and the empty
    // reply shows that no repeat is asked for.
    EXPECT_TRUE(deliver(sim, inbox, sendAll(state, table), reply));
    EXPECT_TRUE(reply.isEmpty());
    for (const auto &e : edits)
        EXPECT_EQ(sim.VALUE(e.name), QString::fromUtf8(e.stored)) << e.name;

    const sim::TMountSettings s = sim.settings();
    EXPECT_FALSE(s.sunCheck);
    EXPECT_TRUE(s.ioLoop);
    EXPECT_TRUE(s.autoFlip);
    // The minus sign covers the whole angle: 33 degrees and 52 minutes are 118800 + 3120 = 121920
    // arcseconds, and the latitude is -121920.
    EXPECT_DOUBLE_EQ(s.LAT, -(33 * 3600 + 52 * 60));
    EXPECT_DOUBLE_EQ(s.slewRate, 6.5);

    // Fetched again, the console sees its edits as it made them.
    ASSERT_EQ(fetch(sim, table, count, state), TReceiveResult::DigestOk);
    for (const auto &e : edits) {
        // Horizon is left out because its edit was refused: the console gets the stored 0 back,
        // not "high".
        if (QByteArray(e.name) != "Horizon") {
            EXPECT_EQ(entry(table, e.name)->VALUE, QString::fromUtf8(e.edited)) << e.name;
        }
    }
}

TEST(SimParams, WrongDigestChangesNothingAndAsksAgain) {
    TSimParams sim;
    TSimParams::TInbox inbox;
    params::PARAM_LIST_T table;
    int count = 0;
    TParamExchange state;
    ASSERT_EQ(fetch(sim, table, count, state), TReceiveResult::DigestOk);
    entry(table, "Slew_Rate")->VALUE = "7";
    entry(table, "Slew_Rate")->MODIFIED = true;
    QList<QByteArray> packets = sendAll(state, table);
    // The digest in the list was made from the unspoilt text, so every delivery of these packets
    // fails the comparison.
    packets[1][12] = 'X'; // a byte of the parameter line spoilt on the way

    // One delivery more than MAX_RETRIES: each of the first MAX_RETRIES is answered with a request
    // to send again, and the last gets no answer. The same inbox serves all of them, so it must
    // not be created anew inside the loop.
    for (int attempt = 1; attempt <= TSimParams::MAX_RETRIES + 1; ++attempt) {
        QList<QByteArray> reply;
        EXPECT_FALSE(deliver(sim, inbox, packets, reply));
        // "4" is the value a new table starts with.
        EXPECT_EQ(sim.VALUE("Slew_Rate"), "4");
        if (attempt <= TSimParams::MAX_RETRIES) {
            // The empty end packet makes the console send its edits again.
            ASSERT_EQ(reply.size(), 1);
            EXPECT_EQ(receiveParamPacket(state, reply[0], table, count), TReceiveResult::SendAgain);
        } else {
            EXPECT_TRUE(reply.isEmpty()); // no endless loop
        }
    }
    // An end packet with no text before it applies nothing and asks for nothing.
    QList<QByteArray> reply;
    EXPECT_FALSE(sim.feed(inbox, decodeConsole(encodeParamEnd()), reply));
    EXPECT_TRUE(reply.isEmpty());
    // A transfer larger than the simulator keeps is refused, not stored.
    for (int i = 0; i < TSimParams::MAX_TRANSFER / 14 + 10; ++i)
        sim.feed(inbox, decodeConsole(consoleTextPackets("Slew_Rate = 1\n")[0]), reply);
    // The line fed above has 14 characters, so MAX_TRANSFER / 14 + 10 of them exceed the limit by
    // more than 100 characters, whatever the division rounds away.
    EXPECT_FALSE(
        deliver(sim, inbox, consoleTextPackets(digestLine("x")) << encodeParamEnd(), reply));
    EXPECT_EQ(sim.VALUE("Slew_Rate"), "4");
}

TEST(SimParams, FileKeepsTheTableAcrossRestarts) {
    const QString path = mrtest::freshDir("simparams") + "/sim.ini";
    TSimParams first;
    ASSERT_TRUE(first.set("slew_rate", "2.5")); // names without regard to case
    ASSERT_TRUE(first.set("Name", "a;b \"c\""));
    ASSERT_TRUE(first.set("Sun_Check", "false"));
    ASSERT_TRUE(first.save(path));
    const QByteArray bytes = mrtest::readFile(path);
    // The file has CRLF line ends. A text value is put in quotes, which protects its semicolon,
    // and quotes inside it are escaped with a backslash.
    EXPECT_TRUE(bytes.startsWith("[Mount]\r\nName = \"a;b \\\"c\\\"\"\r\n"));
    EXPECT_FALSE(bytes.contains("\n\n"));

    // A new table starts with the defaults, so the values checked below can only have come from
    // the file.
    TSimParams second;
    ASSERT_TRUE(second.load(path));
    EXPECT_EQ(second.VALUE("Slew_Rate"), "2.5");
    EXPECT_EQ(second.VALUE("Name"), "a;b \"c\"");
    // Set as "false" above; the table holds the spelling from its own list of choices.
    EXPECT_EQ(second.VALUE("Sun_Check"), "False");

    // Unknown names and bad values in a hand-edited file are skipped.
    ASSERT_TRUE(mrtest::writeFile(path, "[Mount]\r\nSlew_Rate = 1e9\r\nColour = red\r\n"
                                        "[Site]\r\nLatitude = 10.5\r\n"));
    TSimParams third;
    // Loading succeeds although two of the lines are skipped; a file that does not exist makes it
    // fail.
    ASSERT_TRUE(third.load(path));
    // 1e9 is a valid number but is refused for this entry, so the default stays.
    EXPECT_EQ(third.VALUE("Slew_Rate"), "4");
    EXPECT_EQ(third.VALUE("Latitude"), "10.5");
    // Decimal degrees are accepted as well and stay in the table as written; only the settings
    // convert them, 10.5 * 3600 = 37800 arcseconds.
    EXPECT_DOUBLE_EQ(third.settings().LAT, 10.5 * 3600);
    EXPECT_FALSE(third.load(path + ".missing"));
}

TEST(SimOptions, ParsesEveryOptionAndRefusesBadValues) {
    sim::TSimOptions o;
    QString message;
    ASSERT_EQ(sim::parseOptions({"sim",
                                 "--host",
                                 "127.0.0.2",
                                 "--port",
                                 "0",
                                 "--lat",
                                 "-33d52'00\"",
                                 "--long",
                                 "151.2",
                                 "--time-scale",
                                 "100",
                                 "--rate",
                                 "5",
                                 "--sun-limit",
                                 "20",
                                 "--slew-rate",
                                 "2",
                                 "--flip-range",
                                 "12",
                                 "--limit",
                                 "8",
                                 "--param-file",
                                 "p.ini",
                                 "--io-loop",
                                 "--keep-connections",
                                 "--verbose",
                                 "--start-time",
                                 "2024-03-20T22:00:00",
                                 "--equinox",
                                 "JNow"},
                                o, message),
              sim::TParseResult::OK)
        << message.toStdString();
    EXPECT_EQ(o.HOST, "127.0.0.2");
    EXPECT_EQ(o.PORT, 0);
    // The value begins with a dash on the command line and must still be read as the value of
    // --lat, not as another option. It comes out as -121920 arcseconds.
    EXPECT_DOUBLE_EQ(*o.LAT, -(33 * 3600 + 52 * 60));
    EXPECT_DOUBLE_EQ(*o.LONG, 151.2 * 3600);
    EXPECT_EQ(o.timeScale, 100);
    EXPECT_EQ(o.rate, 5);
    EXPECT_EQ(*o.sunLimit, 20);
    EXPECT_EQ(*o.slewRate, 2);
    EXPECT_EQ(*o.flipRange, 12);
    EXPECT_EQ(*o.limit, 8);
    EXPECT_EQ(o.paramFile, "p.ini");
    EXPECT_TRUE(o.ioLoop);
    EXPECT_TRUE(o.keepConnections);
    EXPECT_TRUE(o.verbose);
    EXPECT_EQ(o.startTime, QDateTime(QDate(2024, 3, 20), QTime(22, 0), Qt::UTC));
    EXPECT_TRUE(o.ofDate);

    sim::TSimOptions defaults;
    ASSERT_EQ(sim::parseOptions({"sim"}, defaults, message), sim::TParseResult::OK);
    EXPECT_EQ(defaults.HOST, "127.0.0.1");
    EXPECT_EQ(defaults.PORT, 10000);
    EXPECT_EQ(defaults.rate, 10);
    // Some options are held as optional values: an empty one means it was not given, so test it
    // before dereferencing.
    EXPECT_FALSE(defaults.LAT.has_value());
    EXPECT_FALSE(defaults.ofDate);
    EXPECT_FALSE(defaults.keepConnections);

    // With --help the text comes back in message, and the loop below checks that it names each
    // option. A new option should be added to that list.
    EXPECT_EQ(sim::parseOptions({"sim", "--help"}, o, message), sim::TParseResult::HELP);
    for (const char *option :
         {"--host", "--port", "--lat", "--long", "--time-scale", "--rate", "--sun-limit",
          "--slew-rate", "--flip-range", "--limit", "--param-file", "--io-loop", "--start-time",
          "--verbose", "--equinox", "--keep-connections"})
        EXPECT_TRUE(message.contains(QLatin1String(option))) << option;

    // The cases include values just over the edge: 65536 is one more than a 16-bit port can hold,
    // and 91 is one degree past the pole. The others are malformed values, an unknown option and a
    // stray argument.
    const QStringList bad[] = {{"sim", "--port", "65536"},
                               {"sim", "--port", "1.5"},
                               {"sim", "--lat", "91"},
                               {"sim", "--lat", "52x"},
                               {"sim", "--rate", "0"},
                               {"sim", "--time-scale", "-1"},
                               {"sim", "--sun-limit", "abc"},
                               {"sim", "--start-time", "noon"},
                               {"sim", "--equinox", "B1950"},
                               {"sim", "--bogus"},
                               {"sim", "extra"}};
    for (const QStringList &args : bad) {
        // Fresh options for each case, so one refused command line cannot affect the next.
        sim::TSimOptions ignored;
        EXPECT_EQ(sim::parseOptions(args, ignored, message), sim::TParseResult::ERROR)
            << args.join(' ').toStdString();
        EXPECT_FALSE(message.isEmpty());
    }
}

// Controller link layouts, the angle encoding and the text side of the parameter exchange.
#include "links/ctrl_protocol.h"
#include "sky/convert.h"

#include <gtest/gtest.h>

using namespace ctrl_protocol;

namespace {

// The blanks in the literals only group the fields of a message for reading and may stand
// anywhere.
QByteArray hex(const char *text) {
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Comparing texts instead of byte arrays lets a failed check print both messages byte by byte.
// Expected bytes pass through here as well, so the grouping of their literals does not matter.
std::string hexOf(const QByteArray &bytes) {
    return bytes.toHex(' ').toStdString();
}

// A full circle is 360 * 3600 = 1296000 arcseconds, so a step is about 0.0003. Dividing by a power
// of two is exact in a double, which makes 0.5 * STEP and 1.5 * STEP true ties in the rounding
// cases.
constexpr double STEP = 1296000.0 / 4294967296.0; // arcseconds per wire step

// The text carried by a list of 20-byte console packets (type 4 sub-code 2).
QByteArray consoleText(const QList<QByteArray> &packets) {
    QByteArray text;
    for (const QByteArray &p : packets)
        text += decodeConsole(p).TEXT;
    return text;
}

} // namespace

TEST(CtrlAngles, SendingRoundsToNearestWithTiesToEven) {
    struct Case {
        double arcsec;
        quint32 wire;
    } cases[] = {
        {324000, 0x40000000u},  // 6 h
        {-36000, 0xF8E38E39u},  // -10 deg
        {648000, 0x80000000u},  // 12 h: the sign bit
        {1296000, 0},           // a full circle keeps only the low 32 bits
        {-324000, 0xC0000000u}, // -90 deg
        {0.5 * STEP, 0},        // ties go to the even neighbour
        {1.5 * STEP, 2},        {2.5 * STEP, 2}, {-1.5 * STEP, 0xFFFFFFFEu}, {0.6 * STEP, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(quint32(angleToWire(c.arcsec)), c.wire) << c.arcsec;
    EXPECT_EQ(angleToWire(std::nan("")), 0);
}

TEST(CtrlAngles, ReceivedRaAndSiderealTimeUseSingleFloatDeclinationDouble) {
    // 2^30 + 1: a single float cannot hold the last step, a double can.
    QByteArray msg = encodePosition(0, 0, 0, CTRL_TRACKING);
    puT32(msg, 8, 0x40000001);
    puT32(msg, 12, 0x40000001);
    puT32(msg, 16, 0x40000001);
    const TCtrlMsg decoded = decodeCtrl(msg);
    ASSERT_EQ(decoded.kind, TCtrlMsg::Kind::POSITION);
    EXPECT_EQ(decoded.pos.LST, 324000.0);
    EXPECT_EQ(decoded.pos.RA, 324000.0);
    EXPECT_DOUBLE_EQ(decoded.pos.DE, 324000.0 + STEP);
    EXPECT_NE(decoded.pos.DE, 324000.0);
    EXPECT_EQ(decoded.pos.state, CTRL_TRACKING);
}

TEST(CtrlAngles, TwelveHoursAndMinusNinetyDegrees) {
    const TCtrlMsg decoded =
        decodeCtrl(hex("1800 0000 00000000 00000000 00000080 000000C0 02000000"));
    ASSERT_EQ(decoded.kind, TCtrlMsg::Kind::POSITION);
    EXPECT_EQ(decoded.pos.RA, -648000.0); // signed reading
    EXPECT_EQ(convert::REALTOHOUR(decoded.pos.raRanged()), "12h00m00.0s");
    EXPECT_EQ(convert::REALTODEG(decoded.pos.DE), "  -90d00'00.0\"");
    // Just below a whole circle stays below it.
    EXPECT_LT(wireToRaF32(-1), 1296000.0);
    EXPECT_GT(wireToRaF32(-1), 1295999.0);
}

TEST(CtrlConsoleMessages, EncodedBytes) {
    struct Case {
        QByteArray msg;
        const char *bytes;
    } cases[] = {
        {encodeGoto(324000, -36000), "1400 0000 0000000000000000 00000040 398EE3F8"},
        {encodeButtons(2, 0), "1400 0200 0200 0000 000000000000000000000000"},
        {encodeButtons(256, 256), "1400 0200 0001 0001 000000000000000000000000"},
        {encodeButtons(32 | 8, 3), "1400 0200 2800 0300 000000000000000000000000"},
        {encodeCalibrate(324000, -36000), "1400 0200 0010 0000 00000000 00000040 398EE3F8"},
        {encodeIoDirection(2, 0x00F0), "1400 0300 0200 F000 000000000000000000000000"},
        {encodeIoSet(1, 0x0005), "1400 0300 6700 0100 0500 00000000000000000000"},
        {encodeEmergency(true), "1400 0300 6800 0100 000000000000000000000000"},
        {encodeEmergency(false), "1400 0300 6800 0000 000000000000000000000000"},
        {encodeCalibrateRef(), "1400 0300 6900 0000 000000000000000000000000"},
        {encodeParamRequest(), "1400 0400 0100 0000 000000000000000000000000"},
        {encodeParamEnd(), "1400 0400 0000 0000 000000000000000000000000"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(hexOf(c.msg), hexOf(hex(c.bytes)));
}

TEST(CtrlConsoleMessages, DecodedAsTheControllerReadsThem) {
    TConsoleMsg m = decodeConsole(encodeGoto(324000, -36000));
    EXPECT_EQ(m.kind, TConsoleMsg::Kind::GOTO);
    EXPECT_EQ(m.raRaw, 0x40000000);
    EXPECT_EQ(quint32(m.deRaw), 0xF8E38E39u);

    m = decodeConsole(encodeCalibrate(648000, 36000));
    EXPECT_EQ(m.kind, TConsoleMsg::Kind::BUTTONS);
    EXPECT_EQ(m.BUTTONS, 4096);
    EXPECT_EQ(m.raRaw, angleToWire(648000));
    EXPECT_EQ(m.deRaw, angleToWire(36000));

    m = decodeConsole(encodeIoDirection(2, 0xF0));
    EXPECT_EQ(m.kind, TConsoleMsg::Kind::IoDirection);
    EXPECT_EQ(m.block, 2);
    EXPECT_EQ(m.bits, 0xF0);

    m = decodeConsole(encodeIoSet(1, 5));
    EXPECT_EQ(m.kind, TConsoleMsg::Kind::IoSet);
    EXPECT_EQ(m.block, 1);
    EXPECT_EQ(m.bits, 5);

    m = decodeConsole(encodeEmergency(true));
    EXPECT_EQ(m.kind, TConsoleMsg::Kind::EMERGENCY);
    EXPECT_EQ(m.VALUE, 1);
    EXPECT_EQ(decodeConsole(encodeCalibrateRef()).kind, TConsoleMsg::Kind::CalibrateRef);
    EXPECT_EQ(decodeConsole(encodeParamRequest()).kind, TConsoleMsg::Kind::ParamRequest);
    EXPECT_EQ(decodeConsole(encodeParamEnd()).kind, TConsoleMsg::Kind::ParamEnd);

    // Malformed: wrong size, wrong length field, unknown type, type 3 with block 0.
    EXPECT_EQ(decodeConsole(encodeParamEnd().left(19)).kind, TConsoleMsg::Kind::INVALID);
    EXPECT_EQ(decodeConsole(encodeParamEnd() + '\0').kind, TConsoleMsg::Kind::INVALID);
    QByteArray bad = encodeGoto(0, 0);
    puT16(bad, 0, 24);
    EXPECT_EQ(decodeConsole(bad).kind, TConsoleMsg::Kind::INVALID);
    puT16(bad, 0, 20);
    puT16(bad, 2, 7);
    EXPECT_EQ(decodeConsole(bad).kind, TConsoleMsg::Kind::UNKNOWN);
    EXPECT_EQ(decodeConsole(encodeIoDirection(0, 1)).kind, TConsoleMsg::Kind::UNKNOWN);
}

TEST(CtrlControllerMessages, EncodeAndDecode) {
    EXPECT_EQ(hexOf(encodeAlert(MSG_EXT, 0, MSG_EXT_STP)),
              hexOf(hex("1800 0200 8000 0300 00000000000000000000000000000000")));

    TCtrlMsg m = decodeCtrl(encodeAlert(MSG_GOTO | MSG_LOCK, MSG_LOCK, 0, 675232.5, -19800));
    ASSERT_EQ(m.kind, TCtrlMsg::Kind::ALERT);
    EXPECT_EQ(m.alert.flags, MSG_GOTO | MSG_LOCK);
    EXPECT_EQ(m.alert.VALUE, MSG_LOCK);
    EXPECT_NEAR(m.alert.RA, 675232.5, 0.1); // float product: a step of 1/16 arcsecond
    EXPECT_NEAR(m.alert.DE, -19800, 0.01);

    m = decodeCtrl(encodeAlert(MSG_GOTO, 0, 0, 1000000, 0));
    EXPECT_NEAR(m.alert.RA, 1000000, 0.1); // unsigned reading: brought into range

    m = decodeCtrl(encodeIoReport(2, 0x8001));
    ASSERT_EQ(m.kind, TCtrlMsg::Kind::IoReport);
    EXPECT_EQ(m.block, 2);
    EXPECT_EQ(m.bits, 0x8001);

    m = decodeCtrl(encodeEmergencyState(1));
    ASSERT_EQ(m.kind, TCtrlMsg::Kind::EmergencyState);
    EXPECT_EQ(m.VALUE, 1);

    EXPECT_EQ(decodeCtrl(encodeCtrlParamEnd()).kind, TCtrlMsg::Kind::ParamEnd);

    // A 24-byte message whose length field says 20 is not a controller message.
    QByteArray bad = encodePosition(0, 0, 0, 0);
    puT16(bad, 0, 20);
    EXPECT_EQ(decodeCtrl(bad).kind, TCtrlMsg::Kind::INVALID);
    EXPECT_EQ(decodeCtrl(encodeGoto(0, 0)).kind, TCtrlMsg::Kind::INVALID);
}

TEST(CtrlStates, DefaultTexts) {
    EXPECT_EQ(ctrlStateText(CTRL_FREE), "Free");
    EXPECT_EQ(ctrlStateText(CTRL_FREELOCK), "Free Lock");
    EXPECT_EQ(ctrlStateText(CTRL_NOCONTROL), "No Control");
    EXPECT_EQ(ctrlStateText(CTRL_FLIP), "Flipping");
    EXPECT_EQ(ctrlStateText(CTRL_TOPARK), "Parking");
    EXPECT_EQ(ctrlStateText(CTRL_PARK), "Parked");
    EXPECT_EQ(ctrlStateText(CTRL_EMERGENCY), "EMERGENCY STOP");
    EXPECT_EQ(ctrlStateText(11), "");
    EXPECT_EQ(ctrlStateText(-1), "");
}

TEST(CtrlTextPackets, ConsolePacketsFillBytesSixToNineteen) {
    struct Case {
        int length;
        int packets;
    } cases[] = {{0, 1}, {5, 1}, {13, 1}, {14, 2}, {27, 2}, {28, 3}};
    for (const Case &c : cases) {
        const QByteArray text = QByteArray(c.length, 'x');
        const QList<QByteArray> packets = consoleTextPackets(text);
        ASSERT_EQ(packets.size(), c.packets) << c.length;
        EXPECT_EQ(consoleText(packets), text);
        for (const QByteArray &p : packets) {
            EXPECT_EQ(p.size(), 20);
            EXPECT_EQ(geT16(p, 2), MT_PARAM);
            EXPECT_EQ(geT16(p, 4), PARAM_TEXT);
        }
    }
    // 13 characters and a line feed: one full packet, then one without text.
    const QList<QByteArray> packets = consoleTextPackets("Name = 123456\n");
    ASSERT_EQ(packets.size(), 2);
    EXPECT_EQ(packets[0].mid(6), QByteArray("Name = 123456\n"));
    EXPECT_EQ(packets[1], hex("1400 0400 0200 0000 000000000000000000000000"));
}

TEST(CtrlTextPackets, ControllerPacketsStartEachLineFresh) {
    // 19 characters and the line feed fill one packet; one more moves the line feed on.
    QList<QByteArray> packets = ctrlTextPackets(QByteArray(19, 'a') + '\n');
    ASSERT_EQ(packets.size(), 1);
    EXPECT_EQ(packets[0].mid(4), QByteArray(19, 'a') + '\n');

    packets = ctrlTextPackets(QByteArray(20, 'b'));
    ASSERT_EQ(packets.size(), 2);
    EXPECT_EQ(packets[0].mid(4), QByteArray(20, 'b'));
    EXPECT_EQ(packets[1].mid(4), QByteArray("\n") + QByteArray(19, '\0'));
    for (const QByteArray &p : packets)
        EXPECT_EQ(decodeCtrl(p).kind, TCtrlMsg::Kind::ParamText);
}

TEST(CtrlParamValues, ReceivedValueRules) {
    struct Case {
        const char *raw, *value, *posVal, *source;
    } cases[] = {
        {"True", "Yes", "No;Yes", "False;True"},
        {"False", "No", "No;Yes", "False;True"},
        {"Yes", "Yes", "No;Yes", "No;Yes"},
        {"Off", "Off", "Off;On", "Off;On"},
        {"12.5", "12.5", "", ""},
        {"true", "true", "", ""},
        {R"("a;b \"c\" d\'e")", R"(a;b "c" d'e)", "", ""},
        {R"("52d24\'54.0\"")", R"(52d24'54.0")", "", ""},
        {"\"", "", "", ""},
        // Without its closing quote a value keeps its last character, even half of a pair.
        {"\"cut sho", "cut sho", "", ""},
        {"\"\xF0\x9F\x94\xAD", "\xF0\x9F\x94\xAD", "", ""},
    };
    for (const Case &c : cases) {
        const TReceivedValue v = receivedValue(QString::fromUtf8(c.raw));
        EXPECT_EQ(v.VALUE, QString::fromUtf8(c.value)) << c.raw;
        EXPECT_EQ(v.POS_VAL, c.posVal) << c.raw;
        EXPECT_EQ(v.SOURCE, c.source) << c.raw;
    }
}

TEST(CtrlParamValues, SentValueRules) {
    struct Case {
        const char *value, *source, *sent;
    } cases[] = {
        {"Yes", "False;True", "True"},
        {"No", "False;True", "False"},
        {"Yes", "Off;On", "On"},
        {"No", "", "No"},     // no source word: the value stays (never an empty value)
        {"Yes", "No", "Yes"}, // missing second word
        {R"(52d24'54.0")", "", R"("52d24\'54.0\"")"},
        {"a;b", "", "\"a;b\""},
        {R"(say "hi")", "", R"(say "hi")"}, // quotes alone are no reason to quote
        {"7.5", "", "7.5"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(sentValue(QString::fromUtf8(c.value), QString::fromUtf8(c.source)),
                  QString::fromUtf8(c.sent))
            << c.value;
    // What goes out comes back as it was.
    const QString text = QStringLiteral(R"(it's "one;two")");
    EXPECT_EQ(receivedValue(sentValue(text, QString())).VALUE, text);
    // A line feed would start a new line: it becomes a blank.
    EXPECT_EQ(paramLine("Name", "a\nB = 1"), QByteArray("Name = a B = 1\n"));
}

namespace {

// Feeds controller packets to the console's receiver; returns the last result.
TReceiveResult receiveAll(TParamExchange &state, const QList<QByteArray> &packets,
                          params::PARAM_LIST_T &table, int &count) {
    TReceiveResult result = TReceiveResult::NONE;
    for (const QByteArray &p : packets)
        result = receiveParamPacket(state, p, table, count);
    return result;
}

QList<QByteArray> transfer(const QList<QByteArray> &lines, bool goodDigest = true) {
    QList<QByteArray> packets;
    QByteArray all;
    for (const QByteArray &line : lines) {
        all += line;
        packets += ctrlTextPackets(line);
    }
    packets += ctrlTextPackets(goodDigest ? digestLine(all) : digestLine(all + "x"));
    packets += encodeCtrlParamEnd();
    return packets;
}

} // namespace

TEST(CtrlParamReceive, StoresLinesAndChecksTheDigest) {
    TParamExchange state;
    params::PARAM_LIST_T table;
    int count = 0;
    const QList<QByteArray> lines = {
        "[Mount]\n", "Name = \"Sim; \\\"one\\\"\"\n", "Enabled = True\n",
        "[Site]\n",  "Latitude = 52d24'54.0\"\n",     "A_rather_long_parameter_name = 1\n"};
    EXPECT_EQ(receiveAll(state, transfer(lines), table, count), TReceiveResult::DigestOk);
    ASSERT_EQ(count, 4);
    EXPECT_EQ(table[0].NAME, "Name");
    EXPECT_EQ(table[0].VALUE, "Sim; \"one\"");
    EXPECT_EQ(table[0].SECTION, "Mount");
    EXPECT_EQ(table[1].VALUE, "Yes");
    EXPECT_EQ(table[1].SOURCE, "False;True");
    EXPECT_EQ(table[2].SECTION, "Site");
    EXPECT_EQ(table[2].VALUE, "52d24'54.0\"");
    EXPECT_EQ(table[3].NAME, "A_rather_long_parameter_name");
    EXPECT_TRUE(state.MD5_STR.isEmpty());
    EXPECT_TRUE(state.DATASTR.isEmpty());
    EXPECT_TRUE(state.SECTION.isEmpty());

    // A second transfer overwrites what it names, keeps the rest, clears modified flags.
    table[1].MODIFIED = true;
    EXPECT_EQ(
        receiveAll(state, transfer({"[Mount]\n", "Enabled = False\n", "New = 2\n"}), table, count),
        TReceiveResult::DigestOk);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(table[1].VALUE, "No");
    EXPECT_FALSE(table[1].MODIFIED);
    EXPECT_EQ(table[4].NAME, "New");

    // A wrong digest asks for the set again; an end packet alone asks for our edits.
    EXPECT_EQ(receiveAll(state, transfer({"X = 1\n"}, false), table, count),
              TReceiveResult::DigestWrong);
    EXPECT_EQ(receiveParamPacket(state, encodeCtrlParamEnd(), table, count),
              TReceiveResult::SendAgain);
    // Packets of another kind leave the state alone.
    EXPECT_EQ(receiveParamPacket(state, encodeEmergencyState(1), table, count),
              TReceiveResult::NONE);
    EXPECT_TRUE(state.DATASTR.isEmpty());
}

TEST(CtrlParamSend, SectionLinesParameterLinesDigestAndEnd) {
    params::PARAM_LIST_T table(4);
    table[0] = {"Name", "a;b", "", "Mount", params::STR_T, true, "", ""};
    table[1] = {"Rate", "4", "", "Mount", params::STR_T, false, "", ""};
    table[2] = {"Check", "Yes", "No;Yes", "Limits", params::STR_T, true, "", "False;True"};
    table[3] = {"Offset", "1", "", "Limits", params::STR_T, true, "", ""};

    TParamExchange state;
    beginSend(state);
    QByteArray sent;
    QList<QByteArray> lines;
    TSendStep step;
    int ticks = 0;
    do {
        step = sendStep(state, table);
        const QByteArray text = consoleText(step.packets);
        if (!text.isEmpty())
            lines.append(text);
        sent += text;
        ASSERT_LT(++ticks, 20);
    } while (!step.done);
    // Two sections, three modified entries: five ticks plus the final step.
    EXPECT_EQ(ticks, 6);
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], "#[Mount]\n");
    EXPECT_EQ(lines[1], "Name = \"a;b\"\n");
    EXPECT_EQ(lines[2], "#[Limits]\n");
    EXPECT_EQ(lines[3], "Check = True\n");
    EXPECT_EQ(lines[4], "Offset = 1\n");
    EXPECT_EQ(lines[5], mD5Hex(sent.left(sent.size() - 33)).toLatin1() + '\n');
    EXPECT_TRUE(step.end);
    EXPECT_EQ(step.packets.last(), encodeParamEnd());
    EXPECT_TRUE(state.MD5_STR.isEmpty());
    EXPECT_TRUE(state.SECTION.isEmpty());

    // Nothing modified: the sender ends at once and sends nothing.
    for (auto &p : table)
        p.MODIFIED = false;
    beginSend(state);
    step = sendStep(state, table);
    EXPECT_TRUE(step.done);
    EXPECT_TRUE(step.packets.isEmpty());
}

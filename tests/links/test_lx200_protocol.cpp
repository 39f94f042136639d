// The LX200 parser on the command texts real clients send, and the answers they read.
#include "links/lx200_protocol.h"

#include <gtest/gtest.h>

using namespace lx200;

namespace {

// Each call feeds a fresh Parser, so nothing unfinished in one case can leak into the next. Tests
// on state across reads keep a Parser of their own.
QList<Lx200Command> parse(const QByteArray &bytes) {
    Parser parser;
    return parser.feed(bytes);
}

// Joins the command texts with single spaces, in the order the parser gave them. A command without
// text is shown as ACK, so a whole stream compares as one readable string.
QByteArray kinds(const QList<Lx200Command> &commands) {
    QByteArray out;
    for (const Lx200Command &c : commands)
        out += (out.isEmpty() ? "" : " ") + (c.text.isEmpty() ? QByteArray("ACK") : c.text);
    return out;
}

// A literal with its zero bytes.
template <size_t N> QByteArray withNul(const char (&text)[N]) {
    // N counts the literal's closing zero, so N - 1 drops that one and keeps those inside.
    // Building from a plain char pointer would stop at the first zero and cut the rest of the
    // stream.
    return QByteArray(text, N - 1);
}

// value(0) gives a default command when the parser returns nothing, so a failure shows in the
// comparison and not as an index out of range.
Lx200Command decodeAck() {
    return parse("\x06").value(0);
}

// Angles are in arcseconds: an hour of right ascension is 15 degrees, 15 * 3600 = 54000. A minute
// of time is then 900 and a second 15.
constexpr double HOUR = 54000;
// The sign of d applies to the whole angle: dms(-5, 23, 28) is -(18000 + 1380 + 28) = -19408. An
// int has no minus zero, so an angle between 0 and -1 degree must be negated outside, as the
// -00*30:00 case does.
double dms(int d, int m, double s) {
    return d < 0 ? -((-d) * 3600.0 + m * 60 + s) : d * 3600.0 + m * 60 + s;
}

} // namespace

// Streams as the clients send them: what comes out, in order.
TEST(Lx200Parser, CutsTheClientsStreams) {
    struct Case {
        const char *name;
        QByteArray bytes;
        QByteArray commands;
    } cases[] = {
        {"INDI connect", QByteArray("\x06:GR#\x06:Gc#:GM#:GT#"), "ACK GR ACK Gc GM GT"},
        {"Stellarium poll, leading #", "#:GR##:GD#", "GR GD"},
        {"Stellarium go-to",
         "#:Q#:Sr05:36:39#:Sd-05\xdf"
         "22:27#:MS#",
         "Q Sr05:36:39 Sd-05\xdf"
         "22:27 MS"},
        {"garbage between commands", withNul("xx\r\n:GR#junk#\xff\0:GD#"), "GR GD"},
        {"a colon restarts an unfinished command", ":GR:GD#", "GD"},
        {"but not in a setting's argument", ":Sr05:3:GD#", "Sr05:3:GD"},
        {"an overlong command is passed over", ":" + QByteArray(200, 'x') + "#:GR#", "GR"},
        {"ACK inside a command is text", QByteArray(":G\x06R#"), "G\x06R"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(kinds(parse(c.bytes)), c.commands) << c.name;
}

// Three reads hold two commands cut at awkward places. pending() must be true while a command is
// open, also when the same read has completed another one, and false once the last # has come.
TEST(Lx200Parser, KeepsAnUnfinishedCommandAcrossReads) {
    Parser parser;
    EXPECT_TRUE(parser.feed(":Sr 05:3").isEmpty());
    EXPECT_TRUE(parser.pending());
    const QList<Lx200Command> commands = parser.feed("5:16#:M");
    ASSERT_EQ(commands.size(), 1);
    EXPECT_EQ(commands[0].kind, Command::SetRa);
    // 270000 + 31500 + 240 = 301740 arcseconds. The space after Sr and the cut inside the minutes
    // leave no trace in the value.
    EXPECT_DOUBLE_EQ(commands[0].angle, 5 * HOUR + 35 * 900 + 16 * 15);
    EXPECT_TRUE(parser.pending());
    ASSERT_EQ(parser.feed("S#").size(), 1);
    EXPECT_FALSE(parser.pending());
}

// The arguments of the go-to, sync and site commands in every form seen.
TEST(Lx200Parser, ReadsArguments) {
    // The date, time and offset rows expect an angle of 0, since their value does not go into that
    // field. The 0 in a row that is not valid is only a filler.
    struct Case {
        QByteArray body;
        Command kind;
        bool valid;
        double angle;
    } cases[] = {
        {"Sr05:35:16", Command::SetRa, true, 5 * HOUR + 35 * 900 + 16 * 15},
        {"Sr 05:35:16", Command::SetRa, true, 5 * HOUR + 35 * 900 + 16 * 15},
        {"Sr05:35.3", Command::SetRa, true, 5 * HOUR + 35.3 * 900},
        {"Sr24:00:00", Command::SetRa, false, 0},
        {"Sr05:60:00", Command::SetRa, false, 0},
        {"Srgarbage", Command::SetRa, false, 0},
        {"Sd-05*23:28", Command::SetDec, true, dms(-5, 23, 28)},
        {"Sd -05*23:28", Command::SetDec, true, dms(-5, 23, 28)},
        {"Sd+10*00'00", Command::SetDec, true, dms(10, 0, 0)},
        {"Sd-05\xdf"
         "22:27",
         Command::SetDec, true, dms(-5, 22, 27)},
        {"Sd+45\xc2\xb0"
         "30:00",
         Command::SetDec, true, dms(45, 30, 0)},
        {"Sd+45*30", Command::SetDec, true, dms(45, 30, 0)},
        {"Sd+45:30:15", Command::SetDec, true, dms(45, 30, 15)},
        {"Sd-00*30:00", Command::SetDec, true, dms(0, 30, 0) * -1},
        {"Sd+90*00:00", Command::SetDec, true, dms(90, 0, 0)},
        {"Sd+90*00:01", Command::SetDec, false, 0},
        {"Sd+45*30:", Command::SetDec, false, 0},
        {"St+48*08", Command::SetLatitude, true, dms(48, 8, 0)},
        {"Sg348*25", Command::SetLongitude, true, dms(348, 25, 0)},
        {"Sg-006*58", Command::SetLongitude, true, dms(-6, 58, 0)},
        {"SC01/03/27", Command::SetDate, true, 0},
        {"SC 02/30/27", Command::SetDate, false, 0},
        {"SL21:16:44", Command::SetLocalTime, true, 0},
        {"SL25:00:00", Command::SetLocalTime, false, 0},
        {"SG-01.0", Command::SetUtcOffset, true, 0},
        {"SG+05", Command::SetUtcOffset, true, 0},
        {"SGxx", Command::SetUtcOffset, false, 0},
    };
    for (const Case &c : cases) {
        const Lx200Command command = decode(c.body);
        EXPECT_EQ(command.kind, c.kind) << c.body.constData();
        EXPECT_EQ(command.valid, c.valid) << c.body.constData();
        // The angle of a refused argument is left open: callers have to look at valid first.
        if (c.valid) {
            EXPECT_NEAR(command.angle, c.angle, 1e-6) << c.body.constData();
        }
    }
}

// Unknown motions must come out as commands of kind Unknown and not vanish, which keeps the count
// at 8 and the indexes below in step with the stream.
TEST(Lx200Parser, MotionRatesAndPulses) {
    const QList<Lx200Command> c = parse(":Mn#:Qw#:RG#:RS#:Mgs0457#:Mge12#:Mx#:Mg#");
    ASSERT_EQ(c.size(), 8);
    EXPECT_EQ(c[0].kind, Command::Move);
    EXPECT_EQ(c[0].direction, 'n');
    EXPECT_EQ(c[1].kind, Command::Halt);
    EXPECT_EQ(c[1].direction, 'w');
    EXPECT_EQ(c[2].rate, Rate::Guide);
    EXPECT_EQ(c[3].rate, Rate::Slew);
    EXPECT_EQ(c[4].kind, Command::Pulse);
    EXPECT_EQ(c[4].direction, 's');
    // The digits are read as decimal in spite of the leading zero: 0457 is 457 ms. Fewer digits
    // are taken too, as 12 in the next pulse.
    EXPECT_EQ(c[4].durationMs, 457);
    EXPECT_EQ(c[5].durationMs, 12);
    EXPECT_EQ(c[6].kind, Command::Unknown);
    EXPECT_EQ(c[7].kind, Command::Unknown);
    EXPECT_EQ(decode("hP").kind, Command::Park);
    EXPECT_EQ(decode("hW").kind, Command::Unpark);
    EXPECT_EQ(decode("Q").kind, Command::Stop);
    EXPECT_EQ(decode("CM").kind, Command::Sync);
    EXPECT_EQ(decode("TL").kind, Command::Unknown);
}

// Answers as the clients read them back.
TEST(Lx200Answers, PositionInBothPrecisions) {
    Context context;
    context.ra = 5 * HOUR + 35 * 900 + 16 * 15 + 14.9; // 05:35:16.99
    // This is -19408.4, which rounds to -19408 and so to 23:28. In low precision the 23.47 minutes
    // become 23.
    context.dec = dms(-5, 23, 28) - 0.4;
    const Lx200Command gr = decode("GR"), gd = decode("GD");
    EXPECT_EQ(answer(gr, context), QByteArray("05:35:17#"));
    EXPECT_EQ(answer(gd, context), QByteArray("-05*23:28#"));
    context.highPrecision = false;
    // The tenths come from the unrounded position: 35 min 16.99 s is 35.28 minutes, shown as 35.3.
    EXPECT_EQ(answer(gr, context), QByteArray("05:35.3#"));
    EXPECT_EQ(answer(gd, context), QByteArray("-05*23#"));

    // Rounding never gives 24 h or 60 minutes; the poles are clamped.
    EXPECT_EQ(formatRa(1296000 - 1, true), "00:00:00#");
    // The last arcsecond before 24 h is 1/15 s short of it, so it rounds up and has to wrap to
    // zero in either precision.
    EXPECT_EQ(formatRa(1296000 - 1, false), "00:00.0#");
    // -15 is one second of time before 0 h and wraps to the end of the day.
    EXPECT_EQ(formatRa(-15, true), "23:59:59#");
    // 59.7 seconds round to 60, which carries through the minutes into the degrees.
    EXPECT_EQ(formatDec(dms(10, 59, 59.7), true), "+11*00:00#");
    // The sign is taken after rounding: -0.2 becomes a plain zero with a plus, while -30 below
    // keeps its minus although its degrees are 0.
    EXPECT_EQ(formatDec(-0.2, true), "+00*00:00#");
    EXPECT_EQ(formatDec(dms(-0, 0, 30), true), "+00*00:30#");
    EXPECT_EQ(formatDec(-30, true), "-00*00:30#");
    // 400000 arcseconds are about 111 degrees, beyond the pole.
    EXPECT_EQ(formatDec(400000, true), "+90*00:00#");
}

TEST(Lx200Answers, SiteTimeAndIdentity) {
    Context context;
    context.latitude = dms(52, 24, 54);
    // The answer counts westward from 0 to 360: 360 degrees less 6:57:57 is 353:02:03, hence
    // 353*02.
    context.longitude = dms(6, 57, 57); // east
    context.lst = 12 * HOUR;
    context.localDate = QDate(2027, 1, 3);
    context.localTime = QTime(21, 16, 44);
    context.utcOffsetSeconds = 3600;
    // value() insists on an answer: a query that gives none fails here and is not taken for an
    // empty text.
    const auto ask = [&](const char *body) { return answer(decode(body), context).value(); };
    EXPECT_EQ(ask("Gt"), "+52*25#");
    EXPECT_EQ(ask("Gg"), "353*02#"); // west positive
    EXPECT_EQ(ask("GS"), "12:00:00#");
    EXPECT_EQ(ask("GG"), "-01#"); // hours to add to local time for UTC
    EXPECT_EQ(ask("GL"), "21:16:44#");
    EXPECT_EQ(ask("GC"), "01/03/27#");
    EXPECT_EQ(ask("Gc"), "24#");
    EXPECT_EQ(ask("GVP"), "Mountrix Remote#");
    EXPECT_EQ(answer(decodeAck(), context), QByteArray("P"));
    EXPECT_EQ(formatLongitude(-dms(105, 30, 0)), "105*30#"); // a western site
    EXPECT_EQ(formatUtcOffset(-5 * 3600), "+05#");
    EXPECT_EQ(formatUtcOffset(int(5.5 * 3600)), "-05.5#");
    // The magnitude is rounded and the sign put back, so 51 minutes 30 seconds become 52 in the
    // south as well.
    EXPECT_EQ(formatLatitude(-dms(33, 51, 30)), "-33*52#");

    context.slewing = true;
    EXPECT_EQ(ask("D"), "\x7f#");
    context.slewing = false;
    EXPECT_EQ(ask("D"), "#");
}

// The lambda keeps the optional, because no answer at all and an empty answer are different things
// to a client waiting on the line.
TEST(Lx200Answers, SettingCommandsAndGoTo) {
    const Context context;
    const auto ask = [&](const char *body) { return answer(decode(body), context); };
    EXPECT_EQ(ask("SC01/03/27"), "1Updating Planetary Data#" + QByteArray(30, ' ') + "#");
    EXPECT_EQ(ask("SC13/03/27"), QByteArray("0"));
    EXPECT_EQ(ask("SL21:16:44"), QByteArray("1"));
    EXPECT_EQ(ask("SG-01.0"), QByteArray("1"));
    EXPECT_EQ(ask("St+48*08"), QByteArray("1"));
    EXPECT_EQ(ask("Sg348*25"), QByteArray("1"));
    EXPECT_EQ(ask("Sr05:35:16"), QByteArray("1"));
    EXPECT_EQ(ask("Sd+91*00:00"), QByteArray("0"));
    // answer() stays silent on the go-to itself; its reply depends on the outcome and is built by
    // goToAnswer.
    EXPECT_FALSE(ask("MS").has_value());
    EXPECT_FALSE(ask("Q").has_value());
    EXPECT_FALSE(ask("Mn").has_value());
    EXPECT_FALSE(ask("xyz").has_value());

    // Success is a bare 0 without a closing #. A refusal is a digit, its reason and a #, and the
    // digit is 1 for the horizon and 2 for the emergency stop.
    EXPECT_EQ(goToAnswer(true, {}), "0");
    EXPECT_EQ(goToAnswer(false, "below horizon"), "1below horizon#");
    EXPECT_EQ(goToAnswer(false, "emergency stop"), "2emergency stop#");
    EXPECT_TRUE(syncAnswer(true, {}).endsWith('#'));
    EXPECT_EQ(syncAnswer(false, "not responding"), "Sync refused: not responding#");
}

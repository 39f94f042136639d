// Cutting whole messages out of a TCP byte stream: split messages, several per read, bad
// length fields under both policies with the controller link's resynchronisation, and the
// bound on pending bytes.
#include "frame/le_bytes.h"
#include "links/framing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using framing::TBadLength;
using framing::TFramer;

namespace {

// A message of `size` bytes whose length field says `len`; byte 4 carries a tag to tell
// messages apart.
QByteArray msg(int len, char tag, int size = -1) {
    if (size < 0)
        size = len;
    QByteArray b(size, '\0');
    le_bytes::write16(b, 0, quint16(len)); // as much of it as fits
    if (size > 4)
        b[4] = tag;
    return b;
}

struct Read {
    QByteArray bytes;
    std::string tags; // tags of the messages this read completes, in order
};

struct Case {
    const char *name;
    int expected;
    TBadLength policy;
    std::vector<Read> reads;
    bool failed = false;
};

const QByteArray A24 = msg(24, 'a'), B24 = msg(24, 'b'), C24 = msg(24, 'c');
const QByteArray A20 = msg(20, 'a'), B20 = msg(20, 'b'), C20 = msg(20, 'c');

const std::vector<Case> cases = {
    {"controller whole", 24, TBadLength::DROP, {{A24, "a"}}},
    {"controller in three pieces",
     24,
     TBadLength::DROP,
     {{A24.left(1), ""}, {A24.mid(1, 10), ""}, {A24.mid(11), "a"}}},
    {"controller three in one read", 24, TBadLength::DROP, {{A24 + B24 + C24, "abc"}}},
    {"controller straddling reads",
     24,
     TBadLength::DROP,
     {{A24 + B24.left(12), "a"}, {B24.mid(12) + C24.left(2), "b"}, {C24.mid(2), "c"}}},
    {"controller wrong length dropped, next read resynchronises",
     24,
     TBadLength::DROP,
     {{msg(20, 'x', 24), ""}, {B24, "b"}}},
    {"controller bad length: resynchronised at the next header of the same read",
     24,
     TBadLength::DROP,
     {{A24 + msg(20, 'x', 24) + C24, "ac"}, {B24, "b"}}},
    {"controller bad length after a completed piece",
     24,
     TBadLength::DROP,
     {{A24.left(5), ""}, {A24.mid(5) + msg(0, 'x', 8) + C24, "ac"}, {C24, "c"}}},
    {"controller garbage, then a message cut across two reads comes out whole",
     24,
     TBadLength::DROP,
     {{A24 + QByteArray("\x07\x01zz\x18", 5) + B24.left(10), "a"}, {B24.mid(10), "b"}}},
    {"controller header cut inside the garbage's last bytes",
     24,
     TBadLength::DROP,
     {{QByteArray("\x05\x00\x00", 3) + B24.left(1), ""}, {B24.mid(1), "b"}}},
    {"controller resynchronisation skips a right length with a type of no message",
     24,
     TBadLength::DROP,
     {{QByteArray("\x01\x00\x18\x00\x07\x00", 6) + B24, "b"}}},
    {"controller zero length does not loop", 24, TBadLength::DROP, {{QByteArray(30, '\0'), ""}}},
    {"planetarium whole and split",
     20,
     TBadLength::DISCONNECT,
     {{A20 + B20.left(3), "a"}, {B20.mid(3) + C20, "bc"}}},
    {"planetarium other lengths within bounds are cut whole",
     20,
     TBadLength::DISCONNECT,
     {{msg(4, 'x') + msg(24, 'y') + msg(128, 'z') + A20, "-yza"}}},
    {"planetarium length below 4 disconnects",
     20,
     TBadLength::DISCONNECT,
     {{A20 + msg(3, 'x', 20) + B20, "a"}, {C20, ""}},
     true},
    {"planetarium length above 128 disconnects",
     20,
     TBadLength::DISCONNECT,
     {{msg(129, 'x', 20), ""}},
     true},
};

// Tags of the messages, "-" for one too short to carry a tag.
std::string tagsOf(const QList<QByteArray> &messages) {
    std::string tags;
    for (const QByteArray &m : messages)
        tags += m.size() > 4 ? m[4] : '-';
    return tags;
}

} // namespace

TEST(Framing, Table) {
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TFramer framer(c.expected, c.policy);
        for (size_t i = 0; i < c.reads.size(); ++i) {
            const QList<QByteArray> got = framer.feed(c.reads[i].bytes);
            EXPECT_EQ(tagsOf(got), c.reads[i].tags) << "read " << i;
            for (const QByteArray &m : got)
                EXPECT_EQ(m.size(), le_bytes::read16(m, 0)) << "read " << i;
        }
        EXPECT_EQ(framer.failed(), c.failed);
    }
}

TEST(Framing, MessagesComeOutByteForByte) {
    TFramer framer(24, TBadLength::DROP);
    QByteArray report = msg(24, 'r');
    for (int i = 5; i < 24; ++i)
        report[i] = char(i * 11);
    QList<QByteArray> got = framer.feed(report.left(7));
    got += framer.feed(report.mid(7));
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0], report);
    EXPECT_EQ(framer.pending(), 0);
}

TEST(Framing, PendingBytesStayBounded) {
    // A framer that keeps at most 10 bytes: a partial 24-byte message of 12 bytes is dropped,
    // and the next whole message still comes through.
    TFramer framer(24, TBadLength::DROP, 10);
    EXPECT_TRUE(framer.feed(msg(24, 'a').left(12)).isEmpty());
    EXPECT_EQ(framer.pending(), 0);
    EXPECT_EQ(tagsOf(framer.feed(msg(24, 'b'))), "b");

    TFramer normal(24, TBadLength::DROP);
    normal.feed(msg(24, 'a').left(23));
    EXPECT_EQ(normal.pending(), 23);
}

TEST(Framing, ResetClearsFailureAndPendingBytes) {
    TFramer framer(20, TBadLength::DISCONNECT);
    framer.feed(msg(2, 'x', 20));
    ASSERT_TRUE(framer.failed());
    framer.reset();
    EXPECT_FALSE(framer.failed());
    EXPECT_EQ(tagsOf(framer.feed(msg(20, 'a'))), "a");
}

TEST(Framing, ControllerMessagesDoNotDependOnHowReadsCutTheStream) {
    // A bad length, then a right length with a type of no message, garbage, and a bad length
    // right before a message: every cut into two reads gives the messages of the whole stream.
    const QByteArray stream = A24 + msg(7, 'x', 9) + QByteArray("\x18\x00\x09\x00garbage", 11) +
                              B24 + msg(7, 'x', 9) + C24 + QByteArray("\x00\x18", 2) + A24;
    TFramer whole(24, TBadLength::DROP);
    const std::string expected = tagsOf(whole.feed(stream));
    EXPECT_EQ(expected, "abca");
    for (qsizetype cut = 0; cut <= stream.size(); ++cut) {
        TFramer framer(24, TBadLength::DROP);
        QList<QByteArray> got = framer.feed(stream.left(cut));
        got += framer.feed(stream.mid(cut));
        EXPECT_EQ(tagsOf(got), expected) << "cut at " << cut;
    }
}

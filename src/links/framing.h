#pragma once
// Message framing on a TCP byte stream. TCP keeps no message boundaries: a message can arrive
// in several reads and several messages can arrive in one. Each connection owns one TFramer,
// feeds it the bytes of every read and gets back the whole messages, in order. Every message
// of both links starts with its own length in bytes as a 16-bit little-endian number.
#include <QByteArray>
#include <QList>

namespace framing {

// What to do with a length field that does not fit.
enum class TBadLength {
    // Controller link: a length other than the expected one drops that message, and the
    // framer looks for the next plausible header (the expected length followed by a message
    // type of the link, 0, 2, 3 or 4) in the bytes it has and in those of later reads, and
    // goes on from there. Which messages come out depends only on the bytes, never on how
    // the reads cut them.
    DROP,
    // Planetarium clients: a length below 4 or above 128 marks the peer as failed (it must be
    // disconnected); any other length is cut and handed over whole, the handler judges it.
    DISCONNECT
};

class TFramer {
public:
    // Smallest and largest length accepted under the DISCONNECT policy, in bytes. 128 is the
    // room of a 129-byte message buffer.
    static constexpr int MIN_LENGTH = 4;
    static constexpr int MAX_LENGTH = 128;

    // expected: the message length this peer sends (24 controller, 20 planetarium / console).
    // maxBuffered: bytes kept at most between reads; beyond that the pending bytes are dropped.
    TFramer(int expected, TBadLength onBad, int maxBuffered = 4096);

    // Appends the bytes of one read and returns the whole messages now available, in order.
    // After FAILED() it returns nothing.
    QList<QByteArray> feed(const QByteArray &bytes);

    // DISCONNECT policy: the peer sent an impossible length and must be dropped.
    bool failed() const { return failed_; }

    // Bytes waiting for the rest of their message.
    int pending() const { return int(buffer.size()); }

    // Forgets pending bytes and the failed state (a new connection on the same framer).
    void reset();

private:
    // DROP policy: index of the first plausible header at or after `from`, or -1 when the
    // buffer holds none that can be judged yet.
    qsizetype nextHeader(qsizetype from) const;

    int expected;
    TBadLength onBad;
    int maxBuffered;
    bool failed_ = false;
    // DROP policy: after a bad length, no message starts before the next plausible header.
    bool hunting = false;
    QByteArray buffer;
};

} // namespace framing

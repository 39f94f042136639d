// The planetarium's telescope protocol: the go-to request the console reads and the position
// report it forwards. Properties: a message is valid exactly when its size, length field and
// type are right; a decoded message encodes back to the same bytes (the go-to's client time
// aside, angles within the precision of their 32-bit float reading); angles come out in range;
// and a position report reads the same to the planetarium as to the console that forwards it.
//
// Input: byte 0 chooses the message (even: go-to request, odd: position report), the rest is
// the message.
#include "fuzz_support.h"
#include "links/ctrl_protocol.h"
#include "links/planetarium_protocol.h"

#include <algorithm>
#include <cmath>

using namespace planetarium_protocol;
using ctrl_protocol::GET16;
using ctrl_protocol::GET32;
using mrfuzz::floatTolerance;
using mrfuzz::wireDistance;

namespace {

QString hex(const QByteArray &bytes) {
    return QString::fromLatin1(bytes.toHex(' '));
}

bool inRange(double v) {
    return v >= 0 && v < 1296000;
}

// The header and the fields from `from` on match, the angles at `angles` within tolerance.
void checkBack(const QByteArray &back, const QByteArray &msg, int from,
               std::initializer_list<int> angles) {
    const QString both = QStringLiteral("sent back %1\nreceived  %2").arg(hex(back), hex(msg));
    FUZZ_CHECK_MSG(back.size() == msg.size() && back.left(4) == msg.left(4), both);
    for (int at = from; at < msg.size(); at += 4) {
        const qint32 raw = GET32(msg, at);
        const bool angle = std::find(angles.begin(), angles.end(), at) != angles.end();
        if (angle)
            FUZZ_CHECK_MSG(wireDistance(GET32(back, at), raw) <= floatTolerance(raw), both);
        else
            FUZZ_CHECK_MSG(GET32(back, at) == raw, both);
    }
}

void goTo(const QByteArray &msg) {
    const TGoto g = DECODE_GOTO(msg);
    const bool valid = msg.size() == GOTO_LEN && GET16(msg, 0) == GOTO_LEN && GET16(msg, 2) == 0;
    FUZZ_CHECK(g.VALID == valid);
    if (!valid)
        return;
    FUZZ_CHECK(g.RA_RAW == GET32(msg, 12) && g.DE_RAW == GET32(msg, 16));
    FUZZ_CHECK(inRange(g.RA) && std::fabs(g.DE) <= 648000);
    const QByteArray back = ENCODE_GOTO(g.RA, g.DE);
    FUZZ_CHECK(GET32(back, 4) == 0 && GET32(back, 8) == 0); // no client time of its own
    checkBack(back, msg, 12, {12, 16});
}

void position(const QByteArray &msg) {
    const TPositionReport p = DECODE_POSITION(msg);
    const bool valid =
        msg.size() == POSITION_LEN && GET16(msg, 0) == POSITION_LEN && GET16(msg, 2) == 0;
    FUZZ_CHECK(p.VALID == valid);
    if (!valid)
        return;
    FUZZ_CHECK(p.STATUS == GET32(msg, 20) && inRange(p.LST) && inRange(p.RA));
    FUZZ_CHECK(std::fabs(p.DE) <= 648000);
    checkBack(ENCODE_POSITION(p.LST, p.RA, p.DE, p.STATUS), msg, 8, {8, 12});
    // The console forwards the report byte for byte: both ends read the same position.
    const ctrl_protocol::TCtrlMsg c = ctrl_protocol::DECODE_CTRL(msg);
    FUZZ_CHECK(c.KIND == ctrl_protocol::TCtrlMsg::Kind::POSITION);
    FUZZ_CHECK(c.POS.LST_RANGED() == p.LST && c.POS.RA_RANGED() == p.RA && c.POS.DE == p.DE);
    FUZZ_CHECK(c.POS.STATE == p.STATUS);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    mrfuzz::TBytes input(data, size);
    const bool report = input.byte() & 1;
    const QByteArray msg = input.rest();
    if (report)
        position(msg);
    else
        goTo(msg);
    return 0;
}

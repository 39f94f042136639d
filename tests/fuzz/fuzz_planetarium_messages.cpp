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
using ctrl_protocol::geT16;
using ctrl_protocol::geT32;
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
        const qint32 raw = geT32(msg, at);
        const bool angle = std::find(angles.begin(), angles.end(), at) != angles.end();
        if (angle)
            FUZZ_CHECK_MSG(wireDistance(geT32(back, at), raw) <= floatTolerance(raw), both);
        else
            FUZZ_CHECK_MSG(geT32(back, at) == raw, both);
    }
}

void goTo(const QByteArray &msg) {
    const TGoto g = decodeGoto(msg);
    const bool valid = msg.size() == GOTO_LEN && geT16(msg, 0) == GOTO_LEN && geT16(msg, 2) == 0;
    FUZZ_CHECK(g.valid == valid);
    if (!valid)
        return;
    FUZZ_CHECK(g.raRaw == geT32(msg, 12) && g.deRaw == geT32(msg, 16));
    FUZZ_CHECK(inRange(g.RA) && std::fabs(g.DE) <= 648000);
    const QByteArray back = encodeGoto(g.RA, g.DE);
    FUZZ_CHECK(geT32(back, 4) == 0 && geT32(back, 8) == 0); // no client time of its own
    checkBack(back, msg, 12, {12, 16});
}

void position(const QByteArray &msg) {
    const TPositionReport p = decodePosition(msg);
    const bool valid =
        msg.size() == POSITION_LEN && geT16(msg, 0) == POSITION_LEN && geT16(msg, 2) == 0;
    FUZZ_CHECK(p.valid == valid);
    if (!valid)
        return;
    FUZZ_CHECK(p.status == geT32(msg, 20) && inRange(p.LST) && inRange(p.RA));
    FUZZ_CHECK(std::fabs(p.DE) <= 648000);
    checkBack(encodePosition(p.LST, p.RA, p.DE, p.status), msg, 8, {8, 12});
    // The console forwards the report byte for byte: both ends read the same position.
    const ctrl_protocol::TCtrlMsg c = ctrl_protocol::decodeCtrl(msg);
    FUZZ_CHECK(c.kind == ctrl_protocol::TCtrlMsg::Kind::POSITION);
    FUZZ_CHECK(c.pos.lstRanged() == p.LST && c.pos.raRanged() == p.RA && c.pos.DE == p.DE);
    FUZZ_CHECK(c.pos.state == p.status);
}

} // namespace

extern "C" int llvmFuzzerTestOneInput(const uint8_t *data, size_t size) {
    mrfuzz::TBytes input(data, size);
    const bool report = input.byte() & 1;
    const QByteArray msg = input.rest();
    if (report)
        position(msg);
    else
        goTo(msg);
    return 0;
}

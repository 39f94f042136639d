/*
 * Converts between planetarium records and plain position structs, leaving byte offsets and angle
 * scaling to ctrl_protocol. Both decoders start from a default result and set valid only once the
 * record is accepted; a rejected one reads as all zeros, which is also a real position, so valid
 * has to be tested first.
 */
#include "links/planetarium_protocol.h"

#include "links/ctrl_protocol.h"

namespace planetarium_protocol {

TGoto decodeGoto(const QByteArray &msg) {
    TGoto out;
    // The size test comes first, so the reads at offsets 12 and 16 stay inside the 20 bytes.
    if (msg.size() != GOTO_LEN || ctrl_protocol::msgLength(msg) != GOTO_LEN ||
        ctrl_protocol::msgType(msg) != 0)
        return out;
    out.valid = true;
    out.raRaw = ctrl_protocol::geT32(msg, 12);
    out.deRaw = ctrl_protocol::geT32(msg, 16);
    out.RA = ctrl_protocol::wireToRaF32(out.raRaw);
    out.DE = ctrl_protocol::wireToAngleF32(out.deRaw);
    return out;
}

QByteArray encodeGoto(double ra, double dec) {
    // The console's go-to to the controller has exactly this layout.
    return ctrl_protocol::encodeGoto(ra, dec);
}

TPositionReport decodePosition(const QByteArray &msg) {
    TPositionReport out;
    const ctrl_protocol::TCtrlMsg decoded = ctrl_protocol::decodeCtrl(msg);
    if (decoded.kind != ctrl_protocol::TCtrlMsg::Kind::POSITION)
        return out;
    out.valid = true;
    out.LST = decoded.pos.lstRanged();
    out.RA = decoded.pos.raRanged();
    out.DE = decoded.pos.DE;
    out.status = decoded.pos.state;
    return out;
}

QByteArray encodePosition(double lst, double ra, double dec, qint32 status) {
    return ctrl_protocol::encodePosition(lst, ra, dec, status);
}

} // namespace planetarium_protocol

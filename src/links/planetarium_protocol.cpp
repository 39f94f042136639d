/*
 * Translates planetarium telescope records to and from arcseconds, leaving the wire arithmetic to
 * ctrl_protocol. The decoders return a default result with VALID false when a record does not
 * match, so callers must test VALID before using the coordinates.
 */
#include "links/planetarium_protocol.h"

#include "links/ctrl_protocol.h"

namespace planetarium_protocol {

TGoto DECODE_GOTO(const QByteArray &msg) {
    TGoto out;
    // The size test comes first, so the header fields are read only from a full record.
    if (msg.size() != GOTO_LEN || ctrl_protocol::MSG_LENGTH(msg) != GOTO_LEN ||
        ctrl_protocol::MSG_TYPE(msg) != 0)
        return out;
    out.VALID = true;
    out.RA_RAW = ctrl_protocol::GET32(msg, 12);
    out.DE_RAW = ctrl_protocol::GET32(msg, 16);
    out.RA = ctrl_protocol::WIRE_TO_RA_F32(out.RA_RAW);
    // Dec keeps its sign: raw -2^30 gives -324000 here, while the same raw RA gives 972000.
    out.DE = ctrl_protocol::WIRE_TO_ANGLE_F32(out.DE_RAW);
    return out;
}

QByteArray ENCODE_GOTO(double ra, double dec) {
    // The console's go-to to the controller has exactly this layout.
    return ctrl_protocol::ENCODE_GOTO(ra, dec);
}

TPositionReport DECODE_POSITION(const QByteArray &msg) {
    TPositionReport out;
    const ctrl_protocol::TCtrlMsg decoded = ctrl_protocol::DECODE_CTRL(msg);
    if (decoded.KIND != ctrl_protocol::TCtrlMsg::Kind::POSITION)
        return out;
    out.VALID = true;
    out.LST = decoded.POS.LST_RANGED();
    out.RA = decoded.POS.RA_RANGED();
    out.DE = decoded.POS.DE;
    out.STATUS = decoded.POS.STATE;
    return out;
}

QByteArray ENCODE_POSITION(double lst, double ra, double dec, qint32 status) {
    return ctrl_protocol::ENCODE_POSITION(lst, ra, dec, status);
}

} // namespace planetarium_protocol

#pragma once
// The planetarium's telescope protocol: fixed-size little-endian records with the angle
// encoding of the controller link (2^32 = full circle; RA 2^32 = 24 h, Dec 2^30 = +90 deg).
//
//   go-to request, planetarium -> console, 20 bytes:
//     0-1 length 20, 2-3 type 0, 4-11 client time (unused), 12-15 RA, 16-19 Dec
//   position report, console -> planetarium, 24 bytes: the controller's position report
//     0-1 length 24, 2-3 type 0, 4-11 time (8-11 sidereal time), 12-15 RA, 16-19 Dec,
//     20-23 status (mount state)
#include <QByteArray>
#include <QtGlobal>

namespace planetarium_protocol {

constexpr int GOTO_LEN = 20;
constexpr int POSITION_LEN = 24;

struct TGoto {
    bool valid = false; // length field 20 and type 0
    qint32 raRaw = 0;
    qint32 deRaw = 0;
    double RA = 0; // arcseconds, 0 <= RA < 1296000 (32-bit float product, RANGELOOP)
    double DE = 0; // arcseconds, signed reading (32-bit float product)
};
// Reads a go-to request. Anything but a 20-byte record with length 20 and type 0 is invalid.
TGoto decodeGoto(const QByteArray &msg);
// A go-to request for a position in arcseconds (rounded to the nearest step, ties to even).
QByteArray encodeGoto(double ra, double dec);

struct TPositionReport {
    bool valid = false; // 24 bytes, length field 24 and type 0
    double LST = 0;     // bytes 8-11, 0 <= LST < 1296000 (float product)
    double RA = 0;      // 0 <= RA < 1296000 (float product)
    double DE = 0;      // double product
    qint32 status = 0;
};
// The position report as a planetarium reads it.
TPositionReport decodePosition(const QByteArray &msg);
// A position report (the same bytes as the controller's position report).
QByteArray encodePosition(double lst, double ra, double dec, qint32 status);

} // namespace planetarium_protocol

// The controller link's decoders, both directions (the console reads the controller's 24-byte
// messages, the simulator the console's 20-byte ones). Properties: a message is invalid exactly
// when its size or length field is not the link's; a decoded message encodes back to the same
// bytes, except the bytes its layout does not use and, for angles the console reads in 32-bit
// float, within that float's precision; angles come out in their ranges.
//
// Input: byte 0 chooses the direction (even: controller to console, odd: console to
// controller), the rest is the message.
#include "frame/button_flags.h"
#include "fuzz_support.h"
#include "links/ctrl_protocol.h"

#include <cmath>
#include <initializer_list>
#include <utility>

using namespace ctrl_protocol;
using mrfuzz::floatTolerance;
using mrfuzz::wireDistance;

namespace {

using TRanges = std::initializer_list<std::pair<int, int>>;

// The message with the bytes that its layout does not use set to 0, as a sender fills them.
QByteArray masked(QByteArray msg, TRanges unused) {
    for (const auto &[from, to] : unused)
        for (int i = from; i <= to && i < msg.size(); ++i)
            msg[i] = '\0';
    return msg;
}

QString hex(const QByteArray &bytes) {
    return QString::fromLatin1(bytes.toHex(' '));
}

// `back` equals `want` byte for byte, except the 4-byte angle fields at `floatAngles`, which
// may differ by the precision of a 32-bit float reading.
void checkSame(const QByteArray &back, const QByteArray &want,
               std::initializer_list<int> floatAngles) {
    const QString both = QStringLiteral("sent back %1\nreceived  %2").arg(hex(back), hex(want));
    FUZZ_CHECK_MSG(back.size() == want.size(), both);
    QByteArray a = back, b = want;
    for (int at : floatAngles) {
        const qint32 raw = geT32(want, at);
        FUZZ_CHECK_MSG(wireDistance(geT32(back, at), raw) <= floatTolerance(raw), both);
        puT32(a, at, 0);
        puT32(b, at, 0);
    }
    FUZZ_CHECK_MSG(a == b, both);
}

QByteArray nonZero(const QByteArray &msg, int from, int to) {
    QByteArray text;
    for (int i = from; i <= to; ++i)
        if (msg[i] != '\0')
            text += msg[i];
    return text;
}

bool inRange(double v) {
    return v >= 0 && v < 1296000;
}

// The text of parameter packets, decoded by `decode`, joined.
template <class DECODE> QByteArray joinedText(const QList<QByteArray> &packets, DECODE decode) {
    QByteArray text;
    for (const QByteArray &packet : packets)
        text += decode(packet);
    return text;
}

void fromController(const QByteArray &msg) {
    const TCtrlMsg out = decodeCtrl(msg);
    const bool valid = msg.size() == CTRL_MSG_LEN && msgLength(msg) == CTRL_MSG_LEN;
    FUZZ_CHECK((out.kind == TCtrlMsg::Kind::INVALID) == !valid);
    if (!valid)
        return;
    FUZZ_CHECK(out.type == geT16(msg, 2));
    const quint16 code = geT16(msg, 4);
    switch (out.kind) {
    case TCtrlMsg::Kind::POSITION: {
        const TPosition &p = out.pos;
        FUZZ_CHECK(out.type == MT_POSITION && p.state == geT32(msg, 20));
        FUZZ_CHECK(std::fabs(p.LST) <= 648000 && std::fabs(p.RA) <= 648000);
        FUZZ_CHECK(std::fabs(p.DE) <= 648000);
        FUZZ_CHECK(inRange(p.lstRanged()) && inRange(p.raRanged()));
        checkSame(encodePosition(p.LST, p.RA, p.DE, p.state), masked(msg, {{4, 7}}), {8, 12});
        break;
    }
    case TCtrlMsg::Kind::ALERT: {
        const TAlert &a = out.alert;
        FUZZ_CHECK(out.type == MT_ALERT && a.flags == quint8(msg[4]) && a.VALUE == quint8(msg[5]));
        FUZZ_CHECK(a.ext == geT16(msg, 6) && inRange(a.RA) && std::fabs(a.DE) <= 648000);
        checkSame(encodeAlert(a.flags, a.VALUE, a.ext, a.RA, a.DE),
                  masked(msg, {{8, 11}, {20, 23}}), {12, 16});
        break;
    }
    case TCtrlMsg::Kind::IoReport:
        FUZZ_CHECK(out.type == MT_IO && code == IO_REPORT);
        checkSame(encodeIoReport(out.block, out.bits), masked(msg, {{10, 23}}), {});
        break;
    case TCtrlMsg::Kind::EmergencyState:
        FUZZ_CHECK(out.type == MT_IO && code == IO_EMERGENCY_STATE);
        checkSame(encodeEmergencyState(out.VALUE), masked(msg, {{8, 23}}), {});
        break;
    case TCtrlMsg::Kind::ParamText: {
        FUZZ_CHECK(out.type == MT_PARAM && out.TEXT == nonZero(msg, 4, 23) && !out.TEXT.isEmpty());
        // Sent as the controller sends a line: the same text, with its line feed.
        const QByteArray line = out.TEXT.endsWith('\n') ? out.TEXT : out.TEXT + '\n';
        const QByteArray again = joinedText(ctrlTextPackets(out.TEXT), [](const QByteArray &p) {
            const TCtrlMsg m = decodeCtrl(p);
            FUZZ_CHECK(m.kind == TCtrlMsg::Kind::ParamText);
            return m.TEXT;
        });
        FUZZ_CHECK_MSG(again == line, hex(again) + " / " + hex(line));
        break;
    }
    case TCtrlMsg::Kind::ParamEnd:
        FUZZ_CHECK(out.type == MT_PARAM && msg[4] == '\0');
        checkSame(encodeCtrlParamEnd(), masked(msg, {{5, 23}}), {});
        break;
    case TCtrlMsg::Kind::UNKNOWN:
        FUZZ_CHECK(out.type != MT_POSITION && out.type != MT_ALERT && out.type != MT_PARAM);
        FUZZ_CHECK(out.type != MT_IO || (code != IO_REPORT && code != IO_EMERGENCY_STATE));
        break;
    case TCtrlMsg::Kind::INVALID:
        break;
    }
}

void fromConsole(const QByteArray &msg) {
    const TConsoleMsg out = decodeConsole(msg);
    const bool valid = msg.size() == CONSOLE_MSG_LEN && msgLength(msg) == CONSOLE_MSG_LEN;
    FUZZ_CHECK((out.kind == TConsoleMsg::Kind::INVALID) == !valid);
    if (!valid)
        return;
    FUZZ_CHECK(out.type == geT16(msg, 2));
    const quint16 code = geT16(msg, 4);
    using Kind = TConsoleMsg::Kind;
    switch (out.kind) {
    case Kind::GOTO:
        FUZZ_CHECK(out.raRaw == geT32(msg, 12) && out.deRaw == geT32(msg, 16));
        // The console's own angles go out in double precision: exactly the same steps.
        checkSame(encodeGoto(wireToAngle(out.raRaw), wireToAngle(out.deRaw)),
                  masked(msg, {{4, 11}}), {});
        break;
    case Kind::BUTTONS:
        FUZZ_CHECK(out.BUTTONS == code && out.SPEED == geT16(msg, 6));
        checkSame(encodeButtons(out.BUTTONS, out.SPEED), masked(msg, {{8, 19}}), {});
        if (out.BUTTONS == signals_::BCAL && out.SPEED == 0)
            checkSame(encodeCalibrate(wireToAngle(out.raRaw), wireToAngle(out.deRaw)),
                      masked(msg, {{8, 11}}), {});
        break;
    case Kind::IoDirection:
        FUZZ_CHECK(out.block == code && code != 0 && code != IO_SET && code != IO_EMERGENCY &&
                   code != IO_CALIBRATE);
        checkSame(encodeIoDirection(out.block, out.bits), masked(msg, {{8, 19}}), {});
        break;
    case Kind::IoSet:
        checkSame(encodeIoSet(out.block, out.bits), masked(msg, {{10, 19}}), {});
        break;
    case Kind::EMERGENCY: {
        const TConsoleMsg again = decodeConsole(encodeEmergency(out.VALUE != 0));
        FUZZ_CHECK(again.kind == Kind::EMERGENCY && (again.VALUE != 0) == (out.VALUE != 0));
        if (out.VALUE <= 1)
            checkSame(encodeEmergency(out.VALUE == 1), masked(msg, {{8, 19}}), {});
        break;
    }
    case Kind::CalibrateRef:
        checkSame(encodeCalibrateRef(), masked(msg, {{6, 19}}), {});
        break;
    case Kind::ParamRequest:
        checkSame(encodeParamRequest(), masked(msg, {{6, 19}}), {});
        break;
    case Kind::ParamEnd:
        checkSame(encodeParamEnd(), masked(msg, {{6, 19}}), {});
        break;
    case Kind::ParamText: {
        FUZZ_CHECK(out.TEXT == nonZero(msg, 6, 19));
        const QByteArray again = joinedText(consoleTextPackets(out.TEXT), [](const QByteArray &p) {
            const TConsoleMsg m = decodeConsole(p);
            FUZZ_CHECK(m.kind == Kind::ParamText);
            return m.TEXT;
        });
        FUZZ_CHECK_MSG(again == out.TEXT, hex(again) + " / " + hex(out.TEXT));
        break;
    }
    case Kind::UNKNOWN:
        FUZZ_CHECK(out.type != MT_POSITION && out.type != MT_BUTTONS);
        FUZZ_CHECK(out.type != MT_IO || code == 0);
        FUZZ_CHECK(out.type != MT_PARAM ||
                   (code != PARAM_REQUEST && code != PARAM_TEXT && code != PARAM_END));
        break;
    case Kind::INVALID:
        break;
    }
}

} // namespace

extern "C" int llvmFuzzerTestOneInput(const uint8_t *data, size_t size) {
    mrfuzz::TBytes input(data, size);
    const bool console = input.byte() & 1;
    const QByteArray msg = input.rest();
    if (console)
        fromConsole(msg);
    else
        fromController(msg);
    return 0;
}

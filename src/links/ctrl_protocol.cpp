/*
 * Builds and reads the fixed-size binary messages of both directions, and runs the text exchange
 * of parameters on top of them. Encoders start from a zeroed message and fill in words, angles or
 * text; the decoders check the length first and then choose the fields by type and sub-code.
 * Received text packets are collected into lines in a TParamExchange, stored in the table and
 * checked against an MD5 digest at the end packet. Sending walks the modified entries one line per
 * call and closes with the digest and an end packet. Both directions share the section and digest
 * text of that state, so one transfer must be finished before the other begins.
 */
#include "links/ctrl_protocol.h"

#include "frame/button_flags.h"
#include "sky/convert.h"

#include <QCryptographicHash>
#include <QStringList>

#include <cmath>
#include <initializer_list>

namespace ctrl_protocol {

namespace {

constexpr double WIRE_CIRCLE = 4294967296.0; // 2^32 steps = 360 degrees

// Longest line a peer may build up before it is thrown away, and the largest transfer text
// the digest may cover, in bytes. A conforming controller sends short lines; these bounds
// only keep a faulty peer from growing the console's memory.
constexpr int MAX_LINE_BYTES = 64 * 1024;
constexpr int MAX_TRANSFER_BYTES = 1024 * 1024;

// The zero fill matters: bytes an encoder does not set are read as "no text", "no code" or a zero
// angle by the other side.
QByteArray message(int length, int type) {
    QByteArray msg(length, '\0');
    puT16(msg, 0, quint16(length));
    puT16(msg, 2, quint16(type));
    return msg;
}

// A message whose 16-bit words from byte 4 on are WORDS, the rest zero: every fixed message of
// either side is one of these, some with a position (withAngles) after them.
QByteArray wordMessage(int length, int type, std::initializer_list<quint16> words) {
    // Words land at bytes 4, 6, 8 and so on. Up to four of them stay clear of the angles at byte
    // 12.
    QByteArray msg = message(length, type);
    int at = 4;
    for (const quint16 word : words) {
        puT16(msg, at, word);
        at += 2;
    }
    return msg;
}

// Right ascension and declination at bytes 12 and 16, where every message carries them.
QByteArray withAngles(QByteArray msg, double ra, double dec) {
    puT32(msg, 12, angleToWire(ra));
    puT32(msg, 16, angleToWire(dec));
    return msg;
}

// The range includes its last byte and stops early at the end of the message. Zeros are dropped
// wherever they stand, not only at the end, so text must not contain them.
QByteArray nonZeroBytes(const QByteArray &msg, int from, int to) {
    QByteArray text;
    for (int i = from; i <= to && i < msg.size(); ++i)
        if (msg[i] != '\0')
            text.append(msg[i]);
    return text;
}

// Line feeds, carriage returns and zero characters would cut a line or a packet.
QString oneLine(QString text) {
    // Each character is replaced by one blank, so the length stays the same and neighbouring words
    // do not run together.
    for (QChar &c : text)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0))
            c = QLatin1Char(' ');
    return text;
}

} // namespace

// The bound comes from the split list, so a shorter text list gives an empty string instead of a
// read past its end.
QString ctrlStateText(qint32 state) {
    const QStringList texts = CTRL_STATE_TEXTS.split(QLatin1Char(';'));
    if (state < 0 || state >= texts.size())
        return QString();
    return texts[state];
}

// ---------------------------------------------------------------------------------------------
// Angle encoding

qint32 angleToWire(double arcsec) {
    if (!std::isfinite(arcsec))
        return 0;
    // Divide first, then scale, as the console always did; nearbyint rounds ties to even in
    // the default rounding mode. fmod is exact, so the low 32 bits survive any magnitude.
    double steps = std::nearbyint(arcsec / 1296000.0 * WIRE_CIRCLE);
    // Whole turns fall away here: 1296000 gives 2^32 steps and becomes 0.
    steps = std::fmod(steps, WIRE_CIRCLE);
    if (steps < 0)
        steps += WIRE_CIRCLE;
    // Negative angles were moved up by one circle, since the unsigned conversion needs a value
    // from 0 to below 2^32. So -324000 gives -1073741824 steps, then 3221225472, and reads as
    // -1073741824 again when signed. 648000 becomes -2147483648, which reads back as -648000.
    return qint32(quint32(quint64(steps)));
}

double wireToAngleF32(qint32 raw) {
    // Every step in single precision: the console's received angles carry about seven digits.
    volatile float value = float(raw);
    // The volatile variable forces each product to be stored as a float, so no wider intermediate
    // result changes the last digits. A raw value of 1073741824 becomes 0.25 here and 324000 after
    // the next step.
    value = value * (1.0f / 4294967296.0f);
    value = value * 1296000.0f;
    return double(value);
}

double wireToAngle(qint32 raw) {
    return double(raw) / WIRE_CIRCLE * 1296000.0;
}

// A raw -1073741824 reads as -324000 and comes out as 972000, the same direction within the day.
double wireToRaF32(qint32 raw) {
    return convert::RANGELOOP(wireToAngleF32(raw), 0, 1296000);
}

// The -1 for a short message can never equal a real length, so a caller comparing lengths refuses
// it.
int msgLength(const QByteArray &msg) {
    return msg.size() < 4 ? -1 : geT16(msg, 0);
}

int msgType(const QByteArray &msg) {
    return msg.size() < 4 ? -1 : geT16(msg, 2);
}

// ---------------------------------------------------------------------------------------------
// Console -> controller

QByteArray encodeGoto(double ra, double dec) {
    return withAngles(message(CONSOLE_MSG_LEN, MT_POSITION), ra, dec);
}

QByteArray encodeButtons(quint16 buttons, quint16 speed) {
    return wordMessage(CONSOLE_MSG_LEN, MT_BUTTONS, {buttons, speed});
}

// The button word sits at byte 4 and the angles start at byte 12, so they are laid over a finished
// button message without touching it.
QByteArray encodeCalibrate(double ra, double dec) {
    return withAngles(encodeButtons(signals_::BCAL, 0), ra, dec);
}

// The block number stands where the type 3 codes stand, so it must not be 0, 103, 104 or 105:
// decodeConsole would read another message or none.
QByteArray encodeIoDirection(quint16 block, quint16 mask) {
    return wordMessage(CONSOLE_MSG_LEN, MT_IO, {block, mask});
}

QByteArray encodeIoSet(quint16 block, quint16 bits) {
    return wordMessage(CONSOLE_MSG_LEN, MT_IO, {IO_SET, block, bits});
}

QByteArray encodeEmergency(bool stop) {
    return wordMessage(CONSOLE_MSG_LEN, MT_IO, {IO_EMERGENCY, quint16(stop ? 1 : 0)});
}

QByteArray encodeCalibrateRef() {
    return wordMessage(CONSOLE_MSG_LEN, MT_IO, {IO_CALIBRATE});
}

QByteArray encodeParamRequest() {
    return wordMessage(CONSOLE_MSG_LEN, MT_PARAM, {PARAM_REQUEST});
}

QByteArray encodeParamEnd() {
    return wordMessage(CONSOLE_MSG_LEN, MT_PARAM, {PARAM_END});
}

// The text is cut by bytes, so a UTF-8 character may be spread over two packets; the receiver must
// join them before decoding. A digest line of 33 bytes gives packets of 14, 14 and 5 bytes.
QList<QByteArray> consoleTextPackets(const QByteArray &text) {
    QList<QByteArray> packets;
    const QByteArray empty = wordMessage(CONSOLE_MSG_LEN, MT_PARAM, {PARAM_TEXT});
    QByteArray packet = empty;
    int fill = 6;
    for (char c : text) {
        packet[fill++] = c;
        if (fill == 20) { // byte 19 filled: out it goes
            packets.append(packet);
            // Starting again from the blank packet keeps the previous text from showing behind a
            // shorter rest.
            packet = empty;
            fill = 6;
        }
    }
    packets.append(packet); // the rest, zero after the text (no text at all when 14 divides)
    return packets;
}

TConsoleMsg decodeConsole(const QByteArray &msg) {
    TConsoleMsg out;
    // Both the real size and the length field must be 20. Otherwise the kind stays INVALID and the
    // type -1, and no other field is filled.
    if (msg.size() != CONSOLE_MSG_LEN || msgLength(msg) != CONSOLE_MSG_LEN)
        return out;
    out.type = msgType(msg);
    // Set before the switch, so an unlisted type or sub-code leaves UNKNOWN while the type is
    // still reported.
    out.kind = TConsoleMsg::Kind::UNKNOWN;
    const quint16 code = geT16(msg, 4);
    switch (out.type) {
    case MT_POSITION:
        out.kind = TConsoleMsg::Kind::GOTO;
        out.raRaw = geT32(msg, 12);
        out.deRaw = geT32(msg, 16);
        break;
    case MT_BUTTONS:
        out.kind = TConsoleMsg::Kind::BUTTONS;
        out.BUTTONS = code;
        out.SPEED = geT16(msg, 6);
        // Read for every button message, though the angles mean something only together with BCAL;
        // the caller must check that bit.
        out.raRaw = geT32(msg, 12);
        out.deRaw = geT32(msg, 16);
        break;
    case MT_IO:
        if (code == IO_SET) {
            out.kind = TConsoleMsg::Kind::IoSet;
            out.block = geT16(msg, 6);
            out.bits = geT16(msg, 8);
        } else if (code == IO_EMERGENCY) {
            out.kind = TConsoleMsg::Kind::EMERGENCY;
            out.VALUE = geT16(msg, 6);
        } else if (code == IO_CALIBRATE) {
            // The three codes are tested before the block number, because both share bytes 4-5.
            out.kind = TConsoleMsg::Kind::CalibrateRef;
        } else if (code != 0) {
            out.kind = TConsoleMsg::Kind::IoDirection;
            out.block = code;
            out.bits = geT16(msg, 6);
        }
        break;
    case MT_PARAM:
        if (code == PARAM_REQUEST) {
            out.kind = TConsoleMsg::Kind::ParamRequest;
        } else if (code == PARAM_TEXT) {
            out.kind = TConsoleMsg::Kind::ParamText;
            out.TEXT = nonZeroBytes(msg, 6, 19);
        } else if (code == PARAM_END) {
            out.kind = TConsoleMsg::Kind::ParamEnd;
        }
        break;
    default:
        break;
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Controller -> console

QByteArray encodePosition(double lst, double ra, double dec, qint32 state) {
    QByteArray msg = withAngles(message(CTRL_MSG_LEN, MT_POSITION), ra, dec);
    puT32(msg, 8, angleToWire(lst));
    puT32(msg, 20, state);
    return msg;
}

QByteArray encodeAlert(quint8 flags, quint8 value, quint16 extCode, double ra, double dec) {
    QByteArray msg = withAngles(message(CTRL_MSG_LEN, MT_ALERT), ra, dec);
    // Flags and states take one byte each, not a 16-bit word, so they are written directly instead
    // of through puT16.
    msg[4] = char(flags);
    msg[5] = char(value);
    puT16(msg, 6, extCode);
    return msg;
}

QByteArray encodeIoReport(quint16 block, quint16 bits) {
    return wordMessage(CTRL_MSG_LEN, MT_IO, {IO_REPORT, block, bits});
}

QByteArray encodeEmergencyState(quint16 value) {
    return wordMessage(CTRL_MSG_LEN, MT_IO, {IO_EMERGENCY_STATE, value});
}

// The added line feed means there is at least one packet, and byte 4 is never zero, so no text
// packet can be taken for the end. With 25 characters the text is 26 bytes: packets of 20 and 6.
// With 19 characters one full packet goes out and no empty one follows.
QList<QByteArray> ctrlTextPackets(const QByteArray &line) {
    QByteArray text;
    text.reserve(line.size() + 1);
    for (char c : line)
        if (c != '\0') // a zero byte would read as padding
            text.append(c);
    if (!text.endsWith('\n'))
        text.append('\n');
    QList<QByteArray> packets;
    for (int from = 0; from < text.size(); from += CTRL_TEXT_CHARS) {
        QByteArray packet = message(CTRL_MSG_LEN, MT_PARAM);
        const QByteArray chunk = text.mid(from, CTRL_TEXT_CHARS);
        // As many bytes are replaced as are inserted, which keeps the message at its 24 bytes.
        packet.replace(4, int(chunk.size()), chunk);
        packets.append(packet);
    }
    return packets;
}

QByteArray encodeCtrlParamEnd() {
    return message(CTRL_MSG_LEN, MT_PARAM);
}

double TPosition::lstRanged() const {
    return convert::RANGELOOP(LST, 0, 1296000);
}

double TPosition::raRanged() const {
    return convert::RANGELOOP(RA, 0, 1296000);
}

TCtrlMsg decodeCtrl(const QByteArray &msg) {
    TCtrlMsg out;
    // The same double check as in decodeConsole, with 24 bytes; reading msg[4] and msg[5] directly
    // below relies on it.
    if (msg.size() != CTRL_MSG_LEN || msgLength(msg) != CTRL_MSG_LEN)
        return out;
    out.type = msgType(msg);
    out.kind = TCtrlMsg::Kind::UNKNOWN;
    switch (out.type) {
    case MT_POSITION:
        out.kind = TCtrlMsg::Kind::POSITION;
        // Sidereal time and RA stay signed here; lstRanged and raRanged bring them into the day
        // when needed.
        out.pos.LST = wireToAngleF32(geT32(msg, 8));
        out.pos.RA = wireToAngleF32(geT32(msg, 12));
        out.pos.DE = wireToAngle(geT32(msg, 16));
        out.pos.state = geT32(msg, 20);
        break;
    case MT_ALERT:
        out.kind = TCtrlMsg::Kind::ALERT;
        out.alert.flags = quint8(msg[4]);
        out.alert.VALUE = quint8(msg[5]);
        out.alert.ext = geT16(msg, 6);
        // The go-to target comes back into the target fields: read in double precision, so
        // that they show the tenth of a second that went out (the float product is off by up
        // to 0.08 arcseconds).
        out.alert.RA = convert::RANGELOOP(wireToAngle(geT32(msg, 12)), 0, 1296000);
        out.alert.DE = wireToAngle(geT32(msg, 16));
        break;
    case MT_IO: {
        const quint16 code = geT16(msg, 4);
        if (code == IO_REPORT) {
            out.kind = TCtrlMsg::Kind::IoReport;
            out.block = geT16(msg, 6);
            out.bits = geT16(msg, 8);
        } else if (code == IO_EMERGENCY_STATE) {
            out.kind = TCtrlMsg::Kind::EmergencyState;
            out.VALUE = geT16(msg, 6);
        }
        break;
    }
    case MT_PARAM:
        // Only byte 4 decides between text and end, as there is no sub-code in this direction.
        if (msg[4] != '\0') {
            out.kind = TCtrlMsg::Kind::ParamText;
            out.TEXT = nonZeroBytes(msg, 4, 23);
        } else {
            out.kind = TCtrlMsg::Kind::ParamEnd;
        }
        break;
    default:
        break;
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Text lines of the parameter exchange

QString mD5Hex(const QByteArray &text) {
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex());
}

QByteArray digestLine(const QByteArray &text) {
    return mD5Hex(text).toLatin1() + '\n';
}

// The source list runs parallel to No;Yes, so sentValue can turn the stored word back: "True" is
// stored as "Yes" with "False;True", and "Yes" later goes out as "True".
TReceivedValue receivedValue(const QString &value) {
    TReceivedValue out;
    out.VALUE = value;
    if (value == QLatin1String("True") || value == QLatin1String("False")) {
        out.SOURCE = QStringLiteral("False;True");
        out.POS_VAL = QStringLiteral("No;Yes");
        out.VALUE = value == QLatin1String("True") ? QStringLiteral("Yes") : QStringLiteral("No");
    } else if (value == QLatin1String("Yes") || value == QLatin1String("No")) {
        out.SOURCE = QStringLiteral("No;Yes");
        out.POS_VAL = QStringLiteral("No;Yes");
    } else if (value == QLatin1String("On") || value == QLatin1String("Off")) {
        out.SOURCE = QStringLiteral("Off;On");
        out.POS_VAL = QStringLiteral("Off;On");
    }
    if (value.startsWith(QLatin1Char('"'))) {
        // The closing quote is dropped only when it is there: a value whose line was cut
        // keeps all it has (and never half of a character beyond the basic plane).
        const bool closed = value.size() >= 2 && value.endsWith(QLatin1Char('"'));
        // The inverse of quoteValue: "12d30\'15\"" with its outer quotes is 13 characters, the
        // middle 11 are kept, and undoing the backslashes leaves 12d30'15". A lone quote gives an
        // empty value.
        QString inner = value.mid(1, value.size() - (closed ? 2 : 1));
        inner.replace(QLatin1String("\\'"), QLatin1String("'"));
        inner.replace(QLatin1String("\\\""), QLatin1String("\""));
        out.VALUE = inner;
    }
    return out;
}

// Only the first "=" divides, so "a = b = c" gives the name "a" and the value "b = c". Without
// one, name and value are left untouched.
bool splitParamLine(const QString &line, QString &name, QString &value) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return false;
    name = convert::trim(line.left(eq));
    value = convert::trim(line.mid(eq + 1));
    return true;
}

QString quoteValue(const QString &value) {
    // All three signs are required: a value with only an apostrophe or only a quote goes out as it
    // is, unless it holds a semicolon.
    const bool angle = value.contains(QLatin1Char('d')) && value.contains(QLatin1Char('\'')) &&
                       value.contains(QLatin1Char('"'));
    if (!angle && !value.contains(QLatin1Char(';')))
        return value;
    QString quoted;
    quoted.reserve(value.size() + 4);
    quoted.append(QLatin1Char('"'));
    for (QChar c : value) {
        if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
            quoted.append(QLatin1Char('\\'));
        quoted.append(c);
    }
    quoted.append(QLatin1Char('"'));
    return quoted;
}

QString sentValue(const QString &value, const QString &source) {
    QString out = value;
    // Entry 0 stands for No and entry 1 for Yes. Other values, "On" and "Off" among them, are not
    // looked up.
    const params::VALUE_LIST words = params::SPLIT_VALUES(source, QStringLiteral(";"));
    // An empty word is treated as missing: sending it would erase the controller's setting.
    if (value == QLatin1String("Yes") && words.size() > 1 && !words[1].isEmpty())
        out = words[1];
    else if (value == QLatin1String("No") && !words.isEmpty() && !words[0].isEmpty())
        out = words[0];
    return quoteValue(out);
}

QByteArray paramLine(const QString &name, const QString &value) {
    return (oneLine(name) + QLatin1String(" = ") + oneLine(value)).toUtf8() + '\n';
}

QByteArray consoleSectionLine(const QString &section) {
    return (QLatin1String("#[") + oneLine(section) + QLatin1Char(']')).toUtf8() + '\n';
}

QByteArray ctrlSectionLine(const QString &section) {
    return (QLatin1Char('[') + oneLine(section) + QLatin1Char(']')).toUtf8() + '\n';
}

// ---------------------------------------------------------------------------------------------
// The console's exchange

TReceiveResult receiveParamPacket(TParamExchange &state, const QByteArray &packet,
                                  params::PARAM_LIST_T &table, int &count) {
    // A packet of the wrong size or type has neither of the two kinds used below, so it changes
    // nothing in the state.
    const TCtrlMsg msg = decodeCtrl(packet);
    if (msg.kind == TCtrlMsg::Kind::ParamText) {
        state.DATASTR.append(msg.TEXT);
        if (state.DATASTR.size() > MAX_LINE_BYTES) // a line that never ends
            state.DATASTR.clear();
        // A line is complete only when its line feed has arrived; until then the text waits in
        // DATASTR for the next packet.
        if (state.DATASTR.isEmpty() || !state.DATASTR.endsWith('\n'))
            return TReceiveResult::NONE;
        if (state.MD5_STR.size() + state.DATASTR.size() > MAX_TRANSFER_BYTES)
            state.MD5_STR.clear(); // the digest cannot match any more: the set is fetched again
        // Lines enter the digest text exactly as received, before trimming or unquoting, since the
        // digest covers the bytes sent. The digest line goes in as well and is taken off again at
        // the end packet.
        state.MD5_STR.append(state.DATASTR);
        state.LAST_LEN = int(state.DATASTR.size());
        QByteArray line = state.DATASTR;
        if (line.startsWith('\n'))
            line.remove(0, 1);
        if (line.isEmpty()) {
            state.DATASTR.clear();
            return TReceiveResult::NONE;
        }
        // Decoded only now, with the whole line present, so a character split between two packets
        // is joined first.
        const QString text = QString::fromUtf8(line);
        QString name;
        QString value;
        if (text.startsWith(QLatin1Char('['))) {
            const QString trimmed = convert::trim(text);
            // "[mount]" has 7 characters, so 5 are taken from position 1. The lower bound matters
            // for a lone "[", where a negative count would mean the whole rest to mid. The section
            // applies to the entries that follow.
            state.SECTION = trimmed.mid(1, qMax<qsizetype>(trimmed.size() - 2, 0));
            state.DATASTR.clear();
        } else if (splitParamLine(text, name, value)) {
            const TReceivedValue received = receivedValue(value);
            // Entries are stored as they arrive, before the digest is known, so a DigestWrong
            // result does not take them back.
            params::PARAM_REMOTE_ADD(table, count, name, received.VALUE, state.SECTION,
                                     received.POS_VAL, QString(), received.SOURCE);
            state.DATASTR.clear();
        }
        // Any other line (the digest) stays in DATASTR.
        return TReceiveResult::NONE;
    }
    if (msg.kind != TCtrlMsg::Kind::ParamEnd)
        return TReceiveResult::NONE;

    TReceiveResult result;
    // Must be tested before the digest is cut off: an end packet without any complete line is the
    // request to send again, not a failed check.
    if (state.MD5_STR.isEmpty()) {
        result = TReceiveResult::SendAgain;
    } else {
        const int total = int(state.MD5_STR.size());
        // MD5_STR is also used for sending, so LAST_LEN may belong to an earlier reception; the
        // bound keeps the cut within the text.
        const int last = qBound(0, state.LAST_LEN, total);
        // The last line is the digest. With "a = 1" and its line feed (6 bytes) and a digest line
        // of 33 bytes, the total is 39: 32 characters are taken from position 6, without the line
        // feed, and 6 bytes remain to be hashed.
        state.REMOTE_HASH = QString::fromUtf8(state.MD5_STR.mid(total - last, qMax(last - 1, 0)));
        state.MD5_STR.truncate(total - last);
        result = mD5Hex(state.MD5_STR) == state.REMOTE_HASH ? TReceiveResult::DigestOk
                                                            : TReceiveResult::DigestWrong;
    }
    // Cleared whatever the result, so that a repeated transfer starts from nothing. REMOTE_HASH is
    // kept.
    state.SECTION.clear();
    state.MD5_STR.clear();
    state.DATASTR.clear();
    return result;
}

// Call it once before the first sendStep. SECTION is not reset here; the last step of a send and
// the end of a reception leave it empty.
void beginSend(TParamExchange &state) {
    state.SEND_MODIFIED = false;
    state.SEND_COUNT = 0;
    state.MD5_STR.clear();
}

// Each call yields one line or the closing packets, so the caller can pause in between. One
// changed entry in a named section takes three calls: section line, parameter line, then digest
// and end.
TSendStep sendStep(TParamExchange &state, const params::PARAM_LIST_T &table) {
    TSendStep step;
    const int size = int(table.size());
    // The table belongs to the caller and may have become shorter since the last step.
    state.SEND_COUNT = qBound(0, state.SEND_COUNT, size);
    while (state.SEND_COUNT < size && !table[state.SEND_COUNT].MODIFIED)
        ++state.SEND_COUNT;
    if (state.SEND_COUNT < size) {
        const params::param_t &entry = table[state.SEND_COUNT];
        state.SEND_MODIFIED = true;
        QByteArray line;
        if (entry.SECTION != state.SECTION) {
            // SEND_COUNT stays where it is, so the next call finds the same entry, now in the
            // current section, and sends its parameter line.
            state.SECTION = entry.SECTION;
            line = consoleSectionLine(entry.SECTION);
            step.sectionLine = true;
        } else {
            line = paramLine(entry.NAME, sentValue(entry.VALUE, entry.SOURCE));
            ++state.SEND_COUNT;
        }
        // Section lines are covered by the digest too, in the order they were sent.
        state.MD5_STR.append(line);
        step.packets = consoleTextPackets(line);
        step.linePackets = int(step.packets.size());
        return step;
    }
    // Without a modified entry nothing is sent, not even an end packet, and the step only reports
    // done.
    if (state.SEND_MODIFIED) {
        const QByteArray digest = digestLine(state.MD5_STR);
        state.MD5_STR.clear();
        step.packets = consoleTextPackets(digest);
        // Counted before the end packet is added: the digest line makes 3 packets, while the list
        // ends up with 4.
        step.linePackets = int(step.packets.size());
        step.packets.append(encodeParamEnd());
        step.end = true;
    }
    step.done = true;
    state.SECTION.clear();
    state.DATASTR.clear();
    return step;
}

} // namespace ctrl_protocol

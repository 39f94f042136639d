#pragma once
// The controller link: message layouts of both directions as plain encode/decode functions,
// and the text side of the parameter-set exchange.
//
// The console sends 20-byte messages, the controller 24-byte messages; every integer is
// little-endian. Bytes 0-1 hold the length, bytes 2-3 the message type. The same type number
// has different contents in the two directions.
//
// Angles travel as a 32-bit fraction of the full circle: 2^32 = 360 degrees = 24 hours.
// Inside the program every angle is a double in arcseconds (full circle 1296000).
#include "frame/le_bytes.h"
#include "frame/params.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

namespace ctrl_protocol {

// ---------------------------------------------------------------------------------------------
// Constants

constexpr int CONSOLE_MSG_LEN = 20; // console -> controller
constexpr int CTRL_MSG_LEN = 24;    // controller -> console

// Message types (bytes 2-3).
constexpr int MT_POSITION = 0; // controller: position report; console: go-to
constexpr int MT_ALERT = 2;    // controller: alert report
constexpr int MT_BUTTONS = 2;  // console: button word and speed
constexpr int MT_IO = 3;       // both: IO and emergency
constexpr int MT_PARAM = 4;    // both: parameter-set exchange

// Type 3 codes in bytes 4-5. From the console: 103 IO set, 104 emergency, 105 calibrate;
// any other value is the block number of a direction packet. From the controller: 4 IO report,
// 6 emergency state.
constexpr int IO_SET = 103;
constexpr int IO_EMERGENCY = 104;
constexpr int IO_CALIBRATE = 105;
constexpr int IO_REPORT = 4;
constexpr int IO_EMERGENCY_STATE = 6;

// Type 4 sub-codes from the console (bytes 4-5).
constexpr int PARAM_END = 0;
constexpr int PARAM_REQUEST = 1;
constexpr int PARAM_TEXT = 2;

// Characters of parameter text per packet.
constexpr int CONSOLE_TEXT_CHARS = 14; // bytes 6-19
constexpr int CTRL_TEXT_CHARS = 20;    // bytes 4-23

// Mount states reported in bytes 20-23 of the position report. A report whose state is above
// CTRL_STATE_LIMIT is not used beyond its sidereal time.
enum : qint32 {
    CTRL_FREE = 0,
    CTRL_FREELOCK = 1,
    CTRL_STOP = 2,
    CTRL_TRACKING = 3,
    CTRL_POINTING = 4,
    CTRL_MOVING = 5,
    CTRL_NOCONTROL = 6,
    CTRL_FLIP = 7,
    CTRL_TOPARK = 8,
    CTRL_PARK = 9,
    CTRL_EMERGENCY = 10
};
constexpr qint32 CTRL_STATE_LIMIT = 32;
constexpr int CTRL_STATE_COUNT = 11;

// Default texts of the states, split at ";" into entries 0..10 (the language file may replace
// them). Every state has one, so the state field is never empty while the mount moves.
inline const QString CTRL_STATE_TEXTS =
    QStringLiteral("Free;Free Lock;Stop;Tracking;Pointing;Moving;No Control;Flipping;Parking;"
                   "Parked;EMERGENCY STOP");
// The default text of one state; empty for values outside 0..10.
QString ctrlStateText(qint32 state);

// Alert flags (byte 4 of the alert report: which states the report carries) and the state bits
// (byte 5, same positions).
constexpr quint8 MSG_SUN = 1;
constexpr quint8 MSG_LOCK = 2;
constexpr quint8 MSG_HOR = 4;
constexpr quint8 MSG_GOTO = 8;
constexpr quint8 MSG_PARK = 16;
constexpr quint8 MSG_FLIP = 32;
constexpr quint8 MSG_FLRNG = 64;
constexpr quint8 MSG_EXT = 128;
// Extension codes (bytes 6-7 when MSG_EXT is set).
constexpr quint16 MSG_EXT_FPR = 1; // flip position passed
constexpr quint16 MSG_EXT_EMR = 2; // emergency
constexpr quint16 MSG_EXT_STP = 3; // stopped at the range limit

// ---------------------------------------------------------------------------------------------
// Angle encoding

// Arcseconds to the wire: arcsec / 1296000 * 2^32 rounded to the nearest integer, ties to
// even, low 32 bits. Not-a-number and infinities give 0.
qint32 angleToWire(double arcsec);
// Wire to arcseconds, the product computed in 32-bit float (about seven digits, a step of
// 1/16 arcsecond near 648000) and widened afterwards. Signed reading: -648000 .. +648000.
double wireToAngleF32(qint32 raw);
// Wire to arcseconds in double precision. Signed reading.
double wireToAngle(qint32 raw);
// A right ascension or sidereal time: the float product brought into 0 <= x < 1296000 by one
// whole circle (RANGELOOP).
double wireToRaF32(qint32 raw);

// Little-endian access to message bytes; reads outside the message give 0 and writes outside
// it are skipped.
inline quint16 geT16(const QByteArray &msg, int base) {
    return le_bytes::read16(msg, base);
}
inline qint32 geT32(const QByteArray &msg, int base) {
    return qint32(le_bytes::read32(msg, base));
}
inline void puT16(QByteArray &msg, int base, quint16 value) {
    le_bytes::write16(msg, base, value);
}
inline void puT32(QByteArray &msg, int base, qint32 value) {
    le_bytes::write32(msg, base, quint32(value));
}

// Length and type of a message; -1 when it is shorter than its header.
int msgLength(const QByteArray &msg);
int msgType(const QByteArray &msg);

// ---------------------------------------------------------------------------------------------
// Console -> controller (20 bytes)

// Type 0: go-to, time field 4-11 zero, RA 12-15, Dec 16-19 (the planetarium's go-to layout).
QByteArray encodeGoto(double ra, double dec);
// Type 2: button word and speed. Track 2/0, Stop 4/0, Flip 1024/0, UnFlip 2048/0, Park 256/256,
// Unpark 512/512, manual slewing: the held direction flags and speed 1..3.
QByteArray encodeButtons(quint16 buttons, quint16 speed);
// Type 2 with BCAL: calibrate at the given position (RA 12-15, Dec 16-19).
QByteArray encodeCalibrate(double ra, double dec);
// Type 3: direction mask of an IO block (bit set = input).
QByteArray encodeIoDirection(quint16 block, quint16 mask);
// Type 3 code 103: new output bits of an IO block.
QByteArray encodeIoSet(quint16 block, quint16 bits);
// Type 3 code 104: true = emergency stop, false = release.
QByteArray encodeEmergency(bool stop);
// Type 3 code 105: set the current position as the reference.
QByteArray encodeCalibrateRef();
// Type 4: sub-code 1 request of the parameter set, sub-code 0 end of the parameter text.
QByteArray encodeParamRequest();
QByteArray encodeParamEnd();
// Type 4 sub-code 2: text cut into packets of 14 bytes in bytes 6-19. A packet goes out as
// soon as byte 19 is filled; the last one is zero after the text, so a text whose length is a
// multiple of 14 (including the empty text) ends with a packet without text.
QList<QByteArray> consoleTextPackets(const QByteArray &text);

// A console message as the controller reads it.
struct TConsoleMsg {
    enum class Kind {
        INVALID,      // not 20 bytes or length field not 20
        GOTO,         // RA_RAW, DE_RAW
        BUTTONS,      // BUTTONS, SPEED; with BCAL also RA_RAW, DE_RAW
        IoDirection,  // BLOCK, BITS = direction mask
        IoSet,        // BLOCK, BITS = output bits
        EMERGENCY,    // VALUE: 1 stop, 0 release (any non-zero counts as stop)
        CalibrateRef, // code 105
        ParamRequest,
        ParamText, // TEXT: the non-zero bytes of 6-19
        ParamEnd,
        UNKNOWN // a type or sub-code nobody sends
    };
    Kind kind = Kind::INVALID;
    int type = -1;
    quint16 BUTTONS = 0;
    quint16 SPEED = 0;
    quint16 block = 0;
    quint16 bits = 0;
    quint16 VALUE = 0;
    qint32 raRaw = 0;
    qint32 deRaw = 0;
    QByteArray TEXT;
};
TConsoleMsg decodeConsole(const QByteArray &msg);

// ---------------------------------------------------------------------------------------------
// Controller -> console (24 bytes)

// Type 0: position report. Bytes 4-7 zero, 8-11 sidereal time, 12-15 RA, 16-19 Dec, 20-23 state.
QByteArray encodePosition(double lst, double ra, double dec, qint32 state);
// Type 2: alert report. The extension code goes into 6-7 and the target into 12-19 as given;
// the console reads them only when MSG_EXT / MSG_GOTO are among the flags.
QByteArray encodeAlert(quint8 flags, quint8 value, quint16 extCode = 0, double ra = 0,
                       double dec = 0);
// Type 3 code 4: current bits of an IO block.
QByteArray encodeIoReport(quint16 block, quint16 bits);
// Type 3 code 6: emergency state value.
QByteArray encodeEmergencyState(quint16 value);
// Type 4: one line of parameter text in packets of up to 20 bytes in bytes 4-23; the packet
// that holds the line feed is zero after it. A line feed is appended when missing.
QList<QByteArray> ctrlTextPackets(const QByteArray &line);
// Type 4 with byte 4 = 0: end of the parameter text.
QByteArray encodeCtrlParamEnd();

struct TPosition {
    double LST = 0; // sidereal time as read (float product, -648000 .. 648000)
    double RA = 0;  // telescope RA as read (float product, -648000 .. 648000)
    double DE = 0;  // telescope Dec (double product)
    qint32 state = 0;
    // LST and RA brought into 0 <= x < 1296000.
    double lstRanged() const;
    double raRanged() const;
};
struct TAlert {
    quint8 flags = 0;
    quint8 VALUE = 0;
    quint16 ext = 0; // bytes 6-7
    double RA = 0;   // target RA in 0 <= RA < 1296000 (double precision)
    double DE = 0;   // target Dec as read (double precision)
};
// A controller message as the console reads it.
struct TCtrlMsg {
    enum class Kind {
        INVALID,        // not 24 bytes or length field not 24
        POSITION,       // POS
        ALERT,          // ALERT
        IoReport,       // BLOCK, BITS
        EmergencyState, // VALUE
        ParamText,      // TEXT: the non-zero bytes of 4-23
        ParamEnd,       // byte 4 = 0
        UNKNOWN
    };
    Kind kind = Kind::INVALID;
    int type = -1;
    TPosition pos;
    TAlert alert;
    quint16 block = 0;
    quint16 bits = 0;
    quint16 VALUE = 0;
    QByteArray TEXT;
};
TCtrlMsg decodeCtrl(const QByteArray &msg);

// ---------------------------------------------------------------------------------------------
// Parameter-set exchange: text lines

// The longest value, in characters, that a controller takes for a setting (as it reads it,
// without the quotes the sender may add). A longer one would be refused or cut, and at 14
// characters a packet and 50 ms a packet it would hold the link for a long time: 70 kB take
// more than four minutes.
constexpr int MAX_PARAM_VALUE_CHARS = 256;

// MD5 (RFC 1321) of the bytes as 32 lowercase hexadecimal characters.
QString mD5Hex(const QByteArray &text);
// The digest line of a transfer: MD5_HEX(text) and a line feed.
QByteArray digestLine(const QByteArray &text);

// A value as the console stores it after receiving it from the controller.
struct TReceivedValue {
    QString VALUE;
    QString POS_VAL; // allowed values
    QString SOURCE;  // the controller's words for No;Yes
};
// "True"/"False" -> "Yes"/"No" with source "False;True"; "Yes"/"No" and "On"/"Off" keep their
// words with their own lists; a value that begins with a double quote loses its first and last
// character and has \' and \" undone. VALUE is already trimmed.
TReceivedValue receivedValue(const QString &value);
// Splits "name = value" at the first "=" into trimmed parts; false without "=".
bool splitParamLine(const QString &line, QString &name, QString &value);

// The value as the console sends it: "Yes" and "No" go back through the source list (entry 2
// and 1; a missing or empty entry leaves the value unchanged); an angle in the degrees form
// (it holds d, an apostrophe and a double quote) or a value with ";" gets a backslash before
// every apostrophe and double quote and is enclosed in double quotes.
QString sentValue(const QString &value, const QString &source);
// Quotes a value the same way when it needs it (angle in degrees form or ";").
QString quoteValue(const QString &value);
// The parameter line "name = value" + line feed, UTF-8. Line feeds, carriage returns and zero
// characters inside name or value become blanks: they would cut the line or the packet.
QByteArray paramLine(const QString &name, const QString &value);
// The console's section line "#[section]" + line feed.
QByteArray consoleSectionLine(const QString &section);
// The controller's section line "[section]" + line feed.
QByteArray ctrlSectionLine(const QString &section);

// ---------------------------------------------------------------------------------------------
// Parameter-set exchange: the console's state machines on plain data.

// The module state of the exchange (the console keeps one instance). The same MD5_STR and
// SECTION serve receiving and sending.
struct TParamExchange {
    QByteArray DATASTR; // text of the line being received
    QByteArray MD5_STR; // text of the current transfer that the digest covers
    int LAST_LEN = 0;   // length of the last complete received line, line feed included
    QString SECTION;
    QString REMOTE_HASH;
    // Sender
    int SEND_COUNT = 0;
    bool SEND_MODIFIED = false;
};

enum class TReceiveResult {
    NONE,        // text taken, nothing to do
    DigestOk,    // end packet, digest matches: the parameter set has arrived
    DigestWrong, // end packet, digest differs: request the set again
    SendAgain    // end packet with no text before it: send the modified entries again
};
// One type-4 packet from the controller (24 bytes; anything else is ignored and gives NONE).
// Complete parameter lines are stored in table with PARAM_REMOTE_ADD as they arrive.
TReceiveResult receiveParamPacket(TParamExchange &state, const QByteArray &packet,
                                  params::PARAM_LIST_T &table, int &count);

// Begins a send: SEND_MODIFIED false, SEND_COUNT 0, MD5_STR empty.
void beginSend(TParamExchange &state);
// One step of the parameter sender over the editor's list. Returns the packets to send this
// step, in order (empty when nothing goes out). LINE_PACKETS counts the packets of the text
// line (the caller waits after each of them); when END is true the last packet is the end
// packet (the caller waits before it). DONE: the sender has finished; the caller clears its
// send flag and SECTION and DATASTR are empty again.
struct TSendStep {
    QList<QByteArray> packets;
    int linePackets = 0;
    bool sectionLine = false; // the line was a section line
    bool end = false;
    bool done = false;
};
TSendStep sendStep(TParamExchange &state, const params::PARAM_LIST_T &table);

} // namespace ctrl_protocol

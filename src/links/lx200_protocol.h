#pragma once
// The LX200 command set as planetarium and guiding apps speak it (Meade's serial protocol, over
// TCP or a serial line): a stream parser that cuts commands out of whatever bytes arrive, and
// the answers the apps wait for. Pure functions and plain records; the server (lx200_server.h)
// holds a parser and a precision per client.
//
// A command is ':' + letters and arguments + '#'. The parser is lenient the way real clients
// need it: a '#' or any other byte between commands is passed over (Stellarium sends "#:GR#"),
// a ':' starts a new command even inside an unfinished one (but for
// the argument of a setting command, which has colons), and the ACK byte 0x06 asks for
// the mount's alignment. In angles the degree sign may be '*', the byte 0xDF (the hand box's
// own degree sign), the UTF-8 degree sign or ':', and seconds may follow ':' or '\''.
//
// Angles are in arcseconds of angle (a right ascension too: 0..1296000 for 0..24 h), as
// everywhere in the console. Longitudes inside the console are east positive; LX200 speaks
// them west positive.
#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QTime>

#include <optional>

namespace lx200 {

enum class Command {
    Ack,               // 0x06: answered with the mount type
    GetRa,             // :GR#
    GetDec,            // :GD#
    GetSiderealTime,   // :GS#
    GetLatitude,       // :Gt#
    GetLongitude,      // :Gg#
    GetUtcOffset,      // :GG#
    GetLocalTime,      // :GL#
    GetDate,           // :GC#
    GetClockFormat,    // :Gc#
    GetSiteName,       // :GM#
    GetTrackingRate,   // :GT#
    GetProductName,    // :GVP#
    GetFirmwareNumber, // :GVN#
    GetFirmwareDate,   // :GVD#
    GetFirmwareTime,   // :GVT#
    TogglePrecision,   // :U#
    SetRa,             // :Sr HH:MM:SS# or :SrHH:MM.T#
    SetDec,            // :Sd sDD*MM:SS# or :SdsDD*MM#
    GoTo,              // :MS#
    Sync,              // :CM# (:CMR# too)
    Stop,              // :Q#
    Move,              // :Mn# :Ms# :Me# :Mw#
    Halt,              // :Qn# :Qs# :Qe# :Qw#
    Rate,              // :RG# :RC# :RM# :RS#
    Pulse,             // :Mgn0500#
    Distance,          // :D#
    Park,              // :hP#
    Unpark,            // :hW# (Autostar), :hR# and :PO# (mounts that copied the set)
    SetDate,           // :SC MM/DD/YY#
    SetLocalTime,      // :SL HH:MM:SS#
    SetUtcOffset,      // :SG sHH.H#
    SetLatitude,       // :St sDD*MM#
    SetLongitude,      // :Sg DDD*MM#
    Unknown            // anything else between ':' and '#': ignored without an answer
};

// The four rates of the hand box, slowest first.
enum class Rate { Guide, Centering, Find, Slew };

struct Lx200Command {
    Command kind = Command::Unknown;
    QByteArray text;        // the bytes between ':' and '#' (empty for Ack), for the journal
    bool valid = true;      // a set command's argument could be read and is in range
    double angle = 0;       // SetRa, SetDec, SetLatitude, SetLongitude (as sent: west positive)
    char direction = 0;     // Move, Halt, Pulse: 'n', 's', 'e', 'w'
    Rate rate = Rate::Slew; // Rate
    int durationMs = 0;     // Pulse
};

// Cuts commands out of one client's byte stream; keeps an unfinished command for the next
// feed.
class Parser {
public:
    // Longest command kept, in bytes between ':' and '#': a longer one is no command of the
    // set and is passed over up to its '#'.
    static constexpr int MAX_COMMAND = 48;

    QList<Lx200Command> feed(const QByteArray &bytes);
    // Bytes of an unfinished command wait for their '#'.
    bool pending() const { return inCommand; }

private:
    bool inCommand = false;
    bool overlong = false; // the current command passed MAX_COMMAND: skipped to its '#'
    QByteArray body;
};

// One command's text between ':' and '#'.
Lx200Command decode(const QByteArray &body);

// Argument readers, exposed for the tests: an RA "HH:MM:SS" or "HH:MM.T" in arcseconds of angle
// (0 <= x < 1296000); a signed angle "sDD*MM:SS", "sDD*MM'SS", "sDD*MM" or "sDDD*MM" within
// +-limitDegrees, in arcseconds.
std::optional<double> readRa(const QByteArray &text);
std::optional<double> readAngle(const QByteArray &text, double limitDegrees);

// What the query commands are answered from.
struct Context {
    bool highPrecision = true;
    double ra = 0, dec = 0; // the mount's position in the equinox spoken, arcseconds
    double lst = 0;         // local sidereal time, arcseconds of angle
    double latitude = 0;    // arcseconds, north positive
    double longitude = 0;   // arcseconds, EAST positive (the console's own sign)
    QDate localDate;        // the console's local date and time
    QTime localTime;
    int utcOffsetSeconds = 0; // local time minus UTC
    bool slewing = false;     // the mount is on its way to a target or to park
    QByteArray productName = "Mountrix Remote";
    QByteArray firmwareNumber = "1.0";
    QByteArray firmwareDate = "Jan 03 2027";
    QByteArray firmwareTime = "00:00:00";
};

// The answer to a query command (Ack, Get..., Distance), or to a set command that only needs
// its acknowledgement (SetDate, SetLocalTime, SetUtcOffset, SetLatitude, SetLongitude, SetRa,
// SetDec); none for commands answered by what they do (GoTo, Sync) or not answered at all.
std::optional<QByteArray> answer(const Lx200Command &command, const Context &context);

// The answer to :MS#: "0" when the go-to was taken; otherwise "1<reason>#" for a target below
// the horizon and "2<reason>#" for any other refusal (the app shows the reason).
QByteArray goToAnswer(bool taken, const QString &reason);
// The answer to :CM#: a text ending in '#', which the apps read and pass over.
QByteArray syncAnswer(bool taken, const QString &reason);

// Formatters.
QByteArray formatRa(double ra, bool high);        // "HH:MM:SS#" / "HH:MM.T#"
QByteArray formatDec(double dec, bool high);      // "sDD*MM:SS#" / "sDD*MM#"
QByteArray formatLatitude(double latitude);       // "sDD*MM#"
QByteArray formatLongitude(double east);          // "DDD*MM#", west positive, 0..359
QByteArray formatUtcOffset(int utcOffsetSeconds); // "sHH#" or "sHH.H#": hours to add to local

} // namespace lx200

/*
 * Cuts LX200 commands out of a byte stream, decodes them and formats the replies. Parser::feed()
 * keeps its state between calls and hands each finished body to decode(), which tries the fixed
 * texts, then the motion forms, then the setting commands, and otherwise yields Unknown. A setting
 * command with a bad argument keeps its kind and is marked invalid, so that answer() can reply "0"
 * instead of staying silent. The readers and formatters work in arcseconds and round to the
 * smallest shown unit before splitting into fields, so a field never shows 60.
 */
#include "lx200_protocol.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace lx200 {

namespace {

constexpr char ACK = 0x06;
// 24 hours of 15 degrees each, at 3600 arcseconds a degree: 24 * 54000 = 1296000.
constexpr double FULL_CIRCLE = 1296000;
constexpr double ARCSEC_PER_HOUR = 54000; // of right ascension

// Reads an unsigned decimal number at pos (digits, then an optional fraction when fraction is
// allowed); none without a digit.
std::optional<double> number(const QByteArray &text, int &pos, bool fraction) {
    const int start = pos;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])))
        ++pos;
    // At most three digits before the point, enough for a longitude's degrees. The check comes
    // before the fraction is read, so decimals are not counted.
    if (pos == start || pos - start > 3)
        return std::nullopt;
    if (fraction && pos < text.size() && text[pos] == '.') {
        ++pos;
        const int fracStart = pos;
        while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])))
            ++pos;
        // A point needs a digit after it: "12." fails.
        if (pos == fracStart)
            return std::nullopt;
    }
    return text.mid(start, pos - start).toDouble();
}

// Passes over one separator between fields: '*', ':', '\'', 0xDF, the UTF-8 degree sign, a
// space or '/'. False when none is there.
bool separator(const QByteArray &text, int &pos) {
    if (pos >= text.size())
        return false;
    // The UTF-8 degree sign takes two bytes and is tested first, so that both are passed over as
    // one separator.
    if (text.mid(pos, 2) == "\xc2\xb0") {
        pos += 2;
        return true;
    }
    const char c = text[pos];
    if (c == '*' || c == ':' || c == '\'' || c == '\xdf' || c == ' ' || c == '/') {
        ++pos;
        return true;
    }
    return false;
}

// Up to three fields "a<sep>b[<sep>c]" (c with a fraction; b too when c is missing, for
// "HH:MM.T"). Surrounding spaces are passed over; anything left over fails.
struct Fields {
    double a = 0, b = 0, c = 0;
    // Kept apart from the degrees, because "-00*30" has a zero first field that could not carry
    // the sign.
    bool negative = false;
};
std::optional<Fields> fields(const QByteArray &raw, bool allowSign) {
    const QByteArray text = raw.trimmed();
    Fields out;
    int pos = 0;
    if (allowSign && pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        out.negative = text[pos] == '-';
        ++pos;
    }
    const auto a = number(text, pos, false);
    // A lone number is refused: at least two fields with a separator between them are needed.
    if (!a || !separator(text, pos))
        return std::nullopt;
    const auto b = number(text, pos, true);
    if (!b)
        return std::nullopt;
    out.a = *a;
    out.b = *b;
    if (pos < text.size() && separator(text, pos)) {
        const auto c = number(text, pos, true);
        // A fraction is allowed only in the last field, so "05:35.5:10" fails. A separator with
        // nothing after it, as in "05:35:", fails here as well.
        if (!c || out.b != std::floor(out.b))
            return std::nullopt;
        out.c = *c;
    }
    // The first field has no upper limit here beyond its three digits; readTime() and readAngle()
    // set their own.
    if (pos != text.size() || out.b >= 60 || out.c >= 60)
        return std::nullopt;
    return out;
}

// A time of day "HH:MM:SS" in seconds.
std::optional<double> readTime(const QByteArray &text) {
    const auto f = fields(text, false);
    if (!f || f->a >= 24)
        return std::nullopt;
    // "05:35:16" gives 18000 + 2100 + 16 = 20116, and "05:35.5" gives 18000 + 2130 = 20130. The
    // result stays below 86400.
    return f->a * 3600 + f->b * 60 + f->c;
}

// Month, day and a two-digit year, taken as 2000 to 2099. QDate checks the day against the month,
// so "02/30/27" is refused.
bool validDate(const QByteArray &text) {
    const QList<QByteArray> parts = text.trimmed().split('/');
    if (parts.size() != 3)
        return false;
    bool ok[3] = {};
    const int month = parts[0].toInt(&ok[0]);
    const int day = parts[1].toInt(&ok[1]);
    const int year = parts[2].toInt(&ok[2]);
    return ok[0] && ok[1] && ok[2] && year >= 0 && year <= 99 &&
           QDate(2000 + year, month, day).isValid();
}

bool validUtcOffset(const QByteArray &text) {
    bool ok = false;
    const double hours = text.trimmed().toDouble(&ok);
    return ok && std::abs(hours) <= 24;
}

// Returns 0 for anything but the four lower-case letters, so callers can use the result as a test.
char directionOf(char c) {
    return (c == 'n' || c == 's' || c == 'e' || c == 'w') ? c : 0;
}

// Leaves valid at its default of true; only the setting commands change it.
Lx200Command make(Command kind, const QByteArray &body) {
    Lx200Command command;
    command.kind = kind;
    command.text = body;
    return command;
}

// Commands without arguments, by their exact text.
std::optional<Command> plain(const QByteArray &body) {
    struct Entry {
        const char *text;
        Command kind;
    };
    // Case matters: "GG" asks for the UTC offset and "Gg" for the longitude, while "MS" is the
    // go-to and "Ms" moves south.
    static const Entry table[] = {
        {"GR", Command::GetRa},
        {"GD", Command::GetDec},
        {"GS", Command::GetSiderealTime},
        {"Gt", Command::GetLatitude},
        {"Gg", Command::GetLongitude},
        {"GG", Command::GetUtcOffset},
        {"GL", Command::GetLocalTime},
        {"GC", Command::GetDate},
        {"Gc", Command::GetClockFormat},
        {"GM", Command::GetSiteName},
        {"GT", Command::GetTrackingRate},
        {"GVP", Command::GetProductName},
        {"GVN", Command::GetFirmwareNumber},
        {"GVD", Command::GetFirmwareDate},
        {"GVT", Command::GetFirmwareTime},
        {"U", Command::TogglePrecision},
        {"MS", Command::GoTo},
        {"CM", Command::Sync},
        {"CMR", Command::Sync},
        {"Q", Command::Stop},
        {"D", Command::Distance},
        {"hP", Command::Park},
        {"hW", Command::Unpark},
        {"hR", Command::Unpark},
        {"PO", Command::Unpark},
    };
    for (const Entry &entry : table)
        if (body == entry.text)
            return entry.kind;
    return std::nullopt;
}

// Motion: :Mn# :Qn# :Mgn0500# :RS#.
std::optional<Lx200Command> motion(const QByteArray &body) {
    if (body.size() == 2 && (body[0] == 'M' || body[0] == 'Q') && directionOf(body[1])) {
        Lx200Command command = make(body[0] == 'M' ? Command::Move : Command::Halt, body);
        command.direction = body[1];
        return command;
    }
    if (body.size() == 2 && body[0] == 'R') {
        // The index is cast to Rate, so the letters must keep the order of that enum: 'M' at index
        // 2 becomes Find.
        static const char rates[] = {'G', 'C', 'M', 'S'};
        for (int i = 0; i < 4; ++i) {
            if (body[1] == rates[i]) {
                Lx200Command command = make(Command::Rate, body);
                command.rate = Rate(i);
                return command;
            }
        }
    }
    if (body.size() >= 4 && body.startsWith("Mg") && directionOf(body[2])) {
        bool ok = false;
        const int ms = body.mid(3).toInt(&ok);
        // toInt() alone would accept a sign or a space before the number, so the first character
        // must be a digit. "Mgn0500" becomes a pulse north of 500 ms; a refused pulse ends up as
        // Unknown and gets no answer.
        if (!ok || ms < 0 || ms > 99999 || !std::isdigit(static_cast<unsigned char>(body[3])))
            return std::nullopt;
        Lx200Command command = make(Command::Pulse, body);
        command.direction = body[2];
        command.durationMs = ms;
        return command;
    }
    return std::nullopt;
}

// Setting commands: :Sr :Sd :SC :SL :SG :St :Sg, an optional space before the argument.
std::optional<Lx200Command> setting(const QByteArray &body) {
    if (body.size() < 2 || body[0] != 'S')
        return std::nullopt;
    // The optional space before the argument needs no step here, because each reader trims its
    // text.
    const QByteArray argument = body.mid(2);
    Lx200Command command;
    switch (body[1]) {
    case 'r': {
        command = make(Command::SetRa, body);
        const auto ra = readRa(argument);
        command.valid = ra.has_value();
        // The 0 of an unreadable argument is only a filler; valid must be checked before the angle
        // is used.
        command.angle = ra.value_or(0);
        return command;
    }
    case 'd':
    case 't':
    case 'g': {
        const char which = body[1];
        command = make(which == 'd'   ? Command::SetDec
                       : which == 't' ? Command::SetLatitude
                                      : Command::SetLongitude,
                       body);
        // The limit is 360 degrees for a longitude and 90 for declination and latitude. The
        // longitude keeps the sign the client sent and is not turned to east positive.
        const auto angle = readAngle(argument, which == 'g' ? 360 : 90);
        command.valid = angle.has_value();
        command.angle = angle.value_or(0);
        return command;
    }
    case 'C':
        command = make(Command::SetDate, body);
        command.valid = validDate(argument);
        return command;
    case 'L':
        command = make(Command::SetLocalTime, body);
        command.valid = readTime(argument).has_value();
        return command;
    case 'G':
        command = make(Command::SetUtcOffset, body);
        command.valid = validUtcOffset(argument);
        return command;
    default:
        return std::nullopt;
    }
}

// Pads to two digits but never cuts: 7 gives "07", and 123 stays "123".
QByteArray two(int value) {
    return QByteArray::number(value).rightJustified(2, '0');
}

} // namespace

QList<Lx200Command> Parser::feed(const QByteArray &bytes) {
    QList<Lx200Command> commands;
    // State carries over between calls, so a command may arrive split at any byte. With ":GR:GD#"
    // the second ':' drops GR and only GD is returned.
    for (const char c : bytes) {
        // A ':' starts a new command, even over an unfinished one, except inside the argument
        // of a setting command ("Sr05:35:16"): no other command has one.
        if (c == ':' && !(inCommand && body.startsWith('S'))) {
            inCommand = true;
            overlong = false;
            body.clear();
        } else if (c == ACK && !inCommand) {
            // The ACK byte counts only between commands; inside one it is treated like any other
            // byte of the body.
            commands.append(make(Command::Ack, QByteArray()));
        } else if (!inCommand) {
            continue; // '#' or anything else between commands
        } else if (c == '#') {
            inCommand = false;
            // An empty body, from ":#", is decoded too and comes out as Unknown.
            if (!overlong)
                commands.append(decode(body));
            body.clear();
        } else if (body.size() < MAX_COMMAND) {
            body.append(c);
        } else {
            // Reached by the 49th byte. Clearing the body keeps it within the limit while later
            // bytes are collected again, and the flag keeps them from being decoded at the '#'.
            // Only a ':' that starts a command resets the flag.
            overlong = true;
            body.clear();
        }
    }
    return commands;
}

Lx200Command decode(const QByteArray &body) {
    if (const auto kind = plain(body))
        return make(*kind, body);
    if (auto command = motion(body))
        return *command;
    if (auto command = setting(body))
        return *command;
    return make(Command::Unknown, body);
}

std::optional<double> readRa(const QByteArray &text) {
    const auto seconds = readTime(text);
    if (!seconds)
        return std::nullopt;
    // One second of time is 15 arcseconds: "05:35:16" is 20116 s, hence 301740.
    return *seconds * (ARCSEC_PER_HOUR / 3600);
}

std::optional<double> readAngle(const QByteArray &text, double limitDegrees) {
    const auto f = fields(text, true);
    if (!f)
        return std::nullopt;
    const double arcsec = f->a * 3600 + f->b * 60 + f->c;
    // The limit is checked on the magnitude, before the sign, and is itself allowed: with 90
    // degrees, "+90*00:00" passes and "+90*00:01" fails. "-05*23:28" gives -19408.
    if (arcsec > limitDegrees * 3600)
        return std::nullopt;
    return f->negative ? -arcsec : arcsec;
}

QByteArray formatRa(double ra, bool high) {
    // fmod() keeps the sign of its argument, so a negative right ascension needs one full turn
    // added.
    double value = std::fmod(ra, FULL_CIRCLE);
    if (value < 0)
        value += FULL_CIRCLE;
    const double seconds = value / (ARCSEC_PER_HOUR / 3600); // seconds of time
    if (high) {
        // The wrap comes after the rounding: 86399.6 s rounds to 86400 and must show as
        // "00:00:00#", not as hour 24.
        const qint64 whole = qint64(std::llround(seconds)) % 86400;
        return two(int(whole / 3600)) + ':' + two(int(whole / 60 % 60)) + ':' +
               two(int(whole % 60)) + '#';
    }
    // A tenth of a minute is 6 s, and a day has 14400 of them. 20116 s rounds to 3353 tenths,
    // shown as "05:35.3#".
    const qint64 tenths = qint64(std::llround(seconds / 6)) % 14400; // tenths of a minute
    return two(int(tenths / 600)) + ':' + two(int(tenths / 10 % 60)) + '.' +
           QByteArray::number(tenths % 10) + '#';
}

QByteArray formatDec(double dec, bool high) {
    // Held within 90 degrees either way, so the degrees always fit two digits.
    const double clamped = std::clamp(dec, -324000.0, 324000.0);
    // Whole arcseconds in high precision, whole arcminutes in low. For -19408 these are 19408 and
    // 323, shown as "-05*23:28#" and "-05*23#".
    const qint64 units =
        high ? std::llround(std::abs(clamped)) : std::llround(std::abs(clamped) / 60);
    const char sign = clamped < 0 && units > 0 ? '-' : '+'; // never "-00*00:00"
    if (high)
        return sign + two(int(units / 3600)) + '*' + two(int(units / 60 % 60)) + ':' +
               two(int(units % 60)) + '#';
    return sign + two(int(units / 60)) + '*' + two(int(units % 60)) + '#';
}

QByteArray formatLatitude(double latitude) {
    return formatDec(latitude, false);
}

QByteArray formatLongitude(double east) {
    // Negating turns east positive into west positive, and the wrap brings the result into 0 to
    // 359 degrees. 15 degrees east is -900 minutes, then 20700, shown as "345*00#".
    qint64 minutes = std::llround(-east / 60) % (360 * 60);
    if (minutes < 0)
        minutes += 360 * 60;
    return QByteArray::number(minutes / 60).rightJustified(3, '0') + '*' + two(int(minutes % 60)) +
           '#';
}

QByteArray formatUtcOffset(int utcOffsetSeconds) {
    // The sign is opposite to the usual UTC offset. UTC+2 gives -20 tenths and "-02#"; UTC+5:30
    // gives "-05.5#". Tenths cannot hold a quarter hour exactly, so UTC+5:45 is rounded to
    // "-05.8#".
    const int tenths = int(std::lround(-utcOffsetSeconds / 360.0)); // hours to add to local
    const char sign = tenths < 0 ? '-' : '+';
    const int magnitude = std::abs(tenths);
    QByteArray text = sign + two(magnitude / 10);
    if (magnitude % 10)
        text += '.' + QByteArray::number(magnitude % 10);
    return text + '#';
}

std::optional<QByteArray> answer(const Lx200Command &command, const Context &context) {
    const auto withHash = [](const QByteArray &text) { return text + '#'; };
    switch (command.kind) {
    case Command::Ack:
        // A single letter without the closing '#', unlike the query answers below.
        return QByteArray("P"); // a German equatorial mount
    case Command::GetRa:
        return formatRa(context.ra, context.highPrecision);
    case Command::GetDec:
        return formatDec(context.dec, context.highPrecision);
    case Command::GetSiderealTime:
        // Sidereal time is given in full seconds whatever precision the client has chosen.
        return formatRa(context.lst, true);
    case Command::GetLatitude:
        return formatLatitude(context.latitude);
    case Command::GetLongitude:
        return formatLongitude(context.longitude);
    case Command::GetUtcOffset:
        return formatUtcOffset(context.utcOffsetSeconds);
    case Command::GetLocalTime:
        return withHash(context.localTime.toString(QStringLiteral("HH:mm:ss")).toLatin1());
    case Command::GetDate:
        return withHash(context.localDate.toString(QStringLiteral("MM/dd/yy")).toLatin1());
    case Command::GetClockFormat:
        return QByteArray("24#");
    case Command::GetSiteName:
        return withHash("Site");
    case Command::GetTrackingRate:
        return QByteArray("60.1#"); // sidereal, in the hand box's tenths of a hertz
    case Command::GetProductName:
        return withHash(context.productName);
    case Command::GetFirmwareNumber:
        return withHash(context.firmwareNumber);
    case Command::GetFirmwareDate:
        return withHash(context.firmwareDate);
    case Command::GetFirmwareTime:
        return withHash(context.firmwareTime);
    case Command::Distance:
        // The client sees the end of a slew by the bar character disappearing: a lone '#' means
        // the mount is not on its way.
        return context.slewing ? QByteArray("\x7f#") : QByteArray("#");
    case Command::SetDate:
        // The long answer of the hand box, which SkySafari waits for in full.
        return command.valid ? QByteArray("1Updating Planetary Data#") + QByteArray(30, ' ') + '#'
                             : QByteArray("0");
    case Command::SetRa:
    case Command::SetDec:
    case Command::SetLocalTime:
    case Command::SetUtcOffset:
    case Command::SetLatitude:
    case Command::SetLongitude:
        // One bare digit without '#'. It says only that the argument could be read, not that
        // anything was done with it.
        return QByteArray(command.valid ? "1" : "0");
    default:
        // Go-to and sync are answered by the functions below; motion, rate, park and unknown
        // commands get no bytes at all.
        return std::nullopt;
    }
}

QByteArray goToAnswer(bool taken, const QString &reason) {
    // Success is "0" here, the reverse of the setting commands, and has no '#'.
    if (taken)
        return "0";
    const QByteArray text = reason.isEmpty() ? QByteArray("refused") : reason.toLatin1();
    // The code depends on the wording: a reason must contain "horizon", in either case, to be sent
    // as '1'. "no target" becomes "2no target#".
    const char code = reason.contains(QLatin1String("horizon"), Qt::CaseInsensitive) ? '1' : '2';
    return code + text + '#';
}

// Both outcomes are free text ending in '#', so only the words tell a refusal from a match.
QByteArray syncAnswer(bool taken, const QString &reason) {
    if (taken)
        return "Coordinates     matched.        #"; // the classic hand box's words
    return "Sync refused: " + (reason.isEmpty() ? QByteArray("refused") : reason.toLatin1()) + '#';
}

} // namespace lx200

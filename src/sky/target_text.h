#pragma once
// Target positions as an operator types them. Besides the console's own forms ("5h35m17.2s",
// "-5d23'28.0\"") the target fields take what star charts and other programs print:
//   right ascension   "5 35 17", "05:35:17.2", "5h35m17s", "5h35.3m", "5.5877h", "5.5877"
//                     (hours), "83.82°" or "83.82d" (degrees)
//   declination       "-5 23 28", "-5:23:28", "-5°23'28\"", "-5d23m28s", "-5.391", "+5.391°"
// A right ascension in hours must stay below 24 h ("25h" is refused, not taken as 1 h); one
// below 0 or given in degrees wraps into 0..24 h. A declination beyond +-90 degrees is refused.
// The result is in arcseconds of angle.
#include <QString>

namespace target_text {

// Why a text was refused, for a window that words the refusal in its own language.
enum class Refusal { None, Empty, Unreadable, BeyondPole };

struct TParsed {
    bool OK = false;
    double VALUE = 0; // arcseconds of angle
    QString error;    // why the text was refused, naming the field and the text
    Refusal refusal = Refusal::None;
    bool bare = false; // a lone number without a unit: read as hours (RA) or degrees (Dec)
};

// FIELD names the field in the refusal ("Target RA", "Target Dec").
TParsed parseRa(const QString &TEXT, const QString &FIELD = QStringLiteral("Target RA"));
TParsed parseDec(const QString &TEXT, const QString &FIELD = QStringLiteral("Target Dec"));

// The console's hours form of RA brought into 0..24 h: never "24h00m00.0s", which the field
// would refuse.
QString raText(double RA);

// The console's own text of a readable target, or the text unchanged when it cannot be read.
QString normaliseRa(const QString &TEXT);
QString normaliseDec(const QString &TEXT);

} // namespace target_text

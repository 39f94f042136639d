#pragma once
// Sky positions as numbers and texts. Every angle and time value is a double in arcseconds of
// angle: a full circle is 1296000, one hour of right ascension 54000, one second of time 15.
//
// Text forms:
//   hours form    "12h30m15.5s", "  5h00m00.0s"  (hours below 10 padded with two blanks)
//   degrees form  "   52d24'54.0\"", "    -5d30'00.0\""  (sign and degrees justified to 4
//                 positions, two blanks per missing position)
// Both show a tenth of a second, never rounded up: the value is taken to the nearest thousandth
// of a second (time for hours, arc for degrees) and then truncated to the tenth, so that a
// value a floating-point hair below a tenth shows that tenth. Parsing a text in either form and
// formatting the angle again gives the same text, also after the controller's wire encoding
// (a step of about 0.0003 arcseconds). Numbers inside them are always written and read with "."
// as the decimal point, whatever the locale.
#include <QString>
#include <QtGlobal>

#include <stdexcept>

namespace convert {

// Removes blanks and control characters (codes up to 32) at both ends, as text fields and
// file values are trimmed.
QString trim(const QString &text);

using REAL = double;

constexpr qint16 POS_SIZE = 3600;     // arcseconds per degree
constexpr float MAX_POS = 1296000.0f; // right ascension / azimuth range, upper end (exclusive)
constexpr float MIN_POS = 0.0f;
constexpr float MAX_ALT = 648000.0f; // altitude wrapping range (180 degrees)
constexpr float MIN_ALT = -648000.0f;

constexpr double PI = 3.141592653589793;
constexpr double TWO_PI = 6.283185307179586;
constexpr double FULL_CIRCLE = 1296000.0; // arcseconds

// The conversion error of a malformed number field. what() is exactly
// "<field>" is an invalid float  (the field between double-quote characters).
class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(const QString &field);
    QString field; // the offending text as it was given
};

// Establishes the process-wide number format: "." as decimal point for Qt's default locale and
// for the C library's LC_NUMERIC. The four text conversions call it on every run.
void setNumberFormat();

// Number grammar of every text field: optional sign, digits with an optional "." and fraction,
// optional exponent (e or E, optional sign, digits). No blanks, no "inf"/"nan", no hex.
// TRY_STRTOFLOAT returns false (and leaves VALUE alone) for anything else or an overflow.
bool tryStrtofloat(const QString &TEXT, double &VALUE);
// As above, but throws EConvertError carrying TEXT.
double strToFloat(const QString &TEXT);

// STR with JST_CHR put in front once for every character STR is shorter than WIDTH.
QString JUSTIFY(const QString &STR, const QString &JST_CHR, int WIDTH);

// Formatters: any finite value, no wrapping ("24h00m00.0s" for 1296000). A value that is not
// finite throws EConvertError (there is no text form for it).
QString REALTOHOUR(double RA);
QString REALTODEG(double DEC);

// Parsers: throw EConvertError on a missing separator or a malformed field.
double HOURTOREAL(const QString &RA);
double DEGTOREAL(const QString &DEC);

// Seconds (of time for hours, of arc for degrees) of a position's three fields: units of 3600
// seconds, minutes, seconds. Every reader of a position text adds them in this one order, so a
// text gives the same value bit for bit whichever reader took it.
double sexagesimalSeconds(double UNITS, double MINUTES, double SECONDS);

// The value the text form stands for, without the text: HOURTOREAL(REALTOHOUR(RA)) for an RA
// in 0..1296000, DEGTOREAL(REALTODEG(DEC)) for any finite DEC, bit for bit.
double textRoundedRa(double RA);
double textRoundedDec(double DEC);

// Masks in use by the editors.
inline const QString RA_FORMAT = QStringLiteral("[23]h[59]m[59].[9]s");
inline const QString DEC_FORMAT = QStringLiteral("[-][359]d[59]'[59].[9]\"");

// True when STR fits the mask FORMAT (bounded groups in brackets, literal separators).
// Never throws.
bool CHECK_FORMAT(const QString &STR, const QString &FORMAT);

// Equatorial position to horizontal coordinates for a site latitude and local sidereal time,
// all in arcseconds. AZ in [0, 1296000) from north through east; ALT in [-324000, 324000].
// At the zenith or for a site at a pole the azimuth is undefined: AZ is 0 there.
void RATOAZ(double RA, double DEC, double LAT, double LST, double &AZ, double &ALT);

// VALUE moved by at most one period into [MINVAL, MAXVAL]; MAXVAL itself stays.
double RANGELOOP(double VALUE, double MINVAL, double MAXVAL);
// CHECK_VAL moved by whole periods into [MIN_BOUND, MAX_BOUND). Not-a-number, infinities and
// an empty range (MAX_BOUND <= MIN_BOUND) are returned unchanged.
double CHECKBOUND(double CHECK_VAL, double MIN_BOUND, double MAX_BOUND);

double POSTODEG(double X); // arcseconds -> fraction of a full circle
double DEGTOPOS(double X); // fraction of a full circle -> arcseconds
double POSTORAD(double X); // arcseconds -> radians
double RADTOPOS(double R); // radians -> arcseconds

// The program's version, "major.minor.release" (build number not shown). PARAM is ignored.
QString GET_INFO(const QString &PARAM = QStringLiteral("FileVersion"));

// Process priority: 1 idle, 2 normal, 3 high, 4 realtime; any other value changes nothing.
// A refusal by the operating system is ignored.
void SETPRIORITYLEVEL(quint8 P);

} // namespace convert

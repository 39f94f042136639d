#pragma once
// Geocentric positions of the Sun and the planets Mercury to Pluto from mean Keplerian
// elements with linear rates per Julian century (two-body method, J2000 mean equator; no
// precession, nutation, aberration or light time).
//
// The elements file "p_elem_t2.txt" lives in the program folder. Lines starting with "#" and
// empty lines are skipped. A body takes two lines, fields separated by blanks (not tabs):
//   Name  a[AU]  e  I[deg]  L[deg]  long.perihelion[deg]  long.node[deg]
//   <any> a'[AU/cy]  e'[1/cy]  I'["/cy]  L'["/cy]  perihelion'["/cy]  node'["/cy]
// The name starts in column 1 and is matched without regard to case; the line after a name
// line is always its rates line. The Earth's line is named "Earth". The last occurrence of a
// name wins. Every call reads the file again: the module keeps no state.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <stdexcept>

namespace planets {

// Orbital elements of one body: angles in degrees, rates of angles in arcseconds per Julian
// century, the epoch at day number 0 (2000 January 1, 12 h). N is not used.
struct T_ELEMENT {
    double A = 0;  // semi-major axis, AU
    double E = 0;  // eccentricity
    double I = 0;  // inclination, degrees
    double L = 0;  // mean longitude, degrees
    double LP = 0; // longitude of perihelion, degrees
    double LN = 0; // longitude of the ascending node, degrees
    double N = 0;
    double AC = 0;  // AU per century
    double EC = 0;  // per century
    double IC = 0;  // arcseconds per century
    double LC = 0;  // arcseconds per century
    double LPC = 0; // arcseconds per century
    double LNC = 0; // arcseconds per century
};

// The elements file cannot be opened: what() is "File not open", followed by the file's name
// and why when the file is there but is no regular file or is larger than MAX_FILE_BYTES.
class EInOutError : public std::runtime_error {
public:
    EInOutError();
    explicit EInOutError(const QString &text);
};

// The elements file is read up to this size (bytes); the real one holds a few dozen lines.
constexpr qint64 MAX_FILE_BYTES = 1024 * 1024;

constexpr double DEGS = 57.29577951308232;    // degrees per radian
constexpr double RADS = 0.017453292519943295; // radians per degree
constexpr double OBLIQUITY = 23.439281;       // of the ecliptic at J2000, degrees
constexpr double DAYS_PER_CENTURY = 36525;

constexpr int PLANET_COUNT = 9;
// Canonical body names, rows 1 to 9 at indexes 0 to 8.
inline const std::array<QString, PLANET_COUNT> PLANET_NAMES = {
    QStringLiteral("Sun"),    QStringLiteral("Mercury"), QStringLiteral("Venus"),
    QStringLiteral("Mars"),   QStringLiteral("Jupiter"), QStringLiteral("Saturn"),
    QStringLiteral("Uranus"), QStringLiteral("Neptune"), QStringLiteral("Pluto")};

// One row of the planet list: display name, RA (hours form), Dec (planet degrees form).
using Tp_row = std::array<QString, 3>;
// Rows 1 to 9 (indexes 0 to 8): Sun, Mercury, Venus, Mars, Jupiter, Saturn, Uranus, Neptune,
// Pluto.
using Tp_list = std::array<Tp_row, PLANET_COUNT>;

// Full path of the elements file in the program folder.
QString elementsFile();

// Days since 2000 January 1, 12 h, from a calendar date and time (proleptic Gregorian).
double DAY_NUMBER(double Y, double M, double D, double HOUR, double MINS);

// Field N (from 1) of LINE, fields separated by blanks, trimmed; empty for N < 1 or beyond the
// end of the line. A line starting with a blank has an empty field 1.
QString ELEMENT(int N, const QString &LINE);

// Reads the elements of PLANET into P_ELEMENTS (left unchanged when the file has no such
// body). Throws EInOutError when the file cannot be read (missing, unreadable, not a regular
// file, larger than MAX_FILE_BYTES) and convert::EConvertError on a
// malformed number of that body's two lines.
void GET_ELEMENTS(const QString &FILENAME, const QString &PLANET, T_ELEMENT &P_ELEMENTS);
// The same from the content of an elements file (UTF-8, lines ended by CR LF or LF).
void parseElements(const QByteArray &CONTENT, const QString &PLANET, T_ELEMENT &P_ELEMENTS);

// Elements at day number SD; angles in radians, the mean longitude reduced into [0, 2 pi).
void MEAN_ELEMENTS(const T_ELEMENT &PLANET, double SD, double &A, double &E, double &I, double &L,
                   double &LP, double &LN);

// X reduced into 0 <= x < 2 pi.
double MOD2PI(double X);

// True anomaly (radians, 0 <= v < 2 pi) for mean anomaly M (radians) and eccentricity E, by
// Newton iteration of Kepler's equation. Invalid orbits (|E| >= 1) give MOD2PI(M).
double TRUE_ANOMALY(double M, double E);

// Geocentric equatorial RA and DEC (degrees) and distance RVEC (AU) of PLANET at day number
// SD. "Earth" gives the Sun's position; a name the file lacks uses all-zero elements, which
// also gives the Sun's position. FILENAME empty: the elements file of the program folder.
void CALCULATE(const QString &PLANET, double SD, double &RA, double &DEC, double &RVEC,
               const QString &FILENAME = QString());

// The canonical name for a translated body name (the translated list is entry "planets" of
// form "planets", names separated by ";"); other names pass unchanged.
QString NAME_REPLACE(const QString &NAME);

// The body's position at day number DN as texts: RASTR in the hours form, DECSTR in the
// planet degrees form. NAME may be canonical or translated.
void CALC_PLANET(const QString &NAME, double DN, QString &RASTR, QString &DECSTR,
                 const QString &FILENAME = QString());

// The planet degrees form: "-" or nothing, then the degrees justified to 3 positions with two
// blanks per missing position: "  23d24'00.0\"", "-    5d00'00.0\"".
QString REALTODEG(double DEC);

// The nine rows for the present moment (UTC), with translated display names.
Tp_list PLANET_LIST();
// The nine rows for the moment WHEN (converted to UTC; seconds ignored).
Tp_list PLANET_LIST(const QDateTime &WHEN, const QString &FILENAME = QString());

} // namespace planets

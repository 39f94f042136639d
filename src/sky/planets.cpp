#include "planets.h"

#include "frame/language.h"
#include "frame/safe_file.h"
#include "frame/system_init.h"
#include "frame/text_lines.h"
#include "sky/convert.h"
#include "sky/target_text.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <cmath>

namespace planets {

namespace {

const QString PLANETS_FORM = QStringLiteral("planets");
const QString PLANETS_ENTRY = QStringLiteral("planets");

// Newton steps for Kepler's equation; ordinary orbits need fewer than ten.
constexpr int MAX_KEPLER_STEPS = 100;

// The elements file's lines, read once and kept: a planet list asks for every body in turn.
// Read again when the file's modification time or size has changed.
QStringList readLines(const QString &fileName) {
    static struct {
        QString name;
        QDateTime modified;
        qint64 size = -1;
        QStringList lines;
    } kept;
    const QFileInfo info(fileName);
    if (kept.size >= 0 && kept.name == fileName && info.exists() &&
        kept.modified == info.lastModified() && kept.size == info.size())
        return kept.lines;
    QByteArray content;
    QString why;
    switch (safe_file::readFile(fileName, MAX_FILE_BYTES, content, &why)) {
    case safe_file::TReadResult::OK:
        break;
    case safe_file::TReadResult::TooLarge:
    case safe_file::TReadResult::NotRegular:
        throw EInOutError(QStringLiteral("File not open: the elements file %1 %2")
                              .arg(QDir::toNativeSeparators(fileName), why));
    default:
        throw EInOutError();
    }
    kept.lines = text_lines::split(content);
    kept.name = fileName;
    kept.modified = info.lastModified();
    kept.size = info.size();
    return kept.lines;
}

double field(int n, const QString &line) {
    return convert::strToFloat(ELEMENT(n, line));
}

} // namespace

EInOutError::EInOutError() : std::runtime_error("File not open") {}

// The message is stored in the local 8-bit encoding, so a handler must decode what() the same way
// to show a file name with non-ASCII letters.
EInOutError::EInOutError(const QString &text)
    : std::runtime_error(text.toLocal8Bit().toStdString()) {}

QString elementsFile() {
    return system_init::EXTEND_PATH(QStringLiteral("p_elem_t2.txt"));
}

// The floor terms count leap days and month lengths. For 2000 January 1, 12 h: 734000 - 3500 + 30
// + 1 - 730531.5 + 0.5 = 0.
double DAY_NUMBER(double Y, double M, double D, double HOUR, double MINS) {
    const double h = HOUR + MINS / 60;
    return 367 * Y - std::floor(7 * (Y + std::floor((M + 9) / 12)) * 0.25) +
           std::floor(275 * M / 9) + D - 730531.5 + h / 24;
}

QString ELEMENT(int N, const QString &LINE) {
    QString line = LINE;
    QString current;
    for (int k = 0; k < N; ++k) {
        const qsizetype blank = line.indexOf(QLatin1Char(' '));
        if (blank < 0) {
            current = line;
            line.clear();
            continue;
        }
        current = line.left(blank + 1);
        qsizetype start = blank;
        while (start < line.size() && line.at(start) == QLatin1Char(' '))
            ++start;
        line = line.mid(start);
    }
    return convert::trim(current);
}

namespace {

// The elements of PLANET from the lines of an elements file.
void elementsFrom(const QStringList &lines, const QString &PLANET, T_ELEMENT &P_ELEMENTS) {
    // A body name is never empty: an empty PLANET would otherwise match every line that
    // starts with a blank, the rates lines among them.
    if (PLANET.isEmpty())
        return;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (ELEMENT(1, line).compare(PLANET, Qt::CaseInsensitive) != 0)
            continue;
        // The very next line holds the rates, whatever it looks like; none at the end of
        // the file reads as an empty line and fails as a malformed number.
        const QString rates = i + 1 < lines.size() ? lines.at(i + 1) : QString();
        // Columns 2 to 7 of either line, the elements' first, in the order the file has them.
        static constexpr double T_ELEMENT::*VALUES[] = {&T_ELEMENT::A,  &T_ELEMENT::E,
                                                        &T_ELEMENT::I,  &T_ELEMENT::L,
                                                        &T_ELEMENT::LP, &T_ELEMENT::LN};
        static constexpr double T_ELEMENT::*RATES[] = {&T_ELEMENT::AC,  &T_ELEMENT::EC,
                                                       &T_ELEMENT::IC,  &T_ELEMENT::LC,
                                                       &T_ELEMENT::LPC, &T_ELEMENT::LNC};
        T_ELEMENT e;
        for (int column = 0; column < 6; ++column)
            e.*VALUES[column] = field(column + 2, line);
        for (int column = 0; column < 6; ++column)
            e.*RATES[column] = field(column + 2, rates);
        P_ELEMENTS = e;
        ++i; // continue after the rates line
    }
}

} // namespace

void GET_ELEMENTS(const QString &FILENAME, const QString &PLANET, T_ELEMENT &P_ELEMENTS) {
    elementsFrom(readLines(FILENAME), PLANET, P_ELEMENTS);
}

void parseElements(const QByteArray &CONTENT, const QString &PLANET, T_ELEMENT &P_ELEMENTS) {
    elementsFrom(text_lines::split(CONTENT), PLANET, P_ELEMENTS);
}

// Angle rates are in arcseconds, hence the division by 3600 before adding degrees: a rate of 7200
// over half a century adds 1 degree. LP and LN are not reduced to one turn, which is harmless to
// the sines and cosines they end up in.
void MEAN_ELEMENTS(const T_ELEMENT &PLANET, double SD, double &A, double &E, double &I, double &L,
                   double &LP, double &LN) {
    const double cy = SD / DAYS_PER_CENTURY;
    A = PLANET.AC * cy + PLANET.A;
    E = PLANET.EC * cy + PLANET.E;
    I = RADS * (PLANET.IC * cy / 3600 + PLANET.I);
    L = MOD2PI(RADS * (PLANET.LC * cy / 3600 + PLANET.L));
    LP = RADS * (PLANET.LPC * cy / 3600 + PLANET.LP);
    LN = RADS * (PLANET.LNC * cy / 3600 + PLANET.LN);
}

double MOD2PI(double X) {
    const double twoPi = 6.283185307179586;
    // trunc rounds toward zero, so a negative X leaves a negative remainder that needs one more
    // turn: -1 becomes about 5.283, while 7 becomes about 0.717.
    const double n = std::trunc(X / twoPi);
    double r = X - n * twoPi;
    if (r < 0)
        r = r + twoPi;
    return r;
}

double TRUE_ANOMALY(double M, double E) {
    // Written as a negated comparison so that a NaN eccentricity is caught as well. With |E| < 1,
    // neither the Newton divisor nor 1 - E below can become zero.
    if (!(std::fabs(E) < 1) || !std::isfinite(M))
        return MOD2PI(M); // no ellipse: there is no anomaly to solve for
    double e0 = M + E * std::sin(M) * (1 + E * std::cos(M));
    for (int step = 0; step < MAX_KEPLER_STEPS; ++step) {
        const double e1 = e0;
        // One Newton step on e - E sin(e) - M = 0. The loop ends when a step moves the angle by at
        // most 1e-8 radians, or at the step limit with the last estimate.
        e0 = e1 - (e1 - E * std::sin(e1) - M) / (1 - E * std::cos(e1));
        if (std::fabs(e0 - e1) <= 1e-8)
            break;
    }
    // The half-angle formula gives -pi to pi, so the second half of the orbit comes out negative
    // and is shifted by one turn. For E = 0 and M = 3 pi / 2 it gives -pi / 2, corrected to 3 pi /
    // 2.
    double v = 2 * std::atan(std::sqrt((1 + E) / (1 - E)) * std::tan(e0 / 2));
    if (v < 0)
        v = v + 6.283185307179586;
    return v;
}

void CALCULATE(const QString &PLANET, double SD, double &RA, double &DEC, double &RVEC,
               const QString &FILENAME) {
    const QString file = FILENAME.isEmpty() ? elementsFile() : FILENAME;
    T_ELEMENT body;
    T_ELEMENT earth;
    GET_ELEMENTS(file, PLANET, body);
    GET_ELEMENTS(file, QStringLiteral("Earth"), earth);

    double ap, ep, ip, lp, pp, op;
    MEAN_ELEMENTS(body, SD, ap, ep, ip, lp, pp, op);
    double ae, ee, ie, le, pe, oe;
    MEAN_ELEMENTS(earth, SD, ae, ee, ie, le, pe, oe);

    // Heliocentric ecliptic position of the Earth (its orbit defines the ecliptic).
    const double me = MOD2PI(le - pe);
    const double ve = TRUE_ANOMALY(me, ee);
    const double re = ae * (1 - ee * ee) / (1 + ee * std::cos(ve));
    const double xe = re * std::cos(ve + pe);
    const double ye = re * std::sin(ve + pe);
    const double ze = 0;

    // Heliocentric ecliptic position of the body.
    const double mp = MOD2PI(lp - pp);
    const double vp = TRUE_ANOMALY(mp, ep);
    const double rp = ap * (1 - ep * ep) / (1 + ep * std::cos(vp));
    const double u = vp + pp - op;
    double xh = rp * (std::cos(op) * std::cos(u) - std::sin(op) * std::sin(u) * std::cos(ip));
    double yh = rp * (std::sin(op) * std::cos(u) + std::cos(op) * std::sin(u) * std::cos(ip));
    double zh = rp * std::sin(u) * std::sin(ip);
    if (PLANET.compare(QStringLiteral("Earth"), Qt::CaseInsensitive) == 0) {
        xh = 0; // seen from the Earth, the Sun
        yh = 0;
        zh = 0;
    }

    const double xg = xh - xe;
    const double yg = yh - ye;
    const double zg = zh - ze;

    const double ecl = RADS * OBLIQUITY;
    const double xeq = xg;
    const double yeq = yg * std::cos(ecl) - zg * std::sin(ecl);
    const double zeq = yg * std::sin(ecl) + zg * std::cos(ecl);

    RA = DEGS * MOD2PI(std::atan2(yeq, xeq));
    // atan2 equals atan(z / r) for r > 0 and stays defined (0) when body and observer coincide.
    DEC = DEGS * std::atan2(zeq, std::sqrt(xeq * xeq + yeq * yeq));
    RVEC = std::sqrt(xeq * xeq + yeq * yeq + zeq * zeq);
}

// Compares against NAME itself, not the running result, so one replacement cannot trigger another.
QString NAME_REPLACE(const QString &NAME) {
    std::array<QString, 10> entries;
    QString translated;
    language::SETSTRING(PLANETS_FORM, PLANETS_ENTRY, translated);
    language::SPLITSTR(entries, translated);
    QString result = NAME;
    for (int k = 0; k < PLANET_COUNT; ++k) {
        // An entry the translation leaves empty names no body (an empty name would
        // otherwise become "Pluto").
        if (!entries[k].isEmpty() && NAME.compare(entries[k], Qt::CaseInsensitive) == 0)
            result = PLANET_NAMES[k];
    }
    return result;
}

void CALC_PLANET(const QString &NAME, double DN, QString &RASTR, QString &DECSTR,
                 const QString &FILENAME) {
    const QString canonical = NAME_REPLACE(NAME);
    double ra = 0;
    double dec = 0;
    double rvec = 0;
    CALCULATE(canonical, DN, ra, dec, rvec, FILENAME);
    RASTR = target_text::raText(ra * 60 * 60);
    DECSTR = REALTODEG(dec * 60 * 60);
}

// Digits are cut off, not rounded: -19854.56 arcseconds split into 5 degrees, 30 minutes, 54
// seconds and tenth 5. The sign is taken first, because -1800 has zero degrees and would otherwise
// lose its minus.
QString REALTODEG(double DEC) {
    if (!std::isfinite(DEC))
        throw convert::EConvertError(QString::number(DEC));
    const QString sign = DEC < 0 ? QStringLiteral("-") : QString();
    const double a = std::fabs(DEC);
    const double d = std::trunc(a / 3600);
    const int m = static_cast<int>(std::trunc((a - d * 60 * 60) / 60));
    const int s = static_cast<int>(std::trunc(a - d * 60 * 60 - m * 60));
    int p = static_cast<int>(std::trunc((a - d * 60 * 60 - m * 60 - s) * 10));
    // Keeps the tenth a single digit even if rounding in the subtractions pushes it out of range.
    p = p < 0 ? 0 : (p > 9 ? 9 : p);
    const QString degDigits =
        d < 1e15 ? QString::number(static_cast<qint64>(d)) : QString::number(d, 'f', 0);
    return sign + convert::JUSTIFY(degDigits, QStringLiteral("  "), 3) + QLatin1Char('d') +
           convert::JUSTIFY(QString::number(m), QStringLiteral("0"), 2) + QLatin1Char('\'') +
           convert::JUSTIFY(QString::number(s), QStringLiteral("0"), 2) + QLatin1Char('.') +
           QChar(u'0' + p) + QLatin1Char('"');
}

Tp_list PLANET_LIST() {
    return PLANET_LIST(QDateTime::currentDateTimeUtc());
}

Tp_list PLANET_LIST(const QDateTime &WHEN, const QString &FILENAME) {
    // Row 1 is the Sun: the position computed for "Earth".
    static const std::array<QString, PLANET_COUNT> rowBodies = {
        QStringLiteral("Earth"),  QStringLiteral("Mercury"), QStringLiteral("Venus"),
        QStringLiteral("Mars"),   QStringLiteral("Jupiter"), QStringLiteral("Saturn"),
        QStringLiteral("Uranus"), QStringLiteral("Neptune"), QStringLiteral("Pluto")};
    const QDateTime utc = WHEN.toUTC();
    const QDate date = utc.date();
    const QTime time = utc.time();
    const double dn = DAY_NUMBER(date.year(), date.month(), date.day(), time.hour(), time.minute());

    Tp_list list;
    // Each row looks up two bodies, 18 lookups in all, which the lines kept by readLines serve
    // from one read while the file is unchanged.
    for (int k = 0; k < PLANET_COUNT; ++k)
        CALC_PLANET(rowBodies[k], dn, list[k][1], list[k][2], FILENAME);

    // Display names: the translated list; names it leaves out stay in English.
    std::array<QString, 11> names;
    for (int k = 0; k < PLANET_COUNT; ++k)
        names[k] = PLANET_NAMES[k];
    QString translated =
        QStringLiteral("Sun;Mercury;Venus;Mars;Jupiter;Saturn;Uranus;Neptune;Pluto");
    language::SETSTRING(PLANETS_FORM, PLANETS_ENTRY, translated);
    language::SPLITSTR(names, translated);
    for (int k = 0; k < PLANET_COUNT; ++k)
        list[k][0] = names[k];
    return list;
}

} // namespace planets

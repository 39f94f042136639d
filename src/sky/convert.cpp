#include "convert.h"

#include "frame/platform.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstring>
#include <string>

namespace convert {

QString trim(const QString &s) {
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && s.at(b).unicode() <= 32)
        ++b;
    while (e > b && s.at(e - 1).unicode() <= 32)
        --e;
    return s.mid(b, e - b);
}

namespace {

// Text between the 1-based positions FROM and TO, both excluded; empty when TO <= FROM + 1.
QString between(const QString &s, qsizetype from, qsizetype to) {
    const qsizetype count = to - from - 1;
    if (count <= 0 || from < 0)
        return QString();
    return s.mid(from, count);
}

// 1-based position of the first C, 0 when absent.
qsizetype pos1(const QString &s, QChar c) {
    return s.indexOf(c) + 1;
}

// Digits of a whole, non-negative number held in a double.
QString wholeDigits(double v) {
    if (v < 1e15)
        return QString::number(static_cast<qint64>(v));
    return QString::number(v, 'f', 0);
}

// Splits the magnitude A (seconds of time or of arc) into whole units U (of 3600 seconds),
// minutes, seconds and tenths as the text forms show them. A is first rounded to the nearest
// thousandth of a second and then truncated to the tenth: a value that arithmetic left a hair
// below a tenth (17.3 s stored as 17.29999...) shows that tenth, while anything a thousandth or
// more below it still truncates as the forms always did. Beyond about 10^12 seconds tenths no
// longer fit an exact integer count; those values truncate straight from the double.
struct Parts {
    double u;
    int M, s, P;
};
Parts splitParts(double A) {
    constexpr double MAX_EXACT_MILLIS = 4e15; // well below 2^53
    const double millis = std::nearbyint(A * 1000);
    if (millis < MAX_EXACT_MILLIS) {
        const qint64 tenths = static_cast<qint64>(millis) / 100;
        const qint64 inUnit = tenths % 36000;
        return {static_cast<double>(tenths / 36000), static_cast<int>(inUnit / 600),
                static_cast<int>(inUnit % 600 / 10), static_cast<int>(inUnit % 10)};
    }
    Parts r;
    r.u = std::trunc(A / 3600);
    const double inUnit = std::clamp(A - r.u * 3600, 0.0, 3599.9);
    r.M = static_cast<int>(inUnit / 60);
    r.s = static_cast<int>(inUnit - r.M * 60);
    r.P = std::clamp(static_cast<int>((inUnit - r.M * 60 - r.s) * 10), 0, 9);
    return r;
}

QString minutesSecondsTail(const Parts &p, QChar mSep, QChar sEnd) {
    QString out;
    out.reserve(8);
    out += JUSTIFY(QString::number(p.M), QStringLiteral("0"), 2);
    out += mSep;
    out += JUSTIFY(QString::number(p.s), QStringLiteral("0"), 2);
    out += QLatin1Char('.');
    out += QChar(u'0' + p.P);
    out += sEnd;
    return out;
}

void requireFinite(double v) {
    if (!std::isfinite(v))
        throw EConvertError(QString::number(v));
}

} // namespace

EConvertError::EConvertError(const QString &field)
    : std::runtime_error(
          (QStringLiteral("\"") + field + QStringLiteral("\" is an invalid float")).toStdString()),
      field(field) {}

void setNumberFormat() {
    // Both checks are cheap; the setters run only when something changed the format.
    static const QLocale dotLocale = [] {
        QLocale c = QLocale::c();
        c.setNumberOptions(QLocale::OmitGroupSeparator);
        return c;
    }();
    if (QLocale() != dotLocale)
        QLocale::setDefault(dotLocale);
    const char *numeric = std::setlocale(LC_NUMERIC, nullptr);
    if (numeric == nullptr || std::strcmp(numeric, "C") != 0)
        std::setlocale(LC_NUMERIC, "C");
}

bool tryStrtofloat(const QString &TEXT, double &VALUE) {
    const qsizetype n = TEXT.size();
    if (n == 0 || n > 400)
        return false;
    std::string ascii;
    ascii.reserve(static_cast<size_t>(n));
    qsizetype i = 0;
    auto isDigit = [&](qsizetype k) {
        return k < n && TEXT.at(k).unicode() >= '0' && TEXT.at(k).unicode() <= '9';
    };
    if (TEXT.at(0) == QLatin1Char('+') || TEXT.at(0) == QLatin1Char('-')) {
        if (TEXT.at(0) == QLatin1Char('-'))
            ascii += '-';
        ++i;
    }
    int digits = 0;
    while (isDigit(i)) {
        ascii += static_cast<char>(TEXT.at(i).unicode());
        ++i;
        ++digits;
    }
    if (i < n && TEXT.at(i) == QLatin1Char('.')) {
        ascii += '.';
        ++i;
        while (isDigit(i)) {
            ascii += static_cast<char>(TEXT.at(i).unicode());
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    if (i < n && (TEXT.at(i) == QLatin1Char('e') || TEXT.at(i) == QLatin1Char('E'))) {
        ascii += 'e';
        ++i;
        if (i < n && (TEXT.at(i) == QLatin1Char('+') || TEXT.at(i) == QLatin1Char('-'))) {
            ascii += static_cast<char>(TEXT.at(i).unicode());
            ++i;
        }
        if (!isDigit(i))
            return false;
        while (isDigit(i)) {
            ascii += static_cast<char>(TEXT.at(i).unicode());
            ++i;
        }
    }
    if (i != n)
        return false;
    double v = 0;
    const char *first = ascii.data();
    const char *last = first + ascii.size();
    const auto res = std::from_chars(first, last, v, std::chars_format::general);
    if (res.ec != std::errc() || res.ptr != last || !std::isfinite(v))
        return false;
    VALUE = v;
    return true;
}

double strToFloat(const QString &TEXT) {
    double v = 0;
    if (!tryStrtofloat(TEXT, v))
        throw EConvertError(TEXT);
    return v;
}

QString JUSTIFY(const QString &STR, const QString &JST_CHR, int WIDTH) {
    QString out = STR;
    for (qsizetype cnt = STR.size(); cnt < WIDTH; ++cnt)
        out.prepend(JST_CHR);
    return out;
}

QString REALTOHOUR(double RA) {
    setNumberFormat();
    requireFinite(RA);
    const QString sign = RA < 0 ? QStringLiteral("-") : QString();
    const Parts p = splitParts(std::fabs(RA) / 15); // seconds of time
    return sign + JUSTIFY(wholeDigits(p.u), QStringLiteral("  "), 2) + QLatin1Char('h') +
           minutesSecondsTail(p, QLatin1Char('m'), QLatin1Char('s'));
}

QString REALTODEG(double DEC) {
    setNumberFormat();
    requireFinite(DEC);
    const QString sign = DEC < 0 ? QStringLiteral("-") : QStringLiteral(" ");
    const Parts p = splitParts(std::fabs(DEC));
    return JUSTIFY(sign + wholeDigits(p.u), QStringLiteral("  "), 4) + QLatin1Char('d') +
           minutesSecondsTail(p, QLatin1Char('\''), QLatin1Char('"'));
}

double sexagesimalSeconds(double UNITS, double MINUTES, double SECONDS) {
    double f = UNITS * 60 * 60;
    f = MINUTES * 60 + f;
    return SECONDS + f;
}

double textRoundedRa(double RA) {
    requireFinite(RA);
    const Parts p = splitParts(std::fabs(RA) / 15);
    return sexagesimalSeconds(p.u, p.M, (p.s * 10 + p.P) / 10.0) * 15;
}

double textRoundedDec(double DEC) {
    requireFinite(DEC);
    const Parts p = splitParts(std::fabs(DEC));
    return (DEC < 0 ? -1.0 : 1.0) * sexagesimalSeconds(p.u, p.M, (p.s * 10 + p.P) / 10.0);
}

namespace {

// Seconds of an unsigned text in either form: units up to UNIT_SEP, minutes up to MIN_SEP,
// seconds up to SEC_SEP when it is there, and a fraction written after SEC_SEP
// ("5h30m20s.25", 52d24'54".25).
double readSexagesimal(const QString &s, QChar UNIT_SEP, QChar MIN_SEP, QChar SEC_SEP) {
    const qsizetype usep = pos1(s, UNIT_SEP);
    const qsizetype msep = pos1(s, MIN_SEP);
    const qsizetype ssep = pos1(s, SEC_SEP);
    const qsizetype dot = pos1(s, QLatin1Char('.'));
    const double units = strToFloat(between(s, 0, usep));
    const double minutes = strToFloat(between(s, usep, msep));
    if (ssep <= 0)
        return sexagesimalSeconds(units, minutes, 0);
    double f = sexagesimalSeconds(units, minutes, strToFloat(between(s, msep, ssep)));
    if (dot > ssep) {
        const QString frac = s.mid(dot, 80);
        f = strToFloat(frac) / std::pow(10.0, static_cast<double>(frac.size())) + f;
    }
    return f;
}

} // namespace

double HOURTOREAL(const QString &RA) {
    setNumberFormat();
    const double seconds =
        readSexagesimal(trim(RA), QLatin1Char('h'), QLatin1Char('m'), QLatin1Char('s'));
    // One product, not "/ 24 * 360": 15 is exact, so "5h35m17.3s" gives 301759.5 itself.
    return seconds * 15;
}

double DEGTOREAL(const QString &DEC) {
    setNumberFormat();
    double sign = 1;
    QString s = trim(DEC);
    if (s.startsWith(QLatin1Char('-'))) {
        sign = -1;
        s = trim(s.mid(1, 15));
    }
    return sign * readSexagesimal(s, QLatin1Char('d'), QLatin1Char('\''), QLatin1Char('"'));
}

bool CHECK_FORMAT(const QString &STR, const QString &FORMAT) {
    bool ok = true;
    bool range = false;
    bool sign = false;
    QString rangeStr;
    QString rest = STR;
    for (const QChar c : FORMAT) {
        if (range) {
            if (c == QLatin1Char(']')) {
                range = false;
                if (rangeStr == QStringLiteral("-")) {
                    sign = true;
                    rangeStr.clear();
                }
            } else {
                rangeStr += c;
            }
            continue;
        }
        if (c == QLatin1Char('[')) {
            range = true;
            continue;
        }
        if (rangeStr.isEmpty())
            continue; // a literal that no bound precedes is not searched for
        const qsizetype p = rest.indexOf(c);
        if (p < 0)
            return false;
        QString field = rest.left(p);
        rest = rest.mid(p + 1);
        field.remove(QLatin1Char(' '));
        double value = 0;
        double bound = 0;
        if (field.isEmpty() || !tryStrtofloat(field, value) || !tryStrtofloat(rangeStr, bound) ||
            std::fabs(value) > std::fabs(bound) || (!sign && field.contains(QLatin1Char('-'))))
            ok = false;
        rangeStr.clear();
    }
    return ok;
}

void RATOAZ(double RA, double DEC, double LAT, double LST, double &AZ, double &ALT) {
    const double ha = CHECKBOUND(LST - RA, 0, FULL_CIRCLE); // hour angle, west positive
    const double rha = POSTORAD(ha);
    const double rdec = POSTORAD(DEC);
    const double rlat = POSTORAD(LAT);
    // Rounding can carry the sine a hair beyond 1 at the zenith; arcsin would give NaN.
    const double sinAlt = std::clamp(std::cos(rlat) * std::cos(rdec) * std::cos(rha) +
                                         std::sin(rlat) * std::sin(rdec),
                                     -1.0, 1.0);
    const double ralt = std::asin(sinAlt);
    const double denom = std::cos(ralt) * std::cos(rlat);
    double raz = 0;
    // At the zenith (or for a site at a pole) the azimuth is undefined; report north.
    const bool undefined = std::fabs(denom) < 1e-12;
    if (!undefined) {
        double craz = (std::sin(rdec) - std::sin(rlat) * std::sin(ralt)) / denom;
        if (craz > 1)
            craz = 1;
        if (craz < -1)
            craz = -1;
        raz = std::acos(craz);
        if (!(std::sin(rha) > 0))
            raz = TWO_PI - raz;
    }
    ALT = RADTOPOS(ralt);
    AZ = undefined ? 0.0 : FULL_CIRCLE - RADTOPOS(raz);
    AZ = CHECKBOUND(AZ, 0, FULL_CIRCLE);
    ALT = CHECKBOUND(ALT, -648000, 648000);
}

double RANGELOOP(double VALUE, double MINVAL, double MAXVAL) {
    if (VALUE > MAXVAL)
        VALUE = VALUE - MAXVAL + MINVAL;
    if (VALUE < MINVAL)
        VALUE = MAXVAL - (MINVAL - VALUE);
    return VALUE;
}

double CHECKBOUND(double CHECK_VAL, double MIN_BOUND, double MAX_BOUND) {
    const double period = MAX_BOUND - MIN_BOUND;
    if (!std::isfinite(CHECK_VAL) || !std::isfinite(period) || !(period > 0))
        return CHECK_VAL; // a stepwise loop would never end
    // Far outside: bring the value near the range in one step, so the loop below stays short
    // (values of 1e20 would otherwise loop for ever without changing).
    if (CHECK_VAL >= MAX_BOUND + 4 * period || CHECK_VAL < MIN_BOUND - 4 * period)
        CHECK_VAL = MIN_BOUND + std::fmod(CHECK_VAL - MIN_BOUND, period);
    while (CHECK_VAL >= MAX_BOUND)
        CHECK_VAL -= period;
    while (CHECK_VAL < MIN_BOUND)
        CHECK_VAL += period;
    // Adding a period to a value a hair below MIN_BOUND can round up to MAX_BOUND itself.
    if (CHECK_VAL >= MAX_BOUND)
        CHECK_VAL = MIN_BOUND;
    return CHECK_VAL;
}

double POSTODEG(double X) {
    return X / FULL_CIRCLE;
}
double DEGTOPOS(double X) {
    return X * FULL_CIRCLE;
}
double POSTORAD(double X) {
    return POSTODEG(X) * 2 * PI;
}
double RADTOPOS(double R) {
    return DEGTOPOS(R / 6.283185307179586);
}

QString GET_INFO(const QString &PARAM) {
    Q_UNUSED(PARAM);
    // The version the build was configured with: "major[.minor[.patch[.tweak]]]".
    const QStringList parts = QStringLiteral(MR_VERSION).split(QLatin1Char('.'));
    int n[3] = {0, 0, 0};
    for (int k = 0; k < 3 && k < parts.size(); ++k)
        n[k] = parts.at(k).toInt();
    return QStringLiteral("%1.%2.%3").arg(n[0]).arg(n[1]).arg(n[2]);
}

void SETPRIORITYLEVEL(quint8 P) {
    if (P >= 1 && P <= 4)
        platform::setPriorityClass(P);
}

} // namespace convert

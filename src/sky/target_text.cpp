#include "target_text.h"

#include "sky/convert.h"

#include <optional>
#include <vector>

namespace target_text {

namespace {

// One number of the text with the unit letter written after it (0 when none).
struct TPart {
    double VALUE = 0;
    bool fraction = false;
    char unit = 0; // 'h', 'd', 'm', 's'
};

char unitOf(QChar c) {
    switch (c.unicode()) {
    case u'h':
    case u'H':
        return 'h';
    case u'd':
    case u'D':
    case u'\u00B0': // degree sign
        return 'd';
    case u'm':
    case u'M':
    case u'\'':
    case u'\u2032': // prime
        return 'm';
    case u's':
    case u'S':
    case u'"':
    case u'\u2033': // double prime
        return 's';
    default:
        return 0;
    }
}

// The numbers and units of TEXT (already without its sign); nothing when it has other
// characters, more than three numbers, or a fraction before the last number.
std::optional<std::vector<TPart>> split(const QString &text) {
    std::vector<TPart> parts;
    qsizetype at = 0;
    const auto skipBlanks = [&] {
        while (at < text.size() && (text[at].isSpace() || text[at] == u':' || text[at] == u','))
            ++at;
    };
    skipBlanks();
    while (at < text.size()) {
        const qsizetype start = at;
        while (at < text.size() && (text[at].isDigit() || text[at] == u'.'))
            ++at;
        const QString number = text.mid(start, at - start);
        TPart part;
        // The number grammar of every other field; the sign was taken off before.
        if (number.startsWith(u'+') || number.startsWith(u'-') ||
            !convert::tryStrtofloat(number, part.VALUE))
            return std::nullopt;
        part.fraction = number.contains(u'.');
        while (at < text.size() && text[at] == u' ')
            ++at;
        if (at < text.size() && unitOf(text[at]) != 0)
            part.unit = unitOf(text[at++]);
        if (!parts.empty() && parts.back().fraction)
            return std::nullopt;
        parts.push_back(part);
        if (parts.size() > 3)
            return std::nullopt;
        skipBlanks();
    }
    if (parts.empty())
        return std::nullopt;
    return parts;
}

// Arcseconds of the parts read as major unit, minutes and seconds; MAJOR is 'h' (15
// arcseconds per second of time) or 'd'. Nothing when a unit stands in the wrong place or
// minutes or seconds reach 60.
std::optional<double> combine(const std::vector<TPart> &parts, char major) {
    static const char position[] = {0, 'm', 's'};
    double fields[3] = {0, 0, 0};
    for (size_t i = 0; i < parts.size(); ++i) {
        const TPart &part = parts[i];
        const char wanted = i == 0 ? major : position[i];
        if (part.unit != 0 && part.unit != wanted)
            return std::nullopt;
        if (i > 0 && part.VALUE >= 60)
            return std::nullopt;
        fields[i] = part.VALUE;
    }
    const double seconds = convert::sexagesimalSeconds(fields[0], fields[1], fields[2]);
    return major == 'h' ? seconds * 15 : seconds;
}

struct TSigned {
    QString body;
    double sign = 1;
};

TSigned stripSign(const QString &text) {
    TSigned out{text, 1};
    if (out.body.startsWith(u'-') || out.body.startsWith(u'+') || out.body.startsWith(u'\u2212')) {
        out.sign = out.body.startsWith(u'+') ? 1 : -1;
        out.body = out.body.mid(1).trimmed();
    }
    return out;
}

TParsed refused(const QString &field, const QString &text, Refusal kind, const QString &why) {
    TParsed result;
    result.refusal = kind;
    result.error = QStringLiteral("%1 \"%2\" %3").arg(field, text, why);
    return result;
}

const QString UNREADABLE = QStringLiteral("cannot be read as a position");

} // namespace

namespace {

// Both fields: an optional sign, then up to three numbers. RIGHT_ASCENSION reads hours unless
// the text says degrees and wraps into one turn; a declination is degrees within the poles.
TParsed parse(const QString &TEXT, const QString &FIELD, bool RIGHT_ASCENSION) {
    const QString text = convert::trim(TEXT);
    if (text.isEmpty())
        return refused(FIELD, text, Refusal::Empty, QStringLiteral("is empty"));
    const TSigned body = stripSign(text);
    const auto parts = split(body.body);
    const char major = RIGHT_ASCENSION && parts && parts->front().unit != 'd' ? 'h' : 'd';
    const auto value = parts ? combine(*parts, major) : std::nullopt;
    if (!value)
        return refused(FIELD, text, Refusal::Unreadable, UNREADABLE);
    if (!RIGHT_ASCENSION && *value > 324000)
        return refused(FIELD, text, Refusal::BeyondPole,
                       QStringLiteral("lies beyond \u00B190\u00B0"));
    // "25h" is a slip of the finger, not 1 h: hours stop short of a day.
    if (major == 'h' && *value >= convert::FULL_CIRCLE)
        return refused(FIELD, text, Refusal::Unreadable, UNREADABLE);
    TParsed result;
    result.OK = true;
    result.bare = parts->size() == 1 && parts->front().unit == 0;
    result.VALUE = RIGHT_ASCENSION
                       ? convert::CHECKBOUND(body.sign * *value, 0, convert::FULL_CIRCLE)
                       : body.sign * *value;
    return result;
}

} // namespace

TParsed parseRa(const QString &TEXT, const QString &FIELD) {
    return parse(TEXT, FIELD, true);
}

TParsed parseDec(const QString &TEXT, const QString &FIELD) {
    return parse(TEXT, FIELD, false);
}

QString raText(double RA) {
    double ra = convert::textRoundedRa(convert::CHECKBOUND(RA, 0, convert::FULL_CIRCLE));
    if (ra >= convert::FULL_CIRCLE)
        ra = 0; // a hair below 24 h shows as 24h00m00.0s, which the field refuses
    return convert::REALTOHOUR(ra);
}

QString normaliseRa(const QString &TEXT) {
    const TParsed parsed = parseRa(TEXT);
    return parsed.OK ? raText(parsed.VALUE) : TEXT;
}

QString normaliseDec(const QString &TEXT) {
    const TParsed parsed = parseDec(TEXT);
    return parsed.OK ? convert::REALTODEG(parsed.VALUE) : TEXT;
}

} // namespace target_text

/*
 * Keeps a fixed table of named settings as checked text and moves it between memory, console
 * packets and a file. Text from either source ends in apply(), which splits it into lines and
 * passes each value through set(), the one place that changes a stored value. In the other
 * direction TEXT() renders the table for both answer() and save(). feed() collects a console's
 * packets in an inbox owned by the caller and applies them only at an end packet whose digest
 * fits. settings() turns the stored text into the numbers and flags the mount model works with.
 */
#include "sim_params.h"

#include "frame/param_table.h"
#include "frame/safe_file.h"
#include "sim_options.h"
#include "sky/convert.h"

#include <QFile>

#include <cmath>

namespace sim {

using namespace ctrl_protocol;

namespace {

constexpr int MAX_TEXT_VALUE = MAX_PARAM_VALUE_CHARS; // characters of a text setting

struct TWords {
    TSimParam::Kind kind;
    const char *no;
    const char *yes;
};
constexpr TWords WORDS[] = {{TSimParam::Kind::TrueFalse, "False", "True"},
                            {TSimParam::Kind::YesNo, "No", "Yes"},
                            {TSimParam::Kind::OnOff, "Off", "On"}};

// set() uses the result without a null test, so a new two-valued kind needs its own row in WORDS.
const TWords *wordsOf(TSimParam::Kind kind) {
    for (const TWords &w : WORDS)
        if (w.kind == kind)
            return &w;
    return nullptr;
}

// Any of the two-valued words, in any letter case; -1 for none.
int truth(const QString &value) {
    // Every pair is tried whatever the setting's kind, so "on" is accepted for Sun_Check; set()
    // then stores that setting's own word, "True".
    for (const TWords &w : WORDS) {
        if (value.compare(QLatin1String(w.yes), Qt::CaseInsensitive) == 0)
            return 1;
        if (value.compare(QLatin1String(w.no), Qt::CaseInsensitive) == 0)
            return 0;
    }
    return -1;
}

// The parse result is not checked here: a stored number is either a built-in default or has passed
// the same parser in set().
double number(const QString &value) {
    double parsed = 0;
    convert::tryStrtofloat(value.trimmed(), parsed);
    return parsed;
}

// The result is in arcseconds, while the bounds in the table are in degrees.
double angle(const QString &value) {
    return param_table::angleOf(value).value_or(0);
}

} // namespace

QString writtenValue(const TSimParam &param) {
    // Other kinds go out bare. An angle such as 90d00'00.0" holds both quote characters and still
    // must not be wrapped or escaped.
    if (param.kind != TSimParam::Kind::TEXT)
        return param.VALUE;
    const QString &v = param.VALUE;
    if (!v.contains(QLatin1Char(';')) && !v.contains(QLatin1Char('"')) &&
        !v.contains(QLatin1Char('\'')))
        return v;
    // For example, the text a;b becomes "a;b" in double quotes, and an apostrophe inside gets a
    // backslash in front.
    QString quoted = QStringLiteral("\"");
    for (QChar c : v) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\''))
            quoted.append(QLatin1Char('\\'));
        quoted.append(c);
    }
    return quoted + QLatin1Char('"');
}

QString readValue(const QString &raw) {
    // Only a leading quote marks a quoted value, so an angle that merely ends in a seconds sign
    // comes back unchanged.
    if (!raw.startsWith(QLatin1Char('"')))
        return raw;
    // A lone quote character has nothing inside and gives an empty value.
    QString inner = raw.size() >= 2 ? raw.mid(1, raw.size() - 2) : QString();
    inner.replace(QLatin1String("\\'"), QLatin1String("'"));
    inner.replace(QLatin1String("\\\""), QLatin1String("\""));
    return inner;
}

TSimParams::TSimParams() {
    using K = TSimParam::Kind;
    // These rows bypass set(), so they must be spelled as it would store them: settings() compares
    // with "True", "On" and "Yes" exactly. Rows of one section must stay together, because TEXT()
    // starts a new section line at each change. The last two columns are read only for NUMBER and
    // ANGLE.
    table_ = {
        {"Mount", "Name", "Mountrix simulator; German equatorial mount", K::TEXT, 0, 0},
        {"Mount", "Slew_Rate", "4", K::NUMBER, 0.01, 90},
        {"Mount", "Park_Dec", "90d00'00.0\"", K::ANGLE, -90, 90},
        {"Site", "Latitude", "52d24'54.0\"", K::ANGLE, -90, 90},
        {"Site", "Longitude", "6d57'57.0\"", K::ANGLE, -180, 180},
        {"Limits", "Horizon", "0", K::NUMBER, -10, 45},
        {"Limits", "Sun_Check", "True", K::TrueFalse, 0, 0},
        {"Limits", "Sun_Limit", "15", K::NUMBER, 0, 90},
        {"Limits", "Meridian_Limit", "10", K::NUMBER, 0, 90},
        {"Limits", "Flip_Range", "15", K::NUMBER, 0, 90},
        {"Tracking", "Auto_Flip", "Off", K::OnOff, 0, 0},
        {"IO", "Loop", "No", K::YesNo, 0, 0},
    };
}

// The section plays no part in the search, so a name may occur only once in the whole table; a
// second row would never be found.
int TSimParams::find(const QString &name) const {
    for (int i = 0; i < table_.size(); ++i)
        if (table_[i].NAME.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void TSimParams::log(const QString &text) const {
    if (logger)
        logger(text);
}

QString TSimParams::VALUE(const QString &name) const {
    const int i = find(name);
    return i < 0 ? QString() : table_[i].VALUE;
}

// Works on a trimmed copy and writes the row only after the checks, so a refused value leaves the
// old one in place.
bool TSimParams::set(const QString &name, const QString &value, QString *why) {
    const int i = find(name);
    auto fail = [&](const QString &reason) {
        if (why)
            *why = QStringLiteral("%1 = %2: %3").arg(name, value, reason);
        return false;
    };
    if (i < 0)
        return fail(QStringLiteral("no such setting"));
    TSimParam &p = table_[i];
    QString stored = value.trimmed();
    switch (p.kind) {
    case TSimParam::Kind::TEXT:
        if (stored.size() > MAX_TEXT_VALUE)
            return fail(QStringLiteral("longer than %1 characters").arg(MAX_TEXT_VALUE));
        // A line feed inside a value would split its line in the transfer and in the file.
        for (QChar c : stored)
            if (c.unicode() < 0x20)
                return fail(QStringLiteral("control character"));
        break;
    case TSimParam::Kind::NUMBER: {
        double v = 0;
        // The text is kept as entered, not reformatted: "4.50" stays "4.50".
        if (!convert::tryStrtofloat(stored, v) || v < p.min || v > p.max)
            return fail(QStringLiteral("not a number from %1 to %2").arg(p.min).arg(p.max));
        break;
    }
    case TSimParam::Kind::ANGLE: {
        const std::optional<double> arcsec = param_table::angleOf(stored);
        // The bounds are scaled to arcseconds: 90 degrees of latitude become 324000.
        if (!arcsec || *arcsec < p.min * 3600 || *arcsec > p.max * 3600)
            return fail(QStringLiteral("not an angle from %1 to %2 degrees").arg(p.min).arg(p.max));
        break;
    }
    default: {
        const int t = truth(stored);
        if (t < 0)
            return fail(QStringLiteral("not a yes/no value"));
        const TWords *w = wordsOf(p.kind);
        stored = QLatin1String(t ? w->yes : w->no);
        break;
    }
    }
    p.VALUE = stored;
    return true;
}

TMountSettings TSimParams::settings() const {
    TMountSettings s;
    s.slewRate = number(VALUE(QStringLiteral("Slew_Rate")));
    s.parkDec = angle(VALUE(QStringLiteral("Park_Dec")));
    s.LAT = angle(VALUE(QStringLiteral("Latitude")));
    s.LONG = angle(VALUE(QStringLiteral("Longitude")));
    s.horizon = number(VALUE(QStringLiteral("Horizon")));
    s.sunCheck = VALUE(QStringLiteral("Sun_Check")) == QLatin1String("True");
    s.sunLimit = number(VALUE(QStringLiteral("Sun_Limit")));
    s.limit = number(VALUE(QStringLiteral("Meridian_Limit")));
    s.flipRange = number(VALUE(QStringLiteral("Flip_Range")));
    s.autoFlip = VALUE(QStringLiteral("Auto_Flip")) == QLatin1String("On");
    s.ioLoop = VALUE(QStringLiteral("Loop")) == QLatin1String("Yes");
    return s;
}

QByteArray TSimParams::TEXT() const {
    QByteArray text;
    QString section;
    // The section starts out empty, so the first row already produces a section line.
    for (const TSimParam &p : table_) {
        if (p.SECTION != section) {
            section = p.SECTION;
            text += ctrlSectionLine(section);
        }
        text += paramLine(p.NAME, writtenValue(p));
    }
    return text;
}

QList<QByteArray> TSimParams::answer() const {
    // The digest covers exactly these bytes. Splitting removes the line feeds and the loop puts
    // them back, so the text packets add up to what was digested.
    const QByteArray text = TEXT();
    QList<QByteArray> packets;
    // Every line starts in a fresh packet.
    for (const QByteArray &line : text.split('\n'))
        if (!line.isEmpty())
            packets += ctrlTextPackets(line + '\n');
    packets += ctrlTextPackets(digestLine(text));
    packets += encodeCtrlParamEnd();
    return packets;
}

bool TSimParams::feed(TInbox &inbox, const TConsoleMsg &msg, QList<QByteArray> &reply) {
    if (msg.kind == TConsoleMsg::Kind::ParamText) {
        // Tested before appending, so the inbox never grows past the limit. After an overflow,
        // further text is ignored until the end packet, which then counts as a digest mismatch.
        if (inbox.received.size() + msg.TEXT.size() > MAX_TRANSFER) {
            inbox.overflow = true; // this transfer cannot be checked any more
            inbox.received.clear();
        }
        if (!inbox.overflow)
            inbox.received += msg.TEXT;
        return false;
    }
    if (msg.kind != TConsoleMsg::Kind::ParamEnd)
        return false;
    if (inbox.received.isEmpty() && !inbox.overflow) {
        log(QStringLiteral("parameter end without text: nothing to apply"));
        return false;
    }
    // The last line is the digest of everything before it.
    bool good = !inbox.overflow && inbox.received.endsWith('\n');
    QByteArray content;
    if (good) {
        // Without the final line feed, the last one left is the one before the digest. For "a =
        // 1\nD\n" cut is 5, content is "a = 1\n" and the digest is "D". With a single line cut is
        // -1, content is empty and the transfer is refused.
        const QByteArray body = inbox.received.chopped(1);
        const qsizetype cut = body.lastIndexOf('\n');
        content = inbox.received.left(cut + 1);
        const QString digest = convert::trim(QString::fromUtf8(body.mid(cut + 1)));
        good = !content.isEmpty() && mD5Hex(content) == digest;
    }
    // Cleared on success and failure alike, so a repeated transfer starts from nothing.
    inbox.received.clear();
    inbox.overflow = false;
    if (good) {
        inbox.retries = 0;
        const int applied = apply(content);
        log(QStringLiteral("parameters accepted: %1 setting(s) applied").arg(applied));
        return true;
    }
    // With a limit of 3, the first three mismatches in a row ask for a repeat; the fourth gives up
    // and resets the count.
    if (++inbox.retries <= MAX_RETRIES) {
        log(QStringLiteral("parameter digest wrong: asking the console to send again"));
        reply.append(encodeCtrlParamEnd());
    } else {
        log(QStringLiteral("parameter digest wrong again: giving up"));
        inbox.retries = 0;
    }
    return false;
}

// Lines stand alone: one that is refused is logged and skipped, and the others still take effect.
int TSimParams::apply(const QByteArray &text) {
    int applied = 0;
    for (const QByteArray &raw : text.split('\n')) {
        const QString line = convert::trim(QString::fromUtf8(raw));
        if (line.isEmpty() || line.startsWith(QLatin1String("#[")) ||
            line.startsWith(QLatin1Char('[')))
            continue; // names are unique, sections only group them
        QString name, value, why;
        if (!splitParamLine(line, name, value)) {
            log(QStringLiteral("parameter line ignored: %1").arg(line));
            continue;
        }
        if (set(name, readValue(value), &why))
            ++applied;
        else
            log(QStringLiteral("parameter ignored: %1").arg(why));
    }
    return applied;
}

bool TSimParams::load(const QString &path, QString *why) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (why)
            *why = file.errorString();
        return false;
    }
    const QByteArray text = file.read(1024 * 1024);
    QByteArray lines = text;
    // Undoes the CR LF that save() writes, since apply() splits at line feeds only. Settings the
    // file does not mention keep their present values.
    lines.replace('\r', "");
    apply(lines);
    return true;
}

bool TSimParams::save(const QString &path, QString *why) const {
    QByteArray text = TEXT();
    text.replace("\n", "\r\n");
    return safe_file::saveFile(path, text, why);
}

} // namespace sim

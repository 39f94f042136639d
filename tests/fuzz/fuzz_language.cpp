// The language file (language::PARSE_LANGUAGE) and its lookups. Properties: no more entries
// than lines; names, sections and types are stored upper-cased (so a lookup by a stored name
// finds it), a name holds no "=" and a section no "]", no text holds a line break; a file
// written from the entries (a section line wherever the section changes, a type line wherever
// the type changes, "NAME=CAPTION" lines, CR LF) parses to the same entries; GETCAPTION gives
// for a section and name the caption of the last such entry, and the default for one the file
// does not have; SPLITSTR fills the elements its text has pieces for and no others.
//
// Input: the language file.
#include "frame/language.h"
#include "fuzz_support.h"

#include <QHash>

#include <array>

using language::TOBJECT_LIST;
using language::TObject_r;

namespace {

constexpr int TYPE_CHARS = 80; // a "%" line keeps at most this many characters

bool noLineBreak(const QString &text) {
    return !text.contains(QLatin1Char('\n'));
}

// A type that a written "%" line gives back: within the line's limit, and whole characters
// (the limit may cut a character of two UTF-16 units in half).
bool typeSurvives(const QString &type) {
    return type.size() <= TYPE_CHARS && QString::fromUtf8(type.toUtf8()) == type;
}

QByteArray written(const TOBJECT_LIST &list) {
    QByteArray out;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const TObject_r &e = list[i];
        if (i == 0 || e.FORM != list[i - 1].FORM)
            out += ('[' + e.FORM + ']').toUtf8() + "\r\n";
        if (i == 0 || e.TYP != list[i - 1].TYP)
            out += ('%' + e.TYP).toUtf8() + "\r\n";
        out += (e.NAME + '=' + e.CAPTION).toUtf8() + "\r\n";
    }
    return out;
}

void checkEntries(const QByteArray &content, const TOBJECT_LIST &list) {
    FUZZ_CHECK(qsizetype(list.size()) <= content.count('\n') + 1);
    for (const TObject_r &e : list) {
        FUZZ_CHECK_MSG(e.NAME == e.NAME.toUpper() && e.FORM == e.FORM.toUpper() &&
                           e.TYP == e.TYP.toUpper(),
                       e.FORM + QLatin1Char('/') + e.NAME);
        FUZZ_CHECK(!e.NAME.contains(QLatin1Char('=')));
        FUZZ_CHECK(!e.FORM.contains(QLatin1Char(']')));
        FUZZ_CHECK(noLineBreak(e.NAME) && noLineBreak(e.CAPTION) && noLineBreak(e.FORM) &&
                   noLineBreak(e.TYP));
    }
}

void checkRoundTrip(const TOBJECT_LIST &list) {
    const QByteArray file = written(list);
    const TOBJECT_LIST again = language::parseLanguage(file);
    FUZZ_CHECK_MSG(again.size() == list.size(), QString::fromUtf8(file));
    for (std::size_t i = 0; i < list.size(); ++i) {
        const TObject_r &a = list[i], &b = again[i];
        FUZZ_CHECK_MSG(a.NAME == b.NAME && a.CAPTION == b.CAPTION && a.FORM == b.FORM,
                       a.FORM + QLatin1Char('/') + a.NAME + QLatin1Char('=') + a.CAPTION);
        if (typeSurvives(a.TYP))
            FUZZ_CHECK(b.TYP == a.TYP);
    }
}

// The lookups of the first entries' sections and names, and of names the file does not have.
void checkLookups(const TOBJECT_LIST &list) {
    QHash<QPair<QString, QString>, QString> last;
    for (const TObject_r &e : list)
        last.insert(qMakePair(e.FORM, e.NAME), e.CAPTION);
    language::OBJECT_LIST = list;
    const QString fallback = QStringLiteral("\x01"
                                            "default");
    for (std::size_t i = 0; i < list.size() && i < 64; ++i) {
        const TObject_r &e = list[i];
        FUZZ_CHECK(language::GETCAPTION(e.FORM, e.NAME, fallback) == last.value({e.FORM, e.NAME}));
        const QString other = e.NAME + QStringLiteral("\x02");
        FUZZ_CHECK(language::GETCAPTION(e.FORM, other, fallback) ==
                   last.value({e.FORM, other}, fallback));
        QString text = fallback;
        language::SETSTRING(e.FORM, e.NAME, text);
        FUZZ_CHECK(text == last.value({e.FORM, e.NAME}));
    }
    language::OBJECT_LIST.clear();
}

// SPLITSTR of a caption into arrays of two sizes: pieces go to elements 0, 1, ... as far as
// the array reaches; the rest after the last ";" only when it is not empty; the other
// elements keep their text.
void checkSplit(const QString &caption) {
    const QStringList pieces = caption.split(QLatin1Char(';'));
    const qsizetype count = pieces.last().isEmpty() ? pieces.size() - 1 : pieces.size();
    const QString unset = QStringLiteral("\x01unset");
    std::array<QString, 11> states;
    std::array<QString, 3> speeds;
    states.fill(unset);
    speeds.fill(unset);
    language::SPLITSTR(states, caption);
    language::SPLITSTR(speeds, caption);
    for (qsizetype k = 0; k < qsizetype(states.size()); ++k)
        FUZZ_CHECK(states[std::size_t(k)] == (k < count ? pieces[k] : unset));
    for (qsizetype k = 0; k < qsizetype(speeds.size()); ++k)
        FUZZ_CHECK(speeds[std::size_t(k)] == (k < count ? pieces[k] : unset));
}

} // namespace

extern "C" int llvmFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray content(reinterpret_cast<const char *>(data), qsizetype(size));
    const TOBJECT_LIST list = language::parseLanguage(content);
    checkEntries(content, list);
    checkRoundTrip(list);
    checkLookups(list);
    for (std::size_t i = 0; i < list.size() && i < 64; ++i)
        checkSplit(list[i].CAPTION);
    return 0;
}

// The object catalogue file (catalogue::PARSE_CATALOGUE) and what the catalogue window does
// with its records. Properties: no more objects than lines; the RA and Dec texts are single
// words and a name has no "_" left; a file written from the objects (a header wherever the
// section changes, one object line each, CR LF) parses to the same objects; the section list
// names each run of one section once, and a section shows exactly its own objects; a search
// gives exactly the objects whose name or common name holds the text (case, blanks and "_"
// aside), equal names first, then prefixes, other names and common names, each in file order; a
// list line puts each text in its column, so that the window reads it back.
//
// Input: the catalogue file.
#include "fuzz_support.h"
#include "sky/catalogue.h"

using catalogue::Obj;
using catalogue::TObject_list;

namespace {

bool same(const catalogue::Obj &a, const catalogue::Obj &b) {
    return a.CAT == b.CAT && a.NAME == b.NAME && a.RA == b.RA && a.DEC == b.DEC;
}

QString described(const catalogue::Obj &o) {
    return QStringLiteral("[%1] '%2' '%3' '%4'").arg(o.CAT, o.NAME, o.RA, o.DEC);
}

// Object lines start with a blank, so that a name beginning with "[" is no header.
QByteArray written(const TObject_list &list) {
    QByteArray out;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const catalogue::Obj &o = list[i];
        if (i == 0 ? !o.CAT.isEmpty() : o.CAT != list[i - 1].CAT)
            out += ('[' + o.CAT + ']').toUtf8() + "\r\n";
        QString name = o.NAME;
        name.replace(QLatin1Char(' '), QLatin1Char('_'));
        out += (' ' + name + ' ' + o.RA + ' ' + o.DEC).toUtf8() + "\r\n";
    }
    return out;
}

void checkObjects(const QByteArray &content, const TObject_list &list) {
    FUZZ_CHECK(list.size() <= content.count('\n') + 1);
    for (const catalogue::Obj &o : list) {
        FUZZ_CHECK_MSG(mrfuzz::isCatalogueWord(o.RA) && mrfuzz::isCatalogueWord(o.DEC) &&
                           !o.NAME.contains(QLatin1Char('_')) &&
                           !o.NAME.contains(QLatin1Char('\t')),
                       described(o));
        FUZZ_CHECK(!o.CAT.contains(QLatin1Char('\n')) && !o.NAME.contains(QLatin1Char('\n')));
        // The common name: words joined by single blanks (other white space is no separator).
        FUZZ_CHECK_MSG(
            !o.common.startsWith(QLatin1Char(' ')) && !o.common.endsWith(QLatin1Char(' ')) &&
                !o.common.contains(QLatin1String("  ")) && !o.common.contains(QLatin1Char('\t')),
            o.common);
        // A line of one word is its Dec text: a name always comes with a word after it.
        FUZZ_CHECK(!o.NAME.isEmpty() || o.RA.isEmpty());
        FUZZ_CHECK(!o.NAME.isEmpty() || !o.DEC.isEmpty());
    }
    const QByteArray file = written(list);
    TObject_list again = catalogue::parseCatalogue(catalogue::textLines(file));
    FUZZ_CHECK_MSG(again.size() == list.size(), QString::fromUtf8(file));
    for (qsizetype i = 0; i < list.size(); ++i)
        FUZZ_CHECK_MSG(same(again[i], list[i]), described(list[i]) + " / " + described(again[i]));
}

void checkSections(const TObject_list &list) {
    const QStringList sections = catalogue::sections(list);
    FUZZ_CHECK(sections.size() <= list.size() && sections.isEmpty() == list.isEmpty());
    for (qsizetype i = 0; i < sections.size() && i < 32; ++i) {
        FUZZ_CHECK(i == 0 || sections[i] != sections[i - 1]);
        TObject_list shown = catalogue::sectionObjects(list, sections[i]);
        qsizetype own = 0;
        for (const catalogue::Obj &o : list)
            own += o.CAT == sections[i];
        FUZZ_CHECK(shown.size() == own && own > 0);
        for (const catalogue::Obj &o : shown)
            FUZZ_CHECK(o.CAT == sections[i]);
    }
}

// What a search compares: the text without blanks, tabs and "_", case-folded.
QString searchKey(QString text) {
    text.remove(QLatin1Char('_')).remove(QLatin1Char(' ')).remove(QLatin1Char('\t'));
    return text.toCaseFolded();
}

// A search for TEXT: its hits are exactly the objects whose name or common name holds it, in
// four groups (equal, prefix, other name, common name only), each in file order.
void checkSearch(const TObject_list &list, const QString &text) {
    TObject_list found = catalogue::search(list, text);
    const QString needle = searchKey(text);
    TObject_list groups[4];
    for (const catalogue::Obj &o : list) {
        const QString name = searchKey(o.NAME);
        if (needle.isEmpty())
            break;
        if (name == needle)
            groups[0].append(o);
        else if (name.startsWith(needle))
            groups[1].append(o);
        else if (name.contains(needle))
            groups[2].append(o);
        else if (searchKey(o.common).contains(needle))
            groups[3].append(o);
    }
    TObject_list expected = groups[0] + groups[1] + groups[2] + groups[3];
    FUZZ_CHECK_MSG(found.size() == expected.size(), text);
    for (qsizetype i = 0; i < found.size() && i < expected.size(); ++i)
        FUZZ_CHECK_MSG(same(found[i], expected[i]) && found[i].common == expected[i].common, text);
}

// The window reads a list line by position: name in characters 1-50, RA in 51-65, Dec in
// 66-80; a longer text pushes the next columns to the right.
void checkListLine(const catalogue::Obj &o) {
    using namespace catalogue;
    const QString line = listLine(o.NAME, o.RA, o.DEC);
    FUZZ_CHECK(line.startsWith(o.NAME) && line.startsWith(nameColumn(o.NAME)));
    if (o.NAME.size() <= NAME_WIDTH && o.RA.size() <= RA_WIDTH && o.DEC.size() <= DEC_WIDTH) {
        FUZZ_CHECK(line.size() == NAME_WIDTH + RA_WIDTH + DEC_WIDTH);
        FUZZ_CHECK(line.left(NAME_WIDTH) == nameColumn(o.NAME));
        FUZZ_CHECK(line.mid(NAME_WIDTH, RA_WIDTH) == o.RA.leftJustified(RA_WIDTH));
        FUZZ_CHECK(line.mid(NAME_WIDTH + RA_WIDTH) == o.DEC.leftJustified(DEC_WIDTH));
    } else {
        FUZZ_CHECK(line.size() >= o.NAME.size() + o.RA.size() + o.DEC.size());
    }
}

} // namespace

extern "C" int llvmFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray content(reinterpret_cast<const char *>(data), qsizetype(size));
    TObject_list list = catalogue::parseCatalogue(catalogue::textLines(content));
    checkObjects(content, list);
    checkSections(list);
    checkSearch(list, QString());
    for (qsizetype i = 0; i < list.size() && i < 16; ++i) {
        const QString &name = list[i].NAME;
        // A piece of a name, in the other letter case, as the operator types it.
        checkSearch(list, name.mid(name.size() / 3, qMax<qsizetype>(1, name.size() / 2)).toLower());
        checkSearch(list, list[i].common.left(list[i].common.size() / 2 + 1).toUpper());
        checkListLine(list[i]);
    }
    return 0;
}

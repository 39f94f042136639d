// The observing list's file (preselect_list::PARSE_PRESELECT and FORMAT_PRESELECT).
// Properties: one entry per line; the RA and Dec texts are single words and a name has no "_"
// left; an entry with a Dec text has an RA text, and one with an RA text a name; the written
// file has one CR LF line per entry and no other line break; and Save followed by Load gives
// the same entries whenever the writer can express them: texts without blanks or control
// characters at their ends, and no name or RA text that the writer drops while a later text
// follows (that text would move up a column).
//
// Input: the preselect file.
#include "fuzz_support.h"
#include "sky/catalogue.h"
#include "sky/convert.h"
#include "sky/preselect_list.h"

using preselect_list::TEntries;
using preselect_list::TEntry;

namespace {

QString described(const TEntry &e) {
    return QStringLiteral("'%1' '%2' '%3'").arg(e.NAME, e.RA, e.DEC);
}

// Whether the file line of entry `at` reads back to it.
bool expressible(const TEntry &e, qsizetype at) {
    using convert::trim;
    if (trim(e.NAME) != e.NAME || trim(e.RA) != e.RA || trim(e.DEC) != e.DEC)
        return false;
    if (e.NAME.isEmpty() && !(e.RA.isEmpty() && e.DEC.isEmpty()))
        return false;
    if (e.RA.isEmpty() && !e.DEC.isEmpty())
        return false;
    // A byte-order mark opening the file is dropped as it is read.
    return !(at == 0 && e.NAME.startsWith(QChar(0xFEFF)));
}

} // namespace

extern "C" int llvmFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray content(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList lines = catalogue::textLines(content);
    const TEntries entries = preselect_list::parsePreselect(lines);
    FUZZ_CHECK(entries.size() == lines.size());
    for (const TEntry &e : entries) {
        FUZZ_CHECK_MSG(mrfuzz::isCatalogueWord(e.RA) && mrfuzz::isCatalogueWord(e.DEC) &&
                           !e.NAME.contains(QLatin1Char('_')) &&
                           !e.NAME.contains(QLatin1Char('\t')) &&
                           !e.NAME.contains(QLatin1Char('\n')),
                       described(e));
        FUZZ_CHECK_MSG((e.DEC.isEmpty() || !e.RA.isEmpty()) &&
                           (e.RA.isEmpty() || !e.NAME.isEmpty()),
                       described(e));
        FUZZ_CHECK(!preselect_list::writeEntry(e).contains(QLatin1Char('\n')));
    }

    const QByteArray file = preselect_list::formatPreselect(entries);
    FUZZ_CHECK(file.count("\r\n") == entries.size() && file.count('\n') == entries.size());
    const TEntries again = preselect_list::parsePreselect(catalogue::textLines(file));
    FUZZ_CHECK(again.size() == entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i)
        if (expressible(entries[i], i))
            FUZZ_CHECK_MSG(again[i] == entries[i],
                           described(entries[i]) + " / " + described(again[i]));
    return 0;
}

// The controller's parameter set as a file (param_set_file): read, written from what was read,
// read again. Properties: every record has a name, none is named twice (without regard to
// case), a bad line is a problem and not a record; the file written from the records reads
// back without a problem to the same sections, names and values (a line break or zero inside a
// name or value becomes a blank); and a set made of the records compares equal to the file.
//
// A read record never holds a control character, bytes that are not UTF-8 or a value longer
// than a controller takes.
//
// Input: the set file.
#include "fuzz_support.h"
#include "links/ctrl_protocol.h"
#include "links/param_set_file.h"

#include <QSet>

namespace psf = param_set_file;

namespace {

// What a written line gives back of a text: a control character is a blank there.
QString oneLine(QString text) {
    for (QChar &c : text)
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    return text;
}

} // namespace

extern "C" int llvmFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray content(reinterpret_cast<const char *>(data), qsizetype(size));
    const psf::Contents read = psf::parse(content);
    FUZZ_CHECK(read.records.size() + read.problems.size() <= content.count('\n') + 1);
    QSet<QString> names;
    params::PARAM_LIST_T set;
    for (const psf::Record &record : read.records) {
        FUZZ_CHECK(!record.name.isEmpty());
        FUZZ_CHECK(record.value.size() <= ctrl_protocol::MAX_PARAM_VALUE_CHARS);
        FUZZ_CHECK(oneLine(record.name + record.value + record.section) ==
                   record.name + record.value + record.section);
        FUZZ_CHECK(!(record.name + record.value + record.section).contains(QChar(0xFFFD)) ||
                   content.contains("\xEF\xBF\xBD"));
        FUZZ_CHECK(!names.contains(record.name.toUpper()));
        names.insert(record.name.toUpper());
        params::param_t entry;
        entry.NAME = record.name;
        entry.VALUE = record.value;
        entry.SECTION = record.section;
        set.push_back(entry);
    }
    FUZZ_CHECK(psf::compare(set, read.records).same());

    const QByteArray written = psf::write(set);
    const psf::Contents back = psf::parse(written);
    // A file without entries is written as one without entries, which is no set to send.
    const QStringList expected =
        read.records.isEmpty() ? QStringList{psf::NO_ENTRY} : QStringList();
    FUZZ_CHECK_MSG(back.problems == expected, back.problems.join(QLatin1Char('\n')));
    FUZZ_CHECK(back.records.size() == read.records.size());
    for (qsizetype i = 0; i < back.records.size(); ++i) {
        const psf::Record &was = read.records[i];
        const psf::Record &is = back.records[i];
        FUZZ_CHECK_MSG(is.section == oneLine(was.section), is.section);
        FUZZ_CHECK_MSG(is.name == oneLine(was.name), is.name);
        FUZZ_CHECK_MSG(is.value == oneLine(was.value), is.value);
    }
    FUZZ_CHECK(psf::write(set) == written);
    return 0;
}

// The IO panel's configuration file (io_config::PARSE). Properties: every record is what its
// line says (an item's fields cut at the first four colons, its bits and device read from
// them); and a file written from the records (headers, column commands and item lines in the
// file's own form, CR LF) parses to the same records.
//
// Input: the configuration file.
#include "fuzz_support.h"
#include "links/io_config.h"

using namespace io_config;

namespace {

QByteArray written(const QList<TConfigLine> &lines) {
    QByteArray out;
    for (const TConfigLine &line : lines) {
        switch (line.KIND) {
        case TLineKind::GROUP:
            out += ('[' + line.CAPTION + ']').toUtf8();
            break;
        case TLineKind::GROUP_COLUMN:
            out += "&group";
            break;
        case TLineKind::ITEM_COLUMN:
            out += "&item";
            break;
        case TLineKind::ITEM:
            out += line.FIELDS.join(QLatin1Char(':')).toUtf8();
            break;
        }
        out += "\r\n";
    }
    return out;
}

// A line of the written file that is longer than a line is read.
bool fitsLines(const QByteArray &file) {
    for (const QByteArray &line : file.split('\n'))
        if (QString::fromUtf8(line).size() > LINE_LIMIT + 1) // with its CR
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray content(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<TConfigLine> lines = PARSE(content);
    FUZZ_CHECK(lines.size() <= content.count('\n') + 1);
    for (const TConfigLine &line : lines) {
        if (line.KIND == TLineKind::GROUP) {
            FUZZ_CHECK(line.CAPTION.size() <= LINE_LIMIT - 1);
            continue;
        }
        if (line.KIND != TLineKind::ITEM)
            continue;
        FUZZ_CHECK(line.FIELDS.size() == 5);
        for (int i = 0; i < 4; ++i)
            FUZZ_CHECK(!line.FIELDS[i].contains(QLatin1Char(':')));
        qint32 bits = 0;
        FUZZ_CHECK(line.BITS_OK == TO_BITS(line.FIELDS[3], bits) && line.BITS == bits);
        FUZZ_CHECK(line.BITS_OK || line.BITS == 0);
        FUZZ_CHECK(line.DEVICE == IO_DEVICE(line.FIELDS[4]));
        FUZZ_CHECK(line.DEVICE >= -1 && line.DEVICE <= 1);
        const QString first = line.FIELDS.join(QLatin1Char(':')).left(1);
        FUZZ_CHECK(first != QLatin1String(";") && first != QLatin1String("@") &&
                   first != QLatin1String("[") && first != QLatin1String("&"));
    }
    const QByteArray file = written(lines);
    if (fitsLines(file))
        FUZZ_CHECK(PARSE(file) == lines);
    return 0;
}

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
        switch (line.kind) {
        case TLineKind::GROUP:
            out += ('[' + line.CAPTION + ']').toUtf8();
            break;
        case TLineKind::GroupColumn:
            out += "&group";
            break;
        case TLineKind::ItemColumn:
            out += "&item";
            break;
        case TLineKind::ITEM:
            out += line.fields.join(QLatin1Char(':')).toUtf8();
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

extern "C" int llvmFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray content(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<TConfigLine> lines = parse(content);
    FUZZ_CHECK(lines.size() <= content.count('\n') + 1);
    for (const TConfigLine &line : lines) {
        if (line.kind == TLineKind::GROUP) {
            FUZZ_CHECK(line.CAPTION.size() <= LINE_LIMIT - 1);
            continue;
        }
        if (line.kind != TLineKind::ITEM)
            continue;
        FUZZ_CHECK(line.fields.size() == 5);
        for (int i = 0; i < 4; ++i)
            FUZZ_CHECK(!line.fields[i].contains(QLatin1Char(':')));
        qint32 bits = 0;
        FUZZ_CHECK(line.bitsOk == toBits(line.fields[3], bits) && line.bits == bits);
        FUZZ_CHECK(line.bitsOk || line.bits == 0);
        FUZZ_CHECK(line.device == IO_DEVICE(line.fields[4]));
        FUZZ_CHECK(line.device >= -1 && line.device <= 1);
        const QString first = line.fields.join(QLatin1Char(':')).left(1);
        FUZZ_CHECK(first != QLatin1String(";") && first != QLatin1String("@") &&
                   first != QLatin1String("[") && first != QLatin1String("&"));
    }
    const QByteArray file = written(lines);
    if (fitsLines(file))
        FUZZ_CHECK(parse(file) == lines);
    return 0;
}

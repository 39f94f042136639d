// The LX200 stream parser and the answers. Properties: a stream cut into two reads at any point
// gives the same commands as in one read; a command's text never holds its delimiters nor
// passes the parser's limit; every answer to a query is one of the hand box's forms (a single
// "P", "0" or "1", or text ending in '#'), and an RA or Dec answer reads back to the position
// it was made from (within its precision).
//
// Input: byte 0 chooses where the stream is cut, the rest is the stream.
#include "fuzz_support.h"
#include "links/lx200_protocol.h"

#include <cmath>

using namespace lx200;

namespace {

QByteArray texts(const QList<Lx200Command> &commands) {
    QByteArray out;
    for (const Lx200Command &c : commands)
        out += QByteArray::number(int(c.kind)) + ':' + c.text + '\n';
    return out;
}

void checkAnswers(const QList<Lx200Command> &commands) {
    Context context;
    for (const Lx200Command &c : commands) {
        FUZZ_CHECK(!c.text.contains('#') && c.text.size() <= Parser::MAX_COMMAND);
        if (c.valid && (c.kind == Command::SetRa || c.kind == Command::SetDec)) {
            context.ra = c.kind == Command::SetRa ? c.angle : context.ra;
            context.dec = c.kind == Command::SetDec ? c.angle : context.dec;
            const QByteArray ra = formatRa(context.ra, true), dec = formatDec(context.dec, true);
            const auto raBack = readRa(ra.chopped(1));
            const auto decBack = readAngle(dec.chopped(1), 90);
            FUZZ_CHECK_MSG(raBack && decBack, QString::fromLatin1(ra + ' ' + dec));
            const double dra = std::fmod(std::abs(*raBack - context.ra) + 648000, 1296000) - 648000;
            FUZZ_CHECK_MSG(std::abs(dra) <= 7.6 && std::abs(*decBack - context.dec) <= 0.51,
                           QString::fromLatin1(c.text));
        }
        const std::optional<QByteArray> a = answer(c, context);
        if (!a)
            continue;
        FUZZ_CHECK_MSG(*a == "P" || *a == "0" || *a == "1" || a->endsWith('#'),
                       QString::fromLatin1(c.text + " -> " + *a));
    }
}

} // namespace

extern "C" int llvmFuzzerTestOneInput(const uint8_t *data, size_t size) {
    mrfuzz::TBytes bytes(data, size);
    const quint8 cut = bytes.byte();
    const QByteArray stream = bytes.rest();
    Parser whole;
    const QList<Lx200Command> once = whole.feed(stream);
    Parser split;
    const qsizetype at = stream.isEmpty() ? 0 : cut % (stream.size() + 1);
    QList<Lx200Command> twice = split.feed(stream.left(at));
    twice += split.feed(stream.mid(at));
    FUZZ_CHECK(texts(once) == texts(twice));
    FUZZ_CHECK(whole.pending() == split.pending());
    checkAnswers(once);
    return 0;
}

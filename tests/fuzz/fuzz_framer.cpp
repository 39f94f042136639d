// Cutting messages out of a TCP byte stream (framing::TFramer), both policies. Properties: the
// messages do not depend on how the reads cut the stream (fed whole or in pieces of any size);
// every message carries its own length, the link's length for the controller link and 4 to
// 128 for planetarium clients; messages come out in stream order without overlapping; a framer
// that has failed gives nothing more; the bytes kept between reads stay below a message.
//
// Input: byte 0 chooses the policy (even: controller link, 24 bytes, odd: planetarium client),
// byte 1 the number of piece sizes that follow (0 to 15), then the piece sizes (1 to 64 bytes,
// used in turn), then the stream.
#include "frame/le_bytes.h"
#include "fuzz_support.h"
#include "links/framing.h"

#include <vector>

using framing::TBadLength;
using framing::TFramer;

extern "C" int llvmFuzzerTestOneInput(const uint8_t *data, size_t size) {
    mrfuzz::TBytes input(data, size);
    const bool controller = (input.byte() & 1) == 0;
    std::vector<int> pieces;
    for (int n = input.byte() % 16; n > 0; --n)
        pieces.push_back(input.byte() % 64 + 1);
    const QByteArray stream = input.rest();
    const int expected = controller ? 24 : 20;
    const TBadLength policy = controller ? TBadLength::DROP : TBadLength::DISCONNECT;

    TFramer whole(expected, policy);
    const QList<QByteArray> once = whole.feed(stream);

    TFramer cut(expected, policy);
    QList<QByteArray> inPieces;
    qsizetype at = 0;
    for (size_t k = 0; at < stream.size(); ++k) {
        const int n = pieces.empty() ? 1 : pieces[k % pieces.size()];
        const bool failedBefore = cut.failed();
        const QList<QByteArray> got = cut.feed(stream.mid(at, n));
        FUZZ_CHECK(!failedBefore || got.isEmpty());
        inPieces += got;
        at += n;
        // Under the controller link's policy only a message's beginning waits for its rest.
        FUZZ_CHECK(!controller || cut.pending() < expected);
        FUZZ_CHECK(cut.pending() <= TFramer::MAX_LENGTH);
    }
    FUZZ_CHECK(once == inPieces);
    FUZZ_CHECK(whole.failed() == cut.failed());
    FUZZ_CHECK(controller ? !whole.failed() : true);

    qsizetype from = 0;
    for (const QByteArray &message : once) {
        const int length = le_bytes::read16(message, 0);
        FUZZ_CHECK(length == message.size());
        if (controller)
            FUZZ_CHECK(length == expected);
        else
            FUZZ_CHECK(length >= TFramer::MIN_LENGTH && length <= TFramer::MAX_LENGTH);
        const qsizetype found = stream.indexOf(message, from);
        FUZZ_CHECK(found >= 0);
        from = found + message.size();
    }
    return 0;
}

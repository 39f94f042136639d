#include "framing.h"

#include "frame/le_bytes.h"

namespace framing {

namespace {

// Bytes of a header: the length (0-1) and the message type (2-3).
constexpr qsizetype HEADER_BYTES = 4;

// The message types of the controller link, in both directions.
bool knownType(quint16 type) {
    return type == 0 || type == 2 || type == 3 || type == 4;
}

} // namespace

TFramer::TFramer(int expected, TBadLength onBad, int maxBuffered)
    : expected(expected), onBad(onBad), maxBuffered(maxBuffered) {}

void TFramer::reset() {
    buffer.clear();
    failed_ = false;
    hunting = false;
}

qsizetype TFramer::nextHeader(qsizetype from) const {
    for (qsizetype at = from; at + HEADER_BYTES <= buffer.size(); ++at)
        if (le_bytes::read16(buffer, at) == expected && knownType(le_bytes::read16(buffer, at + 2)))
            return at;
    return -1;
}

QList<QByteArray> TFramer::feed(const QByteArray &bytes) {
    QList<QByteArray> messages;
    if (failed_)
        return messages;
    buffer.append(bytes);

    qsizetype pos = 0;
    for (;;) {
        if (hunting) {
            const qsizetype next = nextHeader(pos);
            if (next < 0) {
                // The last bytes may still begin a header whose rest comes with the next read.
                pos = qMax(pos, buffer.size() - (HEADER_BYTES - 1));
                break;
            }
            pos = next;
            hunting = false;
        }
        if (buffer.size() - pos < 2)
            break;
        const int length = le_bytes::read16(buffer, pos);
        if (onBad == TBadLength::DROP) {
            if (length != expected) {
                // Not a message of this link: the next one starts at a plausible header, which
                // may well lie inside this same read.
                hunting = true;
                ++pos;
                continue;
            }
        } else if (length < MIN_LENGTH || length > MAX_LENGTH) {
            failed_ = true;
            buffer.clear();
            return messages;
        }
        if (buffer.size() - pos < length)
            break; // the rest of this message comes with a later read
        messages.append(buffer.mid(pos, length));
        pos += length;
    }
    buffer.remove(0, pos);
    if (buffer.size() > maxBuffered) {
        // The rest of the dropped message would follow: look for a header again.
        buffer.clear();
        hunting = onBad == TBadLength::DROP;
    }
    return messages;
}

} // namespace framing

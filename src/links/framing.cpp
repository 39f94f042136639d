#include "framing.h"

#include "frame/le_bytes.h"

namespace framing {

TFramer::TFramer(int expected, TBadLength onBad, int maxBuffered)
    : expected(expected), onBad(onBad), maxBuffered(maxBuffered) {}

void TFramer::RESET() {
    buffer.clear();
    failed = false;
}

QList<QByteArray> TFramer::FEED(const QByteArray &bytes) {
    QList<QByteArray> messages;
    if (failed)
        return messages;
    buffer.append(bytes);

    qsizetype pos = 0;
    while (buffer.size() - pos >= 2) {
        const int length = le_bytes::read16(buffer, pos);
        if (onBad == TBadLength::DROP) {
            if (length != expected) {
                // Nothing after a bad length can be trusted to start a message: resynchronise
                // at the next read.
                buffer.clear();
                return messages;
            }
        } else if (length < MIN_LENGTH || length > MAX_LENGTH) {
            failed = true;
            buffer.clear();
            return messages;
        }
        if (buffer.size() - pos < length)
            break; // the rest of this message comes with a later read
        messages.append(buffer.mid(pos, length));
        pos += length;
    }
    buffer.remove(0, pos);
    if (buffer.size() > maxBuffered)
        buffer.clear();
    return messages;
}

} // namespace framing

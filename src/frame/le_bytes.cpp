/*
 * Moves integers between byte buffers and quint32 through a four-byte scratch array, clipping the
 * wanted range to the buffer first.
 */
#include "le_bytes.h"

#include <QtEndian>

#include <algorithm>

namespace le_bytes {

quint32 read(QByteArrayView bytes, qsizetype base, qsizetype count) {
    uchar raw[4] = {}; // bytes outside the buffer stay 0
    if (count > 0 && base < bytes.size()) {
        const qsizetype first = std::max<qsizetype>(base, 0);
        const qsizetype end = std::min(bytes.size(), base + std::min<qsizetype>(count, 4));
        // With base -1 the buffer's first byte belongs in raw[1], hence the shift by first - base.
        if (end > first)
            std::copy(bytes.begin() + first, bytes.begin() + end, raw + (first - base));
    }
    return qFromLittleEndian<quint32>(raw);
}

void write(QByteArray &bytes, qsizetype base, qsizetype count, quint32 value) {
    if (count <= 0 || base >= bytes.size())
        return;
    uchar raw[4];
    qToLittleEndian(value, raw);
    const qsizetype first = std::max<qsizetype>(base, 0);
    // Taking the minimum before adding base keeps a huge count from overflowing the sum.
    const qsizetype end = base + std::min(count, bytes.size() - base);
    for (qsizetype at = first; at < end; ++at)
        bytes[at] = at - base < 4 ? char(raw[at - base]) : '\0';
}

} // namespace le_bytes

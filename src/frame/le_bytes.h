#pragma once
// Little-endian integers in byte buffers: the one place that puts numbers into message bytes
// and file headers and takes them out again. Every format the program reads or writes (both
// TCP links, WAV headers) stores its integers least significant byte first.
//
// Positions outside the buffer are tolerated, so that a short or damaged message can never
// make a reader or writer step past its end: a read takes them as zero bytes, a write skips
// them.
#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

namespace le_bytes {

// The number in the `count` bytes from index `base`, least significant byte first, in 32-bit
// unsigned arithmetic: bytes past the fourth weigh 256^i, which is 0 modulo 2^32, so only the
// first four count. count <= 0 gives 0.
quint32 read(QByteArrayView bytes, qsizetype base, qsizetype count);

// Stores `value` in the `count` bytes from index `base`, least significant byte first; bytes
// past the fourth get 0. count <= 0 writes nothing.
void write(QByteArray &bytes, qsizetype base, qsizetype count, quint32 value);

inline quint16 read16(QByteArrayView bytes, qsizetype base) {
    return quint16(read(bytes, base, 2));
}
inline quint32 read32(QByteArrayView bytes, qsizetype base) {
    return read(bytes, base, 4);
}
inline void write16(QByteArray &bytes, qsizetype base, quint16 value) {
    write(bytes, base, 2, value);
}
inline void write32(QByteArray &bytes, qsizetype base, quint32 value) {
    write(bytes, base, 4, value);
}

} // namespace le_bytes

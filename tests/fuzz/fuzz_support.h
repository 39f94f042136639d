#pragma once
// What the fuzz targets share: a property check that ends the program with a message when it
// does not hold (libFuzzer then keeps the input, and the corpus replay fails), the fuzzer's
// bytes read piece by piece, and the application object some code under test needs.
#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>

// Ends the program when `cond` is false, naming the property and where it is checked.
#define FUZZ_CHECK(cond) ((cond) ? void(0) : ::mrfuzz::failed(#cond, __FILE__, __LINE__, {}))
// The same, with a text that tells more about the case.
#define FUZZ_CHECK_MSG(cond, text)                                                                 \
    ((cond) ? void(0) : ::mrfuzz::failed(#cond, __FILE__, __LINE__, (text)))

namespace mrfuzz {

[[noreturn]] void failed(const char *property, const char *file, int line, const QString &text);

// The fuzzer's input, taken from the front.
class TBytes {
public:
    TBytes(const uint8_t *data, size_t size) : data(data), size(size) {}
    bool empty() const { return at >= size; }
    size_t left() const { return size - at; }
    // The next byte, 0 when none is left.
    quint8 byte();
    // The next n bytes (fewer at the end).
    QByteArray take(size_t n);
    // Everything that is left.
    QByteArray rest();

private:
    const uint8_t *data;
    size_t size;
    size_t at = 0;
};

// A column of a catalogue or observing-list line: no separator of those files, no line feed.
bool isCatalogueWord(const QString &text);

// Creates the one application object of the process (timers, the event loop) when there is
// none yet.
void ensureApplication();

// Distance of two 32-bit angle fields in steps of the wire (2^32 = full circle), the shorter
// way round.
quint32 wireDistance(qint32 a, qint32 b);

// Steps a 32-bit float reading of a wire angle may be off when it is sent back: a relative
// 2^-22 of the value and one for the last rounding.
quint32 floatTolerance(qint32 raw);

} // namespace mrfuzz

/*
 * Helpers shared by fuzz targets: reading the input bytewise or in chunks from one advancing
 * position, reporting a broken property and aborting, and computing angle distances and
 * tolerances.
 */
#include "fuzz_support.h"

#include "sky/catalogue.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

namespace mrfuzz {

void failed(const char *property, const char *file, int line, const QString &text) {
    std::fprintf(stderr, "%s:%d: property does not hold: %s\n", file, line, property);
    if (!text.isEmpty())
        std::fprintf(stderr, "  %s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
    std::abort();
}

quint8 TBytes::byte() {
    return at < size ? data[at++] : 0;
}

QByteArray TBytes::take(size_t n) {
    n = qMin(n, left());
    QByteArray out(reinterpret_cast<const char *>(data + at), qsizetype(n));
    at += n;
    return out;
}

QByteArray TBytes::rest() {
    return take(left());
}

void ensureApplication() {
    if (QCoreApplication::instance())
        return;
    // QCoreApplication keeps references to argc and argv, so both must outlive this call.
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    new QCoreApplication(argc, argv); // lives as long as the process
}

quint32 wireDistance(qint32 a, qint32 b) {
    // Unsigned subtraction wraps: 2147483647 and -2147483648 give d = 4294967295, and the other
    // way round is 1.
    const quint32 d = quint32(a) - quint32(b);
    return qMin(d, quint32(0) - d);
}

quint32 floatTolerance(qint32 raw) {
    // Negated as a double because -2^31 has no positive qint32; that value yields 512 + 1 = 513.
    const double magnitude = raw < 0 ? -double(raw) : double(raw);
    return quint32(magnitude / 4194304.0) + 1; // 2^22
}

bool isCatalogueWord(const QString &text) {
    for (const QChar c : text)
        if (catalogue::isSeparator(c) || c == QLatin1Char('\n'))
            return false;
    return true;
}

} // namespace mrfuzz

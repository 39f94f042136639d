// The orbital elements file (planets::PARSE_ELEMENTS). Properties: a body the file does not
// have leaves the caller's elements alone; a body's elements are all finite; and a file written
// from the bodies that were read (name line and rates line, every number to its full
// precision) reads back to exactly the same elements, body by body.
//
// Input: the elements file.
#include "fuzz_support.h"
#include "sky/convert.h"
#include "sky/planets.h"

#include <QSet>

#include <cmath>
#include <optional>

using planets::T_ELEMENT;

namespace {

constexpr double UNSET = 1.25e300; // elements no body of a real file has

std::array<double, 12> fields(const T_ELEMENT &e) {
    return {e.A, e.E, e.I, e.L, e.LP, e.LN, e.AC, e.EC, e.IC, e.LC, e.LPC, e.LNC};
}

T_ELEMENT unset() {
    T_ELEMENT e;
    e.A = e.E = e.I = e.L = e.LP = e.LN = e.AC = e.EC = e.IC = e.LC = e.LPC = e.LNC = UNSET;
    return e;
}

bool same(const T_ELEMENT &a, const T_ELEMENT &b) {
    return fields(a) == fields(b);
}

// The body's elements; nullopt when the file does not have it or a number of it is malformed.
std::optional<T_ELEMENT> read(const QByteArray &content, const QString &name) {
    T_ELEMENT e = unset();
    try {
        planets::parseElements(content, name, e);
    } catch (const convert::EConvertError &) {
        return std::nullopt;
    }
    if (same(e, unset()))
        return std::nullopt;
    for (double v : fields(e))
        FUZZ_CHECK(std::isfinite(v));
    return e;
}

QByteArray numbers(const std::array<double, 12> &f, int from) {
    QByteArray line;
    for (int i = from; i < from + 6; ++i)
        line += ' ' + QByteArray::number(f[std::size_t(i)], 'g', 17);
    return line;
}

} // namespace

extern "C" int llvmFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray content(reinterpret_cast<const char *>(data), qsizetype(size));
    // The canonical bodies and the names the file's first lines give.
    QStringList names(planets::PLANET_NAMES.begin(), planets::PLANET_NAMES.end());
    names << QStringLiteral("Earth");
    const QList<QByteArray> lines = content.split('\n');
    for (qsizetype i = 0; i < qMin<qsizetype>(lines.size(), 16); ++i)
        names << planets::ELEMENT(1, QString::fromUtf8(lines[i]).remove(QLatin1Char('\r')));
    QSet<QString> seen;
    QByteArray file;
    QList<QPair<QString, T_ELEMENT>> bodies;
    for (const QString &name : names) {
        if (name.isEmpty() || name.startsWith(QLatin1Char('#')) ||
            seen.contains(name.toCaseFolded()))
            continue;
        seen.insert(name.toCaseFolded());
        const std::optional<T_ELEMENT> e = read(content, name);
        if (!e)
            continue;
        bodies << qMakePair(name, *e);
        file += name.toUtf8() + numbers(fields(*e), 0) + "\r\n" + numbers(fields(*e), 6) + "\r\n";
    }
    for (const auto &[name, e] : bodies) {
        const std::optional<T_ELEMENT> again = read(file, name);
        FUZZ_CHECK_MSG(again && same(*again, e),
                       name + QStringLiteral("\n") + QString::fromUtf8(file));
    }
    return 0;
}

// The shipped data files: every catalogue line reads back through the catalogue grammar and
// the coordinate parsers and agrees with the source tables; the elements file holds every body.
#include "sky/convert.h"
#include "sky/planets.h"

#include "qstring_print.h"
#include "test_env.h"

#include <QHash>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>

namespace {

const QString kData = QStringLiteral(MR_SOURCE_DIR "/data/");
const QString kSource = QStringLiteral(MR_SHARED_DATA_DIR "/");

struct CatalogueObject {
    QString section;
    QString name; // "_" already turned into blanks
    QString ra;
    QString dec;
};

bool isSep(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// The catalogue word splitter: drops P characters and leading separators from LN, answers the
// 1-based position of the first separator in what is left, 0 when there is none.
int nextWord(QString &ln, int p) {
    ln.remove(0, p);
    qsizetype k = 0;
    while (k < ln.size() && isSep(ln.at(k)))
        ++k;
    ln.remove(0, k);
    for (qsizetype i = 0; i < ln.size(); ++i)
        if (isSep(ln.at(i)))
            return int(i) + 1;
    return 0;
}

// Reads a catalogue file with the catalogue window's grammar.
std::vector<CatalogueObject> readCatalogue(const QString &path) {
    const QStringList lines = QString::fromUtf8(mrtest::readFile(path)).split(QLatin1Char('\n'));
    std::vector<CatalogueObject> out;
    QString section;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (i == lines.size() - 1 && line.isEmpty())
            break; // after the last line end
        if (line.startsWith(QLatin1Char('['))) {
            section = line.mid(1, line.size() - 2);
            continue;
        }
        CatalogueObject o;
        o.section = section;
        int p = nextWord(line, 0);
        o.name = p > 0 ? line.left(p - 1) : QString();
        p = nextWord(line, p);
        o.ra = p > 0 ? line.left(p - 1) : QString();
        p = nextWord(line, p);
        o.dec = p > 0 ? line.left(p - 1) : line;
        o.name.replace(QLatin1Char('_'), QLatin1Char(' '));
        out.push_back(o);
    }
    return out;
}

// Source positions by object name: "05 34 31.97" / "+22 00 52.1" in arcseconds of angle.
struct SourcePos {
    double ra;
    double dec;
};
double sexagesimal(const QString &text) {
    const QString t = text.trimmed();
    const bool negative = t.startsWith(QLatin1Char('-'));
    const QStringList p = t.mid(t.startsWith(QLatin1Char('+')) || negative ? 1 : 0)
                              .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const double v =
        p.value(0).toDouble() * 3600 + p.value(1).toDouble() * 60 + p.value(2).toDouble();
    return negative ? -v : v;
}
QHash<QString, SourcePos> readSource(const QString &file, QStringList *skipped = nullptr) {
    QHash<QString, SourcePos> out;
    const QStringList lines =
        QString::fromUtf8(mrtest::readFile(kSource + file)).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList f = line.split(QLatin1Char('\t'));
        if (f.value(3) == QStringLiteral("Dup") || f.value(3) == QStringLiteral("NonEx")) {
            if (skipped)
                skipped->append(f.at(0));
            continue;
        }
        out.insert(f.at(0), {sexagesimal(f.value(1)) * 15, sexagesimal(f.value(2))});
    }
    return out;
}

// Every object: three words that fit the list columns, coordinates that pass the editors'
// masks and parse, and agree with the source within the tenth of a second the forms keep.
void checkCatalogue(const std::vector<CatalogueObject> &objects,
                    const QHash<QString, SourcePos> &source) {
    for (const CatalogueObject &o : objects) {
        SCOPED_TRACE(o.name.toStdString());
        ASSERT_FALSE(o.section.isEmpty());
        ASSERT_FALSE(o.name.isEmpty());
        EXPECT_LE(o.name.size(), 50);
        EXPECT_LE(o.ra.size(), 15);
        EXPECT_LE(o.dec.size(), 15);
        EXPECT_TRUE(convert::CHECK_FORMAT(o.ra, convert::RA_FORMAT)) << o.ra.toStdString();
        EXPECT_TRUE(convert::CHECK_FORMAT(o.dec, convert::DEC_FORMAT)) << o.dec.toStdString();
        double ra = 0;
        double dec = 0;
        ASSERT_NO_THROW(ra = convert::HOURTOREAL(o.ra));
        ASSERT_NO_THROW(dec = convert::DEGTOREAL(o.dec));
        ASSERT_TRUE(source.contains(o.name));
        const SourcePos want = source.value(o.name);
        // Truncation only: the text is at most a tenth of a second (1.5" of RA) below.
        EXPECT_LE(ra, want.ra + 1e-6);
        EXPECT_GT(ra, want.ra - 1.5 - 1e-6);
        EXPECT_LE(std::fabs(dec), std::fabs(want.dec) + 1e-6);
        EXPECT_GT(std::fabs(dec), std::fabs(want.dec) - 0.1 - 1e-6);
        EXPECT_EQ(dec < 0 || o.dec.startsWith(QLatin1Char('-')), want.dec < 0);
    }
}

TEST(DataFiles, MessierCatalogue) {
    const auto objects = readCatalogue(kData + QStringLiteral("messier.lst"));
    ASSERT_EQ(objects.size(), 110u);
    EXPECT_EQ(objects.front().section, QStringLiteral("Messier"));
    EXPECT_EQ(objects.front().name, QStringLiteral("M1"));
    EXPECT_EQ(objects.back().name, QStringLiteral("M110"));
    checkCatalogue(objects, readSource(QStringLiteral("messier.tsv")));
}

TEST(DataFiles, NgcIcCatalogue) {
    const auto objects = readCatalogue(kData + QStringLiteral("HCNGC.lst"));
    QStringList skipped;
    const auto source = readSource(QStringLiteral("ngc.tsv"), &skipped);
    ASSERT_EQ(objects.size(), size_t(source.size()));
    QStringList sections;
    for (const auto &o : objects) {
        if (sections.isEmpty() || sections.last() != o.section)
            sections << o.section;
        EXPECT_TRUE(o.name.startsWith(o.section + QLatin1Char(' '))) << o.name.toStdString();
    }
    EXPECT_EQ(sections, QStringList({QStringLiteral("NGC"), QStringLiteral("IC")}));
    for (const auto &o : objects)
        ASSERT_FALSE(skipped.contains(o.name)) << o.name.toStdString();
    checkCatalogue(objects, source);
}

// Catalogue and elements files are text with CR LF line ends and no byte-order mark.
TEST(DataFiles, LineEndsAndEncoding) {
    for (const char *name : {"messier.lst", "HCNGC.lst", "p_elem_t2.txt"}) {
        const QByteArray bytes = mrtest::readFile(kData + QString::fromUtf8(name));
        ASSERT_FALSE(bytes.isEmpty()) << name;
        EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF")) << name;
        EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n")) << name;
        EXPECT_TRUE(bytes.endsWith("\r\n")) << name;
    }
}

TEST(DataFiles, ElementsFileHoldsEveryBody) {
    const QString path = kData + QStringLiteral("p_elem_t2.txt");
    for (int k = 1; k < planets::PLANET_COUNT; ++k) {
        planets::T_ELEMENT e;
        ASSERT_NO_THROW(planets::GET_ELEMENTS(path, planets::PLANET_NAMES[k], e));
        EXPECT_GT(e.A, 0.3) << planets::PLANET_NAMES[k].toStdString();
        EXPECT_NE(e.LC, 0) << planets::PLANET_NAMES[k].toStdString();
    }
    planets::T_ELEMENT earth;
    planets::GET_ELEMENTS(path, QStringLiteral("Earth"), earth);
    EXPECT_NEAR(earth.A, 1.0, 1e-6);
    // The program folder carries the same file.
    EXPECT_EQ(mrtest::readFile(planets::ELEMENTS_FILE()), mrtest::readFile(path));
}

} // namespace

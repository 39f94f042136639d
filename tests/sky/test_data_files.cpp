// The shipped data files: every catalogue line reads back through the catalogue grammar and
// the coordinate parsers and agrees with the source tables; the elements file holds every body.
#include "frame/system_init.h"
#include "sky/catalogue.h"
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
const QString kSource = QStringLiteral(MR_SOURCE_DATA_DIR "/");

// Reads a catalogue file with the catalogue window's own reader.
catalogue::TObject_list readCatalogue(const QString &path) {
    return catalogue::readCatalogue(path);
}

bool sameObject(const catalogue::Obj &a, const catalogue::Obj &b) {
    return a.CAT == b.CAT && a.NAME == b.NAME && a.RA == b.RA && a.DEC == b.DEC;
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
void checkCatalogue(const catalogue::TObject_list &objects,
                    const QHash<QString, SourcePos> &source) {
    for (const catalogue::Obj &o : objects) {
        SCOPED_TRACE(o.NAME.toStdString());
        ASSERT_FALSE(o.CAT.isEmpty());
        ASSERT_FALSE(o.NAME.isEmpty());
        EXPECT_LE(o.NAME.size(), 50);
        EXPECT_LE(o.RA.size(), 15);
        EXPECT_LE(o.DEC.size(), 15);
        EXPECT_TRUE(convert::CHECK_FORMAT(o.RA, convert::RA_FORMAT)) << o.RA.toStdString();
        EXPECT_TRUE(convert::CHECK_FORMAT(o.DEC, convert::DEC_FORMAT)) << o.DEC.toStdString();
        double ra = 0;
        double dec = 0;
        ASSERT_NO_THROW(ra = convert::HOURTOREAL(o.RA));
        ASSERT_NO_THROW(dec = convert::DEGTOREAL(o.DEC));
        ASSERT_TRUE(source.contains(o.NAME));
        const SourcePos want = source.value(o.NAME);
        // Truncation only: the text is at most a tenth of a second (1.5" of RA) below.
        EXPECT_LE(ra, want.ra + 1e-6);
        EXPECT_GT(ra, want.ra - 1.5 - 1e-6);
        EXPECT_LE(std::fabs(dec), std::fabs(want.dec) + 1e-6);
        EXPECT_GT(std::fabs(dec), std::fabs(want.dec) - 0.1 - 1e-6);
        EXPECT_EQ(dec < 0 || o.DEC.startsWith(QLatin1Char('-')), want.dec < 0);
    }
}

TEST(DataFiles, MessierCatalogue) {
    const auto objects = readCatalogue(kData + QStringLiteral("messier.lst"));
    ASSERT_EQ(objects.size(), 110);
    EXPECT_EQ(objects.front().CAT, QStringLiteral("Messier"));
    EXPECT_EQ(objects.front().NAME, QStringLiteral("M1"));
    EXPECT_EQ(objects.back().NAME, QStringLiteral("M110"));
    checkCatalogue(objects, readSource(QStringLiteral("messier.tsv")));
}

TEST(DataFiles, NgcIcCatalogue) {
    const auto objects = readCatalogue(kData + QStringLiteral("HCNGC.lst"));
    QStringList skipped;
    const auto source = readSource(QStringLiteral("ngc.tsv"), &skipped);
    ASSERT_EQ(objects.size(), source.size());
    for (const auto &o : objects)
        EXPECT_TRUE(o.NAME.startsWith(o.CAT + QLatin1Char(' '))) << o.NAME.toStdString();
    EXPECT_EQ(catalogue::sections(objects),
              QStringList({QStringLiteral("NGC"), QStringLiteral("IC")}));
    for (const auto &o : objects)
        ASSERT_FALSE(skipped.contains(o.NAME)) << o.NAME.toStdString();
    checkCatalogue(objects, source);
}

// The default catalogue: the computed planets first, then the two other catalogues whole.
TEST(DataFiles, ObjectsCatalogueJoinsPlanetsMessierNgcAndIc) {
    const auto objects = readCatalogue(kData + QStringLiteral("objects.lst"));
    EXPECT_EQ(catalogue::sections(objects),
              QStringList({QStringLiteral("PLANETS"), QStringLiteral("Messier"),
                           QStringLiteral("NGC"), QStringLiteral("IC")}));
    // One placeholder line, so that the section is listed; its empty name is never found.
    const auto planets = catalogue::sectionObjects(objects, QStringLiteral("PLANETS"));
    ASSERT_EQ(planets.size(), 1);
    EXPECT_TRUE(planets.front().NAME.isEmpty());
    EXPECT_TRUE(catalogue::isPlanets(planets.front().CAT));

    const auto rest = readCatalogue(kData + QStringLiteral("messier.lst")) +
                      readCatalogue(kData + QStringLiteral("HCNGC.lst"));
    ASSERT_EQ(objects.size(), rest.size() + 1);
    for (qsizetype i = 0; i < rest.size(); ++i)
        ASSERT_TRUE(sameObject(objects.at(i + 1), rest.at(i))) << rest.at(i).NAME.toStdString();
    // The program folder carries the same file.
    EXPECT_EQ(mrtest::readFile(system_init::EXTEND_PATH(QStringLiteral("objects.lst"))),
              mrtest::readFile(kData + QStringLiteral("objects.lst")));
}

// Catalogue and elements files are text with CR LF line ends and no byte-order mark.
TEST(DataFiles, LineEndsAndEncoding) {
    for (const char *name : {"messier.lst", "HCNGC.lst", "objects.lst", "p_elem_t2.txt"}) {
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
    EXPECT_EQ(mrtest::readFile(planets::elementsFile()), mrtest::readFile(path));
}

} // namespace

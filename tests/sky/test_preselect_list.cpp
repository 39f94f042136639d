// The preselect file: lines read into entries, entries written back (names with "_"), the
// round trip through a file, and the position an entry is sent with (planets computed for the
// moment of sending).
#include "frame/language.h"
#include "sky/catalogue.h"
#include "sky/convert.h"
#include "sky/planets.h"
#include "sky/preselect_list.h"

#include "qstring_print.h"
#include "test_env.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace preselect_list {
void PrintTo(const TEntry &e, std::ostream *os) {
    *os << "{" << e.NAME.toStdString() << "|" << e.RA.toStdString() << "|" << e.DEC.toStdString()
        << "}";
}
} // namespace preselect_list

using namespace preselect_list;

namespace {

TEST(PreselectFile, LinesBecomeEntries) {
    const struct {
        const char *line;
        TEntry want;
    } cases[] = {
        {"M_31 0h42m44.3s 41d16'09.0\"", {"M 31", "0h42m44.3s", "41d16'09.0\""}},
        {"M_31 0h42m44.3s 41d16'09.0\" the rest is ignored",
         {"M 31", "0h42m44.3s", "41d16'09.0\""}},
        {"\t M31\t\t0h42m44.3s  41d16'09.0\"", {"M31", "0h42m44.3s", "41d16'09.0\""}},
        // A last word runs to the end of the line; missing words are empty.
        {"M31", {"M31", "", ""}},
        {"M31 0h42m44.3s", {"M31", "0h42m44.3s", ""}},
        {"", {"", "", ""}},
        {" \t  ", {"", "", ""}},
        // Lines that end in two or more separators.
        {"M31  \t", {"M31", "", ""}},
        {"M31 0h42m44.3s \t ", {"M31", "0h42m44.3s", ""}},
        {"M31 0h42m44.3s 41d16'09.0\"\t\t ", {"M31", "0h42m44.3s", "41d16'09.0\""}},
        // No headers here: a line starting with "[" is an entry.
        {"[Messier]", {"[Messier]", "", ""}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(readEntry(QString::fromUtf8(c.line)), c.want);
    }
}

TEST(PreselectFile, SaveThenLoadGivesTheEntriesWithoutSurroundingBlanks) {
    const TEntries entries = {
        {"M 31", "  0h42m44.3s", "    41d16'09.0\""},
        {QString("M 42").leftJustified(50), "5h35m17.3s", "-5d23'28.0\""}, // from the catalogue
        {"my_star", "1h00m00.0s", "1d00'00.0\""},                          // "_" comes back as " "
        {"Vega", "", ""},
        {"", "", ""},
        {QString(60, u'n'), "18h36m56.3s", "38d47'01.2\""}, // longer than its column
        {"Wide", "123456789012345", "2d00'00.0\""},         // RA fills its column
        {"Wider", "1234567890123456789", "3d00'00.0\""},    // RA beyond its column
    };
    const QByteArray file = formatPreselect(entries);
    EXPECT_TRUE(file.startsWith("M_31 0h42m44.3s       41d16'09.0\"\r\n"
                                "M_42 5h35m17.3s     -5d23'28.0\"\r\n"
                                "my_star 1h00m00.0s     1d00'00.0\"\r\n"
                                "Vega \r\n"
                                " \r\n"))
        << file.toStdString();
    EXPECT_EQ(file.count("\r\n"), entries.size());

    const TEntries back = parsePreselect(catalogue::textLines(file));
    const TEntries want = {
        {"M 31", "0h42m44.3s", "41d16'09.0\""},
        {"M 42", "5h35m17.3s", "-5d23'28.0\""},
        {"my star", "1h00m00.0s", "1d00'00.0\""},
        {"Vega", "", ""},
        {"", "", ""},
        {QString(60, u'n'), "18h36m56.3s", "38d47'01.2\""},
        {"Wide", "123456789012345", "2d00'00.0\""},
        {"Wider", "1234567890123456789", "3d00'00.0\""},
    };
    EXPECT_EQ(back, want);
}

TEST(PreselectFile, WrittenAndReadThroughAFile) {
    const QString dir = mrtest::freshDir("psl");
    const QString path = dir + "/night.psl";
    const TEntries entries = {{"M 13", "16h41m41.6s", "36d27'40.7\""}, {"Mars", "", ""}};
    writePreselect(path, entries);
    EXPECT_EQ(mrtest::readFile(path), "M_13 16h41m41.6s    36d27'40.7\"\r\nMars \r\n");
    EXPECT_EQ(readPreselect(path), entries);
    // Overwritten whole, by a shorter list too.
    writePreselect(path, {});
    EXPECT_EQ(mrtest::readFile(path), "");

    createEmpty(dir + "/new.psl");
    EXPECT_TRUE(readPreselect(dir + "/new.psl").isEmpty());

    // Failures name the file.
    for (const auto &attempt : std::initializer_list<std::function<void()>>{
             [&] { readPreselect(dir + "/missing.psl"); },
             [&] { writePreselect(dir + "/no/folder.psl", entries); },
             [&] { createEmpty(dir + "/no/folder.psl"); }}) {
        try {
            attempt();
            ADD_FAILURE() << "no error";
        } catch (const catalogue::EFileError &error) {
            EXPECT_TRUE(QString::fromLocal8Bit(error.what()).contains(dir)) << error.what();
        }
    }
}

TEST(PreselectTarget, StoredCoordinatesOrThePlanetOfTheMoment) {
    const QDateTime when(QDate(2026, 12, 15), QTime(0, 0, 59), QTimeZone::utc());
    const planets::Tp_list sky = planets::PLANET_LIST(when);
    const auto row = [&](const char *name) {
        for (const planets::Tp_row &r : sky)
            if (r[0] == QLatin1String(name))
                return r;
        return planets::Tp_row();
    };

    signals_::Tpoint_data p = target({"  M 31  ", "0h42m44.3s", "41d16'09.0\""}, when);
    EXPECT_EQ(p.NAME, "M 31");
    EXPECT_EQ(p.SRC, signals_::SRCPRE);
    EXPECT_DOUBLE_EQ(p.RA, convert::HOURTOREAL("0h42m44.3s"));
    EXPECT_DOUBLE_EQ(p.DE, convert::DEGTOREAL("41d16'09.0\""));

    // Planet names in any case, blanks around them allowed: the stored texts are not used.
    const struct {
        const char *entry, *row;
    } planetsCases[] = {{" mars ", "Mars"}, {"SATURN", "Saturn"}, {"Earth", "Sun"}, {"sun", "Sun"}};
    for (const auto &c : planetsCases) {
        SCOPED_TRACE(c.entry);
        p = target({QString::fromLatin1(c.entry), "1h00m00.0s", "1d00'00.0\""}, when);
        EXPECT_EQ(p.NAME, QString::fromLatin1(c.entry).trimmed());
        EXPECT_NEAR(p.RA, convert::HOURTOREAL(row(c.row)[1]), 1e-6);
        EXPECT_NEAR(p.DE, convert::DEGTOREAL(row(c.row)[2]), 1e-6);
    }
    // Planet names in the language in use are computed too; other names keep their
    // coordinates.
    language::OBJECT_LIST = {
        {"PLANETS", "Sonne;Merkur;Venus;Mars;Jupiter;Saturn;Uranus;Neptun;Pluto", "PLANETS", ""}};
    const struct {
        const char *entry, *row;
    } translated[] = {{"Neptun", "Neptune"}, {" sonne", "Sun"}, {"Merkur", "Mercury"}};
    for (const auto &c : translated) {
        SCOPED_TRACE(c.entry);
        EXPECT_TRUE(isPlanetName(QString::fromLatin1(c.entry)));
        p = target({QString::fromLatin1(c.entry), "1h00m00.0s", "1d00'00.0\""}, when);
        EXPECT_NEAR(p.RA, convert::HOURTOREAL(row(c.row)[1]), 1e-6);
        EXPECT_NEAR(p.DE, convert::DEGTOREAL(row(c.row)[2]), 1e-6);
    }
    p = target({"Marsh", "1h00m00.0s", "1d00'00.0\""}, when);
    EXPECT_DOUBLE_EQ(p.RA, 54000);
    EXPECT_DOUBLE_EQ(p.DE, 3600);
    language::OBJECT_LIST.clear();

    // Texts that are no position: the conversion error.
    EXPECT_THROW(target({"Vega", "", ""}, when), convert::EConvertError);
}

} // namespace

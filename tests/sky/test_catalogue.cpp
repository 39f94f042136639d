// The catalogue file grammar: object lines split into name, RA, Dec and common name, sections by
// runs, blank lines, the search's order, the list line and where a bare file name is found.
#include "frame/system_init.h"
#include "sky/catalogue.h"

#include "qstring_print.h"
#include "test_env.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace catalogue;

namespace {

QStringList names(const TObject_list &objects) {
    QStringList out;
    for (const Obj &o : objects)
        out << o.NAME;
    return out;
}

TEST(CatalogueGrammar, ObjectLinesSplitIntoNameRaDecAndCommonName) {
    const struct {
        const char *line, *name, *ra, *dec, *common;
    } cases[] = {
        {"M_42 5h35m17.3s -5d23'28.0\" Orion Nebula", "M 42", "5h35m17.3s", "-5d23'28.0\"",
         "Orion Nebula"},
        // The common name's words are joined by single blanks; its "_" stays as written.
        {"M42 5h 5d \t Great \t Orion_Nebula  \t", "M42", "5h", "5d", "Great Orion_Nebula"},
        {" \t M31\t0h42m44.3s   41d16'09.0\"", "M31", "0h42m44.3s", "41d16'09.0\"", ""},
        {"M_1 5h34m31.9s 22d00'52.1\"  \t", "M 1", "5h34m31.9s", "22d00'52.1\"", ""},
        // A last word without a separator after it is read again: one word is the Dec text,
        // two words leave the RA empty.
        {"M42", "", "", "M42", ""},
        {"M42 -5d23'28.0\"", "M42", "", "-5d23'28.0\"", ""},
        // Lines that end in separators right after the name or the RA word.
        {"M42 ", "M42", "", "", ""},
        {"M42 \t ", "M42", "", "", ""},
        {"M42 5h35m17.3s ", "M42", "5h35m17.3s", "", ""},
        {"M42 5h35m17.3s\t\t", "M42", "5h35m17.3s", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        const Obj o = readObjectLine(QString::fromUtf8(c.line), QStringLiteral("S"));
        EXPECT_EQ(o.CAT, "S");
        EXPECT_EQ(o.NAME, QString::fromUtf8(c.name));
        EXPECT_EQ(o.RA, QString::fromUtf8(c.ra));
        EXPECT_EQ(o.DEC, QString::fromUtf8(c.dec));
        EXPECT_EQ(o.common, QString::fromUtf8(c.common));
    }
}

TEST(CatalogueGrammar, WordSplitterAnswersZeroForAnEmptyRest) {
    QString ln = QStringLiteral(" \t ");
    EXPECT_EQ(NEXT_WORD(ln, 0), 0);
    EXPECT_EQ(ln, "");
    ln = QStringLiteral("ab");
    EXPECT_EQ(NEXT_WORD(ln, 5), 0); // dropping more than is left
    ln = QStringLiteral("ab\tc d");
    EXPECT_EQ(NEXT_WORD(ln, 0), 3);
    EXPECT_EQ(NEXT_WORD(ln, 3), 2);
    EXPECT_EQ(ln, "c d");
}

TEST(CatalogueGrammar, SectionsFollowTheRunsOfObjectsInFileOrder) {
    // CR LF and LF ends mixed, a byte-order mark, objects before the first header, a header
    // without objects, blank lines, a header with blanks after "]", two runs of one section and
    // a last line without a line end.
    const QByteArray file = "\xEF\xBB\xBFLoose_1 1h00m00.0s 1d00'00.0\"\r\n"
                            "[Empty]\r\n"
                            "\r\n"
                            "[Messier]\n"
                            "M_3 13h42m11.6s 28d22'38.2\"\r\n"
                            " \t \r\n"
                            "M_31 0h42m44.3s 41d16'09.0\"\r\n"
                            "[NGC]  \r\n"
                            "NGC_1 0h07m15.8s 27d42'29.1\"\r\n"
                            "[Messier]\r\n"
                            "M_32 0h42m41.8s 40d51'55.0\"\r\n"
                            "[]\r\n"
                            "[X\r\n"
                            "Last 2h00m00.0s 2d00'00.0\"";
    const TObject_list objects = parseCatalogue(textLines(file));
    ASSERT_EQ(objects.size(), 6);
    EXPECT_EQ(names(objects), QStringList({"Loose 1", "M 3", "M 31", "NGC 1", "M 32", "Last"}));
    EXPECT_EQ(objects[0].CAT, "");
    EXPECT_EQ(objects[3].CAT, "NGC] "); // only the last character is dropped
    EXPECT_EQ(objects[5].CAT, "");      // "[X" names the empty section too
    EXPECT_EQ(objects[5].DEC, "2d00'00.0\"");
    EXPECT_EQ(sections(objects), QStringList({"", "Messier", "NGC] ", "Messier", ""}));
    // Either of the two equal entries shows the objects of both runs.
    EXPECT_EQ(names(sectionObjects(objects, "Messier")), QStringList({"M 3", "M 31", "M 32"}));
    EXPECT_EQ(names(sectionObjects(objects, "messier")), QStringList());
    EXPECT_TRUE(sections({}).isEmpty());
}

TEST(CatalogueGrammar, PlanetsSectionInAnyCase) {
    for (const char *name : {"PLANETS", "Planets", "pLaNeTs"})
        EXPECT_TRUE(isPlanets(QString::fromLatin1(name))) << name;
    for (const char *name : {"PLANET", " PLANETS", "PLANETS ", ""})
        EXPECT_FALSE(isPlanets(QString::fromLatin1(name))) << name;
}

// Equal names, then names that start with the text, then names that contain it, then common
// names; each group in file order across sections, every object once.
TEST(CatalogueSearch, GroupsEqualThenPrefixThenContainsThenCommonName) {
    const TObject_list objects = parseCatalogue(textLines("[Messier]\n"
                                                          "M31 a b\n"
                                                          "M_3 a b\n"
                                                          "M13 a b\n"
                                                          "[NGC]\n"
                                                          "NGC_5272 a b M3 in Canes Venatici\n"
                                                          "NGC_M3x a b\n"
                                                          "[Other]\n"
                                                          "m32 a b also M3\n"
                                                          "m3 a b\n"
                                                          "[PLANETS]\n"
                                                          "computed\n"));
    const QStringList expected = {"M 3", "m3", "M31", "m32", "NGC M3x", "NGC 5272"};
    for (const char *text : {"m3", "M3", "m 3", " m_3\t", "M__3"})
        EXPECT_EQ(names(search(objects, QString::fromUtf8(text))), expected) << text;
    EXPECT_EQ(names(search(objects, "canes venatici")), QStringList({"NGC 5272"}));
    for (const char *text : {"", " ", "_ \t_"})
        EXPECT_TRUE(search(objects, QString::fromUtf8(text)).isEmpty()) << '"' << text << '"';
    // The one-word placeholder of the planets section has an empty name: never found.
    EXPECT_EQ(search(objects, "computed").size(), 0);
    EXPECT_EQ(search(objects, "b").size(), 0); // the Dec text is not searched
    // Found records are whole: what the window shows and chooses.
    const TObject_list found = search(objects, "canes");
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].CAT, "NGC");
    EXPECT_EQ(found[0].RA, "a");
    EXPECT_EQ(found[0].common, "M3 in Canes Venatici");
}

TEST(CatalogueListLine, ThreeColumnsOf50And15And15) {
    const QString line = listLine("M 42", "5h35m17.3s", "-5d23'28.0\"");
    ASSERT_EQ(line.size(), 80);
    EXPECT_EQ(line.left(50).trimmed(), "M 42");
    EXPECT_EQ(line.mid(50, 15).trimmed(), "5h35m17.3s");
    EXPECT_EQ(line.mid(65).trimmed(), "-5d23'28.0\"");
    EXPECT_EQ(listLine("", "", ""), QString(80, u' '));
    // A longer text is kept whole.
    const QString longName(60, u'x');
    EXPECT_TRUE(listLine(longName, "1h", "2d").startsWith(longName + "1h"));
    EXPECT_EQ(nameColumn("M 42"), QString("M 42").leftJustified(50));
}

TEST(CatalogueFile, AFileThatCannotBeReadIsNamedInTheError) {
    const QString missing = mrtest::freshDir("cat") + "/none.lst";
    try {
        readCatalogue(missing);
        FAIL() << "no error";
    } catch (const EFileError &error) {
        EXPECT_TRUE(QString::fromLocal8Bit(error.what()).contains(missing)) << error.what();
    }
}

// A bare name: the documents folder, then the program folder, then the current folder.
TEST(CatalogueFile, BareNameLookupOrder) {
    const QString docs = mrtest::freshDir("docs") + "/";
    const QString here = mrtest::freshDir("cwd");
    const QString savedDocs = system_init::DOCPATH;
    const QString savedCwd = QDir::currentPath();
    system_init::DOCPATH = docs;
    ASSERT_TRUE(QDir::setCurrent(here));
    ASSERT_TRUE(mrtest::writeFile(docs + "objects.lst", "[A]\r\n"));
    ASSERT_TRUE(mrtest::writeFile(here + "/objects.lst", "[B]\r\n"));
    ASSERT_TRUE(mrtest::writeFile(here + "/mine.lst", "[C]\r\n"));

    EXPECT_EQ(findObjectFile("objects.lst"), docs + "objects.lst");
    QFile::remove(docs + "objects.lst");
    // The shipped catalogue in the program folder.
    EXPECT_EQ(findObjectFile("objects.lst"), system_init::EXTEND_PATH("objects.lst"));
    EXPECT_EQ(findObjectFile("mine.lst"), here + "/mine.lst");
    EXPECT_EQ(findObjectFile("absent.lst"), "");
    EXPECT_EQ(findObjectFile(""), "");
    // A name with a folder is taken as it is.
    EXPECT_EQ(findObjectFile(here + "/mine.lst"), here + "/mine.lst");
    EXPECT_EQ(findObjectFile(docs + "objects.lst"), "");
    EXPECT_EQ(findObjectFile(here), ""); // a folder is no catalogue

    QDir::setCurrent(savedCwd);
    system_init::DOCPATH = savedDocs;
}

} // namespace

// The controller's parameter set as a file: written from a set as the console received it,
// read back, compared with the set and put into it; on bytes, without a controller.
#include "controller_answer.h"
#include "links/ctrl_protocol.h"
#include "links/param_set_file.h"
#include "param_entry.h"
#include "qstring_print.h"

#include <gtest/gtest.h>

using namespace ctrl_protocol;
namespace psf = param_set_file;

using mrtest::paramEntry;

namespace {

// A set as the console holds it after the controller sent TEXT (lines as on the wire).
params::PARAM_LIST_T received(const QByteArray &text) {
    TParamExchange state;
    params::PARAM_LIST_T set;
    int count = 0;
    for (const QByteArray &packet : answer(text))
        receiveParamPacket(state, packet, set, count);
    return set;
}

// Seven entries chosen for their forms: text with escaped quotes and a semicolon, an entry without
// a value, a number, and switches worded as True, Off and No.
const QByteArray WIRE = "[Mount]\n"
                        "Name = \"Mountrix \\\"North\\\"; pier 2\"\n"
                        "Park_Dec = \"90d00\\'00.0\\\"\"\n"
                        "Note =\n"
                        "[Limits]\n"
                        "Sun_Check = True\n"
                        "Sun_Limit = 15\n"
                        "[Tracking]\n"
                        "Auto_Flip = Off\n"
                        "[IO]\n"
                        "Loop = No\n";

// Finds the first entry with exactly this name, case included. The callers turn the result into an
// index unchecked, so they must ask for a name that is in the set; -1 would point far outside it.
int indexOf(const params::PARAM_LIST_T &set, const QString &name) {
    for (std::size_t i = 0; i < set.size(); ++i)
        if (set[i].NAME == name)
            return int(i);
    return -1;
}

} // namespace

TEST(ParamSetFile, WritesTheSetInTheControllersWordsOneEntryALine) {
    params::PARAM_LIST_T set = received(WIRE);
    // An entry of an earlier set that the last one did not mention stands after the others,
    // and its section is named again.
    set.push_back(paramEntry("Slew_Rate", "4", "Mount"));
    // Compared byte for byte: lines end in CR LF, the wire's quotes and escapes are gone, and an
    // empty value leaves no blank after the equals sign. A section line appears when the section
    // changes, hence the second [Mount].
    EXPECT_EQ(psf::write(set), QByteArray("# Mountrix Remote: controller parameter set\r\n"
                                          "[Mount]\r\n"
                                          "Name = Mountrix \"North\"; pier 2\r\n"
                                          "Park_Dec = 90d00'00.0\"\r\n"
                                          "Note =\r\n"
                                          "[Limits]\r\n"
                                          "Sun_Check = True\r\n"
                                          "Sun_Limit = 15\r\n"
                                          "[Tracking]\r\n"
                                          "Auto_Flip = Off\r\n"
                                          "[IO]\r\n"
                                          "Loop = No\r\n"
                                          "[Mount]\r\n"
                                          "Slew_Rate = 4\r\n"));
}

TEST(ParamSetFile, ReadsBackWhatItWroteAndFindsNoDifference) {
    params::PARAM_LIST_T set = received(WIRE);
    // The controller said True, so the editor's No has to reach the file as False, which is
    // checked in the fourth record below.
    set[std::size_t(indexOf(set, "Sun_Check"))].VALUE = "No"; // as the editor holds it
    // Left as it is, the line break would make b a line of its own, which parse() reports as a
    // problem. CR and LF each become a blank, so the value comes back with two. The empty section
    // must also survive after [IO].
    set.push_back(paramEntry("Odd", "a\r\nb", ""));           // cannot cut its line
    const psf::Contents back = psf::parse(psf::write(set));
    EXPECT_TRUE(back.problems.isEmpty()) << back.problems.join("; ").toStdString();
    // An ASSERT, since the records are indexed below: seven from the wire and the one added.
    ASSERT_EQ(back.records.size(), qsizetype(set.size()));
    EXPECT_EQ(back.records[3].section, "Limits");
    EXPECT_EQ(back.records[3].value, "False");
    EXPECT_EQ(back.records.last().section, "");
    EXPECT_EQ(back.records.last().value, "a  b");
    // The file cannot give the line break back, so the set takes the flattened value before the
    // two are compared.
    set.back().VALUE = "a  b";
    EXPECT_TRUE(psf::compare(set, back.records).same());
}

TEST(ParamSetFile, ReadsWhatAPersonMayWriteAndNamesEachBadLine) {
    // A byte order mark, both kinds of line end, stray blanks and a last line without an end are
    // all accepted. The hex escapes stop at the # because it is no hex digit.
    const QByteArray file = "\xEF\xBB\xBF# kept by hand\n"
                            "\n"
                            "; old comment\r\n"
                            "  [ Limits ]  \n"
                            "Sun_Limit=20\n"
                            "Horizon   =  -5  \n"
                            "Formula = a=b\n"
                            "just words\n"
                            " = 3\n"
                            "sun_limit = 25\n"
                            "[]\n"
                            "Loose = 1";
    const psf::Contents read = psf::parse(file);
    ASSERT_EQ(read.records.size(), 4);
    EXPECT_EQ(read.records[0].section, "Limits");
    EXPECT_EQ(read.records[0].value, "20");
    // Comments and empty lines count, from 1, so the number is the one an editor shows.
    EXPECT_EQ(read.records[0].line, 5);
    EXPECT_EQ(read.records[1].value, "-5");
    // The line is split at its first equals sign; later ones belong to the value.
    EXPECT_EQ(read.records[2].value, "a=b");
    EXPECT_EQ(read.records[3].name, "Loose");
    // The empty brackets end [Limits], so what follows belongs to no section.
    EXPECT_EQ(read.records[3].section, "");
    // A bad line is reported and reading goes on, as Loose on the last line shows. Names are the
    // same in any case, so sun_limit repeats Sun_Limit; the first value, 20, stays and 25 is
    // dropped.
    EXPECT_EQ(read.problems,
              QStringList({"line 8: neither a [section], a \"name = value\" entry nor a comment",
                           "line 9: an entry without a name",
                           "line 10: sun_limit again (first on line 5)"}));
}

TEST(ParamSetFile, ComparesAndPutsTheFilesValuesIntoTheSet) {
    params::PARAM_LIST_T set = received(WIRE);
    const psf::Contents file = psf::parse("[Limits]\n"
                                          "SUN_CHECK = false\n" // the controller's word, any case
                                          "Sun_Limit = 20\n"
                                          "Auto_Flip = Off\n" // same value, other section
                                          "Loop = no\n"
                                          "Name = Mountrix \"North\"; pier 2\n"
                                          "Park_Dec = 90d00'00.0\"\n"
                                          "Dome = 2\n");
    ASSERT_TRUE(file.problems.isEmpty());
    const psf::Comparison comparison = psf::compare(set, file.records);
    ASSERT_EQ(comparison.differing.size(), 2);
    EXPECT_EQ(comparison.differing[0].name, "Sun_Check");
    EXPECT_EQ(comparison.differing[0].current, "True");
    EXPECT_EQ(comparison.differing[0].fromFile, "false");
    EXPECT_EQ(comparison.differing[1].name, "Sun_Limit");
    ASSERT_EQ(comparison.notInFile, QList<int>({indexOf(set, "Note")}));
    ASSERT_EQ(comparison.unknown.size(), 1);
    EXPECT_EQ(comparison.unknown[0].name, "Dome");

    EXPECT_EQ(psf::apply(set, comparison), 2);
    for (const params::param_t &entry : set)
        EXPECT_EQ(entry.MODIFIED, entry.NAME == "Sun_Check" || entry.NAME == "Sun_Limit")
            << entry.NAME.toStdString();
    EXPECT_EQ(set[std::size_t(indexOf(set, "Sun_Check"))].VALUE, "No");
    EXPECT_EQ(set[std::size_t(indexOf(set, "Sun_Limit"))].VALUE, "20");
    // What the parameter sender puts on the wire from it.
    EXPECT_EQ(sentValue("No", set[std::size_t(indexOf(set, "Sun_Check"))].SOURCE), "False");

    // The controller took one of the two: the other is named with the value it kept.
    params::PARAM_LIST_T now = received(WIRE);
    now[std::size_t(indexOf(now, "Sun_Check"))].VALUE = "No";
    const QList<psf::Difference> refused = psf::notTaken(now, comparison);
    ASSERT_EQ(refused.size(), 1);
    EXPECT_EQ(refused[0].name, "Sun_Limit");
    EXPECT_EQ(refused[0].current, "15");
    EXPECT_EQ(refused[0].fromFile, "20");
}

// What the controller's text protocol cannot carry unchanged is a problem of its line, so that
// no file holding it is ever sent: a zero would be dropped, a lone carriage return would join
// two entries, bytes that are not UTF-8 would arrive as U+FFFD, and a value longer than a
// controller takes would be refused after minutes on the wire. A file without entries is no
// set either.
TEST(ParamSetFile, RefusesWhatTheControllerCannotTakeAndAFileWithoutEntries) {
    const QByteArray longest(MAX_PARAM_VALUE_CHARS, 'x');
    const struct {
        QByteArray file;
        QString problem; // empty: read without a problem
    } cases[] = {
        {"Name = " + longest + "\n", ""},
        {"Name = a\tb\n", "line 1: holds a control character"},
        {"Slew_Rate = 4\nName = ab" + QByteArray(1, '\0') + "cd\n",
         "line 2: holds a control character"},
        {"Name = abc\rSlew_Rate = 6\n", "line 1: holds a control character"},
        {"Name = \x1b[31mred\n", "line 1: holds a control character"},
        {"[Mo\x7Fnt]\nSlew_Rate = 4\n", "line 1: holds a control character"},
        {"Slew_Rate = 4\r\nName = caf\xE9\r\n", "line 2: not UTF-8 text"},
        {"Name = " + longest + "y\n",
         "line 1: a value of 257 characters, longer than the 256 a controller takes"},
        {"Name = " + QByteArray(70000, 'x') + "\n", "line 1: a value of 70000 characters"},
        {"", "it holds no \"name = value\" entry"},
        {"# Mountrix Remote: controller parameter set\r\n; nothing else\r\n\r\n[Mount]\r\n",
         "it holds no \"name = value\" entry"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file.left(60).toStdString());
        const psf::Contents read = psf::parse(c.file);
        if (c.problem.isEmpty()) {
            EXPECT_TRUE(read.problems.isEmpty()) << read.problems.join("; ").toStdString();
            continue;
        }
        ASSERT_EQ(read.problems.size(), 1) << read.problems.join("; ").toStdString();
        EXPECT_TRUE(read.problems[0].startsWith(c.problem)) << read.problems[0].toStdString();
    }
    // Written from a set whose values hold control characters, the file reads back: each is a
    // blank there.
    params::PARAM_LIST_T set{paramEntry("Name", "a\x1b\tb", "Mount")};
    const psf::Contents back = psf::parse(psf::write(set));
    EXPECT_TRUE(back.problems.isEmpty()) << back.problems.join("; ").toStdString();
    ASSERT_EQ(back.records.size(), 1);
    EXPECT_EQ(back.records[0].value, "a  b");
}

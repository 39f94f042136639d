// The parameter store and its file: lookups, load rules, full and section saves, backups, and
// a save that cannot write its new file.
#include "failing_writer.h"
#include "frame/params.h"
#include "frame/system_init.h"
#include "test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace params;

namespace {

// A fresh configuration folder holding the console's table with its defaults.
class ParamFile : public ::testing::Test {
protected:
    // The parameter table and the configuration path are globals of the process, so each test
    // points them at its own empty folder and rebuilds the table. The table is cleared before
    // INIT_PARAM so that tests which count on exactly 40 records start from that number. The
    // folder ends in a slash because the file name is appended to it directly.
    void SetUp() override {
        dir = mrtest::freshDir("params") + "/";
        system_init::CONFIGPATH = dir;
        system_init::CONFIGFILE = "mountrix_remote.ini";
        clearParams();
        INIT_PARAM();
    }
    void TearDown() override { clearParams(); }
    QString file() const { return dir + "mountrix_remote.ini"; }
    QByteArray content() const { return mrtest::readFile(file()); }
    // An ASSERT in a helper returns from the helper alone, so after a failed write the load is
    // skipped but the calling test runs on. An empty section means the whole file is read,
    // whatever its section headers.
    void load(const QByteArray &text, const QString &section = QString()) {
        ASSERT_TRUE(mrtest::writeFile(file(), text));
        LOAD_PARAM(file(), section);
    }
    // Gives the live record, not a copy, so that a test can reset MODIFIED by hand. The name must
    // be in the table: for an unknown one GET_PARAM_INDEX gives -1, which is no position in the
    // list.
    param_t &record(const QString &name) { return PARAM_LIST.at(GET_PARAM_INDEX(name)); }

    QString dir;
};

// Builds the expected file from the 40 registered defaults, in table order. The text uses plain
// line feeds and "@" for the program folder, so no value may hold an "@" of its own.
QByteArray firstRunFile(const QString &programFolder) {
    QByteArray text = "[Window]\n"
                      "Window_State = Normal\n"
                      "Window_Border = Sizeable\n"
                      "Window_Scale = Yes\n"
                      "Manual_Button = Yes\n"
                      "Object_Button = Yes\n"
                      "PreSelect_Button = Yes\n"
                      "Hardware_Button = No\n"
                      "Auto_save = Yes\n"
                      "Emergency_Button = No\n"
                      "Lock_Color = $0000FF00\n"
                      "Lock_Sound = @ding.wav\n"
                      "Warn_Color = $000000FF\n"
                      "Horizon_Sound = @Windows XP Hardware Fail.wav\n"
                      "Flip_Color = $0000FFFF\n"
                      "Sun_Sound = @Windows XP Battery Critical.wav\n"
                      "Warn_Time = 5\n"
                      "Night_View = No\n"
                      "Language = \n"
                      "[connect]\n"
                      "TCP_show = On\n"
                      "DT_off = 10\n"
                      "TCP_Remote_Port = 10000\n"
                      "TCP_Remote_Host = 127.0.0.1\n"
                      "TCP_Server = On\n"
                      "TCP_Server_Port = 10001\n"
                      "TCP_Clients = 127.0.0.1\n"
                      "TCP_MaxConn = 2\n"
                      "LX200_Server = On\n"
                      "LX200_Port = 4030\n"
                      "LX200_Clients = 127.0.0.1\n"
                      "LX200_Equinox = JNow\n"
                      "LX200_Serial = \n"
                      "[param]\n"
                      "Run_Priority = 3\n"
                      "View_Eq = No\n"
                      "Scope_View = Off\n"
                      "Preselect_Delay = 0\n"
                      "Sun_Distance = 15\n"
                      "[location]\n"
                      "Long = 6d57'57\"\n"
                      "Lat = 52d24'54\"\n"
                      "[Objects]\n"
                      "Object_File = objects.lst\n"
                      "[Remote]\n"
                      "Mount_Equinox = J2000\n";
    // For a program folder "/opt/x/", "@ding.wav" becomes "/opt/x/ding.wav"; the folder has to
    // bring its own slash. Every line feed then becomes CR LF, the line end that saves write.
    return text.replace("@", programFolder.toUtf8()).replace("\n", "\r\n");
}

} // namespace

TEST_F(ParamFile, FirstRunCreatesTheDefaultFileByteForByte) {
    // The sections of the expected text hold 18, 13, 5, 2, 1 and 1 entries, 40 together. A new
    // parameter changes this number and must be added to firstRunFile as well.
    ASSERT_EQ(PARAM_LEN, 40);
    ASSERT_FALSE(QFile::exists(file()));
    LOAD_PARAM(file(), QString());

    const QString programFolder = system_init::GET_EXEPATH();
    ASSERT_TRUE(programFolder.endsWith('/'));
    EXPECT_EQ(content(), firstRunFile(programFolder));
    EXPECT_TRUE(GET_BPARAM("Auto_save"));
    EXPECT_EQ(GET_IPARAM("TCP_Remote_Port"), 10000);
    // "$" marks a hexadecimal number: $0000FF00 is 255 * 256 = 65280.
    EXPECT_EQ(GET_IPARAM("Lock_Color"), 65280);
    // The folder holds nothing but the new file: with no earlier file there is nothing to back up.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{"mountrix_remote.ini"});
}

TEST_F(ParamFile, LoadRules) {
    // Longer than the 127 characters a loaded value may have, so the load has to cut it.
    const QString longValue(200, 'x');
    load("[Window]\r\n"
         "window_state = Maximized\r\n" // names in the file keep their case
         "Window_Border = " +
         longValue.toUtf8() +
         "\r\n"
         "[param]\n"                   // LF line ends read as well
         "Warn_Time = 7\n"             // any section at start-up
         "TCP_Clients=10.0.0.1=x \t\n" // "=" inside the value, blanks cut
         "  DT_off   =20   \n"
         "Unknown_Name = 3\n" // names the table lacks add nothing
         "; comment = with equals\n"
         "no equals sign here\n"
         "View_Eq = Yes\n"
         "View_Eq = Maybe\n"); // the last occurrence wins

    // Loading compares names exactly while the lookups ignore case. The line "window_state"
    // therefore matches no record, and Window_State keeps its default and stays unmodified.
    EXPECT_EQ(GET_PARAM("Window_State"), "Normal");
    EXPECT_FALSE(record("Window_State").MODIFIED);
    EXPECT_EQ(GET_PARAM("WINDOW_BORDER"), QString(127, 'x'));
    // Warn_Time is registered under Window but stands below [param] in this file. With no section
    // asked for, the header above an entry does not matter.
    EXPECT_EQ(GET_IPARAM("warn_time"), 7);
    EXPECT_TRUE(record("Warn_Time").MODIFIED);
    // The entry is split at its first "=", so the second one stays in the value; the blank and the
    // tab at the end are dropped.
    EXPECT_EQ(GET_PARAM("TCP_Clients"), "10.0.0.1=x");
    EXPECT_EQ(GET_PARAM("DT_off"), "20");
    // "Maybe" is not a word View_Eq allows, yet the load stores it. Checking values is a separate
    // step, done by checkParams after the load.
    EXPECT_EQ(GET_PARAM("View_Eq"), "Maybe");
    // The count and the list are kept separately and must agree; the unknown name in the file may
    // change neither.
    EXPECT_EQ(PARAM_LEN, 40);
    EXPECT_EQ(int(PARAM_LIST.size()), 40);
    EXPECT_EQ(GET_PARAM("Warn_Color"), "$000000FF"); // absent from the file: default kept
}

TEST_F(ParamFile, LoadReadsTheFileItIsGivenAndCreatesItThere) {
    // Not the start-up module's file: another one, elsewhere.
    const QString other = mrtest::freshDir("params-other") + "/console.ini";
    ASSERT_TRUE(mrtest::writeFile(file(), "Warn_Time = 9\r\n"));
    ASSERT_TRUE(mrtest::writeFile(other, "Warn_Time = 8\r\n"));
    LOAD_PARAM(other, QString());
    EXPECT_EQ(GET_PARAM("Warn_Time"), "8");

    const QString missing = QFileInfo(other).path() + "/new.ini";
    LOAD_PARAM(missing, QString());
    // The new file holds 8, taken from the table as the previous load left it, and not the
    // registered default 5. A missing file is written from the current values.
    EXPECT_TRUE(mrtest::readFile(missing).contains("Warn_Time = 8\r\n"));
    EXPECT_EQ(content(), "Warn_Time = 9\r\n"); // the start-up module's file is untouched
}

TEST_F(ParamFile, SectionLoadTakesOnlyThatSection) {
    // Of the four entries, the first stands before any header and the last under [param], so both
    // are passed over. DT_off = 30 is taken. Warn_Time = 8 stands in the right place, but its
    // record belongs to another section, so it is refused too.
    load("Warn_Time = 9\r\n[connect]\r\nDT_off = 30\r\nWarn_Time = 8\r\n[param]\r\nDT_off = 40\r\n",
         "connect");
    EXPECT_EQ(GET_PARAM("DT_off"), "30");
    EXPECT_EQ(GET_PARAM("Warn_Time"), "5"); // inside [connect] but a Window record
}

TEST_F(ParamFile, LookupsAndSetParam) {
    EXPECT_EQ(GET_PARAM("tcp_remote_host"), "127.0.0.1");
    // An unknown name is no error in any lookup: it reads as an empty text, 0, false or index -1.
    // Setting one adds no record, so a misspelt name goes unnoticed by the caller.
    EXPECT_EQ(GET_PARAM("No_Such"), "");
    EXPECT_EQ(GET_IPARAM("No_Such"), 0);
    EXPECT_FALSE(GET_BPARAM("No_Such"));
    EXPECT_EQ(GET_PARAM_INDEX("No_Such"), -1);
    SET_PARAM("No_Such", "1");
    EXPECT_EQ(PARAM_LEN, 40);

    struct {
        const char *value;
        int expected;
    } const ints[] = {
        {"$0000FF00", 65280},      {"abc", 0}, {"", 0},           {"-12", -12},       {"+7", 7},
        {"$FFFFFFFF", -1},         {"$", 0},   {"$1FFFFFFFF", 0}, {"99999999999", 0}, {"12abc", 0},
        {"2147483647", 2147483647}};
    // DT_off merely carries the texts, as SET_PARAM stores a value without checking it.
    // Hexadecimal input may fill 32 bits and is taken as signed, so $FFFFFFFF gives -1. Anything
    // with trailing letters, no digits or too many bits gives 0, which cannot be told from a real
    // 0.
    for (const auto &c : ints) {
        SET_PARAM("DT_off", c.value);
        EXPECT_EQ(GET_IPARAM("DT_off"), c.expected) << c.value;
    }

    SET_PARAM("TCP_Server", "Off");
    EXPECT_FALSE(GET_BPARAM("TCP_Server"));
    // Setting "Off" above has marked the record, so the mark is cleared to show that the next call
    // sets it again, even with the name in another case.
    record("TCP_Server").MODIFIED = false;
    SET_PARAM("tcp_server", "On");
    EXPECT_TRUE(GET_BPARAM("TCP_SERVER"));
    EXPECT_TRUE(record("TCP_Server").MODIFIED);
    record("TCP_Server").MODIFIED = false;
    SET_PARAM("TCP_Server", "On"); // same value: not a change
    EXPECT_FALSE(record("TCP_Server").MODIFIED);
    // True is the first allowed value, in any letter case: the words of the file are meant.
    for (const char *value : {"on", "ON", "oN"}) {
        SET_PARAM("TCP_Server", value);
        EXPECT_TRUE(GET_BPARAM("TCP_Server")) << value;
    }
    // The whole text is compared, so "On " with its trailing blank is false. "yes" and "1" are
    // false as well, because they are not the first allowed word of this record.
    for (const char *value : {"off", "On ", "yes", "1"}) {
        SET_PARAM("TCP_Server", value);
        EXPECT_FALSE(GET_BPARAM("TCP_Server")) << value;
    }

    // Free-text records are true only when empty.
    SET_PARAM("Warn_Time", "");
    EXPECT_TRUE(GET_BPARAM("Warn_Time"));
    SET_PARAM("Warn_Time", "5");
    EXPECT_FALSE(GET_BPARAM("Warn_Time"));
}

// PARAM_ADD takes names differing in case as two records, giving 42. Reading finds the later one,
// at index 41, while setting changes the earlier one, at index 40, so a read after the set does
// not return the new value.
TEST_F(ParamFile, DuplicatesDifferingInCaseReadLastSetFirst) {
    PARAM_ADD("Dup", "first", "Test", "", "");
    PARAM_ADD("DUP", "second", "Test", "", "");
    EXPECT_EQ(PARAM_LEN, 42);
    EXPECT_EQ(GET_PARAM("dup"), "second");
    SET_PARAM("dup", "changed");
    EXPECT_EQ(PARAM_LIST[40].VALUE, "changed");
    EXPECT_EQ(PARAM_LIST[41].VALUE, "second");
}

TEST(ParamTable, RemoteAddOverwritesByExactNameAndKeepsType) {
    PARAM_LIST_T table;
    int count = 0;
    PARAM_REMOTE_ADD(table, count, "Speed", "1", "Motor", "", "", "");
    PARAM_REMOTE_ADD(table, count, "Flag", "Off", "Motor", "On;Off", "", "Off;On");
    // Both fields are set by hand so that the second "Speed" can show the difference: overwriting
    // a record keeps its type but clears its MODIFIED mark.
    table[0].VTYPE = INT_T;
    table[0].MODIFIED = true;
    PARAM_REMOTE_ADD(table, count, "Speed", "2", "Drive", "", "deg", "");
    PARAM_REMOTE_ADD(table, count, "speed", "3", "Drive", "", "", "");
    // Four calls leave three records: the second "Speed" reuses the first one's place, while
    // "speed" differs in case and is appended.
    ASSERT_EQ(count, 3);
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[0].VALUE, "2");
    EXPECT_EQ(table[0].SECTION, "Drive");
    EXPECT_EQ(table[0].UNITS, "deg");
    EXPECT_EQ(table[0].VTYPE, INT_T);
    EXPECT_FALSE(table[0].MODIFIED);
    EXPECT_EQ(table[1].SOURCE, "Off;On");
    EXPECT_EQ(table[2].NAME, "speed");
}

// Empty pieces are kept, so n separators give n + 1 pieces. An empty text gives one empty piece
// rather than none, which fits the rule that a record without allowed words is true when its value
// is empty.
TEST(ParamTable, SplitValues) {
    struct {
        QString text;
        QStringList expected;
    } const cases[] = {
        {"Maximized;Minimized;Normal", {"Maximized", "Minimized", "Normal"}},
        {"", {""}},
        {"a;;b", {"a", "", "b"}},
        {"a;", {"a", ""}},
        {";", {"", ""}},
        {"Yes", {"Yes"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SPLIT_VALUES(c.text, ";"), c.expected) << c.text.toStdString();
}

TEST(ParamTable, GetSections) {
    PARAM_LIST_T table;
    int count = 0;
    // Each name is made from the running count, p0 to p5, because a repeated name would overwrite
    // its record instead of adding one.
    for (const char *section : {"Window", "", "-hidden", "connect", "Window", "param"})
        PARAM_REMOTE_ADD(table, count, QString("p%1").arg(count), "", section, "", "", "");

    SECTION_LIST list;
    // The list is filled with old text first to show that GET_SECTIONS also clears the slots it
    // does not use.
    list.fill("stale");
    // Sections come in order of first appearance, Window once although two records name it. The
    // empty name is left out in both calls; the flag decides whether names starting with "-" are
    // listed, which moves param from slot 2 to slot 3.
    GET_SECTIONS(list, false, table);
    EXPECT_EQ(list[0], "Window");
    EXPECT_EQ(list[1], "connect");
    EXPECT_EQ(list[2], "param");
    for (std::size_t i = 3; i < list.size(); ++i)
        EXPECT_TRUE(list[i].isEmpty()) << i;
    GET_SECTIONS(list, true, table);
    EXPECT_EQ(list[1], "-hidden");
    EXPECT_EQ(list[3], "param");

    // Twelve sections: the list has room for eleven.
    PARAM_LIST_T many;
    count = 0;
    for (int i = 0; i < 12; ++i)
        PARAM_REMOTE_ADD(many, count, QString("p%1").arg(i), "", QString("S%1").arg(i), "", "", "");
    // S0 to S10 fill the slots 0 to 10. S11 has no slot and is dropped, and nothing may be written
    // past the end of the list.
    GET_SECTIONS(list, true, many);
    EXPECT_EQ(list[10], "S10");
}

TEST_F(ParamFile, FullSaveWritesEverySectionAndDropsWhatTheTableLacks) {
    load("; my comment\r\n[Window]\r\nUnknown = 1\r\n");
    // The table is replaced after the load, so nothing of the file on disk matches it any more.
    // Twelve sections are used because a section list holds eleven, and a full save must still
    // write the last one.
    clearParams();
    for (int i = 0; i < 12; ++i)
        PARAM_ADD(QString("p%1").arg(i), QString::number(i), QString("S%1").arg(i), "", "");
    PARAM_ADD("nowhere", "x", "", "", "");
    PARAM_ADD("q0", "a\r\nb\nc", "S0", "", ""); // line breaks must not split the entry

    SAVE_PARAM(QString());
    // q0 was added last but is written next to p0, as entries are grouped by section. CR and LF
    // each become one blank, so "a\r\nb\nc" turns into "a  b c" with two blanks first. The record
    // without a section is not written.
    QByteArray expected = "[S0]\r\np0 = 0\r\nq0 = a  b c\r\n";
    for (int i = 1; i < 12; ++i)
        expected += QString("[S%1]\r\np%1 = %1\r\n").arg(i).toUtf8();
    // The comment and the unknown entry are gone from the new file and survive in the backup
    // alone.
    EXPECT_EQ(content(), expected);
    EXPECT_EQ(mrtest::readFile(dir + "mountrix_remote.old"),
              "; my comment\r\n[Window]\r\nUnknown = 1\r\n");
}

TEST_F(ParamFile, SectionSaveRewritesOnlyThatSection) {
    load("; head\r\n"
         "[Window]\r\n"
         "; window comment\r\n"
         "Warn_Time = 5\r\n"
         "[connect]\r\n"
         "; connect comment\r\n"
         "TCP_Server = On\r\n"
         "[Other]\n"
         "foo = bar\n");
    // This change stays in memory: Warn_Time belongs to Window, so saving connect leaves the 5 in
    // the file.
    SET_PARAM("Warn_Time", "6");
    SET_PARAM("TCP_Server", "Off");
    SAVE_PARAM("connect");

    // The whole body of [connect] is replaced by the table's 13 entries, which drops the comment
    // inside it. Text outside it is carried over, even a section the table does not know, but its
    // line ends become CR LF.
    EXPECT_EQ(content(), "; head\r\n"
                         "[Window]\r\n"
                         "; window comment\r\n"
                         "Warn_Time = 5\r\n" // not this section: kept as it was in the file
                         "[connect]\r\n"
                         "TCP_show = On\r\n"
                         "DT_off = 10\r\n"
                         "TCP_Remote_Port = 10000\r\n"
                         "TCP_Remote_Host = 127.0.0.1\r\n"
                         "TCP_Server = Off\r\n"
                         "TCP_Server_Port = 10001\r\n"
                         "TCP_Clients = 127.0.0.1\r\n"
                         "TCP_MaxConn = 2\r\n"
                         "LX200_Server = On\r\n"
                         "LX200_Port = 4030\r\n"
                         "LX200_Clients = 127.0.0.1\r\n"
                         "LX200_Equinox = JNow\r\n"
                         "LX200_Serial = \r\n"
                         "[Other]\r\n"
                         "foo = bar\r\n");

    // A section the file lacks is appended at its end.
    SAVE_PARAM("location");
    EXPECT_TRUE(content().endsWith("foo = bar\r\n[location]\r\nLong = 6d57'57\"\r\n"
                                   "Lat = 52d24'54\"\r\n"));
}

// With nothing to merge into, a section save does not fill in the other sections, unlike a load of
// a missing file, which writes the whole table.
TEST_F(ParamFile, SectionSaveWithoutAFileWritesOnlyThatSection) {
    SAVE_PARAM("param");
    EXPECT_EQ(content(), "[param]\r\nRun_Priority = 3\r\nView_Eq = No\r\nScope_View = Off\r\n"
                         "Preselect_Delay = 0\r\nSun_Distance = 15\r\n");
}

TEST_F(ParamFile, ThreeEditorSavesLeaveThreeBackups) {
    LOAD_PARAM(file(), QString());
    SECTION_LIST sections;
    GET_SECTIONS(sections, true, PARAM_LIST);
    // The editor's way: the backup at the first section save only.
    QByteArray beforeSave;
    for (int save = 1; save <= 3; ++save) {
        SET_PARAM("Warn_Time", QString::number(save));
        // Moves the earlier backups up one number, which frees ".old" for the state before this
        // save.
        CREATE_BACKUP();
        beforeSave = content();
        bool first = true;
        for (const QString &section : sections) {
            // GET_SECTIONS leaves unused slots empty, and an empty name would ask SAVE_PARAM for a
            // full save.
            if (section.isEmpty())
                continue;
            // The last argument asks for a backup. Were it true for each section, ".old" would end
            // up holding a half-saved file instead of the state before the editor's save.
            SAVE_PARAM(section, safe_file::FileWriter(), first);
            first = false;
        }
    }
    QStringList files = QDir(dir).entryList(QDir::Files, QDir::Name);
    // The first-run file with Warn_Time = 5 moves from ".old" to ".old2" over the three rounds.
    // The state with 1 ends in ".old1", the one with 2 in ".old", and 3 is in the current file.
    EXPECT_EQ(files, (QStringList{"mountrix_remote.ini", "mountrix_remote.old",
                                  "mountrix_remote.old1", "mountrix_remote.old2"}));
    EXPECT_EQ(mrtest::readFile(dir + "mountrix_remote.old"), beforeSave);
    EXPECT_TRUE(content().contains("Warn_Time = 3\r\n"));
    EXPECT_TRUE(mrtest::readFile(dir + "mountrix_remote.old1").contains("Warn_Time = 1\r\n"));
}

// Ten backups, g0 to g9, fill every name. After the shift each number n holds g(n-1), and g9, the
// oldest, is lost. Moving must start at the high end, or g0 would overwrite its neighbours one
// after the other.
TEST_F(ParamFile, BackupsShiftUpToNine) {
    ASSERT_TRUE(mrtest::writeFile(dir + "mountrix_remote.old", "g0"));
    for (int n = 1; n <= 9; ++n)
        ASSERT_TRUE(mrtest::writeFile(dir + QString("mountrix_remote.old%1").arg(n),
                                      QByteArray("g") + QByteArray::number(n)));
    CREATE_BACKUP();
    EXPECT_FALSE(QFile::exists(dir + "mountrix_remote.old"));
    for (int n = 1; n <= 9; ++n)
        EXPECT_EQ(mrtest::readFile(dir + QString("mountrix_remote.old%1").arg(n)),
                  QByteArray("g") + QByteArray::number(n - 1));

    // A name without "." backs up to ".old".
    system_init::CONFIGFILE = "teleconf";
    ASSERT_TRUE(mrtest::writeFile(dir + "teleconf", "old"));
    SAVE_PARAM(QString());
    EXPECT_EQ(mrtest::readFile(dir + ".old"), "old");
}

TEST_F(ParamFile, FailedWriteKeepsTheCurrentFileAndReportsTheError) {
    const QByteArray original = "[Window]\r\nWarn_Time = 9\r\n; kept\r\n";
    ASSERT_TRUE(mrtest::writeFile(file(), original));
    ASSERT_TRUE(mrtest::writeFile(dir + "mountrix_remote.old", "previous backup"));

    // Makes writing the new file fail as on a full disk, before anything at the real names may be
    // touched.
    const mrtest::FailingWriter fullDisk(mrtest::FailingWriter::WRITE);
    try {
        SAVE_PARAM(QString(), fullDisk);
        ADD_FAILURE() << "the save reported success";
    } catch (const IoError &error) {
        EXPECT_TRUE(QString(error.what()).contains(file()));
        EXPECT_TRUE(QString(error.what()).contains("No space left on device"));
    }
    // The same failure in a section save, caught here as a std::runtime_error: callers that do not
    // know IoError can still handle it.
    EXPECT_THROW(SAVE_PARAM("Window", fullDisk), std::runtime_error);

    EXPECT_EQ(content(), original);
    // The old backup must survive too, so it may not be replaced until the new file has been
    // written completely.
    EXPECT_EQ(mrtest::readFile(dir + "mountrix_remote.old"), "previous backup");
    // Hidden files are counted so that a leftover temporary file would show.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST_F(ParamFile, SaveNeverLeavesTheFileNameEmpty) {
    // The last step, the rename of the complete new file over the old one, fails: the old
    // file is still at the parameter file's name, and its copy is the backup.
    const QByteArray original = "[Window]\r\nWarn_Time = 9\r\n; kept\r\n";
    ASSERT_TRUE(mrtest::writeFile(file(), original));
    const mrtest::FailingWriter failedRename(mrtest::FailingWriter::REPLACE);
    // An empty name makes a full save and "Window" a section save; both must end with the same
    // rename.
    for (const QString &section : {QString(), QStringLiteral("Window")}) {
        EXPECT_THROW(SAVE_PARAM(section, failedRename), IoError);
        EXPECT_EQ(content(), original);
        // Here the new file was complete, so the backup step has already run. It has to copy the
        // current file, since moving it would leave no parameter file once the rename fails.
        EXPECT_EQ(mrtest::readFile(dir + "mountrix_remote.old"), original);
        EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden),
                  (QStringList{"mountrix_remote.ini", "mountrix_remote.old"}));
    }
}

TEST_F(ParamFile, UnreadableFileIsPutAsideNotLostToLaterSaves) {
    // Something is at the file's place that cannot be opened for reading (as root, permissions
    // cannot make a file unreadable; a folder of that name can never be opened as a file).
    ASSERT_TRUE(mrtest::writeFile(file() + "/inside", "the user's settings"));
    LOAD_PARAM(file(), QString());
    EXPECT_EQ(content(), firstRunFile(system_init::GET_EXEPATH()));
    EXPECT_EQ(GET_PARAM("Warn_Time"), "5");
    // Saves and backups rotate their own names only: what was put aside stays.
    SAVE_PARAM(QString());
    CREATE_BACKUP();
    SAVE_PARAM("Window");
    SAVE_PARAM(QString());
    // The folder was renamed as a whole, so its content is found under the new name even after
    // three saves and a backup shift.
    EXPECT_EQ(mrtest::readFile(file() + ".unreadable/inside"), "the user's settings");
}

// A file that is no text file (damaged, or something else at its place) is put aside with a
// name the caller is told, like an unreadable one; the defaults take its place.
TEST_F(ParamFile, BinaryFileIsPutAsideAndNamed) {
    // The length is given because the bytes contain NULs, at which a plain C string would end. The
    // literal is split after "\x7f" since the E of "ELF" would otherwise be read as another
    // hexadecimal digit.
    const QByteArray garbage("\x7f"
                             "ELF\x02\x01\x00\x00Warn_Time = 9\r\n",
                             20);
    // The text has 15 characters of two bytes each, 30 bytes in all, and every second byte is
    // zero, so it counts as binary. fromRawData does not copy, which is fine for a literal that
    // lives as long as the program.
    const QByteArray utf16 =
        QByteArray::fromRawData(reinterpret_cast<const char *>(u"Warn_Time = 9\r\n"), 2 * 15);
    for (const QByteArray &bytes : {garbage, utf16}) {
        ASSERT_TRUE(mrtest::writeFile(file(), bytes));
        // Occupies the first name for files put aside, so the load has to move on to
        // ".unreadable1" rather than overwrite what was kept before.
        ASSERT_TRUE(mrtest::writeFile(file() + ".unreadable", "an earlier one"));
        const TLoadNotes notes = LOAD_PARAM(file(), QString());
        EXPECT_EQ(notes.putAside, file() + ".unreadable1");
        EXPECT_EQ(mrtest::readFile(file() + ".unreadable1"), bytes);
        EXPECT_EQ(mrtest::readFile(file() + ".unreadable"), "an earlier one");
        EXPECT_EQ(content(), firstRunFile(system_init::GET_EXEPATH()));
        EXPECT_EQ(GET_PARAM("Warn_Time"), "5");
        // Frees the name again, or the second round would be given another number.
        QFile::remove(file() + ".unreadable1");
    }
    // The defaults just written are read back; text with tabs, form feeds, the old end-of-file
    // mark and non-ASCII letters is text; a NUL or an escape sequence is not.
    EXPECT_TRUE(LOAD_PARAM(file(), QString()).putAside.isEmpty());
    EXPECT_FALSE(isBinary("Lat\t= 52d24'54\"\r\n\f[Objects]\nObject_File = \xc3\xa4.lst\x1a"));
    // The length 14 takes in the NUL after the 13 visible characters; one such byte is enough to
    // make the file binary.
    EXPECT_TRUE(isBinary(QByteArray("Warn_Time = 5\0", 14)));
    EXPECT_TRUE(isBinary("Warn_Time = \x1b[31m5"));
}

// Each value comes with the line of the file it was read from; a name given twice, the last.
TEST_F(ParamFile, LoadTellsTheLineOfEveryValue) {
    ASSERT_TRUE(mrtest::writeFile(file(), "[Window]\r\nWarn_Time = 7\r\n\r\n"
                                          "; comment\nLock_Color = blue\nWarn_Time = 8\n"));
    const TLoadNotes notes = LOAD_PARAM(file(), QString());
    // The lines run parallel to PARAM_LIST, one for each record, so an index from GET_PARAM_INDEX
    // fits both.
    ASSERT_EQ(notes.lines.size(), PARAM_LIST.size());
    EXPECT_EQ(notes.lines[GET_PARAM_INDEX("Warn_Time")], 6);
    EXPECT_EQ(notes.lines[GET_PARAM_INDEX("Lock_Color")], 5);
    EXPECT_EQ(notes.lines[GET_PARAM_INDEX("Lat")], 0);
    EXPECT_TRUE(notes.putAside.isEmpty());
}

TEST_F(ParamFile, MissingFolderIsAnErrorForSaveAndFirstLoad) {
    // Neither call creates the folder. The load fails as well because a missing file makes it
    // write a new one, and that error must reach the caller.
    system_init::CONFIGPATH = dir + "missing/";
    EXPECT_THROW(SAVE_PARAM(QString()), IoError);
    EXPECT_THROW(LOAD_PARAM(system_init::CONFIGPATH + "mountrix_remote.ini", QString()), IoError);
}

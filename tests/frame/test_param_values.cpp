// The console's switches, numbers and colours checked as the parameter file is read: which
// values it can use, the findings with their lines and defaults, and the start-up that replaces
// what it cannot use and says so once.
#include "frame/param_values.h"
#include "frame/params.h"
#include "frame/system_init.h"
#include "test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <functional>

using namespace param_values;

namespace {

class ParamValues : public ::testing::Test {
protected:
    void SetUp() override {
        params::clearParams();
        params::INIT_PARAM();
    }
    void TearDown() override { params::clearParams(); }
    const params::param_t &record(const QString &name) {
        return params::PARAM_LIST.at(params::GET_PARAM_INDEX(name));
    }
};

TEST_F(ParamValues, WhatTheConsoleCanUse) {
    struct {
        const char *name, *value;
        bool usable;
    } const table[] = {
        // switches: their allowed words in any letter case, nothing else
        {"Emergency_Button", "Yes", true},
        {"Emergency_Button", "yes", true},
        {"Emergency_Button", "NO", true},
        {"Emergency_Button", "true", false},
        {"Emergency_Button", "", false},
        {"TCP_Server", "off", true},
        {"TCP_Server", "Yes", false},
        {"Run_Priority", "4", true},
        {"Run_Priority", "5", false},
        {"Window_State", "maximized", true},
        // colours: a number as GET_IPARAM reads it
        {"Lock_Color", "$0000FF00", true},
        {"Lock_Color", "$80000005", true},
        {"Lock_Color", "65280", true},
        {"Lock_Color", "blue", false},
        {"Lock_Color", "$GG00FF00", false},
        {"Lock_Color", "$1FFFFFFFF", false},
        {"Lock_Color", "", false},
        // numbers: decimal, not negative; ports 1..65535
        {"Warn_Time", "0", true},
        {"Warn_Time", "+7", true},
        {"Warn_Time", "-1", false},
        {"Warn_Time", "5 s", false},
        {"Warn_Time", "$10", true}, // hexadecimal, as GET_IPARAM reads it
        {"Preselect_Delay", "99999999999", false},
        {"TCP_Remote_Port", "abc", false},
        {"TCP_Remote_Port", "1", true},
        {"TCP_Remote_Port", "65535", true},
        {"TCP_Remote_Port", "65536", false},
        {"TCP_Server_Port", "0", false},
        {"DT_off", "10", true},
        // free text is not checked here
        {"TCP_Remote_Host", "not an address", true},
        // site angles: decimal degrees or the degrees form, within their range
        {"Lat", "north", false},
        {"Lat", "35.68", true},
        {"Lat", "-90", true},
        {"Lat", "90.5", false},
        {"Lat", "52d24'54\"", true},
        {"Lat", "91d00'00\"", false},
        {"Long", "139.69", true},
        {"Long", "-6d57'57.5\"", true},
        {"Long", "139,69", false},
        {"Long", "", false},
        {"Lock_Sound", "", true},
    };
    for (const auto &row : table)
        EXPECT_EQ(usable(record(row.name), row.value), row.usable)
            << row.name << " = " << row.value;
}

TEST_F(ParamValues, FindingsNameTheLineTheValueAndTheDefault) {
    const params::PARAM_LIST_T defaults = params::PARAM_LIST;
    std::vector<int> lines(params::PARAM_LIST.size(), 0);
    const auto set = [&](const char *name, const char *value, int line) {
        params::SET_PARAM(name, value);
        lines[size_t(params::GET_PARAM_INDEX(name))] = line;
    };
    set("Lock_Color", "blue", 11);
    set("TCP_Remote_Port", "abc", 21);
    set("Emergency_Button", "yes", 9); // usable
    set("Warn_Time", "-3", 0);         // not from the file
    const TFindings findings = checkParams(params::PARAM_LIST, defaults, lines);
    ASSERT_EQ(findings.size(), 3u); // in table order
    EXPECT_EQ(findings[0].NAME, "Lock_Color");
    EXPECT_EQ(findings[0].LINE, 11);
    EXPECT_EQ(findings[0].VALUE, "blue");
    EXPECT_EQ(findings[0].used, "$0000FF00");
    EXPECT_EQ(findings[1].NAME, "Warn_Time");
    EXPECT_EQ(findings[1].used, "5");
    EXPECT_EQ(findings[2].NAME, "TCP_Remote_Port");
    EXPECT_EQ(findings[2].used, "10000");

    EXPECT_EQ(reportText(findings, "/cfg/mountrix_remote.ini"),
              "The parameter file /cfg/mountrix_remote.ini holds values that cannot be used:\n"
              "line 11: Lock_Color = blue ($0000FF00 is used instead)\n"
              "Warn_Time = -3 (5 is used instead)\n"
              "line 21: TCP_Remote_Port = abc (10000 is used instead)");
    EXPECT_TRUE(reportText({}, "/cfg/mountrix_remote.ini").isEmpty());
}

// The start-up: bad values are replaced by their defaults, a garbled file is put aside, and
// START_NOTES says both, naming the lines.
class StartUpNotes : public ::testing::Test {
protected:
    void SetUp() override {
        base = mrtest::freshDir("notes");
        system_init::DEFAULT_NAME = "mountrix_remote.ini";
    }
    void TearDown() override { params::clearParams(); }
    void init() { system_init::INIT({"-i" + base + "/cfg/", "-d" + base}); }
    QString file() const { return base + "/cfg/mountrix_remote.ini"; }
    QString base;
};

TEST_F(StartUpNotes, UnusableValuesAreReplacedAndListedOnce) {
    ASSERT_TRUE(mrtest::writeFile(file(), "[Window]\r\nLock_Color = blue\r\nEmergency_Button = "
                                          "yes\r\n[connect]\r\nTCP_Remote_Port = abc\r\n"));
    init();
    EXPECT_EQ(params::GET_PARAM("Lock_Color"), "$0000FF00");
    EXPECT_EQ(params::GET_IPARAM("TCP_Remote_Port"), 10000);
    EXPECT_TRUE(params::GET_BPARAM("Emergency_Button"));
    EXPECT_EQ(system_init::START_NOTES,
              QStringList{"The parameter file " + file() +
                          " holds values that cannot be used:\n"
                          "line 2: Lock_Color = blue ($0000FF00 is used instead)\n"
                          "line 5: TCP_Remote_Port = abc (10000 is used instead)"});

    // A file the console can use leaves nothing to say (also from an earlier start).
    ASSERT_TRUE(mrtest::writeFile(file(), "Warn_Time = 7\r\n"));
    init();
    EXPECT_TRUE(system_init::START_NOTES.isEmpty());
}

// A parameter file that cannot be used is put aside, never replaced and lost: the message names
// both files and why. A FIFO or a device neither blocks the start nor fills the memory, and a
// section save refuses to replace such a file by that one section.
TEST_F(StartUpNotes, UnusableFileIsPutAsideWithAMessageAndNeverReplaced) {
    struct Case {
        const char *what;
        std::function<bool(const QString &)> make;
        QString why;
        bool sectionSaveRefused;
    };
    const QByteArray garbage("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    const Case cases[] = {
        {"binary", [&](const QString &path) { return mrtest::writeFile(path, garbage); },
         "is not a text file", false},
        {"one byte over the limit",
         [](const QString &path) {
             return mrtest::makeSparseFile(path, params::MAX_FILE_BYTES + 1);
         },
         "is larger than 1 MB", true},
        {"FIFO", [](const QString &path) { return mrtest::makeFifo(path); },
         "is not a regular file", true},
        {"link to /dev/zero", [](const QString &path) { return QFile::link("/dev/zero", path); },
         "is not a regular file", true},
        // (No permission cannot be shown here: the tests may run as root, who reads anything.)
        {"a folder in its place", [](const QString &path) { return QDir().mkdir(path); },
         "is not a regular file", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(mrtest::writeFile(file(), "Warn_Time = 7\r\n"));
        init(); // the table of a running console
        ASSERT_TRUE(QFile::remove(file()));
        ASSERT_TRUE(c.make(file()));
        const QString before = mrtest::fileStamp(file());
        if (c.sectionSaveRefused) {
            try {
                params::SAVE_PARAM("Window");
                ADD_FAILURE() << "section save over an unreadable file";
            } catch (const params::IoError &error) {
                EXPECT_EQ(QString::fromLocal8Bit(error.what()),
                          "Unable to write the parameter file " + file() + ": the file " + c.why +
                              ", and its other sections would be lost");
            }
            EXPECT_EQ(mrtest::fileStamp(file()), before);
        }

        init();
        const QString aside = file() + ".unreadable";
        EXPECT_EQ(mrtest::fileStamp(aside), before);
        EXPECT_TRUE(mrtest::readFile(file()).contains("Warn_Time = 5\r\n")); // the defaults
        EXPECT_EQ(system_init::START_NOTES,
                  QStringList{"The parameter file " + file() + " " + c.why + ". It was kept as " +
                              aside + ", and the default settings are used."});
        ASSERT_TRUE(QFileInfo(aside).isDir() ? QDir().rmdir(aside) : QFile::remove(aside));
    }

    // A backup over the limit where the file is missing is put aside as well: the first save
    // would otherwise remove it to make the new backup.
    const QString backup = base + "/cfg/mountrix_remote.old";
    ASSERT_TRUE(QFile::remove(file()));
    ASSERT_TRUE(mrtest::makeSparseFile(backup, params::MAX_FILE_BYTES + 1));
    const QString before = mrtest::fileStamp(backup);
    init();
    EXPECT_EQ(mrtest::fileStamp(backup + ".unreadable"), before);
    EXPECT_EQ(system_init::START_NOTES,
              QStringList{"The parameter file " + file() + " was missing, and its backup " +
                          backup + " is larger than 1 MB: the backup was kept as " + backup +
                          ".unreadable, and the default settings are used."});
}

} // namespace

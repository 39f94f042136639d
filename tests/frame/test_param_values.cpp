// The console's switches, numbers and colours checked as the parameter file is read: which
// values it can use, the findings with their lines and defaults, and the start-up that replaces
// what it cannot use and says so once.
#include "frame/param_values.h"
#include "frame/params.h"
#include "frame/system_init.h"
#include "test_env.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace param_values;

namespace {

class ParamValues : public ::testing::Test {
protected:
    void SetUp() override {
        params::CLEAR_PARAMS();
        params::INIT_PARAM();
    }
    void TearDown() override { params::CLEAR_PARAMS(); }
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
        {"Lat", "north", true},
        {"Lock_Sound", "", true},
    };
    for (const auto &row : table)
        EXPECT_EQ(USABLE(record(row.name), row.value), row.usable)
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
    const TFindings findings = CHECK_PARAMS(params::PARAM_LIST, defaults, lines);
    ASSERT_EQ(findings.size(), 3u); // in table order
    EXPECT_EQ(findings[0].NAME, "Lock_Color");
    EXPECT_EQ(findings[0].LINE, 11);
    EXPECT_EQ(findings[0].VALUE, "blue");
    EXPECT_EQ(findings[0].USED, "$0000FF00");
    EXPECT_EQ(findings[1].NAME, "Warn_Time");
    EXPECT_EQ(findings[1].USED, "5");
    EXPECT_EQ(findings[2].NAME, "TCP_Remote_Port");
    EXPECT_EQ(findings[2].USED, "10000");

    EXPECT_EQ(REPORT_TEXT(findings, "/cfg/mountrix_remote.ini"),
              "The parameter file /cfg/mountrix_remote.ini holds values that cannot be used:\n"
              "line 11: Lock_Color = blue ($0000FF00 is used instead)\n"
              "Warn_Time = -3 (5 is used instead)\n"
              "line 21: TCP_Remote_Port = abc (10000 is used instead)");
    EXPECT_TRUE(REPORT_TEXT({}, "/cfg/mountrix_remote.ini").isEmpty());
}

// The start-up: bad values are replaced by their defaults, a garbled file is put aside, and
// START_NOTES says both, naming the lines.
class StartUpNotes : public ::testing::Test {
protected:
    void SetUp() override {
        base = mrtest::freshDir("notes");
        system_init::DEFAULT_NAME = "mountrix_remote.ini";
    }
    void TearDown() override { params::CLEAR_PARAMS(); }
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

TEST_F(StartUpNotes, GarbledFileIsPutAsideWithAMessage) {
    const QByteArray garbage("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    ASSERT_TRUE(mrtest::writeFile(file(), garbage));
    init();
    EXPECT_EQ(mrtest::readFile(file() + ".unreadable"), garbage);
    EXPECT_TRUE(QFileInfo(file()).size() > 0); // the defaults, written anew
    EXPECT_EQ(system_init::START_NOTES,
              QStringList{"The parameter file " + file() + " is not a readable text file. It " +
                          "was kept as " + file() + ".unreadable, and the default settings are " +
                          "used."});
}

} // namespace

// Which typed values the console can use: allowed values exactly, numbers and colours as
// GET_IPARAM reads them, anything for free text.
#include "frame/param_check.h"

#include <gtest/gtest.h>

using namespace params;

TEST(ParamCheck, ValuesTheConsoleCanUse) {
    const auto entry = [](const char *allowed, const char *units) {
        param_t p;
        p.POS_VAL = allowed;
        p.UNITS = units;
        return p;
    };
    struct Case {
        param_t entry;
        const char *text;
        bool usable;
    } cases[] = {
        {entry("Yes;No", ""), "Yes", true},
        {entry("Yes;No", ""), "yes", false}, // the controller's words, exactly
        {entry("Yes;No", ""), "", false},
        {entry("1;2;3;4", "#"), "4", true}, // the allowed values decide over the unit
        {entry("1;2;3;4", "#"), "5", false},
        {entry("", "#"), "10000", true},
        {entry("", "#"), "-3", true},
        {entry("", "#"), "abc", false},
        {entry("", "#"), "", false},
        {entry("", "#"), "99999999999", false}, // beyond 32 bits
        {entry("", "sec"), "5.5", false},
        {entry("", "mil sec"), "10", true},
        {entry("", "color"), "$0000FF00", true},
        {entry("", "color"), "$0000GG00", false},
        {entry("", "color"), "$", false},
        {entry("", "color"), "$123456789", false},
        {entry("", "path"), "", true},
        {entry("", "IP addr"), "not an address", true},
        {entry("", ""), "52d24'54\"", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(valueUsable(c.entry, c.text), c.usable)
            << c.entry.POS_VAL.toStdString() << " / " << c.entry.UNITS.toStdString() << ": "
            << c.text;
}

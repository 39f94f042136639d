// Target texts as operators type them: the accepted forms with their normalised text, and the
// refusals that must stop a go-to before anything is sent.
#include "sky/convert.h"
#include "sky/target_text.h"

#include "qstring_print.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace target_text;

namespace {
struct Accepted {
    const char *text;
    const char *normalised;
};
} // namespace

TEST(TargetText, RightAscensionForms) {
    const Accepted cases[] = {
        {"5 35 17", "  5h35m17.0s"},      {"05:35:17.2", "  5h35m17.2s"},
        {"5h35m17s", "  5h35m17.0s"},     {"5.5877h", "  5h35m15.7s"},
        {"83.82\u00B0", "  5h35m16.8s"},  {"83.82d", "  5h35m16.8s"},
        {"5h35.5m", "  5h35m30.0s"},      {"12h30m15.5s", "12h30m15.5s"},
        {"  5h00m00.0s", "  5h00m00.0s"}, {"-1h", "23h00m00.0s"},
        {"5.5", "  5h30m00.0s"},          {"0", "  0h00m00.0s"},
        {"400d", "  2h40m00.0s"},         {"23h59m59.99999s", "  0h00m00.0s"},
    };
    for (const Accepted &c : cases) {
        const TParsed parsed = parseRa(QString::fromUtf8(c.text));
        EXPECT_TRUE(parsed.OK) << c.text << ": " << parsed.error.toStdString();
        EXPECT_EQ(normaliseRa(QString::fromUtf8(c.text)), QString::fromUtf8(c.normalised))
            << c.text;
    }
}

TEST(TargetText, DeclinationForms) {
    const struct {
        const char *text;
        double arcsec;
    } cases[] = {
        {"-5 23 28", -19408},
        {"-5:23:28", -19408},
        {"-5.391", -5.391 * 3600},
        {"+5.391\u00B0", 19407.6},
        {"-5\u00B023'28\"", -19408},
        {"-5d23m28s", -19408},
        {"90", 324000},
        {"-0 30", -1800},
        {"  52d24'54.0\"", 188694},
    };
    for (const auto &c : cases) {
        const TParsed parsed = parseDec(QString::fromUtf8(c.text));
        EXPECT_TRUE(parsed.OK) << c.text << ": " << parsed.error.toStdString();
        EXPECT_NEAR(parsed.VALUE, c.arcsec, 1e-6) << c.text;
        EXPECT_EQ(normaliseDec(QString::fromUtf8(c.text)), convert::REALTODEG(c.arcsec)) << c.text;
    }
}

TEST(TargetText, RefusalsNameTheFieldAndTheText) {
    const struct {
        bool ra;
        const char *text;
        const char *error;
    } cases[] = {
        {true, "", "Target RA \"\" is empty"},
        {true, "abc", "Target RA \"abc\" cannot be read as a position"},
        {true, "5h75m", "Target RA \"5h75m\" cannot be read as a position"},
        {true, "5.5 30", "Target RA \"5.5 30\" cannot be read as a position"},
        {true, "5 35 17 2", "Target RA \"5 35 17 2\" cannot be read as a position"},
        {true, "5m35h", "Target RA \"5m35h\" cannot be read as a position"},
        // A day or more in hours is a slip, never taken as the hours past a day.
        {true, "24h", "Target RA \"24h\" cannot be read as a position"},
        {true, "25h00m00.0s", "Target RA \"25h00m00.0s\" cannot be read as a position"},
        {true, "25 30", "Target RA \"25 30\" cannot be read as a position"},
        {true, "24", "Target RA \"24\" cannot be read as a position"},
        {true, "-25h", "Target RA \"-25h\" cannot be read as a position"},
        {false, "+95", "Target Dec \"+95\" lies beyond \u00B190\u00B0"},
        {false, "90 00 01", "Target Dec \"90 00 01\" lies beyond \u00B190\u00B0"},
        {false, "5h", "Target Dec \"5h\" cannot be read as a position"},
        {false, "1..2", "Target Dec \"1..2\" cannot be read as a position"},
        {false, "--5", "Target Dec \"--5\" cannot be read as a position"},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const TParsed parsed = c.ra ? parseRa(text) : parseDec(text);
        EXPECT_FALSE(parsed.OK) << c.text;
        EXPECT_EQ(parsed.error, QString::fromUtf8(c.error));
        // An unreadable text stays as the operator typed it.
        EXPECT_EQ(c.ra ? normaliseRa(text) : normaliseDec(text), text);
    }
}

// Only a lone number without a unit is marked: the window then says it was read as hours.
TEST(TargetText, BareNumberIsMarked) {
    const struct {
        const char *text;
        bool bare;
    } cases[] = {
        {"5.5877", true},  {" -1.5 ", true}, {"5.5877h", false},
        {"83.82d", false}, {"5 35", false},  {"5h35m17.3s", false},
    };
    for (const auto &c : cases) {
        const TParsed parsed = parseRa(QString::fromUtf8(c.text));
        EXPECT_TRUE(parsed.OK) << c.text;
        EXPECT_EQ(parsed.bare, c.bare) << c.text;
    }
}

// The target field's text of any right ascension lies in 0..24 h: a value a hair below 24 h
// would otherwise show as "24h00m00.0s", a text the field itself refuses.
TEST(TargetText, RaTextStaysWithinTheDay) {
    const struct {
        double ra;
        const char *text;
    } cases[] = {
        {1295999.9999, "  0h00m00.0s"},
        {1295999.9, "23h59m59.9s"},
        {-54000, "23h00m00.0s"},
        {1296000 + 301746, "  5h35m16.4s"},
        {std::nextafter(301746.0, 0.0), "  5h35m16.4s"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(raText(c.ra), QString::fromUtf8(c.text)) << c.ra;
        EXPECT_TRUE(parseRa(raText(c.ra)).OK) << c.ra;
    }
}

// A target typed in the console's own form is the value a catalogue or list file with the same
// text gives, bit for bit (every tenth of a second of one hour and of one degree), and a digit
// of another script is refused rather than read as nothing.
TEST(TargetText, ConsoleFormsReadAsTheFileReaderReadsThem) {
    for (int tenths = 0; tenths < 36000; ++tenths) {
        const double seconds = tenths / 10.0;
        const double ra = (5 * 3600 + seconds) * 15;
        const QString raForm = convert::REALTOHOUR(ra);
        const QString decForm = convert::REALTODEG(-(52 * 3600 + seconds));
        ASSERT_EQ(parseRa(raForm).VALUE, convert::HOURTOREAL(raForm)) << raForm.toStdString();
        ASSERT_EQ(parseDec(decForm).VALUE, convert::DEGTOREAL(decForm)) << decForm.toStdString();
    }
    // Digits of other scripts are not read as anything: "\u0665h" is not 0 h.
    EXPECT_FALSE(parseRa(QString::fromUtf8("\u0665h")).OK);
    EXPECT_FALSE(parseDec(QString::fromUtf8("\u0665")).OK);
}

// Text forms of positions, number grammar, range wrapping and horizontal coordinates.
#include "sky/convert.h"

#include "qstring_print.h"

#include <QLocale>
#include <QStringList>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <vector>

using namespace convert;

namespace {

struct Formatted {
    double value;
    const char *text;
};

// Hours and degrees forms: padding, sign placement and truncation to the tenth. A value within
// half a thousandth of a second below a tenth is that tenth (arithmetic left it a hair short).
TEST(ConvertFormat, RealToHour) {
    const Formatted cases[] = {
        {675232.5, "12h30m15.5s"},
        {270000, "  5h00m00.0s"},
        {0, "  0h00m00.0s"},
        {1295999, "23h59m59.9s"},
        {-270000, "-  5h00m00.0s"},
        {1296000, "24h00m00.0s"},
        {1296000 * 5, "120h00m00.0s"},                   // no wrapping, the hours simply grow
        {std::nextafter(301746.0, 0.0), "  5h35m16.4s"}, // 16.4 s a hair short
        {301745.99, "  5h35m16.3s"},                     // 16.3993 s: still truncated
        {1295999.9, "23h59m59.9s"},                      // 59.9933 s
        {1295999.995, "24h00m00.0s"},                    // 59.9997 s: the next tenth
    };
    for (const auto &c : cases)
        EXPECT_EQ(REALTOHOUR(c.value), QString::fromUtf8(c.text)) << c.value;
}

TEST(ConvertFormat, RealToDeg) {
    const Formatted cases[] = {
        {188694, "   52d24'54.0\""},       {-19800, "    -5d30'00.0\""},
        {18000, "     5d00'00.0\""},       {432000, " 120d00'00.0\""},
        {-300000.5, "  -83d20'00.5\""},    {4.6, "     0d00'04.6\""},
        {-0.04, "    -0d00'00.0\""},       {0, "     0d00'00.0\""},
        {-0.0, "     0d00'00.0\""},        {188694.99, "   52d24'54.9\""},
        {1295999.95, " 359d59'59.9\""},    {188694.9994, "   52d24'54.9\""},
        {-188694.9996, "  -52d24'55.0\""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(REALTODEG(c.value), QString::fromUtf8(c.text)) << c.value;
}

TEST(ConvertFormat, NonFiniteValuesAreConversionErrors) {
    EXPECT_THROW(REALTOHOUR(std::numeric_limits<double>::quiet_NaN()), EConvertError);
    EXPECT_THROW(REALTODEG(std::numeric_limits<double>::infinity()), EConvertError);
}

struct Parsed {
    const char *text;
    double value;
};

TEST(ConvertParse, HourToReal) {
    const Parsed cases[] = {
        {"12h30m15.5s", 675232.5},
        {"5h30m", 297000},
        {"5h30m20s.25", 297303.75},
        {"  5h00m00.0s", 270000},
        {"\t23h59m59.9s\r\n", 1295998.5},
        {"24h00m00.0s", 1296000},
        {"1.5h0m", 81000},              // the hours field may carry a fraction
        {"-1h30m", -54000 + 1800 * 15}, // a minus negates only the hours field
    };
    for (const auto &c : cases)
        EXPECT_NEAR(HOURTOREAL(QString::fromUtf8(c.text)), c.value, 1e-6) << c.text;
}

TEST(ConvertParse, DegToReal) {
    const Parsed cases[] = {
        {"   52d24'54.0\"", 188694},
        {"-    5d30'00.0\"", -19800},
        {"    -5d30'00.0\"", -19800},
        {"52d24'", 188640},
        {"52d24'54\".25", 188694.25},
        {"52.5d00'", 189000},
        {"  -83d20'00.5\"", -300000.5},
        {" 359d59'59.9\"", 1295999.9},
        // Only 15 characters after a leading minus count: the double quote is cut off here,
        // so the seconds are ignored.
        {"-      52d24'54.0\"", -188640},
    };
    for (const auto &c : cases)
        EXPECT_NEAR(DEGTOREAL(QString::fromUtf8(c.text)), c.value, 1e-6) << c.text;
}

// Every formatted text reads back to its value, truncated to a tenth of a second. (Negative
// hours texts are not read back: the minus would stand before the padding blanks.)
TEST(ConvertParse, FormattersRoundTrip) {
    for (double v : {0.0, 15.0, 188694.0, 675232.5, 1295998.5, 54000.0 * 7 + 123.0}) {
        EXPECT_NEAR(HOURTOREAL(REALTOHOUR(v)), v, 1.5) << v;
    }
    for (double v : {0.0, 0.5, 19800.0, 188694.0, 324000.0, 1295999.9}) {
        EXPECT_NEAR(DEGTOREAL(REALTODEG(v)), v, 0.1 + 1e-6) << v;
        EXPECT_NEAR(DEGTOREAL(REALTODEG(-v)), -v, 0.1 + 1e-6) << v;
    }
}

// Malformed input: the error names the offending field exactly.
TEST(ConvertParse, MalformedFieldsNameTheField) {
    struct Bad {
        const char *text;
        bool hours;
        const char *message;
    };
    const Bad cases[] = {
        {"5h", true, "\"\" is an invalid float"},                // no minutes field
        {"5h 30m", true, "\" 30\" is an invalid float"},         // blank inside a number
        {"12,5h30m", true, "\"12,5\" is an invalid float"},      // decimal comma
        {"xh30m", true, "\"x\" is an invalid float"},            // not a number
        {"12h30m1 5.5s", true, "\"1 5.5\" is an invalid float"}, // blank in the seconds
        {"5h30m20s.", true, "\"\" is an invalid float"},         // empty fraction after "s"
        {"52d24", false, "\"\" is an invalid float"},            // no apostrophe
        {"52d2a'54.0\"", false, "\"2a\" is an invalid float"},
        {"-", false, "\"\" is an invalid float"},
        {"nand00'", false, "\"nan\" is an invalid float"},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        try {
            if (c.hours)
                HOURTOREAL(text);
            else
                DEGTOREAL(text);
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const EConvertError &e) {
            EXPECT_STREQ(e.what(), c.message) << c.text;
        }
    }
}

TEST(ConvertNumber, Grammar) {
    const char *good[] = {"1", "-1", "+1", "1.5", ".5", "5.", "1e3", "1E-3", "-2.5e+2", "007"};
    const char *bad[] = {"",  " 1", "1 ",  "1 000", "1,5",  "e3",    "1e",    "1e+",
                         ".", "-",  "inf", "nan",   "0x10", "1.2.3", "1e999", "--1"};
    for (const char *t : good) {
        double v = -123;
        EXPECT_TRUE(tryStrtofloat(QString::fromUtf8(t), v)) << t;
    }
    for (const char *t : bad) {
        double v = -123;
        EXPECT_FALSE(tryStrtofloat(QString::fromUtf8(t), v)) << t;
        EXPECT_EQ(v, -123) << t;
    }
    EXPECT_DOUBLE_EQ(strToFloat(QStringLiteral("-2.5e+2")), -250);
}

// Under a locale that writes a decimal comma the texts keep the ".", and a conversion puts
// the process back on the "." format.
TEST(ConvertNumber, LocaleIndependent) {
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const bool haveCGerman = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;

    EXPECT_EQ(REALTOHOUR(675232.5), QStringLiteral("12h30m15.5s"));
    EXPECT_EQ(QLocale().decimalPoint(), QStringLiteral("."));
    if (haveCGerman) {
        EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    }

    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_NEAR(DEGTOREAL(QStringLiteral("52d24'54.5\"")), 188694.5, 1e-9);
    EXPECT_THROW(HOURTOREAL(QStringLiteral("12h30m15,5s")), EConvertError);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(REALTODEG(-300000.5), QStringLiteral("  -83d20'00.5\""));
    EXPECT_TRUE(CHECK_FORMAT(QStringLiteral("12h30m15.5s"), RA_FORMAT));

    QLocale::setDefault(saved);
    std::setlocale(LC_NUMERIC, "C");
}

TEST(ConvertMask, CheckFormat) {
    struct Mask {
        const char *text;
        const QString &mask;
        bool ok;
    };
    const QString twoGroups = QStringLiteral("[2][3]h");
    const QString unboundLiteral = QStringLiteral("x[5]h");
    const QString badBound = QStringLiteral("[a]h");
    const Mask cases[] = {
        {"12h30m15.5s", RA_FORMAT, true},
        {"24h00m00.0s", RA_FORMAT, false},
        {"12h60m00.0s", RA_FORMAT, false},
        {"12h30m15s", RA_FORMAT, false},
        {"12h30m15.5", RA_FORMAT, false},
        {"-1h00m00.0s", RA_FORMAT, false},
        {"12h30m15.10s", RA_FORMAT, false},
        {"1 2h30m15.5sXYZ", RA_FORMAT, true},
        {"12.5h3e1m0.0s", RA_FORMAT, true},
        {"h30m15.5s", RA_FORMAT, false}, // empty field
        {"  5h00m00.0s", RA_FORMAT, true},
        {"    -5d30'00.0\"", DEC_FORMAT, true},
        {"52d-4'54.0\"", DEC_FORMAT, true},
        {"360d00'00.0\"", DEC_FORMAT, false},
        {"52d24'54\"", DEC_FORMAT, false},
        {"359d59'59.9\"", DEC_FORMAT, true},
        {"23h", twoGroups, true}, // "[2][3]" bounds by 23
        {"24h", twoGroups, false},
        {"5h", unboundLiteral, true}, // "x" has no bound before it: not searched for
        {"1h", badBound, false},
        {"", RA_FORMAT, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CHECK_FORMAT(QString::fromUtf8(c.text), c.mask), c.ok)
            << c.text << " / " << c.mask.toStdString();
}

TEST(ConvertRange, RangeLoopAndCheckBound) {
    EXPECT_EQ(RANGELOOP(1296000, 0, 1296000), 1296000);
    EXPECT_EQ(RANGELOOP(1296001, 0, 1296000), 1);
    EXPECT_EQ(RANGELOOP(-10, 0, 1296000), 1295990);
    EXPECT_EQ(RANGELOOP(-1300000, 0, 1296000), -4000); // only one step
    EXPECT_EQ(RANGELOOP(-648001, -648000, 648000), 647999);

    EXPECT_EQ(CHECKBOUND(1296000, 0, 1296000), 0);
    EXPECT_EQ(CHECKBOUND(-2600000, 0, 1296000), 1288000);
    EXPECT_EQ(CHECKBOUND(700000, -648000, 648000), -596000);
    EXPECT_EQ(CHECKBOUND(1296000.0 * 1e6 + 5, 0, 1296000), 5); // far out, still wrapped
    EXPECT_TRUE(std::isnan(CHECKBOUND(std::nan(""), 0, 1296000)));
    EXPECT_EQ(CHECKBOUND(std::numeric_limits<double>::infinity(), 0, 1296000),
              std::numeric_limits<double>::infinity());
    EXPECT_EQ(CHECKBOUND(5, 10, 10), 5); // empty range: returned, no endless loop
    // A value a hair below the lower bound must not come back as the upper bound.
    const double w = CHECKBOUND(-1e-12, 0, 1296000);
    EXPECT_GE(w, 0);
    EXPECT_LT(w, 1296000);
}

// Azimuth difference on the circle, so 0 and 1295999.99 count as close.
double circDiff(double a, double b) {
    const double d = std::fmod(std::fabs(a - b), 1296000.0);
    return std::min(d, 1296000.0 - d);
}

TEST(ConvertHorizon, RaToAzWorkedPositions) {
    const double lat = 188694; // 52d24'54"
    struct Pos {
        double ra, dec, lst, az, alt;
    };
    const Pos cases[] = {
        {324000, 0, 324000, 648000, 135306}, // on the meridian, south
        {0, 0, 324000, 972000, 0},           // setting in the west
        {648000, 0, 324000, 324000, 0},      // rising in the east
        {324000, 324000, 324000, 0, lat},    // the pole stands at the latitude, north
        {324000, 250000, 324000, 0, 324000 - (250000 - lat)}, // culminates north of zenith
    };
    for (const auto &c : cases) {
        double az = -1;
        double alt = -1;
        RATOAZ(c.ra, c.dec, lat, c.lst, az, alt);
        EXPECT_LT(circDiff(az, c.az), 0.01) << c.ra << " " << c.dec;
        EXPECT_NEAR(alt, c.alt, 0.01) << c.ra << " " << c.dec;
        EXPECT_GE(az, 0);
        EXPECT_LT(az, 1296000);
    }
}

// At the zenith and for a site at a pole the azimuth is undefined: north, never NaN.
TEST(ConvertHorizon, ZenithAndPoleGiveNorthNotNaN) {
    double az = -1;
    double alt = -1;
    RATOAZ(100000, 188694, 188694, 100000, az, alt); // object in the zenith
    EXPECT_EQ(az, 0);
    EXPECT_NEAR(alt, 324000, 0.01);
    RATOAZ(100000, 200000, 324000, 500000, az, alt); // observer at the north pole
    EXPECT_EQ(az, 0);
    EXPECT_NEAR(alt, 200000, 0.01);
    RATOAZ(0, -324000, -324000, 0, az, alt); // south pole, object overhead
    EXPECT_EQ(az, 0);
    EXPECT_NEAR(alt, 324000, 0.01);
}

TEST(ConvertInfo, VersionTextHasThreeNumbers) {
    const QString v = GET_INFO(QStringLiteral("FileVersion"));
    const QStringList want = QStringLiteral(MR_VERSION).split(QLatin1Char('.')).mid(0, 3);
    EXPECT_EQ(v.split(QLatin1Char('.')).size(), 3);
    EXPECT_TRUE(v.startsWith(want.join(QLatin1Char('.')))) << v.toStdString();
}

} // namespace

// The rounding of the text forms without the text: the same value, bit for bit, as formatting
// and parsing back, over the whole range and at the truncation edges.
TEST(ConvertRounding, TextRoundedEqualsTheRoundTrip) {
    std::vector<double> values = {0, 1.5, 1.4999999, 53999.99, 54000, 675232.5, 1295999.9};
    for (int i = 0; i < 20000; ++i)
        values.push_back(std::fmod(i * 64.8001 + i * 0.0137, 1296000.0));
    for (double ra : values)
        EXPECT_EQ(textRoundedRa(ra), HOURTOREAL(REALTOHOUR(ra))) << ra;
    for (double v : values) {
        const double dec = v / 2 - 324000; // -90..+90 degrees
        EXPECT_EQ(textRoundedDec(dec), DEGTOREAL(REALTODEG(dec))) << dec;
    }
}

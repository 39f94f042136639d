// Planet positions: calendar day numbers, Kepler's equation, the elements file and the list.
#include "frame/language.h"
#include "sky/convert.h"
#include "sky/planets.h"

#include "qstring_print.h"
#include "test_env.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>

using namespace planets;

namespace {

// Angular distance in arcminutes between two positions given as texts.
double separationArcmin(const QString &ra1, const QString &dec1, const QString &ra2,
                        const QString &dec2) {
    const double k = convert::PI / 648000; // arcseconds -> radians
    // HOURTOREAL gives arcseconds too, not seconds of time: 1h is 54000, or 15 for each second.
    // One factor k therefore serves both coordinates.
    const double a1 = convert::HOURTOREAL(ra1) * k;
    const double d1 = convert::DEGTOREAL(dec1) * k;
    const double a2 = convert::HOURTOREAL(ra2) * k;
    const double d2 = convert::DEGTOREAL(dec2) * k;
    const double c = std::sin(d1) * std::sin(d2) + std::cos(d1) * std::cos(d2) * std::cos(a1 - a2);
    // Rounding can lift the cosine of two nearly equal positions just past 1, where acos gives
    // NaN; the clamp prevents that. Dividing by k turns radians back into arcseconds, and by 60
    // into arcminutes.
    return std::acos(std::clamp(c, -1.0, 1.0)) / k / 60;
}

// Installs a translation of the planet names for one test (the language table's entry
// "planets" of section [planets]); empties the table afterwards.
class Translated : public ::testing::Test {
protected:
    void install(const QString &names) {
        // Replaces the whole table, so this is its only entry. The names form one text separated
        // by ";", and a translation is matched to its planet by its place in that text.
        language::OBJECT_LIST = {{"PLANETS", names, "PLANETS", ""}};
    }
    // Runs after failed assertions too. The table is shared, so an entry left behind would change
    // the names for tests that expect English.
    void TearDown() override { language::OBJECT_LIST.clear(); }
};

QString writeElements(const QString &dirName, const QByteArray &text) {
    const QString path = mrtest::freshDir(dirName) + QStringLiteral("/p_elem_t2.txt");
    EXPECT_TRUE(mrtest::writeFile(path, text));
    return path;
}

TEST(PlanetsMath, DayNumber) {
    EXPECT_EQ(DAY_NUMBER(2000, 1, 1, 12, 0), 0);
    // Day 0 is 1 January 2000 at 12:00, so midnights end in .5. Up to 2024 there are 24 * 365 + 6
    // = 8766 days, 59 more reach 29 February, and the half day comes off: 8824.5.
    EXPECT_EQ(DAY_NUMBER(2024, 2, 29, 0, 0), 8824.5);
    EXPECT_EQ(DAY_NUMBER(2024, 3, 1, 0, 0), 8825.5);
    EXPECT_DOUBLE_EQ(DAY_NUMBER(1999, 12, 31, 12, 30), -1 + 0.5 / 24);
}

TEST(PlanetsMath, Mod2PiAndTrueAnomaly) {
    EXPECT_NEAR(MOD2PI(7.0), 0.7168146928, 1e-10);
    EXPECT_NEAR(MOD2PI(-0.5), 5.7831853072, 1e-10);
    EXPECT_NEAR(MOD2PI(-4 * convert::TWO_PI - 0.5), 5.7831853072, 1e-9);
    // The arguments are mean anomaly in radians and eccentricity. E - 0.2 sin E = 1 gives E =
    // 1.1853, and tan(v/2) = sqrt(1.2 / 0.8) * tan(E/2) then gives v = 1.3793.
    EXPECT_NEAR(TRUE_ANOMALY(1.0, 0.2), 1.37932080, 1e-8);
    EXPECT_NEAR(TRUE_ANOMALY(0.0, 0.0), 0.0, 1e-12);
    EXPECT_NEAR(TRUE_ANOMALY(5.0, 0.0), 5.0, 1e-9); // circle: true = mean anomaly
    // No ellipse: a bounded answer, never a hang or NaN.
    for (double e : {1.0, 1.5, -2.0, std::nan("")}) {
        const double v = TRUE_ANOMALY(1.0, e);
        // NaN fails both comparisons, so this range check rejects it as well.
        EXPECT_TRUE(v >= 0 && v < convert::TWO_PI) << e;
    }
}

TEST(PlanetsFile, ElementFields) {
    struct Case {
        int n;
        const char *line;
        const char *field;
    };
    // Fields count from 1, and a run of blanks is one separator. An indented line has an empty
    // field 1, so its first number is field 2, the same place as behind a name.
    const Case cases[] = {
        {1, "Mars  1.5   0.09", "Mars"},
        {2, "Mars  1.5   0.09", "1.5"},
        {3, "Mars  1.5   0.09", "0.09"},
        {4, "Mars  1.5   0.09", ""},
        {0, "Mars  1.5", ""},
        {1, "   0.1 0.2", ""}, // indented: empty field 1
        {2, "   0.1 0.2", "0.1"},
        {2, "Mars\t1.5 2", "2"}, // a tab is no separator
        {1, "Mars\t1.5 2", "Mars\t1.5"},
        {3, "Mars 1 2\r", "2"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ELEMENT(c.n, QString::fromUtf8(c.line)), QString::fromUtf8(c.field))
            << c.n << " of " << c.line;
}

TEST(PlanetsFile, ReadsBodiesByTheFileRules) {
    // A body takes two lines: name with six elements, then six rates. The line after a matching
    // name is taken as rates whatever it starts with: in "# 1 2 3 4 5 6" the "#" fills field 1, so
    // Venus gets AC = 1 and LNC = 6. Names match in any case, so "mars" and "MARS" are the same
    // body and the later block replaces the earlier.
    const QString path = writeElements(
        QStringLiteral("rules"), "# comment\r\n"
                                 "\r\n"
                                 " Vulcan 9 9 9 9 9 9\r\n" // indented name line: never matches
                                 "        1 1 1 1 1 1\r\n"
                                 "mars 1.5 0.1 1.8 355 336 49.5\r\n"
                                 " 0 0 0 0 0 0\r\n"
                                 "Venus 0.72 0.0068 3.39 181.98 131.53 76.68\r\n"
                                 "# 1 2 3 4 5 6\r\n" // a rates line even though it starts with "#"
                                 "MARS 1.52 0.09 1.85 355.4 336.0 49.57\r\n" // last one wins
                                 "     -0.00007 0.0001 -25.47 68905103.78 1560.78 -1020.19\r\n");
    T_ELEMENT e;
    GET_ELEMENTS(path, QStringLiteral("Mars"), e);
    EXPECT_DOUBLE_EQ(e.A, 1.52);
    EXPECT_DOUBLE_EQ(e.LN, 49.57);
    EXPECT_DOUBLE_EQ(e.AC, -0.00007);
    EXPECT_DOUBLE_EQ(e.LC, 68905103.78);
    EXPECT_DOUBLE_EQ(e.LNC, -1020.19);
    T_ELEMENT venus;
    GET_ELEMENTS(path, QStringLiteral("venus"), venus);
    EXPECT_DOUBLE_EQ(venus.A, 0.72);
    EXPECT_DOUBLE_EQ(venus.AC, 1);
    EXPECT_DOUBLE_EQ(venus.LNC, 6);

    T_ELEMENT untouched;
    // A marker value: when no line matches, GET_ELEMENTS reports no error and leaves the caller's
    // record as it was.
    untouched.A = 42;
    GET_ELEMENTS(path, QStringLiteral("Vulcan"), untouched);
    GET_ELEMENTS(path, QString(), untouched); // an empty name matches no indented line
    EXPECT_EQ(untouched.A, 42);
}

TEST(PlanetsFile, Failures) {
    T_ELEMENT e;
    try {
        GET_ELEMENTS(mrtest::homeDir() + QStringLiteral("/no/such/p_elem_t2.txt"),
                     QStringLiteral("Mars"), e);
        ADD_FAILURE() << "missing file accepted";
    } catch (const EInOutError &err) {
        EXPECT_STREQ(err.what(), "File not open");
    }

    // The name line is the last one, so the rates are read from an empty text and the float
    // conversion fails on "". A body cut short is thus an error and does not pass with zero rates.
    const QString lastLine = writeElements(QStringLiteral("lastline"), "Mars 1 0 0 0 0 0\n");
    try {
        GET_ELEMENTS(lastLine, QStringLiteral("Mars"), e);
        ADD_FAILURE() << "body without rates accepted";
    } catch (const convert::EConvertError &err) {
        EXPECT_STREQ(err.what(), "\"\" is an invalid float");
    }

    const QString comma =
        writeElements(QStringLiteral("comma"), "Mars 1,5 0 0 0 0 0\n 0 0 0 0 0 0\n");
    EXPECT_THROW(GET_ELEMENTS(comma, QStringLiteral("Mars"), e), convert::EConvertError);
    // Only the numbers of the requested body are converted, so a bad number under Mars does not
    // stop a search for Venus.
    EXPECT_NO_THROW(GET_ELEMENTS(comma, QStringLiteral("Venus"), e)); // other bodies read fine
}

// The shipped elements against the reference positions (J2000, geometric) within the
// accuracy of the two-body method: Sun 2', Mars 8'.
TEST(PlanetsPosition, SunAndMarsAtReferenceDate) {
    const double dn = DAY_NUMBER(2026, 12, 15, 0, 0);
    QString ra;
    QString dec;
    CALC_PLANET(QStringLiteral("Earth"), dn, ra, dec);
    // "Earth" yields the Sun as seen from the Earth. The check uses the angle on the sky because a
    // difference in right ascension alone overstates the error away from the equator.
    EXPECT_LT(
        separationArcmin(ra, dec, QStringLiteral("17h27m56.0s"), QStringLiteral("-23d13'52.0\"")),
        2.0)
        << ra.toStdString() << " " << dec.toStdString();
    CALC_PLANET(QStringLiteral("Mars"), dn, ra, dec);
    EXPECT_LT(
        separationArcmin(ra, dec, QStringLiteral("10h35m37.6s"), QStringLiteral("11d47'35.0\"")),
        8.0)
        << ra.toStdString() << " " << dec.toStdString();
}

// "Sun" and names the file lacks use all-zero elements: the Sun's position, not NaN.
TEST(PlanetsPosition, UnknownNamesGiveTheSun) {
    const double dn = DAY_NUMBER(2026, 6, 21, 12, 0);
    double raE, decE, rE, ra, dec, r;
    CALCULATE(QStringLiteral("earth"), dn, raE, decE, rE);
    // CALCULATE gives right ascension and declination in degrees, unlike the arcseconds of the
    // convert functions; the distance is in astronomical units.
    EXPECT_NEAR(raE, 90, 1.0); // near the June solstice: 6 h, +23.4 degrees
    EXPECT_NEAR(decE, 23.4, 0.1);
    EXPECT_NEAR(rE, 1.016, 0.001);
    for (const QString &name : {QStringLiteral("Sun"), QStringLiteral("Vulcan")}) {
        CALCULATE(name, dn, ra, dec, r);
        // A body with all-zero elements lies at the origin, in the Sun, so its direction from the
        // Earth must equal the one computed for "earth".
        EXPECT_DOUBLE_EQ(ra, raE) << name.toStdString();
        EXPECT_DOUBLE_EQ(dec, decE) << name.toStdString();
    }
}

// With no Earth in the file the observer sits in the Sun: the Sun itself still has a
// defined position instead of NaN.
TEST(PlanetsPosition, SunWithoutEarthElementsIsDefined) {
    const QString path = writeElements(QStringLiteral("noearth"), "# nothing\n");
    QString ra;
    QString dec;
    // Sun and observer coincide here, so the distance is 0 and the direction has no natural value;
    // the result is fixed at zero for both coordinates.
    EXPECT_NO_THROW(CALC_PLANET(QStringLiteral("Sun"), 0, ra, dec, path));
    EXPECT_EQ(ra, QStringLiteral("  0h00m00.0s"));
    EXPECT_EQ(dec, QStringLiteral("    0d00'00.0\""));
}

TEST(PlanetsText, PlanetDegreesForm) {
    struct Case {
        double value;
        const char *text;
    };
    // Each missing degree digit is filled with two blanks, and a minus sign stands before the
    // blanks. -0.04 rounds to 0.0 but keeps its sign.
    const Case cases[] = {
        {84240, "  23d24'00.0\""},   {-18000, "-    5d00'00.0\""}, {0, "    0d00'00.0\""},
        {-0.04, "-    0d00'00.0\""}, {432000.5, "120d00'00.5\""},  {-83640, "-  23d14'00.0\""},
    };
    for (const auto &c : cases) {
        const QString text = REALTODEG(c.value);
        EXPECT_EQ(text, QString::fromUtf8(c.text)) << c.value;
        // The text has one decimal, so up to 0.05 is lost on the way. DEGTOREAL must also accept
        // the blanks between sign and digits.
        EXPECT_NEAR(convert::DEGTOREAL(text), c.value, 0.1) << c.value;
    }
}

TEST(PlanetsList, NineRowsInOrderParseBack) {
    const QDateTime when(QDate(2026, 12, 15), QTime(0, 0), QTimeZone::utc());
    const Tp_list list = PLANET_LIST(when);
    const double dn = DAY_NUMBER(2026, 12, 15, 0, 0);
    for (int k = 0; k < PLANET_COUNT; ++k) {
        EXPECT_EQ(list[k][0], PLANET_NAMES[k]);
        EXPECT_TRUE(convert::CHECK_FORMAT(list[k][1], convert::RA_FORMAT)) << k;
        EXPECT_TRUE(convert::CHECK_FORMAT(list[k][2], convert::DEC_FORMAT)) << k;
        EXPECT_NO_THROW(convert::HOURTOREAL(list[k][1]));
        EXPECT_NO_THROW(convert::DEGTOREAL(list[k][2]));
        QString ra;
        QString dec;
        // Row 0 is labelled as the Sun, but its position is the one computed under the name
        // "Earth".
        CALC_PLANET(k == 0 ? QStringLiteral("Earth") : PLANET_NAMES[k], dn, ra, dec);
        EXPECT_EQ(list[k][1], ra) << k;
        EXPECT_EQ(list[k][2], dec) << k;
    }
    // The same moment given in another zone gives the same positions.
    const Tp_list shifted = PLANET_LIST(when.toOffsetFromUtc(5 * 3600));
    // The shifted time reads 05:00 on the clock. Using that reading without converting to UTC
    // would move the Sun by about 12', which the texts would show.
    EXPECT_EQ(shifted, list);
}

TEST(PlanetsList, MissingElementsFileFails) {
    const QDateTime when(QDate(2026, 1, 1), QTime(0, 0), QTimeZone::utc());
    // A missing file must raise an error, whereas a name missing from the file quietly gives the
    // Sun's position.
    EXPECT_THROW(PLANET_LIST(when, mrtest::homeDir() + QStringLiteral("/none.txt")), EInOutError);
}

TEST_F(Translated, FourthTranslatedNameComputesMars) {
    install(QStringLiteral("Sole;Mercurio;Venere;Marte;Giove;Saturno;Urano;Nettuno;Plutone"));
    EXPECT_EQ(NAME_REPLACE(QStringLiteral("mARTE")), QStringLiteral("Mars"));
    EXPECT_EQ(NAME_REPLACE(QStringLiteral("Sole")), QStringLiteral("Sun"));
    EXPECT_EQ(NAME_REPLACE(QStringLiteral("Andromeda")), QStringLiteral("Andromeda"));

    const double dn = DAY_NUMBER(2026, 12, 15, 0, 0);
    QString ra, dec, marsRa, marsDec;
    // CALC_PLANET has to translate the name itself. Untranslated, "MARTE" would count as unknown
    // and yield the Sun's position.
    CALC_PLANET(QStringLiteral("MARTE"), dn, ra, dec);
    CALC_PLANET(QStringLiteral("Mars"), dn, marsRa, marsDec);
    EXPECT_EQ(ra, marsRa);
    EXPECT_EQ(dec, marsDec);

    const Tp_list list = PLANET_LIST(QDateTime(QDate(2026, 12, 15), QTime(0, 0), QTimeZone::utc()));
    EXPECT_EQ(list[0][0], QStringLiteral("Sole"));
    EXPECT_EQ(list[3][0], QStringLiteral("Marte"));
    EXPECT_EQ(list[3][1], marsRa);
}

TEST_F(Translated, ShortOrMissingTranslations) {
    // Without a translation names pass unchanged; an empty name stays empty.
    EXPECT_EQ(NAME_REPLACE(QStringLiteral("Mars")), QStringLiteral("Mars"));
    EXPECT_EQ(NAME_REPLACE(QString()), QString());

    // The closing ";" leaves an empty third name. An empty input must not match it, or it would
    // turn into Venus; in the list that empty place falls back to English.
    install(QStringLiteral("Sonne;Merkur;"));
    EXPECT_EQ(NAME_REPLACE(QStringLiteral("merkur")), QStringLiteral("Mercury"));
    EXPECT_EQ(NAME_REPLACE(QString()), QString());
    const Tp_list list = PLANET_LIST(QDateTime(QDate(2026, 12, 15), QTime(0, 0), QTimeZone::utc()));
    EXPECT_EQ(list[1][0], QStringLiteral("Merkur"));
    EXPECT_EQ(list[2][0], QStringLiteral("Venus")); // names left out stay in English
}

} // namespace

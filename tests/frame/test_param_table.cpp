// The parameter table drives the registered defaults and the checks of every value read from
// the parameter file; the typed accessors read through it.
#include "frame/param_table.h"
#include "frame/param_values.h"
#include "frame/params.h"
#include "frame/settings.h"
#include "frame/system_init.h"
#include "sky/convert.h"
#include "sky/visibility.h"

#include <gtest/gtest.h>

using param_table::Kind;

namespace {

class ParamRows : public ::testing::Test {
protected:
    void SetUp() override {
        params::clearParams();
        params::INIT_PARAM();
    }
    void TearDown() override { params::clearParams(); }
};

// Values every row of a kind refuses, and values it takes (both beyond its default).
struct KindCases {
    Kind kind;
    QStringList refused;
    QStringList taken;
};

} // namespace

TEST_F(ParamRows, EveryRowIsRegisteredAndRefusesWhatItsKindCannotUse) {
    const std::vector<param_table::ParamSpec> &specs = param_table::specs();
    ASSERT_EQ(int(specs.size()), params::PARAM_LEN);
    const KindCases kinds[] = {
        {Kind::Switch, {"", "Maybe", "1"}, {}},
        {Kind::Choice, {"", "anything else"}, {}},
        {Kind::Port, {"0", "65536", "-1", "abc", "80 80", ""}, {"1", "65535", "$50"}},
        {Kind::Number, {"-1", "abc", "", "99999999999"}, {"0"}},
        {Kind::Colour, {"blue", "$GG00FF00", "$1FFFFFFFF", ""}, {"$0000FF00", "65280"}},
        {Kind::File, {}, {"", "/no/such/file.wav"}},
        {Kind::Text, {}, {"", "anything"}},
        {Kind::Angle, {"", "north", "1,5", "12 34", "d"}, {"0", "-45.25", "45d30'00\""}},
    };
    for (std::size_t i = 0; i < specs.size(); ++i) {
        const param_table::ParamSpec &spec = specs[i];
        const params::param_t &record = params::PARAM_LIST[i];
        SCOPED_TRACE(spec.name.toStdString());
        // Registered in table order with the table's section, default, words and unit.
        EXPECT_EQ(record.NAME, spec.name);
        EXPECT_EQ(record.SECTION, spec.section);
        EXPECT_EQ(record.VALUE, param_table::defaultOf(spec));
        EXPECT_EQ(record.POS_VAL, spec.allowed);
        EXPECT_EQ(record.UNITS, spec.unit);
        EXPECT_TRUE(param_values::usable(record, record.VALUE)) << "its own default";
        EXPECT_EQ(param_table::find(spec.name.toUpper()), &spec);
        if (spec.inProgramFolder) {
            EXPECT_TRUE(record.VALUE.startsWith(system_init::GET_EXEPATH()));
        }

        for (const KindCases &k : kinds) {
            if (k.kind != spec.kind)
                continue;
            for (const QString &bad : k.refused)
                EXPECT_FALSE(param_values::usable(record, bad)) << bad.toStdString();
            for (const QString &good : k.taken)
                EXPECT_TRUE(param_values::usable(record, good)) << good.toStdString();
        }
        // Numbers end at their range; switches and choices take their words in any case.
        if (spec.kind == Kind::Number) {
            EXPECT_TRUE(param_values::usable(record, QString::number(spec.maximum)));
            EXPECT_FALSE(param_values::usable(record, QString::number(spec.maximum + 1)));
            EXPECT_TRUE(param_values::usable(record, QString::number(spec.minimum)));
        }
        if (spec.kind == Kind::Switch || spec.kind == Kind::Choice) {
            const QStringList words = spec.allowed.split(';');
            EXPECT_GE(words.size(), 2);
            for (const QString &word : words)
                EXPECT_TRUE(param_values::usable(record, word.toUpper()));
        }
    }
    EXPECT_EQ(param_table::find("No_Such_Parameter"), nullptr);
}

TEST_F(ParamRows, TypedAccessorsReadTheCurrentValues) {
    EXPECT_TRUE(settings::autoSave());
    EXPECT_EQ(settings::remotePort(), 10000);
    EXPECT_EQ(settings::lockColour(), 0x0000FF00u);
    EXPECT_EQ(settings::serverPort(), std::optional<quint16>(10001));
    EXPECT_EQ(settings::sunDistanceDegrees(), std::optional<double>(15));
    params::SET_PARAM("Sun_Distance", "12.5");
    EXPECT_EQ(settings::sunDistanceDegrees(), std::optional<double>(12.5));
    // A server port that is no port opens no server (a number beyond 16 bits would be cut to
    // some other port).
    for (const char *bad : {"0", "70000", "-1", "abc", ""}) {
        params::SET_PARAM("TCP_Server_Port", bad);
        EXPECT_EQ(settings::serverPort(), std::nullopt) << bad;
    }
    params::SET_PARAM("Auto_save", "No");
    EXPECT_FALSE(settings::autoSave());
}

TEST_F(ParamRows, ASiteInDecimalDegreesPointsAsTheDegreesForm) {
    // The site as its readers take it: Alt/Az of one star (RA 5h, Dec +20 deg, LST 3h, all in
    // arcseconds) for Tokyo typed both ways, and nothing for a text that is no angle.
    const auto altAz = [](const char *lat, const char *lon) {
        params::SET_PARAM("Lat", lat);
        params::SET_PARAM("Long", lon);
        bool latOk = false, longOk = false;
        const double latitude = visibility::siteAngle(settings::latitudeText(), &latOk);
        visibility::siteAngle(settings::longitudeText(), &longOk);
        EXPECT_TRUE(latOk && longOk) << lat << " " << lon;
        double az = 0, alt = 0;
        convert::RATOAZ(5 * 54000.0, 20 * 3600.0, latitude, 3 * 54000.0, az, alt);
        return std::pair{az, alt};
    };
    const auto degreesForm = altAz("35d40'48\"", "139d41'24\"");
    const auto decimal = altAz("35.68", "139.69");
    EXPECT_NEAR(decimal.first, degreesForm.first, 0.5);
    EXPECT_NEAR(decimal.second, degreesForm.second, 0.5);
    EXPECT_EQ(settings::longitudeText().trimmed(), "139d41'24.0\"");
    const auto southWest = altAz("-33.5", "-70.25");
    EXPECT_NE(southWest, decimal);
    EXPECT_NEAR(visibility::siteAngle(settings::latitudeText()), -33.5 * 3600, 0.05);
    params::SET_PARAM("Lat", "north");
    EXPECT_TRUE(settings::latitudeText().isEmpty());
}

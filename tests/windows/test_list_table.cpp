// The catalogue window's table: altitude and azimuth at the site and a fixed time, greyed and
// hidden objects below the horizon, numeric sorting, choosing after a sort, searching as typed,
// and a site that is no angle. The astronomy itself is tested with visibility.
#include "frame/params.h"
#include "frame/system_init.h"
#include "sky/convert.h"
#include "sky/visibility.h"
#include "test_env.h"
#include "windows/catalogue_table.h"
#include "windows/list.h"
#include "windows/night_view.h"

#include <QCheckBox>
#include <QColor>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// Drives the catalogue window against a small sky list written for each test and reads the results
// back through the table's model. The fixture sets the site and list file in the shared
// parameters, then gives the window a fixed clock and a collector for its error texts. A test
// fills the table with FormActivate or by showing the window, then works the switch, search field,
// header or timer. Expected positions come from the visibility functions, called with the same
// site and time as the window, so both sides must use one clock.
const QDateTime kWhen(QDate(2025, 1, 15), QTime(22, 0), Qt::UTC);
// 52 + 24/60 + 54/3600 = 52.415°, the latitude behind the altitudes worked out in SetUp.
const QString kLat = QStringLiteral("52d24'54\"");
const QString kLong = QStringLiteral("13d03'54\"");

class CatalogueTableWindow : public ::testing::Test {
protected:
    void SetUp() override {
        params::clearParams();
        params::INIT_PARAM();
        params::SET_PARAM("Lat", kLat);
        params::SET_PARAM("Long", kLong);
        system_init::DOCPATH = mrtest::freshDir("docs") + "/";
        window.forgetCatalogue();
        window.report = [this](const QString &text) { errors << text; };
        window.now = [] { return kWhen; };
        lat = visibility::siteAngle(kLat);
        lon = visibility::siteAngle(kLong);
        // On the meridian now, so that the declination alone sets the altitude: 90° minus the
        // distance from the latitude (52.4°). Their altitudes as texts ("-42.4°", "17.6°",
        // "87.6°", "9.6°") sort otherwise than as numbers.
        const QString ra = convert::REALTOHOUR(visibility::localSiderealTime(kWhen, lon));
        const QByteArray text = "[Sky]\n"
                                "High " +
                                ra.toUtf8() +
                                " 50d00'00.0\"\n"
                                "Low " +
                                ra.toUtf8() +
                                " -20d00'00.0\" Lowly\n"
                                "Under " +
                                ra.toUtf8() +
                                " -80d00'00.0\"\n"
                                "Faint " +
                                ra.toUtf8() +
                                " -28d00'00.0\"\n"
                                "M_3 13h42m11.6s 28d22'38.2\"\n"
                                "M_31 0h42m44.3s 41d16'09.0\" Andromeda\n";
        const QString path = system_init::DOCPATH + "sky.lst";
        ASSERT_TRUE(mrtest::writeFile(path, text));
        params::SET_PARAM("Object_File", path);
    }

    const QAbstractItemModel *model() const { return window.ListBox1()->model(); }
    QVariant cell(int row, int column, int role = Qt::DisplayRole) const {
        return model()->data(model()->index(row, column), role);
    }
    int rowOf(const QString &name) const {
        for (int row = 0; row < model()->rowCount(); ++row)
            if (cell(row, CatalogueTable::NameColumn).toString() == name)
                return row;
        return -1;
    }
    QStringList names() const {
        QStringList out;
        for (int row = 0; row < model()->rowCount(); ++row)
            out << cell(row, CatalogueTable::NameColumn).toString();
        return out;
    }
    // Waits until the table shows what was last asked for.
    void settle() {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window.busy(); }));
    }
    // Shown as the operator sees it: the table filled once the window is on the screen.
    void showFilled() {
        window.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return model()->rowCount() == 6; }));
    }
    void clickHeader(int column) {
        QHeaderView *header = window.ListBox1()->horizontalHeader();
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
        settle();
    }

    TF_list window;
    QStringList errors;
    double lat = 0, lon = 0;
};

TEST_F(CatalogueTableWindow, AltitudeAndAzimuthAtTheSiteAndBelowTheHorizonGreyedOrHidden) {
    window.FormActivate();
    settle();
    ASSERT_EQ(model()->rowCount(), 6);
    for (const char *name : {"High", "Under", "M 3", "M 31"}) {
        SCOPED_TRACE(name);
        const int row = rowOf(QString::fromLatin1(name));
        ASSERT_GE(row, 0);
        const visibility::HorizontalPosition expected = visibility::horizontal(
            convert::HOURTOREAL(cell(row, CatalogueTable::RaColumn).toString()),
            convert::DEGTOREAL(cell(row, CatalogueTable::DecColumn).toString()), lat, lon, kWhen);
        const auto degrees = [](double arcseconds) {
            return QString::number(arcseconds / 3600, 'f', 1) + QChar(0x00B0);
        };
        EXPECT_EQ(cell(row, CatalogueTable::AltColumn).toString(), degrees(expected.altitude));
        EXPECT_EQ(cell(row, CatalogueTable::AzColumn).toString(), degrees(expected.azimuth));
        const QVariant ink = cell(row, CatalogueTable::NameColumn, Qt::ForegroundRole);
        EXPECT_EQ(ink.isValid(), expected.altitude < 0);
        if (expected.altitude < 0) {
            EXPECT_EQ(ink.value<QColor>(), QColor(Qt::gray));
            // At night red only, asked for at painting time.
            night_view::setNightView(true);
            const QColor night =
                cell(row, CatalogueTable::NameColumn, Qt::ForegroundRole).value<QColor>();
            night_view::setNightView(false);
            EXPECT_TRUE(night.red() > 64 && night.green() == 0 && night.blue() == 0);
        }
    }
    EXPECT_EQ(cell(rowOf("High"), CatalogueTable::AltColumn).toString(), "87.6°");
    EXPECT_EQ(cell(rowOf("Low"), CatalogueTable::CommonColumn).toString(), "Lowly");

    // The switch leaves out what is below the horizon, and brings it back.
    window.aboveHorizon()->click();
    settle();
    EXPECT_EQ(rowOf("Under"), -1);
    EXPECT_GE(rowOf("High"), 0);
    for (int row = 0; row < model()->rowCount(); ++row)
        EXPECT_FALSE(cell(row, CatalogueTable::NameColumn, Qt::ForegroundRole).isValid());
    window.aboveHorizon()->click();
    settle();
    EXPECT_EQ(model()->rowCount(), 6);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(CatalogueTableWindow, RefreshedEachMinuteWhileShownAndTheSelectionStays) {
    showFilled();
    EXPECT_TRUE(window.refreshTimer()->isActive());
    EXPECT_EQ(window.refreshTimer()->interval(), 60 * 1000);

    // Twelve hours on "High" stands low in the north and "Low" has set; the selection follows
    // its object while the switch hides rows around it.
    window.aboveHorizon()->setChecked(true);
    settle();
    window.ListBox1()->selectRow(rowOf("High"));
    const QDateTime later = kWhen.addSecs(12 * 3600);
    window.now = [later] { return later; };
    QMetaObject::invokeMethod(window.refreshTimer(), "timeout");
    settle();
    const double highAltitude =
        visibility::horizontal(
            convert::HOURTOREAL(cell(rowOf("High"), CatalogueTable::RaColumn).toString()),
            50 * 3600.0, lat, lon, later)
            .altitude;
    EXPECT_EQ(cell(rowOf("High"), CatalogueTable::AltColumn).toString(),
              QString::number(highAltitude / 3600, 'f', 1) + QChar(0x00B0));
    EXPECT_EQ(rowOf("Low"), -1);
    EXPECT_EQ(list::selectedRow(window.ListBox1()), rowOf("High"));

    window.hide();
    EXPECT_FALSE(window.refreshTimer()->isActive());
}

TEST_F(CatalogueTableWindow, TypingSearchesAndAnEmptyTextShowsTheSectionAgain) {
    showFilled();
    QTest::keyClicks(window.SearchStr(), "m 31");
    settle();
    EXPECT_EQ(names(), QStringList({"M 31"}));
    window.SearchStr()->setText("lowly"); // a common name
    settle();
    EXPECT_EQ(names(), QStringList({"Low"}));
    window.SearchStr()->clear();
    settle();
    EXPECT_EQ(model()->rowCount(), 6);
}

TEST_F(CatalogueTableWindow, HeaderClickSortsNumbersAsNumbersAndTheChosenIsTheOneShown) {
    showFilled();
    // Texts would sort "-42.4°" "17.6°" ... "87.6°" "9.6°"; numbers put 9.6 before 17.6.
    const auto altitudes = [&] {
        std::vector<double> out;
        for (int row = 0; row < model()->rowCount(); ++row)
            out.push_back(cell(row, CatalogueTable::AltColumn).toString().chopped(1).toDouble());
        return out;
    };
    clickHeader(CatalogueTable::AltColumn);
    EXPECT_TRUE(std::ranges::is_sorted(altitudes()));
    EXPECT_EQ(names().first(), "Under");
    // 9.6° against 17.6°: compared as texts, "1" comes before "9" and this order would be
    // reversed.
    EXPECT_LT(names().indexOf("Faint"), names().indexOf("Low"));
    clickHeader(CatalogueTable::AltColumn);
    EXPECT_TRUE(std::ranges::is_sorted(altitudes(), std::greater<>()));
    EXPECT_EQ(names().first(), "High");
    clickHeader(CatalogueTable::AltColumn); // the third click: file order again
    EXPECT_EQ(names().first(), "High");
    // High also leads the descending order, so the last name is what shows that file order is
    // back; descending would end with Under.
    EXPECT_EQ(names().last(), "M 31");
    clickHeader(CatalogueTable::AltColumn);
    clickHeader(CatalogueTable::AltColumn);

    // The first row after the sort is chosen, not the file's first object.
    window.ListBox1()->selectRow(0);
    window.Button1()->click();
    ASSERT_EQ(window.result(), QDialog::Accepted);
    // The chosen name is padded with blanks to 50 characters, so a comparison with plain "High"
    // would fail.
    EXPECT_EQ(window.POINT.NAME, QString("High").leftJustified(50));
    EXPECT_DOUBLE_EQ(window.POINT.DE, 50 * 3600.0);
}

// A site text that is no angle: no altitude or azimuth, nothing greyed, nothing hidden.
TEST_F(CatalogueTableWindow, SiteThatIsNoAngleLeavesTheCellsEmptyAndShowsAll) {
    const struct {
        const char *param, *value;
    } cases[] = {{"Lat", "north"}, {"Long", "13x03"}, {"Lat", ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        params::SET_PARAM("Lat", kLat);
        params::SET_PARAM("Long", kLong);
        params::SET_PARAM(c.param, c.value);
        window.aboveHorizon()->setChecked(true);
        window.FormActivate();
        settle();
        ASSERT_EQ(model()->rowCount(), 6);
        for (int row = 0; row < 6; ++row) {
            EXPECT_EQ(cell(row, CatalogueTable::AltColumn).toString(), "");
            EXPECT_EQ(cell(row, CatalogueTable::AzColumn).toString(), "");
            EXPECT_FALSE(cell(row, CatalogueTable::NameColumn, Qt::ForegroundRole).isValid());
        }
        window.aboveHorizon()->setChecked(false);
    }
    EXPECT_TRUE(errors.isEmpty());
}

} // namespace

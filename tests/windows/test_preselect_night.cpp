// The observing list through a night: the automatic run after each lock (entries that are
// down or near the Sun passed over, the end of the list unless it repeats), the list kept at
// every change and brought back, column headers and the grey of what is below the horizon,
// and a planet taken by its name alone.
#include "preselect_fixture.h"
#include "windows/night_view.h"

using namespace preselect_test;

// After a lock the list goes on with the next entry that is up and clear of the Sun; what it
// passes over says why in the list, and the night's order follows the meridian.
TEST_F(PreselectWindow, TheAutomaticRunEndsAfterTheLastEntryUnlessItRepeats) {
    language::OBJECT_LIST =
        language::READ_LANGUAGE(QStringLiteral(MR_SOURCE_DIR "/data/mountrix_remote.lng"));
    params::SET_PARAM("Lat", ""); // nothing passed over: the run walks the list as it stands
    fill(kABC);
    window.FormActivate();
    QAction *repeat = window.menuItem("Repeat1");
    ASSERT_TRUE(repeat);
    EXPECT_TRUE(repeat->isCheckable());
    EXPECT_FALSE(repeat->isChecked());
    select(1);
    window.ONNEXT();
    EXPECT_EQ(sent(), QStringList({"C"}));
    EXPECT_EQ(window.lState()->text(), "");
    // The lock on the last entry: nothing goes out, the selection stays, the window says why.
    window.ONNEXT();
    EXPECT_EQ(sent(), QStringList());
    EXPECT_EQ(selected(), 2);
    EXPECT_EQ(window.lState()->text(), "End of the list: the run has stopped");
    // The operator's own Next still wraps, and the note goes with it.
    window.B_Right()->click();
    EXPECT_EQ(sent(), QStringList({"A"}));
    EXPECT_EQ(window.lState()->text(), "");

    repeat->trigger();
    EXPECT_EQ(repeat->text(), "&Repeat the run after the last entry");
    select(2);
    window.ONNEXT();
    EXPECT_EQ(sent(), QStringList({"A"}));
    EXPECT_EQ(window.lState()->text(), "");
    EXPECT_TRUE(errors.isEmpty());
    language::OBJECT_LIST.clear();
}

TEST_F(PreselectWindow, EveryChangeIsKeptAndTheNextWindowBringsTheListBack) {
    const QString last = system_init::DOCPATH + "last_list.psl";
    fill(kABC);
    select(0);
    window.menuItem("DownMove1")->trigger();
    select(2);
    window.menuItem("Delete1")->trigger();
    const TEntries kept = {kABC[1], kABC[0]};
    EXPECT_EQ(preselect_list::readPreselect(last), kept);

    // The console's next start: a new window, the list as it was left.
    TF_preselect next{&catalogueWindow, &addDialog};
    next.restoreLast();
    EXPECT_EQ(next.entries(), kept);
    EXPECT_EQ(next.ListBox1()->count(), 2);
    EXPECT_EQ(next.lState()->text(), "The last list is back: 2 entries");
    // Worded by the language file when shown, whenever it was brought back.
    language::OBJECT_LIST =
        language::READ_LANGUAGE(QStringLiteral(MR_SOURCE_DIR "/data/mountrix_remote.de.lng"));
    next.FormActivate();
    EXPECT_EQ(next.lState()->text(),
              QString::fromUtf8("Die letzte Liste ist wieder da: 2 Einträge"));
    language::OBJECT_LIST.clear();

    // A folder that cannot take the file: said once, not at every change; the entries stay.
    system_init::DOCPATH = mrtest::homeDir() + "/no/such/folder/";
    window.append(kABC[2]);
    window.append(kABC[2]);
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(window.entries().size(), 4);
    // An unreadable last list is reported and leaves the new window empty.
    system_init::DOCPATH = mrtest::freshDir("unreadable") + "/";
    QDir().mkpath(system_init::DOCPATH + "last_list.psl");
    TF_preselect broken{&catalogueWindow, &addDialog};
    broken.report = [this](const QString &text) { errors << text; };
    broken.restoreLast();
    EXPECT_TRUE(broken.entries().isEmpty());
    EXPECT_EQ(errors.size(), 2);
}

TEST_F(PreselectWindow, ColumnHeadersStandOverTheColumnsAndEntriesBelowTheHorizonAreGrey) {
    const QDateTime noon(QDate(2026, 6, 21), QTime(12, 0), QTimeZone::utc());
    window.now = [noon] { return noon; };
    const night_plan::Site site = *night_plan::consoleSite();
    const double lst = visibility::localSiderealTime(noon, site.longitudeEast);
    const QString upRa = convert::REALTOHOUR(lst);
    const QString downRa = convert::REALTOHOUR(std::fmod(lst + 12 * 54000, 1296000));
    fill({{"Up", upRa, "20d00'00.0\""},
          {"Long name down", downRa, "20d00'00.0\""},
          {"Vega", "", ""}});
    const QString header = window.listHeader()->text();
    EXPECT_TRUE(header.startsWith("Name "));
    // Each title over the start of its column; the altitude's ends where its numbers end.
    const QString line = window.ListBox1()->item(0)->text();
    EXPECT_EQ(header.indexOf("RA"), line.indexOf(convert::trim(upRa)));
    EXPECT_EQ(header.indexOf("Dec"), line.indexOf("20d"));
    EXPECT_EQ(header.indexOf("Alt") + 3, line.indexOf(u'\u00B0'));
    EXPECT_EQ(window.listHeader()->font(), window.ListBox1()->font());

    const QColor grey(Qt::gray);
    EXPECT_FALSE(window.ListBox1()->item(0)->data(Qt::ForegroundRole).isValid());
    EXPECT_EQ(window.ListBox1()->item(1)->foreground().color(), grey);
    EXPECT_FALSE(window.ListBox1()->item(2)->data(Qt::ForegroundRole).isValid()); // no position
    // The grey follows the sky: twelve hours on, the two have changed places.
    window.now = [noon] { return noon.addSecs(12 * 3600 - 118); };
    window.FormActivate(); // as the window's minute timer redraws
    EXPECT_EQ(window.ListBox1()->item(0)->foreground().color(), grey);
    EXPECT_FALSE(window.ListBox1()->item(1)->data(Qt::ForegroundRole).isValid());
    // At night the grey is a dim red, as everything else then; back in the day view, grey.
    night_view::setNightView(true);
    QCoreApplication::processEvents();
    const QColor night = window.ListBox1()->item(0)->foreground().color();
    EXPECT_TRUE(night.red() > 64 && night.green() == 0 && night.blue() == 0)
        << night.name().toStdString();
    EXPECT_LT(night.red(), 200); // still fainter than the rows above the horizon
    night_view::setNightView(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(window.ListBox1()->item(0)->foreground().color(), grey);

    // In the language of the file.
    language::OBJECT_LIST =
        language::READ_LANGUAGE(QStringLiteral(MR_SOURCE_DIR "/data/mountrix_remote.de.lng"));
    window.FormActivate();
    EXPECT_TRUE(window.listHeader()->text().contains("Dek"));
    EXPECT_TRUE(window.listHeader()->text().contains("H\u00F6he"));
    language::OBJECT_LIST.clear();
}

TEST_F(PreselectWindow, APlanetsNameAloneIsTakenWithItsPositionNow) {
    language::OBJECT_LIST =
        language::READ_LANGUAGE(QStringLiteral(MR_SOURCE_DIR "/data/mountrix_remote.lng"));
    const QDateTime when(QDate(2026, 3, 1), QTime(21, 30), QTimeZone::utc());
    addDialog.now = [when] { return when; };
    answerAddDialog("Mars", "", "", nullptr);
    window.menuItem("ManualAdd1")->trigger();
    ASSERT_EQ(window.entries().size(), 1);
    const signals_::Tpoint_data mars = preselect_list::target({"Mars", "", ""}, when);
    EXPECT_EQ(window.entries()[0], (TEntry{"Mars", convert::trim(convert::REALTOHOUR(mars.RA)),
                                           convert::trim(convert::REALTODEG(mars.DE))}));
    // Not a planet, or a planet with half a position: the empty box is refused as before.
    for (const char *name : {"Vega", "Mars"}) {
        SCOPED_TRACE(name);
        addDialog.show();
        addDialog.Object_Name()->setText(name);
        addDialog.Object_RA()->setText(QString::fromLatin1(name) == "Mars" ? "1h" : "");
        addDialog.Object_Decl()->clear();
        addDialog.Button1()->click();
        EXPECT_TRUE(addDialog.isVisible());
        EXPECT_TRUE(addDialog.lWhy()->text().contains("Dec is empty"));
        addDialog.Button2()->click();
    }
    EXPECT_TRUE(errors.isEmpty());
    language::OBJECT_LIST.clear();
}

TEST_F(PreselectWindow, AfterALockEntriesThatAreDownOrNearTheSunArePassedOver) {
    const QDateTime noon(QDate(2026, 6, 21), QTime(12, 0), QTimeZone::utc());
    window.now = [noon] { return noon; };
    const night_plan::Site site = *night_plan::consoleSite();
    const double lst = visibility::localSiderealTime(noon, site.longitudeEast);
    const auto at = [lst](const char *name, double hours, double deg) {
        return TEntry{QString::fromLatin1(name),
                      convert::REALTOHOUR(std::fmod(lst + hours * 54000 + 1296000, 1296000)),
                      convert::REALTODEG(deg * 3600)};
    };
    fill({at("Sent", 0.5, 60),
          at("Down", 12, -60),
          {"Sun", "", ""},
          at("Three", 3, 30),
          at("One", 1, 30)});
    select(0);
    window.ONNEXT();
    EXPECT_EQ(sent(), QStringList({"Three"}));
    EXPECT_EQ(selected(), 3);
    EXPECT_TRUE(window.ListBox1()->item(1)->text().endsWith("skipped: below the horizon"));
    EXPECT_TRUE(window.ListBox1()->item(2)->text().endsWith("skipped: too near the Sun"));
    EXPECT_TRUE(window.ListBox1()->item(3)->text().endsWith("\u00B0")); // its altitude, no note
    // The operator's own Next still sends what it is asked to.
    select(0);
    window.B_Right()->click();
    EXPECT_EQ(sent(), QStringList({"Down"}));

    // Ordered for the night: the next crossings first, the set ones by when they cross.
    window.menuItem("MeridianOrder1")->trigger();
    EXPECT_EQ(names(), QStringList({"Sent", "One", "Three", "Down", "Sun"}));

    // Nothing up: nothing goes out.
    params::SET_PARAM("Sun_Distance", "180");
    select(0);
    window.ONNEXT();
    EXPECT_EQ(sent(), QStringList());
    EXPECT_TRUE(errors.isEmpty());
}

// Whether an entry is up depends on the site's latitude and longitude, each in its place: an
// entry 30° from the pole twelve hours from the meridian stands at the latitude less 30°,
// about 22° up at the shipped site (52.4° N, 7.0° E), and is sent; with the two read the other
// way round (7.0° N, 52.4° E) it would stand 10° below. At 20° N it is 10° below and passed
// over.
TEST_F(PreselectWindow, WhetherAnEntryIsUpDependsOnTheSite) {
    ASSERT_EQ(params::GET_PARAM("Lat"), "52d24'54\"");
    ASSERT_EQ(params::GET_PARAM("Long"), "6d57'57\"");
    const QDateTime noon(QDate(2026, 6, 21), QTime(12, 0), QTimeZone::utc());
    window.now = [noon] { return noon; };
    // The sidereal time from the parameter's own text, not from the console's reading of it.
    const double lst =
        visibility::localSiderealTime(noon, visibility::siteAngle(params::GET_PARAM("Long")));
    const auto at = [lst](const char *name, double hours, double deg) {
        return TEntry{QString::fromLatin1(name),
                      convert::REALTOHOUR(std::fmod(lst + hours * 54000 + 1296000, 1296000)),
                      convert::REALTODEG(deg * 3600)};
    };
    fill({at("Sent", 0.5, 60), at("Circling", 12, 60), at("After", 1, 30)});
    EXPECT_TRUE(window.ListBox1()->item(1)->text().endsWith("22.4\u00B0"))
        << window.ListBox1()->item(1)->text().toStdString();
    select(0);
    window.ONNEXT();
    EXPECT_EQ(sent(), QStringList({"Circling"}));

    params::SET_PARAM("Lat", "20d00'00\"");
    select(0);
    window.ONNEXT();
    EXPECT_EQ(sent(), QStringList({"After"}));
    EXPECT_TRUE(window.ListBox1()->item(1)->text().endsWith("skipped: below the horizon"));
    EXPECT_TRUE(errors.isEmpty());
}

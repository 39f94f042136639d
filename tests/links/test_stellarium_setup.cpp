// The planetarium's configuration at start-up: the one-time rewrite of "config.ini" and the
// telescope list stamped from the program's template, on small fixture folders.
#include "frame/params.h"
#include "links/stellarium_setup.h"
#include "test_env.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <gtest/gtest.h>

using namespace stellarium_setup;

namespace {

// The rewrite picks between two entries: SERVER goes below a [telescopes] header that is already
// in the file, CONTROLLER goes into a section the rewrite has to add itself.
const QByteArray SERVER = ENTRY_SERVER;
const QByteArray CONTROLLER = ENTRY_CONTROLLER;
// What the rewrite adds to a file without a [telescopes] header. The leading line end leaves a
// blank line between the old content and the new section.
const QByteArray APPENDED = "\n[telescopes]\n" + CONTROLLER + "\n";

QString templatePath() {
    return QStringLiteral(MR_SOURCE_DIR "/data/telescopes.json");
}

// A fresh planetarium folder, ending with "/" as the platform layer gives it.
QString planetarium() {
    // The ending "/" is needed because the paths in these tests are made by plain concatenation,
    // as in folder + "config.ini".
    return mrtest::freshDir("stellarium") + "/";
}

QString plugin(const QString &folder) {
    return folder + "modules/TelescopeControl/";
}

// The smallest device-model file these tests need. Its version, quotes included, is the text
// expected in the telescope list.
const QByteArray DEVICE_MODELS = "{\n\t\"version\": \"0.4.1\",\n\t\"list\":\n\t{\n\t}\n}\n";

} // namespace

// Pins the column layout of the entry: the "1" and 35 blanks fill 36 columns, so "=" stands in
// column 37.
TEST(StellariumSetup, EntryLinesAre81Characters) {
    EXPECT_EQ(SERVER.size(), 81);
    EXPECT_EQ(CONTROLLER.size(), 81);
    EXPECT_TRUE(SERVER.startsWith("1" + QByteArray(35, ' ') + "= Vantor Telescope:TCP:"));
}

TEST(StellariumSetup, ConfigRewriteTable) {
    struct Case {
        const char *name;
        // Also the content expected in "config.org", since the backup has to hold the bytes as
        // they were before the rewrite.
        QByteArray before;
        QByteArray after;
        bool folders; // the plug-in's folders exist afterwards
    };
    // For a flag line the text up to "=" stays and " true" replaces the rest, so
    // "flag_telescope_name=false" becomes "flag_telescope_name= true". Below [telescopes] the
    // rewrite drops "1 =" lines until a different line comes, then writes the entry before that
    // line: with "1 = Old", "1   = older", "2 = keep", "1 = later" the first two go, and "1 =
    // later" stays because "2 = keep" has ended the run. If the file ends first, the entry is
    // written at the end.
    const Case cases[] = {
        {"flags in both spellings; a flag line without = unchanged",
         "[astro]\nflag_telescopes = false\nflag_telescope_name=false\nflag_telescopes\n"
         "[telescopes]\n2 = x\n",
         "[astro]\nflag_telescopes = true\nflag_telescope_name= true\nflag_telescopes\n"
         "[telescopes]\n" +
             SERVER + "\n2 = x\n",
         false},
        {"old slot-1 lines dropped, entry directly below the header",
         "[telescopes]\n1 = Old:TCP:localhost:10001:500000\n1   = older\n2 = keep\n1 = later\n",
         "[telescopes]\n" + SERVER + "\n2 = keep\n1 = later\n", false},
        {"an empty line ends the old entries", "[telescopes]\n\n[gui]\n",
         "[telescopes]\n" + SERVER + "\n\n[gui]\n", false},
        {"section appended when missing", "[gui]\nflag_x = 1\n", "[gui]\nflag_x = 1\n" + APPENDED,
         false},
        {"empty file", "", APPENDED, false},
        {"old slot-1 lines run to the end: entry at the end, no second section",
         "[video]\n[telescopes]\n1 = a\n1 = b\n", "[video]\n[telescopes]\n" + SERVER + "\n", false},
        {"header is the last line", "[telescopes]\n", "[telescopes]\n" + SERVER + "\n", false},
        {"plug-in line set to true, folders created",
         "[plugins_load_at_startup]\nOculars = true\nTelescopeControl = false\n[telescopes]\n",
         "[plugins_load_at_startup]\nOculars = true\nTelescopeControl = true\n[telescopes]\n" +
             SERVER + "\n",
         true},
        {"plug-in flag stays set in later sections",
         "[plugins_load_at_startup]\n[TelescopeControl]\nTelescopeControlX=0\nno_equals "
         "TelescopeControl\n",
         "[plugins_load_at_startup]\n[TelescopeControl]\nTelescopeControlX= true\nno_equals "
         "TelescopeControl\n" +
             APPENDED,
         true},
        {"plug-in header right below [telescopes] is taken by the entry rule",
         "[telescopes]\n[plugins_load_at_startup]\nTelescopeControl = false\n",
         "[telescopes]\n" + SERVER + "\n[plugins_load_at_startup]\nTelescopeControl = false\n",
         false},
        {"TelescopeControl before the plug-in header stays",
         "[x]\nTelescopeControl = false\n[telescopes]\n2 = y\n",
         "[x]\nTelescopeControl = false\n[telescopes]\n" + SERVER + "\n2 = y\n", false},
        {"CR LF kept, last line without line end gets one, other bytes untouched",
         "\xEF\xBB\xBF[gui]\r\nname = \xC3\xA9t\xC3\xA9 \t\r\nflag_telescopes=false",
         "\xEF\xBB\xBF[gui]\r\nname = \xC3\xA9t\xC3\xA9 \t\r\nflag_telescopes= true\r\n\r\n"
         "[telescopes]\r\n" +
             CONTROLLER + "\r\n",
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a folder of its own: a "config.org" left by the case before would block
        // the rewrite, as the next test shows.
        const QString folder = planetarium();
        ASSERT_TRUE(mrtest::writeFile(folder + "config.ini", c.before));
        setupConfig(folder);
        EXPECT_EQ(mrtest::readFile(folder + "config.ini"), c.after);
        EXPECT_EQ(mrtest::readFile(folder + "config.org"), c.before);
        // The fixture writes only "config.ini", so a plug-in folder found here was made by the
        // rewrite. The check works in both directions: a case without the plug-in section must not
        // create it.
        EXPECT_EQ(QFileInfo(plugin(folder)).isDir(), c.folders);
    }
}

// Runs three starts on one folder: the first rewrites, the second finds the backup, the third runs
// after the backup has been deleted. Each start depends on the files the one before it left.
TEST(StellariumSetup, BackupMakesTheRewriteOneTime) {
    const QString folder = planetarium();
    const QByteArray original = "[astro]\nflag_telescopes = false\n";
    mrtest::writeFile(folder + "config.ini", original);
    mrtest::writeFile(plugin(folder) + "device_models.json", DEVICE_MODELS);

    SETUP_STELARIUM(folder, templatePath(), 10001);
    const QByteArray first = mrtest::readFile(folder + "config.ini");
    // Stops the test if the first start changed nothing, because the later comparisons would then
    // say nothing about the backup.
    ASSERT_NE(first, original);

    // Second start: the backup blocks the rewrite (the user's later edit survives), the
    // telescope list is written again.
    const QByteArray edited = first + "flag_telescopes = false\n";
    // The first start ended the file with its own [telescopes] section, so this added flag line
    // lands directly below the slot-1 entry. The third start relies on that position.
    mrtest::writeFile(folder + "config.ini", edited);
    // Without the removal, the list from the first start would satisfy the check below even if the
    // second start wrote none.
    QFile::remove(plugin(folder) + "telescopes.json");
    SETUP_STELARIUM(folder, templatePath(), 10001);
    EXPECT_EQ(mrtest::readFile(folder + "config.ini"), edited);
    EXPECT_EQ(mrtest::readFile(folder + "config.org"), original);
    EXPECT_TRUE(QFileInfo::exists(plugin(folder) + "telescopes.json"));

    // Deleting the backup applies the rewrite again, to the current file: the earlier entry
    // goes, the flag line (its rule comes first) does not end the old entries, so the new
    // entry is still pending at the end of the file and is written there.
    QFile::remove(folder + "config.org");
    SETUP_STELARIUM(folder, templatePath(), 10001);
    EXPECT_EQ(mrtest::readFile(folder + "config.org"), edited);
    // The new entry is SERVER, although the first start wrote CONTROLLER: this time the
    // [telescopes] header was already in the file.
    EXPECT_EQ(mrtest::readFile(folder + "config.ini"),
              "[astro]\nflag_telescopes = true\n\n[telescopes]\nflag_telescopes = true\n" + SERVER +
                  "\n");
}

TEST(StellariumSetup, MissingFilesTouchNothing) {
    // No planetarium at all: nothing is created.
    const QString folder = planetarium();
    SETUP_STELARIUM(folder, templatePath(), 10001);
    // Hidden entries are included so that a dot file left behind would fail the test too.
    EXPECT_TRUE(QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));

    // A folder of that name where "config.ini" belongs cannot be backed up: left alone.
    const QString odd = planetarium();
    // Makes a directory with the name of the file, so the path exists but cannot be copied as a
    // file.
    QDir().mkpath(odd + "config.ini");
    SETUP_STELARIUM(odd, templatePath(), 10001);
    EXPECT_FALSE(QFileInfo::exists(odd + "config.org"));

    // An empty folder name never falls back to the working folder.
    const QString cwd = QDir::currentPath();
    // With an empty folder name, folder + "config.ini" would be a relative path. The working
    // folder therefore gets a "config.ini" of its own, which a fallback would back up and so give
    // itself away.
    QDir::setCurrent(planetarium());
    mrtest::writeFile("config.ini", "[gui]\n");
    SETUP_STELARIUM(QString(), templatePath(), 10001);
    EXPECT_FALSE(QFileInfo::exists("config.org"));
    // The working folder belongs to the whole process, so later tests would inherit the change.
    // The check above is an EXPECT, not an ASSERT, so this line is reached even when it fails.
    QDir::setCurrent(cwd);
}

TEST(StellariumSetup, VersionTextTable) {
    struct Case {
        const char *name;
        QByteArray models;
        QByteArray version; // empty: the list is not written
    };
    // The value is taken over as text, with its quotes if it has them: "\"0.4.1\" ,  " gives
    // "\"0.4.1\"" and "3," gives 3. Blanks, the comma and the line end around it are not part of
    // it.
    const Case cases[] = {
        {"key, colon, blank, quoted value, comma", DEVICE_MODELS, "\"0.4.1\""},
        {"CR LF and blanks around", "{\r\n  \"version\"  :   \"0.4.1\" ,  \r\n}\r\n", "\"0.4.1\""},
        {"last member without comma", "{\n\"list\": {},\n\"version\": \"0.4.2\"\n}\n", "\"0.4.2\""},
        {"one-line file", "{\"version\":\"0.4.1\",\"list\":{\"a\":{}}}", "\"0.4.1\""},
        {"unquoted number", "{\n\"version\": 3,\n}\n", "3"},
        {"first version line wins", "{\n\"version\": \"1.0\",\n\"version\": \"2.0\",\n}\n",
         "\"1.0\""},
        {"no version line", "{\n\"list\": {}\n}\n", ""},
        {"version line without a value", "{\n\"version\"\n}\n", ""},
        {"empty file", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = planetarium();
        // A list with recognisable content, so that "not written" can be told from "written
        // again": it must survive byte for byte when no version is found.
        const QByteArray previous = "{ \"user\": \"list\" }\n";
        mrtest::writeFile(plugin(folder) + "device_models.json", c.models);
        mrtest::writeFile(plugin(folder) + "telescopes.json", previous);
        // There is no "config.ini" in this folder: a device-model file with a version is enough
        // for the list to be written.
        SETUP_STELARIUM(folder, templatePath(), 10001);
        const QByteArray written = mrtest::readFile(plugin(folder) + "telescopes.json");
        if (c.version.isEmpty()) {
            EXPECT_EQ(written, previous);
        } else {
            // The line end directly after the value shows that neither the comma nor the CR of the
            // device-model file came along.
            EXPECT_TRUE(written.contains("\"version\": " + c.version + "\n")) << written.data();
        }
    }
}

TEST(StellariumSetup, TemplateIsCopiedWithVersionPortAndHostStamped) {
    const QString folder = planetarium();
    const QString templ = folder + "template.json";
    // Each line tests one stamping rule. For the host and the port, the text up to the colon
    // stays, the value is replaced and a comma is kept only if there was one: "\"tcp_port\":1"
    // becomes "\"tcp_port\": 10002". The version is appended to the end of its line instead, so
    // the 1 after "old_version" stays in front of it. A line without a colon is copied as it is,
    // and the last line, which has no line end, gets CR LF like the others.
    mrtest::writeFile(templ, "{\r\n  \"x\": \"y\",\r\n  \"host_name\" :\"localhost\" , \r\n"
                             "  \"tcp_port\":1\r\n  \"version\":\r\n \"old_version\": 1 \r\n"
                             "  tcp_port without colon\r\n}");
    mrtest::writeFile(plugin(folder) + "device_models.json", DEVICE_MODELS);
    SETUP_STELARIUM(folder, templ, 10002);
    EXPECT_EQ(
        mrtest::readFile(plugin(folder) + "telescopes.json"),
        "{\r\n  \"x\": \"y\",\r\n  \"host_name\" : \"127.0.0.1\",\r\n"
        "  \"tcp_port\": 10002\r\n  \"version\":\"0.4.1\"\r\n \"old_version\": 1 \"0.4.1\"\r\n"
        "  tcp_port without colon\r\n}\r\n");
}

TEST(StellariumSetup, ListFollowsServerPortWithAndWithoutDeviceModels) {
    struct Case {
        const char *name;
        // Without a value the port line keeps what the template says, which is 10001.
        std::optional<quint16> port;
        QByteArray models; // empty: the plug-in has not written its device-model file yet
        int listPort;
        QString version;
    };
    // replace() changes the array it is called on, so it works on a copy of the constant.
    const QByteArray models042 = QByteArray(DEVICE_MODELS).replace("0.4.1", "0.4.2");
    // The device models say 0.4.2 because 0.4.1 is what the list gets when that file is missing;
    // with equal numbers the two sources could not be told apart. Likewise only a port other than
    // 10001 shows that the template's port was really replaced.
    const Case cases[] = {
        {"default port, device models", 10001, models042, 10001, "0.4.2"},
        {"other port, device models", 10002, models042, 10002, "0.4.2"},
        {"other port, no device models yet", 10002, {}, 10002, "0.4.1"},
        {"highest port, no device models yet", 65535, {}, 65535, "0.4.1"},
        {"no server port: template's port", std::nullopt, {}, 10001, "0.4.1"},
        {"no server port, device models: template's port", std::nullopt, models042, 10001, "0.4.2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The planetarium has run once: its "config.ini" exists, the plug-in's folder may not.
        const QString folder = planetarium();
        mrtest::writeFile(folder + "config.ini", "[gui]\n");
        // An empty entry must mean no file at all. A device-model file that exists but is empty is
        // a different case, in which the list is not written.
        if (!c.models.isEmpty())
            mrtest::writeFile(plugin(folder) + "device_models.json", c.models);
        SETUP_STELARIUM(folder, templatePath(), c.port);

        QJsonParseError error{};
        const QJsonObject root =
            QJsonDocument::fromJson(mrtest::readFile(plugin(folder) + "telescopes.json"), &error)
                .object();
        ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
        const QJsonObject slot = root.value("1").toObject();
        // toInt() gives 0 for anything that is not a number, so a port stamped as quoted text
        // would fail here as well.
        EXPECT_EQ(slot.value("tcp_port").toInt(), c.listPort);
        EXPECT_EQ(slot.value("host_name").toString(), "127.0.0.1");
        EXPECT_EQ(root.value("version").toString(), c.version);
        // No device-model file is made up.
        EXPECT_EQ(QFileInfo::exists(plugin(folder) + "device_models.json"), !c.models.isEmpty());
    }
}

TEST(StellariumSetup, MissingTemplateOrPlanetariumKeepsTheList) {
    const QString folder = planetarium();
    const QByteArray previous = "{ \"user\": \"list\" }\n";
    mrtest::writeFile(plugin(folder) + "telescopes.json", previous);

    // No device-model file and no "config.ini": the planetarium has never run for this user.
    SETUP_STELARIUM(folder, templatePath(), 10001);
    EXPECT_EQ(mrtest::readFile(plugin(folder) + "telescopes.json"), previous);

    // From here on the planetarium counts as having run, so the missing template is the only thing
    // left that can hold the list back.
    mrtest::writeFile(folder + "config.ini", "[gui]\n");
    SETUP_STELARIUM(folder, folder + "no_such_template.json", 10001);
    EXPECT_EQ(mrtest::readFile(plugin(folder) + "telescopes.json"), previous);

    // The same again with the version coming from the device models, so both ways to a version are
    // tried without a template.
    mrtest::writeFile(plugin(folder) + "device_models.json", DEVICE_MODELS);
    SETUP_STELARIUM(folder, folder + "no_such_template.json", 10001);
    EXPECT_EQ(mrtest::readFile(plugin(folder) + "telescopes.json"), previous);
}

TEST(StellariumSetup, StampedTemplateIsTheTelescopeList) {
    const QString folder = planetarium();
    mrtest::writeFile(plugin(folder) + "device_models.json", DEVICE_MODELS);
    SETUP_STELARIUM(folder, templatePath(), 10001);

    QJsonParseError error{};
    const QJsonDocument doc =
        QJsonDocument::fromJson(mrtest::readFile(plugin(folder) + "telescopes.json"), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    const QJsonObject root = doc.object();
    EXPECT_EQ(root.value("version").toString(), "0.4.1");
    // Only the version and telescope slots: the plug-in drops any other key.
    EXPECT_EQ(root.keys(), QStringList({"1", "version"}));

    const QJsonObject slot = root.value("1").toObject();
    EXPECT_EQ(slot.value("name").toString(), "Vantor Telescope");
    EXPECT_EQ(slot.value("connection").toString(), "remote");
    EXPECT_EQ(slot.value("host_name").toString(), "127.0.0.1");
    EXPECT_EQ(slot.value("tcp_port").toInt(), 10001);
    EXPECT_EQ(slot.value("equinox").toString(), "J2000");
    EXPECT_TRUE(slot.value("connect_at_startup").toBool());
    EXPECT_TRUE(slot.value("connect_at_startup").isBool());
    EXPECT_EQ(slot.value("delay").toInt(), 500000);
}

TEST(StellariumSetup, StartUpUsesHomeFolderAndProgramTemplate) {
    // The test's private home stands for the user's; the template comes from the program
    // folder next to the test executable, the port from the loaded parameters.
    params::clearParams();
    params::INIT_PARAM();
    // Differs from the template's 10001, so the list shows whether the parameter was used.
    params::SET_PARAM("TCP_Server_Port", "10002");
    const QString folder = mrtest::homeDir() + "/.stellarium/";
    // The plug-in section makes the rewrite create the plug-in's folder, where the list is then
    // written. There is no device-model file, so the version expected below is 0.4.1.
    mrtest::writeFile(folder + "config.ini", "[plugins_load_at_startup]\nTelescopeControl=false\n");
    SETUP_STELARIUM();
    params::clearParams();
    EXPECT_EQ(mrtest::readFile(folder + "config.ini"),
              "[plugins_load_at_startup]\nTelescopeControl= true\n" + APPENDED);
    // The template leaves the value after "version" empty, so inserting the text behind the key
    // gives the stamped line. The host needs no replacement here because the template already
    // names the expected one.
    EXPECT_EQ(mrtest::readFile(plugin(folder) + "telescopes.json"),
              mrtest::readFile(templatePath())
                  .replace("\"version\": ", "\"version\": \"0.4.1\"")
                  .replace("10001", "10002"));
    // The home folder is shared with the next test, whose rewrite would be blocked by the
    // "config.org" left here.
    QDir(folder).removeRecursively();
}

TEST(StellariumSetup, TheEntriesNameTheMountsEquinoxAndFollowItsChange) {
    EXPECT_EQ(entryFor(ENTRY_SERVER, "J2000"), SERVER);
    // J2000 leaves the entry as it is, while JNow adds "JNow:" after ":TCP:", which makes the 81
    // characters 86.
    EXPECT_EQ(entryFor(ENTRY_SERVER, "JNow"),
              QByteArray(ENTRY_SERVER).replace(":TCP:", ":TCP:JNow:"));
    // Works on lines in memory, without line ends and without a backup: "1 = old" goes and the
    // entry takes its place before "[other]".
    const TConfigRewrite rewritten =
        rewriteConfig({"[telescopes]", "1 = old", "[other]"}, QByteArray("JNow"));
    EXPECT_EQ(rewritten.lines,
              (QList<QByteArray>{"[telescopes]", entryFor(ENTRY_SERVER, "JNow"), "[other]"}));

    // At start, from the parameter; the list again at the next start after a change.
    params::clearParams();
    params::INIT_PARAM();
    params::SET_PARAM("Mount_Equinox", "JNow");
    const QString folder = mrtest::homeDir() + "/.stellarium/";
    mrtest::writeFile(folder + "config.ini", "[plugins_load_at_startup]\nTelescopeControl=false\n");
    SETUP_STELARIUM();
    // The file had no [telescopes] header, so the entry in the added section is the CONTROLLER
    // one, here with the equinox in it.
    EXPECT_TRUE(mrtest::readFile(folder + "config.ini")
                    .endsWith("[telescopes]\n" + entryFor(ENTRY_CONTROLLER, "JNow") + "\n"));
    const QByteArray template_ = mrtest::readFile(templatePath());
    QByteArray list = mrtest::readFile(plugin(folder) + "telescopes.json");
    // The port is not replaced in the expected text: INIT_PARAM() leaves the server port at the
    // value the template has.
    EXPECT_EQ(list, QByteArray(template_)
                        .replace("\"version\": ", "\"version\": \"0.4.1\"")
                        .replace("\"J2000\"", "\"JNow\""));
    params::SET_PARAM("Mount_Equinox", "J2000");
    // The first start left its backup, so this one does not rewrite "config.ini"; the change of
    // equinox is looked for in the list, which every start here writes again.
    SETUP_STELARIUM();
    params::clearParams();
    list = mrtest::readFile(plugin(folder) + "telescopes.json");
    EXPECT_EQ(list, QByteArray(template_).replace("\"version\": ", "\"version\": \"0.4.1\""));
    QDir(folder).removeRecursively();
}

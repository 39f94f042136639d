// The installed console as a user gets it: `cmake --install` into a staging folder (DESTDIR),
// the desktop files checked by the desktop's own validators, the installed console started
// with a fresh home, and the Debian package's contents and control fields.
#include "test_env.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

const QString APP_ID = QStringLiteral("org.mountrix.Remote");
const QString PREFIX = QStringLiteral("/usr");

struct TRun {
    int exitCode = -1;
    QString output; // standard output and error together
};

// Runs a program to its end (at most two minutes).
TRun run(const QString &program, const QStringList &args,
         const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    TRun result;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        result.output = program + QStringLiteral(" did not finish: ") + process.errorString();
        return result;
    }
    result.output = QString::fromLocal8Bit(process.readAll());
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

// The files every installation holds, relative to the prefix: the programs, the program
// folder (every file under data/), the menu entry, icons, metainfo, man pages and copyright.
QStringList expectedFiles() {
    QStringList files = {
        "bin/mountrix_remote",
        "bin/mountrix_sim",
        MR_AUDIO_DIR "/libmountrix_audio.so",
        "share/applications/" + APP_ID + ".desktop",
        "share/metainfo/" + APP_ID + ".metainfo.xml",
        "share/icons/hicolor/scalable/apps/" + APP_ID + ".svg",
        "share/man/man1/mountrix_remote.1.gz",
        "share/man/man1/mountrix_sim.1.gz",
        "share/doc/mountrix-remote/copyright",
        "share/doc/mountrix-remote/changelog.Debian.gz",
        "share/lintian/overrides/mountrix-remote",
    };
#ifdef MR_WITH_INDI
    files << "bin/indi_mountrix_telescope"
          << "share/indi/indi_mountrix_telescope.xml"
          << "share/man/man1/indi_mountrix_telescope.1.gz";
#endif
    for (int size : {16, 32, 48, 64, 128, 256})
        files << QStringLiteral("share/icons/hicolor/%1x%1/apps/").arg(size) + APP_ID + ".png";
    const QDir data(QStringLiteral(MR_SOURCE_DIR "/data"));
    QDirIterator it(data.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << "share/mountrix-remote/" + data.relativeFilePath(it.next());
    return files;
}

// Installs the build into a fresh staging folder once per test program; the prefix's path
// inside it (".../stage/usr").
QString installedPrefix() {
    static const QString prefix = [] {
        const QString stage = mrtest::freshDir("stage");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DESTDIR", stage);
        const TRun install =
            run(MR_CMAKE_COMMAND, {"--install", MR_BUILD_DIR, "--prefix", PREFIX}, env);
        EXPECT_EQ(install.exitCode, 0) << install.output.toStdString();
        return stage + PREFIX;
    }();
    return prefix;
}

// A program on the system's PATH, or the empty text (the test then fails with its name).
QString tool(const QString &name) {
    const QString path = QStandardPaths::findExecutable(name);
    EXPECT_FALSE(path.isEmpty()) << name.toStdString() << " is missing: run scripts/deps.sh";
    return path;
}

// A fresh user: home, XDG folders, a private runtime folder, the offscreen platform, and a
// planetarium that has run once (its "config.ini" exists, its plug-in has not run yet).
struct TUser {
    QString home;
    QProcessEnvironment env;

    TUser() : home(mrtest::freshDir("user")), env(QProcessEnvironment::systemEnvironment()) {
        const QString runtime = home + "/.runtime";
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert("HOME", home);
        env.insert("XDG_CONFIG_HOME", home + "/.config");
        env.insert("XDG_DATA_HOME", home + "/.local/share");
        env.insert("XDG_CACHE_HOME", home + "/.cache");
        env.insert("XDG_RUNTIME_DIR", runtime);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        for (const char *name : {"MountrixDoc", "HOMEDRIVE", "HOMEPATH", "homedrive", "homepath"})
            env.remove(name);
        mrtest::writeFile(home + "/.stellarium/config.ini",
                          "[plugins_load_at_startup]\nTelescopeControl = false\n");
    }
    QString telescopeList() const {
        return home + "/.stellarium/modules/TelescopeControl/telescopes.json";
    }
};

// Waits up to 30 s for the condition, looking every 100 ms.
bool waitFor(const std::function<bool()> &condition) {
    for (int i = 0; i < 300; ++i) {
        if (condition())
            return true;
        QThread::msleep(100);
    }
    return condition();
}

// The installed console, started for a user; ended when the object goes.
class TConsole {
public:
    TConsole(const QString &prefix, const TUser &user) {
        process.setProcessEnvironment(user.env);
        process.setWorkingDirectory(user.home);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(prefix + "/bin/mountrix_remote", {});
        process.waitForStarted();
    }
    ~TConsole() {
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished();
        }
    }
    // Still running after a moment's look (which also takes in an exit meanwhile).
    bool running() {
        process.waitForFinished(200);
        return process.state() == QProcess::Running;
    }
    QString output() {
        process.waitForReadyRead(200);
        return QString::fromLocal8Bit(process.readAll());
    }

private:
    QProcess process;
};

// Sets a parameter in the console's parameter file (a "name = value" line).
void setParameter(const QString &file, const QString &name, const QString &value) {
    QString text = QString::fromUtf8(mrtest::readFile(file));
    text.replace(QRegularExpression("(?m)^" + name + " = [^\\r\\n]*"), name + " = " + value);
    ASSERT_TRUE(text.contains(name + " = " + value)) << name.toStdString();
    ASSERT_TRUE(mrtest::writeFile(file, text.toUtf8()));
}

QJsonObject telescopeSlot(const QString &list) {
    return QJsonDocument::fromJson(mrtest::readFile(list)).object().value("1").toObject();
}

} // namespace

TEST(Install, LayoutMenuEntryAndMetainfo) {
    const QString prefix = installedPrefix();
    for (const QString &file : expectedFiles())
        EXPECT_TRUE(QFileInfo(prefix + "/" + file).isFile()) << file.toStdString();
    // The program folder holds the files of data/ byte for byte.
    for (const QString &file : expectedFiles().filter("share/mountrix-remote/"))
        EXPECT_EQ(mrtest::readFile(prefix + "/" + file),
                  mrtest::readFile(MR_SOURCE_DIR "/data/" +
                                   file.mid(QStringLiteral("share/mountrix-remote/").size())))
            << file.toStdString();
    EXPECT_TRUE(QFileInfo(prefix + "/bin/mountrix_remote").isExecutable());

    const QString desktop = prefix + "/share/applications/" + APP_ID + ".desktop";
    const TRun desktopCheck = run(tool("desktop-file-validate"), {desktop});
    EXPECT_EQ(desktopCheck.exitCode, 0) << desktopCheck.output.toStdString();
    EXPECT_TRUE(desktopCheck.output.isEmpty()) << desktopCheck.output.toStdString();
    const QByteArray entry = mrtest::readFile(desktop);
    EXPECT_TRUE(entry.contains("\nExec=mountrix_remote\n"));
    EXPECT_TRUE(entry.contains("\nIcon=" + APP_ID.toUtf8() + "\n"));

    const QString metainfo = prefix + "/share/metainfo/" + APP_ID + ".metainfo.xml";
    const TRun metaCheck =
        run(tool("appstreamcli"), {"validate", "--no-net", "--strict", metainfo});
    EXPECT_EQ(metaCheck.exitCode, 0) << metaCheck.output.toStdString();
    // The newest release named there is the program's version.
    EXPECT_TRUE(mrtest::readFile(metainfo).contains("<release version=\"" MR_VERSION "\""));
}

#ifdef MR_WITH_INDI
// INDI clients (Ekos) list the drivers of every file in share/indi/ by group: the driver is
// among the telescopes as "Mountrix", and the program it names answers as its device.
TEST(Install, IndiDriverIsListedAmongTheTelescopes) {
    const QString prefix = installedPrefix();
    QXmlStreamReader xml(mrtest::readFile(prefix + "/share/indi/indi_mountrix_telescope.xml"));
    QString group, label, device, program;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"devGroup")
            group = xml.attributes().value("group").toString();
        else if (xml.name() == u"device")
            label = xml.attributes().value("label").toString();
        else if (xml.name() == u"driver") {
            device = xml.attributes().value("name").toString();
            program = xml.readElementText();
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(group, "Telescopes");
    EXPECT_EQ(label, "Mountrix");
    EXPECT_EQ(device, "Mountrix Telescope");
    ASSERT_EQ(program, "indi_mountrix_telescope");

    QProcess driver;
    driver.start(prefix + "/bin/" + program, {});
    ASSERT_TRUE(driver.waitForStarted());
    driver.write("<getProperties version='1.7'/>\n");
    QByteArray out;
    (void)QTest::qWaitFor(
        [&] {
            out += driver.readAllStandardOutput();
            return out.contains("EQUATORIAL_EOD_COORD") || out.contains("CONNECTION");
        },
        10000);
    driver.closeWriteChannel(); // the driver ends with its server
    EXPECT_TRUE(driver.waitForFinished(10000));
    EXPECT_TRUE(out.contains("device='" + device.toUtf8() + "'\n  name='CONNECTION'"))
        << out.left(500).data();
}
#endif

TEST(Install, InstalledConsoleStartsForANewUser) {
    const QString prefix = installedPrefix();
    const QString programFolder = prefix + "/share/mountrix-remote/";
    TUser user;
    const QString params = user.home + "/Mountrix/mountrix_remote.ini";
    const QString docs = user.home + "/Documents/Mountrix/";
    {
        // First start: nothing of the console's in the home yet. (Its controller link tries
        // the default 127.0.0.1:10000 meanwhile: loopback only.)
        TConsole console(prefix, user);
        const bool started = waitFor([&] {
            return QFileInfo::exists(params) && QFileInfo::exists(docs + "HCNGC.lst") &&
                   QFileInfo::exists(user.telescopeList());
        });
        ASSERT_TRUE(started) << console.output().toStdString();
        EXPECT_TRUE(console.running()) << console.output().toStdString();
    }
    // The parameter file with its defaults; sounds named in the installed program folder.
    EXPECT_TRUE(mrtest::readFile(params).contains(
        QString("Lock_Sound = " + programFolder + "ding.wav\r\n").toUtf8()));
    for (const char *catalogue : {"messier.lst", "HCNGC.lst"})
        EXPECT_EQ(mrtest::readFile(docs + catalogue), mrtest::readFile(programFolder + catalogue))
            << catalogue;
    // The planetarium gets its telescope list before its plug-in has ever run.
    EXPECT_EQ(telescopeSlot(user.telescopeList()).value("tcp_port").toInt(), 10001);

    // Second start, with the ports set as a user would: the main window's first activation
    // opens the controller link and the planetarium server, and the telescope list follows.
    QTcpServer controller;
    ASSERT_TRUE(controller.listen(QHostAddress::LocalHost, 0));
    QTcpServer probe; // a free port for the planetarium server
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 serverPort = probe.serverPort();
    probe.close();
    setParameter(params, "TCP_Remote_Port", QString::number(controller.serverPort()));
    setParameter(params, "TCP_Server_Port", QString::number(serverPort));

    TConsole console(prefix, user);
    ASSERT_TRUE(controller.waitForNewConnection(30000)) << console.output().toStdString();
    // The server opens right after the controller link, in the same activation.
    const bool serving = waitFor([&] {
        QTcpSocket planetarium;
        planetarium.connectToHost(QHostAddress::LocalHost, serverPort);
        return planetarium.waitForConnected(1000);
    });
    EXPECT_TRUE(serving);
    EXPECT_EQ(telescopeSlot(user.telescopeList()).value("tcp_port").toInt(), serverPort);
    EXPECT_TRUE(console.running()) << console.output().toStdString();
}

TEST(Install, DebianPackage) {
    const QString out = mrtest::freshDir("deb");
    const TRun cpack = run(MR_CPACK_COMMAND,
                           {"-G", "DEB", "--config", MR_BUILD_DIR "/CPackConfig.cmake", "-B", out});
    ASSERT_EQ(cpack.exitCode, 0) << cpack.output.toStdString();
    const QStringList debs = QDir(out).entryList({"mountrix-remote_" MR_VERSION "-*.deb"});
    ASSERT_EQ(debs.size(), 1) << cpack.output.toStdString();
    const QString deb = out + "/" + debs.first();

    const TRun fields = run(tool("dpkg-deb"), {"-f", deb});
    ASSERT_EQ(fields.exitCode, 0) << fields.output.toStdString();
    const QString control = fields.output;
    EXPECT_TRUE(control.contains("Package: mountrix-remote\n"));
    EXPECT_TRUE(control.contains("Version: " MR_VERSION "-1\n"));
    EXPECT_TRUE(control.contains(QRegularExpression("(?m)^Maintainer: .+ <.+@.+>$")));
    EXPECT_TRUE(control.contains(QRegularExpression("(?m)^Description: \\S.*\n \\S")));
    QStringList dependencies = {"libqt6widgets6", "libqt6network6", "libqt6multimedia6",
                                "gstreamer1.0-plugins-base", "gstreamer1.0-plugins-good"};
#ifdef MR_WITH_INDI
    dependencies << "libindidriver1";
#endif
    for (const QString &dependency : dependencies)
        EXPECT_TRUE(control.contains(QRegularExpression(
            QString("(?m)^Depends: (.*, )?%1[ ,\n]").arg(QRegularExpression::escape(dependency)))))
            << dependency.toStdString() << "\n"
            << control.toStdString();

    const TRun contents = run(tool("dpkg-deb"), {"-c", deb});
    ASSERT_EQ(contents.exitCode, 0) << contents.output.toStdString();
    for (const QString &file : expectedFiles())
        EXPECT_TRUE(contents.output.contains(" ./usr/" + file + "\n")) << file.toStdString();
    // A private library needs no ldconfig: the package has no maintainer scripts at all.
    const TRun info = run(tool("dpkg-deb"), {"-I", deb});
    EXPECT_FALSE(info.output.contains("postinst")) << info.output.toStdString();

    // Debian's own check of the package: no error and no warning. Skipped without lintian
    // (scripts/deps.sh installs it).
    const QString lintian = QStandardPaths::findExecutable("lintian");
    if (lintian.isEmpty())
        GTEST_SKIP() << "lintian is not installed: the package was not checked by it";
    const TRun check = run(lintian, {"--fail-on", "error,warning", "--no-tag-display-limit", deb});
    EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
    EXPECT_FALSE(check.output.contains(QRegularExpression("(?m)^[EW]: ")))
        << check.output.toStdString();
}

// What the package says about where its data files come from: the catalogues are OpenNGC's
// under CC-BY-SA-4.0 (stated in full), the orbital elements public domain; the rest falls under
// the program's own licence.
TEST(Install, CopyrightNamesTheSourceAndLicenceOfEachDataFile) {
    const QString copyright = QString::fromUtf8(
        mrtest::readFile(installedPrefix() + "/share/doc/mountrix-remote/copyright"));
    // Each paragraph: its Files field and its License field.
    std::map<QString, QString> licenceOf;
    for (const QString &paragraph : copyright.split("\n\n")) {
        const QRegularExpressionMatch files =
            QRegularExpression(R"((?m)^Files:((?:.*\n(?=\s))*.*)$)").match(paragraph);
        const QRegularExpressionMatch licence =
            QRegularExpression(R"((?m)^License: (\S+))").match(paragraph);
        if (!files.hasMatch() || !licence.hasMatch())
            continue;
        for (const QString &file :
             files.captured(1).split(QRegularExpression(R"(\s+)"), Qt::SkipEmptyParts))
            licenceOf[file] = licence.captured(1);
    }
    for (const char *catalogue : {"objects.lst", "messier.lst", "HCNGC.lst"})
        EXPECT_EQ(licenceOf["usr/share/mountrix-remote/" + QString(catalogue)], "CC-BY-SA-4.0")
            << catalogue;
    EXPECT_EQ(licenceOf["usr/share/mountrix-remote/p_elem_t2.txt"], "public-domain");
    EXPECT_TRUE(copyright.contains("OpenNGC"));
    EXPECT_TRUE(copyright.contains("Standish"));
    // A licence named by a paragraph is stated in full or is the program's own.
    EXPECT_TRUE(copyright.contains("\nLicense: CC-BY-SA-4.0\n "));
}

// Start-up: command-line options, the configuration and documents folders, the first-run
// catalogue copy and the start-up sequence.
#include "frame/params.h"
#include "frame/platform.h"
#include "frame/system_init.h"
#include "test_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

using namespace system_init;

namespace {

// Sets an environment variable for the lifetime of the object.
class EnvVar {
public:
    // Remembers the previous value before overwriting it, so that the destructor can put it back.
    // The name is kept as a bare pointer and must outlive the object; the callers pass string
    // literals.
    EnvVar(const char *name, const QString &value) : name_(name) {
        if (qEnvironmentVariableIsSet(name))
            old_ = qEnvironmentVariable(name);
        qputenv(name, value.toUtf8());
    }
    ~EnvVar() {
        if (old_)
            qputenv(name_, old_->toUtf8());
        else
            qunsetenv(name_);
    }

private:
    const char *name_;
    // Empty means the variable was not set at all, which differs from set to an empty text: the
    // destructor then removes it instead of restoring a value.
    std::optional<QString> old_;
};

// A file in the program folder for the duration of a test, unless the folder already has one.
// Only one test per file name uses this, so parallel test processes do not race on it.
class ProgramFile {
public:
    // A file that is already there stays untouched and created_ stays false, so the destructor
    // deletes nothing but what this object wrote.
    explicit ProgramFile(const QString &name, const QByteArray &content) {
        path_ = GET_EXEPATH() + name;
        if (!QFile::exists(path_) && mrtest::writeFile(path_, content))
            created_ = true;
    }
    ~ProgramFile() {
        if (created_)
            QFile::remove(path_);
    }
    // Read from disk, not from the constructor's argument: with a file that was there before, a
    // test must compare against that file's bytes.
    QByteArray content() const { return mrtest::readFile(path_); }

private:
    QString path_;
    bool created_ = false;
};

class StartUp : public ::testing::Test {
protected:
    // The parameters and DEFAULT_INI are global, so each test starts from a known state whatever
    // ran before it in the same process.
    void SetUp() override {
        base = mrtest::freshDir("startup");
        home = mrtest::homeDir();
        params::DEFAULT_INI = "mountrix_remote.ini";
        params::clearParams();
    }
    void TearDown() override { params::clearParams(); }
    // Works on its own copy of the text. "@" is replaced first: "@/cfg/" becomes base + "/cfg/",
    // and then each "~" becomes the home folder.
    QString expand(QString text) const { return text.replace("@", base).replace("~", home); }

    QString base;
    QString home;
    // GoogleTest builds a new fixture object for each test, so the count starts at 0 every time.
    int setupCalls = 0;
    // The planetarium setup step handed to INIT: counts its runs.
    std::function<void()> countSetup = [this] { ++setupCalls; };
};

} // namespace

TEST(Paths, ProgramFolderAndExtendPath) {
    const QString exeFolder = GET_EXEPATH();
    EXPECT_EQ(exeFolder, QCoreApplication::applicationDirPath() + "/");
    EXPECT_EQ(EXTEND_PATH("ding.wav"), exeFolder + "ding.wav");
    // A name that already has a folder part, relative or absolute, comes back unchanged; a bare
    // file name gets the program folder in front.
    EXPECT_EQ(EXTEND_PATH("sounds/ding.wav"), "sounds/ding.wav");
    EXPECT_EQ(EXTEND_PATH("/opt/x.wav"), "/opt/x.wav");
}

TEST(Paths, InstalledProgramFolderBesideBin) {
    // A build tree: the files lie next to the executable, there is no share/ folder.
    const QString build = mrtest::freshDir("build-tree");
    QDir().mkpath(build + "/bin");
    EXPECT_EQ(programFolderOf(build + "/bin/"), build + "/bin/");

    // An installed prefix: bin/ and share/mountrix-remote/ side by side.
    const QString prefix = mrtest::freshDir("prefix");
    QDir().mkpath(prefix + "/bin");
    QDir().mkpath(prefix + "/share/mountrix-remote");
    EXPECT_EQ(programFolderOf(prefix + "/bin/"), prefix + "/share/mountrix-remote/");

    // A file of that name is no program folder.
    const QString odd = mrtest::freshDir("odd-prefix");
    mrtest::writeFile(odd + "/share/mountrix-remote", "x");
    EXPECT_EQ(programFolderOf(odd + "/bin/"), odd + "/bin/");
}

TEST(CommandLine, OptionsAreParsedInOrder) {
    const QString longValue(300, 'v');
    // Covers both prefixes, "-" and "/", and both letter cases. A value has to be attached to its
    // letter: "-d" followed by "E:\\x" yields an empty value, and the separate word is dropped
    // like "plain". "-c", "-x1", a lone "-" and the "--" option leave no entry, so five remain.
    // The 300-character value is cut to 255.
    GET_CMD_PARAMS({"-iD:/astro/", "/dE:\\data", "-Lfoo", "-c", "-x1", "plain", "-", "-d", "E:\\x",
                    "-I" + longValue, "--gtest_filter=*"});
    struct {
        QChar id;
        QString value;
    } const expected[] = {
        {'i', "D:/astro/"}, {'d', "E:\\data"}, {'l', "foo"}, {'d', ""}, {'i', longValue.left(255)}};
    // Has to be fatal, as the loop below indexes expected by the size of the parsed list.
    ASSERT_EQ(cmdParams().size(), std::size(expected));
    for (std::size_t n = 0; n < cmdParams().size(); ++n) {
        EXPECT_EQ(cmdParams()[n].ID, expected[n].id) << n;
        EXPECT_EQ(cmdParams()[n].VALUE, expected[n].value) << n;
    }
    EXPECT_EQ(GET_CMD_PARAM('i', "none"), longValue.left(255)); // the last one wins
    // The later empty "-d" beats the earlier "E:\\data", and an empty value still counts as given;
    // the fallback is for absent letters such as 'c'.
    EXPECT_EQ(GET_CMD_PARAM('d', "none"), "");
    EXPECT_EQ(GET_CMD_PARAM('c', "none"), "none");

    // A new parse replaces the earlier list instead of adding to it.
    GET_CMD_PARAMS(QStringList{});
    EXPECT_TRUE(cmdParams().empty());
}

TEST_F(StartUp, FoldersFromOptionsAndEnvironment) {
    // The -i text is split after its last slash: "@/b/x.ini" gives folder "@/b/" and file "x.ini",
    // and a missing part keeps its default. The documents folder gets "Mountrix/" appended unless
    // it already ends in that name in any letter case. -d goes before MountrixDoc, and a bare "-d"
    // leads back to the default even when the variable is set.
    struct {
        QStringList args;
        const char *docEnv; // MountrixDoc, nullptr: unset
        QString configPath, configFile, docPath;
    } const cases[] = {
        {{}, nullptr, "~/Mountrix/", "mountrix_remote.ini", "~/Documents/Mountrix/"},
        {{"-i@/cfg/"}, nullptr, "@/cfg/", "mountrix_remote.ini", "~/Documents/Mountrix/"},
        {{"-i@/cfg/tele.ini"}, nullptr, "@/cfg/", "tele.ini", "~/Documents/Mountrix/"},
        {{"-itele.ini"}, nullptr, "~/Mountrix/", "tele.ini", "~/Documents/Mountrix/"},
        {{"/i@/a/", "-I@/b/x.ini"}, nullptr, "@/b/", "x.ini", "~/Documents/Mountrix/"},
        {{"-d@/Astro"}, nullptr, "~/Mountrix/", "mountrix_remote.ini", "@/Astro/Mountrix/"},
        {{"-d@/Astro/mountrix/"},
         nullptr,
         "~/Mountrix/",
         "mountrix_remote.ini",
         "@/Astro/mountrix/"},
        {{}, "@/env", "~/Mountrix/", "mountrix_remote.ini", "@/env/Mountrix/"},
        {{"-d@/opt"}, "@/env", "~/Mountrix/", "mountrix_remote.ini", "@/opt/Mountrix/"},
        {{"-d", "@/ignored"},
         "@/env",
         "~/Mountrix/",
         "mountrix_remote.ini",
         "~/Documents/Mountrix/"},
    };
    for (const auto &c : cases) {
        QStringList args;
        for (const QString &arg : c.args)
            args << expand(arg);
        // Lives for one pass of the loop, so its destructor restores MountrixDoc before the next
        // case runs.
        std::optional<EnvVar> env;
        if (c.docEnv)
            env.emplace("MountrixDoc", expand(c.docEnv));
        GET_CONF(args);
        const QString label = args.join(' ') + " / " + (c.docEnv ? c.docEnv : "");
        EXPECT_EQ(CONFIGPATH, expand(c.configPath)) << label.toStdString();
        EXPECT_EQ(CONFIGFILE, c.configFile) << label.toStdString();
        EXPECT_EQ(DOCPATH, expand(c.docPath)) << label.toStdString();
        EXPECT_TRUE(QFileInfo(DOCPATH).isDir()) << label.toStdString();
        EXPECT_EQ(rootPath(), "/");
    }
    // The default configuration folder is created, a folder named by -i is not.
    EXPECT_TRUE(QFileInfo(home + "/Mountrix").isDir());
    EXPECT_FALSE(QFileInfo::exists(base + "/cfg"));
}

TEST_F(StartUp, WindowsStyleHomeWinsOverHome) {
    // The two variables are joined as they stand, base + "/profile", and the result takes the
    // place of the home folder.
    EnvVar drive("HOMEDRIVE", base);
    EnvVar path("HOMEPATH", "/profile");
    GET_CONF(QStringList{});
    EXPECT_EQ(CONFIGPATH, base + "/profile/Mountrix/");
    EXPECT_TRUE(QFileInfo(CONFIGPATH).isDir());
}

TEST_F(StartUp, CatalogueCopyNeverReplacesTheUsersFile) {
    // A unique name cannot already exist in the program folder, so the source is sure to hold the
    // text given here.
    const QString name = "mrtest-" + QUuid::createUuid().toString(QUuid::WithoutBraces) + ".lst";
    ProgramFile source(name, "program copy\r\n");
    // Set directly because GET_CONF does not run in this test. The closing slash is needed, as
    // file names are appended to it.
    DOCPATH = base + "/";

    COPYTODOCPATH("missing-" + name); // no such file in the program folder: nothing happens
    EXPECT_EQ(QDir(base).entryList(QDir::Files).size(), 0);

    COPYTODOCPATH(name);
    EXPECT_EQ(mrtest::readFile(DOCPATH + name), "program copy\r\n");
    ASSERT_TRUE(mrtest::writeFile(DOCPATH + name, "user's edit"));
    COPYTODOCPATH(name);
    EXPECT_EQ(mrtest::readFile(DOCPATH + name), "user's edit");
    // With the user's file gone the copy is made again: what counts is whether the file exists
    // now, not whether it was copied before.
    QFile::remove(DOCPATH + name);
    COPYTODOCPATH(name);
    EXPECT_EQ(mrtest::readFile(DOCPATH + name), "program copy\r\n");
}

TEST(Platform, CopyFileReplacesButNeedsASource) {
    const QString dir = mrtest::freshDir("copy") + "/";
    ASSERT_TRUE(mrtest::writeFile(dir + "src", "new"));
    ASSERT_TRUE(mrtest::writeFile(dir + "dst", "old"));
    // A read-only source shows whether its permissions carry over; the copy must still be writable
    // by its owner at the end.
    QFile::setPermissions(dir + "src", QFile::ReadOwner);

    // A missing source must be noticed before the target is touched, so "old" survives the failed
    // call.
    EXPECT_FALSE(platform::copyFile(dir + "none", dir + "dst"));
    EXPECT_EQ(mrtest::readFile(dir + "dst"), "old");
    // Starts as true so that the false below proves the call wrote it. False goes with a completed
    // copy here, so the flag signals an error, unlike the result of copyFile.
    bool ok = true;
    PCOPYFILE(dir + "src", dir + "dst", ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(mrtest::readFile(dir + "dst"), "new");
    EXPECT_TRUE(QFile::permissions(dir + "dst") & QFile::WriteOwner);
}

TEST_F(StartUp, InitLoadsTheFileCopiesCataloguesAndPreparesThePlanetarium) {
    ProgramFile messier("messier.lst", "M 1\r\n");
    ProgramFile ngc("HCNGC.lst", "NGC 1\r\n");
    DEFAULT_NAME = "mountrix_remote.ini";
    // Emptied so that the check after INIT proves the name was taken over from DEFAULT_NAME and
    // not left by SetUp.
    params::DEFAULT_INI.clear();
    // Written before INIT, which is to read the 7 from it.
    ASSERT_TRUE(mrtest::writeFile(base + "/cfg/mountrix_remote.ini", "Warn_Time = 7\r\n"));

    INIT({"-i" + base + "/cfg/", "-d" + base}, countSetup);
    EXPECT_EQ(params::DEFAULT_INI, "mountrix_remote.ini");
    EXPECT_EQ(params::PARAM_LEN, 40);
    EXPECT_EQ(params::GET_IPARAM("Warn_Time"), 7);
    EXPECT_EQ(mrtest::readFile(base + "/Mountrix/messier.lst"), messier.content());
    EXPECT_EQ(mrtest::readFile(base + "/Mountrix/HCNGC.lst"), ngc.content());
    EXPECT_EQ(setupCalls, 1);
}

TEST_F(StartUp, InitWithAnUnwritableParameterFileStillFinishesAndReports) {
    // The -i folder does not exist and is not created, so the parameter file cannot be written.
    // The exception must come after the remaining steps: the checks below find a default parameter
    // value, the documents folder and one setup call.
    EXPECT_THROW(INIT({"-i" + base + "/no/such/folder/", "-d" + base}, countSetup),
                 params::IoError);
    EXPECT_EQ(params::GET_PARAM("TCP_Server_Port"), "10001");
    EXPECT_TRUE(QFileInfo(base + "/Mountrix").isDir());
    EXPECT_EQ(setupCalls, 1); // the last step ran
}

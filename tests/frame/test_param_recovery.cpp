// The parameter file across a save that is cut short: a start that finds no parameter file but
// what an interrupted save left recovers the settings from it, with a message; and a save
// killed at each of its steps (in a child process, through the file-writing seam) leaves a
// file from which the next start reads the old or the new settings, never the defaults.
#include "frame/params.h"
#include "frame/safe_file.h"
#include "frame/system_init.h"
#include "qstring_print.h"
#include "test_env.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A parameter file in the console's own form with one value that tells the versions apart.
QByteArray settings(const char *warnTime) {
    return QByteArray("[Window]\r\nWarn_Time = ") + warnTime +
           "\r\n[location]\r\nLat = 10d00'00\"\r\n";
}

class Recovery : public ::testing::Test {
protected:
    void SetUp() override {
        dir = mrtest::freshDir("recovery") + "/";
        system_init::DEFAULT_NAME = "mountrix_remote.ini";
    }
    void TearDown() override { params::clearParams(); }

    // A start of the console with its parameter file in `dir`.
    void start() {
        params::clearParams();
        system_init::INIT({"-i" + dir, "-d" + dir + "docs"});
    }
    QString file(const QString &name = "mountrix_remote.ini") const { return dir + name; }
    QStringList files() const {
        return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    QString dir;
};

TEST_F(Recovery, LeftoversOfAnInterruptedSaveAreUsedInsteadOfTheDefaults) {
    struct Case {
        const char *name;
        QList<QPair<QString, QByteArray>> left; // files in the folder, oldest first
        QString warnTime;                       // what the start reads
        QString from;                           // the file named in the message
    };
    const QByteArray cut = settings("9").left(20); // a temporary written part-way
    const QList<Case> cases = {
        {"the new file and the backup, as an earlier version left them",
         {{"mountrix_remote.old", settings("7")}, {"mountrix_remote.ini.tmp", settings("9")}},
         "9",
         "mountrix_remote.ini.tmp"},
        {"a temporary of this version",
         {{"mountrix_remote.ini.aB3xZ9", settings("9")}},
         "9",
         "mountrix_remote.ini.aB3xZ9"},
        {"the newest of two temporaries",
         {{"mountrix_remote.ini.tmp", settings("8")},
          {"mountrix_remote.ini.q1W2e3", settings("9")}},
         "9",
         "mountrix_remote.ini.q1W2e3"},
        {"a temporary cut off part-way is passed over for the backup",
         {{"mountrix_remote.old", settings("7")}, {"mountrix_remote.ini.tmp", cut}},
         "7",
         "mountrix_remote.old"},
        {"the backup alone", {{"mountrix_remote.old", settings("7")}}, "7", "mountrix_remote.old"},
        {"nothing usable: the defaults",
         {{"mountrix_remote.old", ""},
          {"mountrix_remote.ini.tmp", cut},
          {"other.ini.tmp", settings("9")}},
         "5",
         ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        QDateTime when = QDateTime::currentDateTime().addSecs(-100);
        for (const auto &[name, content] : c.left) {
            ASSERT_TRUE(mrtest::writeFile(file(name), content));
            QFile f(file(name));
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            f.setFileTime(when = when.addSecs(10), QFileDevice::FileModificationTime);
        }
        start();
        EXPECT_EQ(params::GET_PARAM("Warn_Time"), c.warnTime);
        if (c.from.isEmpty()) {
            EXPECT_TRUE(system_init::START_NOTES.isEmpty());
            continue;
        }
        EXPECT_EQ(params::GET_PARAM("Lat"), "10d00'00\"");
        ASSERT_EQ(system_init::START_NOTES.size(), 1);
        EXPECT_TRUE(system_init::START_NOTES[0].contains(file()));
        EXPECT_TRUE(system_init::START_NOTES[0].contains(file(c.from)));
        // A backup stays a backup; a temporary became the parameter file.
        EXPECT_EQ(QFile::exists(file(c.from)), c.from.endsWith(".old"));
        // The next start reads the same, without a word.
        start();
        EXPECT_EQ(params::GET_PARAM("Warn_Time"), c.warnTime);
        EXPECT_TRUE(system_init::START_NOTES.isEmpty());
    }
}

TEST_F(Recovery, APresentFileIsReadAndLeftoversAreLeftAlone) {
    ASSERT_TRUE(mrtest::writeFile(file(), settings("6")));
    ASSERT_TRUE(mrtest::writeFile(file("mountrix_remote.ini.tmp"), settings("9")));
    ASSERT_TRUE(mrtest::writeFile(file("mountrix_remote.old"), settings("7")));
    start();
    EXPECT_EQ(params::GET_PARAM("Warn_Time"), "6");
    EXPECT_TRUE(system_init::START_NOTES.isEmpty());
    EXPECT_EQ(files(), (QStringList{"mountrix_remote.ini", "mountrix_remote.ini.tmp",
                                    "mountrix_remote.old"}));
}

// ---- a save killed at each step

enum class TStep { WriteStart, WriteHalf, WriteDone, ReplaceStart, ReplaceDone };

// The file writer of the save, killing its own process at one step.
class KillingWriter : public safe_file::FileWriter {
public:
    explicit KillingWriter(TStep step) : step(step) {}

protected:
    bool writeAll(QFileDevice &file, const QByteArray &data, QString *error) const override {
        if (step == TStep::WriteStart)
            die();
        if (step == TStep::WriteHalf) {
            file.write(data.left(data.size() / 2));
            file.flush();
            die();
        }
        const bool ok = FileWriter::writeAll(file, data, error);
        if (step == TStep::WriteDone)
            die(); // complete and synced, the backup not yet taken
        return ok;
    }
    bool replace(const QString &temporary, const QString &target, QString *error) const override {
        if (step == TStep::ReplaceStart)
            die(); // the backup is taken, the new file not yet in place
        const bool ok = FileWriter::replace(temporary, target, error);
        if (step == TStep::ReplaceDone)
            die();
        return ok;
    }

private:
    [[noreturn]] static void die() {
        std::raise(SIGKILL);
        _exit(3); // not reached
    }
    TStep step;
};

TEST_F(Recovery, SaveKilledAtEveryStepLeavesTheOldOrTheNewSettings) {
    const TStep steps[] = {TStep::WriteStart, TStep::WriteHalf, TStep::WriteDone,
                           TStep::ReplaceStart, TStep::ReplaceDone};
    for (const bool firstSave : {false, true}) {
        for (const TStep step : steps) {
            SCOPED_TRACE(testing::Message()
                         << "step " << int(step) << (firstSave ? ", first save" : ""));
            SetUp();
            // The old settings: Warn_Time 7 (a first save has only the defaults, 5).
            QString before = "5";
            if (!firstSave) {
                start();
                params::SET_PARAM("Warn_Time", "7");
                params::SAVE_PARAM(QString());
                before = "7";
            } else {
                system_init::CONFIGPATH = dir;
                system_init::CONFIGFILE = "mountrix_remote.ini";
                params::clearParams();
                params::INIT_PARAM();
            }
            params::SET_PARAM("Warn_Time", "9");
            std::fflush(nullptr);
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                try {
                    params::SAVE_PARAM(QString(), KillingWriter(step));
                } catch (...) {
                }
                _exit(3);
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

            // Two starts after another: the second must not lose what the first found.
            for (int run = 0; run < 2; ++run) {
                start();
                const QString found = params::GET_PARAM("Warn_Time");
                EXPECT_TRUE(found == before || found == "9")
                    << "start " << run << ": " << found.toStdString();
                EXPECT_EQ(params::GET_PARAM("Lat"), "52d24'54\"") << "a complete file";
                // A first save cut short once its file was complete and named, just before
                // the rename: that file is found.
                if (run == 0 && firstSave && step == TStep::ReplaceStart) {
                    EXPECT_EQ(found, "9");
                    EXPECT_EQ(system_init::START_NOTES.size(), 1);
                }
            }
        }
    }
}

} // namespace

// Writing a whole file safely: the new content takes the old one's place in one step, and a
// failure at any step leaves the old file byte for byte, with no temporary file behind.
#include "failing_writer.h"
#include "frame/safe_file.h"
#include "test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <optional>

#include <sys/stat.h>
#include <sys/sysmacros.h>

using safe_file::FileWriter;
using safe_file::saveFile;

namespace {

QStringList filesIn(const QString &dir) {
    return QDir(dir).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                               QDir::Name);
}

} // namespace

TEST(SafeFile, ReplacesTheContentAndKeepsTheFilesPermissions) {
    const QString dir = mrtest::freshDir("safe_ok");
    const QString path = dir + "/settings.ini";
    QString error;
    ASSERT_TRUE(saveFile(path, "first\r\n", &error)) << error.toStdString();
    EXPECT_EQ(mrtest::readFile(path), "first\r\n");
    EXPECT_TRUE(QFile::permissions(path).testFlags(QFile::ReadOwner | QFile::WriteOwner));

    // A file that only its owner may read stays so.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    ASSERT_TRUE(saveFile(path, QByteArray("second\0third", 12)));
    EXPECT_EQ(mrtest::readFile(path), QByteArray("second\0third", 12));
    EXPECT_FALSE(QFile::permissions(path) & (QFile::ReadGroup | QFile::ReadOther));
    EXPECT_EQ(filesIn(dir), QStringList{"settings.ini"});

    // Through a symbolic link the linked file gets the content; the link stays a link.
    ASSERT_TRUE(QFile::link(path, dir + "/link.ini"));
    ASSERT_TRUE(saveFile(dir + "/link.ini", ""));
    EXPECT_TRUE(QFileInfo(dir + "/link.ini").isSymLink());
    EXPECT_EQ(mrtest::readFile(path), "");
    EXPECT_EQ(filesIn(dir), (QStringList{"link.ini", "settings.ini"}));
}

TEST(SafeFile, AFailureLeavesTheOldFileAndNoTemporary) {
    const QByteArray old = "[Window]\r\nWarn_Time = 9\r\n";
    struct Case {
        const char *what;
        std::optional<mrtest::FailingWriter::Step> injected; // else a real failure
        QString target;                                      // relative to the folder
        QString reason;
        bool hookRuns;
    } cases[] = {
        {"write breaks off", mrtest::FailingWriter::WRITE, "a.ini", "No space left", false},
        {"rename fails", mrtest::FailingWriter::REPLACE, "a.ini", "Input/output error", true},
        {"folder missing", std::nullopt, "missing/a.ini", "No such file", false},
        {"a folder in the way", std::nullopt, "sub", "it is a folder, not a regular file", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString dir = mrtest::freshDir("safe_fail");
        ASSERT_TRUE(mrtest::writeFile(dir + "/a.ini", old));
        ASSERT_TRUE(mrtest::writeFile(dir + "/sub/inside", old));
        const QStringList before = filesIn(dir);

        QByteArray seenByHook = "not run";
        const auto hook = [&] { seenByHook = mrtest::readFile(dir + "/a.ini"); };
        const QString path = dir + "/" + c.target;
        QString error;
        const bool saved = c.injected
                               ? mrtest::FailingWriter(*c.injected).save(path, "new", &error, hook)
                               : FileWriter().save(path, "new", &error, hook);
        EXPECT_FALSE(saved);
        EXPECT_TRUE(error.contains(c.reason, Qt::CaseInsensitive)) << error.toStdString();
        EXPECT_EQ(mrtest::readFile(dir + "/a.ini"), old);
        EXPECT_EQ(mrtest::readFile(dir + "/sub/inside"), old);
        EXPECT_EQ(filesIn(dir), before);
        // The hook runs only once the new content is complete, and sees the old file in place.
        EXPECT_EQ(seenByHook, c.hookRuns ? old : QByteArray("not run"));
    }
}

// Only a regular file, or the file a symbolic link names, is ever replaced: the rename would
// put a regular file in the place of a FIFO or of a device node (/dev/null, for root).
TEST(SafeFile, ReplacesNothingButARegularFile) {
    const QString dir = mrtest::freshDir("safe_kinds");
    ASSERT_TRUE(mrtest::makeFifo(dir + "/fifo"));
    ASSERT_TRUE(QFile::link(dir + "/fifo", dir + "/to-fifo"));
    const bool haveDevice =
        ::mknod((dir + "/null").toLocal8Bit().constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    const struct {
        const char *name;
        const char *reason;
        mode_t kind;
    } cases[] = {{"fifo", "it is a FIFO, not a regular file", S_IFIFO},
                 {"to-fifo", "it is a FIFO, not a regular file", S_IFIFO},
                 {"null", "it is a device, not a regular file", S_IFCHR}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir + "/" + c.name;
        if (c.kind == S_IFCHR && !haveDevice)
            continue; // making a device node needs root
        EXPECT_EQ(safe_file::targetProblem(path), c.reason);
        QString error;
        EXPECT_FALSE(saveFile(path, "new", &error));
        EXPECT_EQ(error, c.reason);
        struct stat st {};
        ASSERT_EQ(::stat(path.toLocal8Bit().constData(), &st), 0);
        EXPECT_EQ(st.st_mode & S_IFMT, c.kind);
    }
    EXPECT_EQ(safe_file::targetProblem(dir + "/new.ini"), QString());
    EXPECT_EQ(safe_file::targetProblem(dir + "/none/new.ini"),
              "the folder " + dir + "/none does not exist");
    ASSERT_TRUE(mrtest::writeFile(dir + "/plain", "x"));
    EXPECT_EQ(safe_file::targetProblem(dir + "/plain/new.ini"),
              dir + "/plain is a file, not a folder");
}

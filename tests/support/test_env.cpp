/*
 * Gives the test process a throwaway home and offers helpers for files in it. prepareEnvironment()
 * makes the folder, keeps it in g_home and points the environment at it; homeDir(), and freshDir()
 * through it, answer from g_home and fall back on the user's home when that call was not made. The
 * variables have to be set before the application object exists, because Qt picks its platform
 * plugin when that is built.
 */
#include "test_env.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include <sys/stat.h>

namespace mrtest {
namespace {
// Owns the folder: QTemporaryDir deletes it with its content when this is destroyed at normal
// exit, or replaced by a second prepareEnvironment().
std::unique_ptr<QTemporaryDir> g_home;
}

void prepareEnvironment() {
    g_home = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/mrtest-XXXXXX");
    const QByteArray home = g_home->path().toUtf8();
    const QByteArray runtime = home + "/runtime";
    QDir().mkpath(QString::fromUtf8(runtime));
    // mkpath() follows the umask (0755 with 022), while a runtime folder must be 0700, and Qt
    // warns about other modes.
    QFile::setPermissions(QString::fromUtf8(runtime),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    setenv("HOME", home.constData(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").constData(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").constData(), 1);
    setenv("XDG_CACHE_HOME", (home + "/.cache").constData(), 1);
    setenv("XDG_STATE_HOME", (home + "/.local/state").constData(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.constData(), 1);
    for (const char *name : {"MountrixDoc", "homedrive", "homepath", "HOMEDRIVE", "HOMEPATH",
                             "APPDATA", "XDG_DOCUMENTS_DIR"})
        unsetenv(name);
    // The console picks its language file from these: tests start in English, whatever the
    // machine's language.
    for (const char *name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"})
        unsetenv(name);
    setenv("LANG", "C.UTF-8", 1);
    // A platform given by the caller wins, so a test can be run on a real display.
    if (!getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

// Keeps the pointer, not a copy, so the name must outlive the object, as a literal does. old_
// stays without a value when the variable was not set, which is different from set but empty.
ScopedEnv::ScopedEnv(const char *name, const std::optional<QByteArray> &value) : name_(name) {
    if (qEnvironmentVariableIsSet(name))
        old_ = qgetenv(name);
    if (value)
        qputenv(name, *value);
    else
        qunsetenv(name);
}

// Objects for the same variable must end in reverse order, as nested scopes do, or an older value
// would be put back last.
ScopedEnv::~ScopedEnv() {
    if (old_)
        qputenv(name_, *old_);
    else
        qunsetenv(name_);
}

QString homeDir() {
    return g_home ? g_home->path() : QDir::homePath();
}

// The random part gives two calls with the same name two folders.
QString freshDir(const QString &name) {
    const QString path =
        homeDir() + "/" + name + "-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QDir().mkpath(path);
    return path;
}

// Changes only the copy it returns; XDG_CACHE_HOME and XDG_RUNTIME_DIR keep this process's values.
QProcessEnvironment environmentWithHome(const QString &home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    env.insert("XDG_DATA_HOME", home + "/.local/share");
    env.insert("XDG_STATE_HOME", home + "/.local/state");
    env.insert("XDG_DOCUMENTS_DIR", home + "/Documents");
    return env;
}

bool writeFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

// A file that cannot be opened gives the same empty array as an empty one.
QByteArray readFile(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Fails when something is already at path, and does not create the folder.
bool makeFifo(const QString &path) {
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

bool makeSparseFile(const QString &path, qint64 size) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.resize(size);
}

QString fileStamp(const QString &path) {
    namespace fs = std::filesystem;
    const fs::path where = QFileInfo(path).filesystemFilePath();
    std::error_code error;
    // Looks at the link itself, so a dangling link is reported with its target and not as missing.
    // A FIFO is recognised by its type, without an open that would block.
    const fs::file_status status = fs::symlink_status(where, error);
    switch (status.type()) {
    case fs::file_type::not_found:
        return "missing";
    case fs::file_type::directory:
        return "folder";
    case fs::file_type::fifo:
        return "fifo";
    case fs::file_type::symlink:
        return "link to " + QString::fromStdString(fs::read_symlink(where, error).string());
    case fs::file_type::regular:
        return QStringLiteral("file of %1 bytes, MD5 %2")
            .arg(QFileInfo(path).size())
            .arg(QString::fromLatin1(
                QCryptographicHash::hash(readFile(path), QCryptographicHash::Md5).toHex()));
    default:
        return "other";
    }
}

} // namespace mrtest

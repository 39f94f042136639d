/*
 * Answers where the program and the user's folders are, and does the few file and process
 * operations that differ between systems. Where they differ, the branch is picked at compile time
 * by the Q_OS macros. Nothing is remembered between calls, so they need no order. Folder paths are
 * built from the environment or Qt, with withSeparator() making a folder ready for a name to be
 * appended.
 */
#include "platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <system_error>

#if defined(Q_OS_UNIX)
#include <sys/resource.h>
#include <unistd.h>
#endif
#if defined(Q_OS_WIN)
#include <QSettings>
#include <io.h>
#include <windows.h>
#endif

namespace platform {

namespace {
QString native(const QString &path) {
    return QDir::toNativeSeparators(path);
}

// An empty folder stays empty instead of becoming the root; "/home/u" becomes "/home/u/", and a
// path that already ends with the separator is unchanged.
QString withSeparator(QString folder) {
    if (!folder.isEmpty() && !folder.endsWith(separator()))
        folder += separator();
    return folder;
}
} // namespace

QString executablePath() {
    if (QCoreApplication::instance())
        return native(QCoreApplication::applicationFilePath());
#if defined(Q_OS_LINUX)
    // applicationFilePath() needs the application object; before that exists, the link the kernel
    // keeps for the process names its file.
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
#else
    return QString();
#endif
}

QString separator() {
#if defined(Q_OS_WIN)
    return QStringLiteral("\\");
#else
    return QStringLiteral("/");
#endif
}

QString homeFolder() {
    // The lower-case name is only the default for an upper-case variable that is not set.
    const QString drive = qEnvironmentVariable("HOMEDRIVE", qEnvironmentVariable("homedrive"));
    const QString path = qEnvironmentVariable("HOMEPATH", qEnvironmentVariable("homepath"));
    if (!drive.isEmpty() && !path.isEmpty())
        return drive + path;
    return native(qEnvironmentVariable("HOME"));
}

QString documentsFolder() {
#if defined(Q_OS_WIN)
    const QSettings shell(
        QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\"
                       "Explorer\\Shell Folders"),
        QSettings::NativeFormat);
    return shell.value(QStringLiteral("Personal")).toString();
#else
    return native(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
#endif
}

QString planetariumFolder() {
#if defined(Q_OS_WIN)
    return withSeparator(qEnvironmentVariable("APPDATA")) + QStringLiteral("Stellarium\\");
#elif defined(Q_OS_MACOS)
    return withSeparator(QDir::homePath()) +
           QStringLiteral("Library/Application Support/Stellarium/");
#else
    return withSeparator(QDir::homePath()) + QStringLiteral(".stellarium/");
#endif
}

QString rootPath() {
#if defined(Q_OS_WIN)
    return QStringLiteral("::{20D04FE0-3AEA-1069-A2D8-08002B30309D}");
#else
    return QStringLiteral("/");
#endif
}

bool copyFile(const QString &src, const QString &dst) {
    if (!QFileInfo(src).isFile())
        return false;
    // exists() follows links and is false for a dangling one, hence the second test. QFile::copy()
    // refuses to overwrite, so the old entry has to go first.
    if (QFileInfo::exists(dst) || QFileInfo(dst).isSymLink())
        QFile::remove(dst);
    if (!QFile::copy(src, dst))
        return false;
    // The copy keeps the source's permissions; a read-only program folder must not give the
    // user read-only copies of files meant to be edited.
    QFile::setPermissions(dst, QFile::permissions(dst) | QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

// Only data the system already holds is synced: flush the file object's own buffer before, as
// FileWriter::writeAll does.
bool syncToDisk(QFileDevice &file, QString *error) {
#if defined(Q_OS_WIN)
    const bool ok = _commit(file.handle()) == 0;
#elif defined(Q_OS_UNIX)
    const bool ok = ::fsync(file.handle()) == 0;
#else
    const bool ok = true;
#endif
    if (!ok && error)
        *error = QString::fromStdString(std::generic_category().message(errno));
    return ok;
}

void setPriorityClass(int level) {
#if defined(Q_OS_WIN)
    static const DWORD classes[] = {IDLE_PRIORITY_CLASS, NORMAL_PRIORITY_CLASS, HIGH_PRIORITY_CLASS,
                                    REALTIME_PRIORITY_CLASS};
    if (level >= 1 && level <= 4)
        SetPriorityClass(GetCurrentProcess(), classes[level - 1]);
#elif defined(Q_OS_UNIX)
    // Level 1 gives niceness 19, level 2 the normal 0, level 4 gives -10. Negative values usually
    // need privileges; when refused, the niceness stays as it was.
    static const int niceness[] = {19, 0, -5, -10};
    if (level >= 1 && level <= 4)
        (void)setpriority(PRIO_PROCESS, 0, niceness[level - 1]);
#else
    (void)level;
#endif
}

} // namespace platform

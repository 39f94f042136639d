// Pseudo-terminals and the runtime folder: the serial-style port of the LX200 server.
#include "platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace platform {

QString runtimeFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

bool replaceLink(const QString &link, const QString &target) {
    QFile::remove(link); // a link is removed, never what it points to
    return QFile::link(target, link);
}

QString linkTarget(const QString &link) {
    return QFileInfo(link).symLinkTarget();
}

#if defined(Q_OS_UNIX)

PseudoTerminal openPseudoTerminal() {
    PseudoTerminal terminal;
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master < 0)
        return terminal;
    const char *name =
        (::grantpt(master) == 0 && ::unlockpt(master) == 0) ? ::ptsname(master) : nullptr;
    if (!name) {
        ::close(master);
        return terminal;
    }
    // Raw, as a serial line: the app's bytes reach us unchanged, ours reach it unchanged.
    termios mode{};
    if (::tcgetattr(master, &mode) == 0) {
        ::cfmakeraw(&mode);
        ::tcsetattr(master, TCSANOW, &mode);
    }
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    terminal.handle = master;
    terminal.path = QString::fromLocal8Bit(name);
    return terminal;
}

qint64 readTerminal(qintptr handle, char *data, qint64 size) {
    const ssize_t got = ::read(int(handle), data, size_t(size));
    if (got >= 0)
        return got == 0 ? -1 : got;
    return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? 0 : -1;
}

qint64 writeTerminal(qintptr handle, const char *data, qint64 size) {
    const ssize_t put = ::write(int(handle), data, size_t(size));
    return put >= 0 ? put : -1;
}

#else

PseudoTerminal openPseudoTerminal() {
    return {};
}
qint64 readTerminal(qintptr, char *, qint64) {
    return -1;
}
qint64 writeTerminal(qintptr, const char *, qint64) {
    return -1;
}

#endif

} // namespace platform

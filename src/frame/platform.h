#pragma once
// The platform layer: every service that differs between operating systems goes through here,
// and this is the only place that looks at the operating system.
#include <QString>
#include <QtGlobal>

class QHostAddress;

class QFileDevice;

namespace platform {

// Full path of the running executable.
QString executablePath();

// The path separator of file names shown to and written for the user ("/" on Linux).
QString separator();

// The user's home folder: HOMEDRIVE + HOMEPATH when both are set (as on Windows), else HOME.
// Without a trailing separator; empty only when nothing names a home folder.
QString homeFolder();

// The user's documents folder (the shell's "Personal" folder on Windows); may be empty.
QString documentsFolder();

// The planetarium's configuration folder, ending with the separator.
QString planetariumFolder();

// Starting folder of file dialogs that browse the whole computer.
QString rootPath();

// Copies src to dst, replacing an existing dst. Returns false when nothing was copied; dst is
// left alone when src does not exist.
bool copyFile(const QString &src, const QString &dst);

// Forces what was written to the open file onto the disk (fsync). False with the system's
// reason in `error` when that failed.
bool syncToDisk(QFileDevice &file, QString *error);

// Process priority level 1 (lowest) to 4 (highest); refusals and other levels are ignored.
void setPriorityClass(int level);

} // namespace platform

// ---- TCP connection attempts
//
// An attempt sends exactly one connection request: the socket library's own connect re-issues
// connect() to learn the result and tries again after a refusal, which doubles the attempts a
// console makes while its controller is away. On Linux a refused attempt costs two system calls
// (the connect() that learns the refusal, then the next attempt's connect() on the same
// socket), an abandoned one four (that connect(), close, socket and connect).

namespace platform {

enum class TConnectState { PENDING, CONNECTED, FAILED };

// Starts a non-blocking connection attempt to an IPv4 or IPv6 address. `handle` is -1 or the
// socket of an attempt that FAILED (as startConnect or connectState said): that one is used
// again where the system allows it, else closed. On return `handle` is the attempt's socket,
// or -1 when no attempt could be started here (the caller falls back to the socket library).
// Returns where the attempt stands right after the call. With `refused` given, it is set to
// whether a FAILED attempt was refused by the peer (the host is there, nothing listens on the
// port) rather than lost on the way.
TConnectState startConnect(const QHostAddress &address, quint16 port, qintptr &handle,
                           bool *refused = nullptr);

// Where the attempt on `handle` to address:port stands, without waiting and without starting
// another one. Only while it is PENDING: a FAILED attempt's socket goes back to startConnect or
// is closed (on Linux the answer is a connect() to the same target, which an attempt under way
// answers without sending anything). `refused` as for startConnect.
TConnectState connectState(qintptr handle, const QHostAddress &address, quint16 port,
                           bool *refused = nullptr);

// True when a connected socket's local address and port equal its peer's: a connection
// attempt to a free port of the ephemeral range can meet itself (TCP simultaneous open).
bool connectedToItself(qintptr handle);

// Closes a handle that was not handed over to a socket object.
void closeHandle(qintptr handle);

// Makes the next close of a connected socket a reset: whatever the system still holds unsent
// is discarded instead of being delivered after the close (a link dropped for silence must
// not deliver its stale commands once the path comes back).
void resetOnClose(qintptr handle);

// Sends what the system takes now on a connected socket, without waiting and without a
// signal for a closed peer: the number of bytes taken (0 where this platform does not send
// here), or -1 on an error, which the socket object meets again on its next write.
qint64 sendNow(qintptr handle, const char *data, qint64 size);

// ---- Accepting connections
//
// The socket library's server stops telling a refused descriptor from a connection that is not
// there yet once it has met the latter (its first error sticks): out of descriptors, it would
// try again and again at full speed. Accepting here tells them apart.

enum class TAcceptResult {
    ACCEPTED,      // `handle` is the new connection (non-blocking, closed on exec)
    NoneWaiting,   // no connection is waiting
    GONE,          // the connection went away before it was taken; others may wait
    NoDescriptors, // the process or the system has no descriptor or memory left for it; it
                   // stays waiting
    FAILED,        // any other error of the listening socket
    UNSUPPORTED    // not on this system: use the socket library's own accepting
};

// Takes one waiting connection from a listening socket, without waiting.
TAcceptResult acceptConnection(qintptr listener, qintptr &handle);

} // namespace platform

// ---- Network interfaces
//
// What the controller discovery searches: the machine's own IPv4 networks. Reading them sends
// nothing.

namespace platform {

// One IPv4 address of an interface that is up and running (loopback interfaces left out).
struct InterfaceAddress {
    QString name;              // the system's name of the interface, e.g. "eth0"
    quint32 address = 0;       // IPv4 address, host byte order
    int prefixLength = 32;     // length of the network prefix, 0..32
    bool defaultRoute = false; // the default IPv4 route leaves through this interface
};

// The IPv4 addresses of the interfaces that are up and running, loopback left out, in the
// system's order. The default route's interface is marked on Linux (from the routing table of
// the calling thread's network namespace); elsewhere none is. An address whose prefix the
// system does not give stands for itself alone (prefix 32).
QList<InterfaceAddress> interfaceAddresses();

// The interface of the default route in a routing table written as Linux's /proc/net/route
// (a header line, then one tab-separated line a route: Iface, Destination, Gateway, Flags,
// RefCnt, Use, Metric, Mask, ...; addresses in hexadecimal): among the routes that are up with
// destination and mask 00000000, the one with the lowest metric. Empty when there is none.
QString defaultRouteInterface(const QByteArray &routeTable);

// The most descriptors this process may hold open (the soft limit), or -1 where unknown or
// unlimited.
int descriptorLimit();

// The user's runtime folder (XDG_RUNTIME_DIR on Linux): files that live while the user is
// logged in. Empty when the system has none.
QString runtimeFolder();

// A pseudo-terminal, the console's serial-style port: the handle of its master side (not
// blocking, raw: no echo, no line editing) and the path of the terminal that programs open;
// handle -1 where the system has none or refused one.
struct PseudoTerminal {
    qintptr handle = -1;
    QString path;
};
PseudoTerminal openPseudoTerminal();
// Reads from a pseudo-terminal's master: the bytes read, 0 when none are waiting, -1 while no
// program holds the terminal open (or on another failure).
qint64 readTerminal(qintptr handle, char *data, qint64 size);
// Writes to it without waiting: the bytes taken, -1 when none could be.
qint64 writeTerminal(qintptr handle, const char *data, qint64 size);
// Points the symbolic link LINK at TARGET, replacing whatever had that name; false on failure.
bool replaceLink(const QString &link, const QString &target);
// The target of the symbolic link LINK; empty when it is none.
QString linkTarget(const QString &link);

} // namespace platform

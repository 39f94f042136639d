#pragma once
// Helpers shared by the client and the server of the TCP transport.
#include <QByteArray>
#include <QString>

class QHostAddress;
class QTcpSocket;

namespace ipconnect::detail {

// A message copied into a zero-padded BUFSIZE buffer.
QByteArray padded(const QByteArray &message);
// The first LEN bytes of BUF (none for LEN <= 0).
QByteArray first(const QByteArray &BUF, int LEN);
// Writes BYTES to a connected socket, at once where the system takes them; false when the
// socket object refused them.
bool writeNow(QTcpSocket *socket, const QByteArray &bytes);
// A peer address as dotted IPv4 text (an IPv4 peer mapped into IPv6 included).
QString dotted(const QHostAddress &address);

} // namespace ipconnect::detail

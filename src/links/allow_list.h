#pragma once
// The allowed clients of a server: a ";"-separated list of entries, each an exact address or a
// network. An address entry ("192.168.1.33", "::1") admits that address as exact text, so an
// entry that another address begins or ends with admits no more than any other; a network
// entry, an address with a prefix length ("192.168.1.0/24", "fd00::/8"), admits every address
// in it (an IPv4 peer that reaches an IPv6 socket as "::ffff:a.b.c.d" counts as a.b.c.d). An
// entry that is neither admits nobody; an empty list refuses everybody.
#include <QString>

namespace allow_list {

// True when LIST admits the peer whose address text is PEER.
bool admits(const QString &list, const QString &peer);

// The first entry of LIST that is neither an address nor a network (it would admit nobody),
// empty when there is none. Empty entries (";;", a ";" at the end) are no fault.
QString strayEntry(const QString &list);

// The allow-list parameters of the servers.
bool isAllowList(const QString &parameter);

} // namespace allow_list

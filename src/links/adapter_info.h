#pragma once
// The machine's IPv4 addresses with their network masks, for the controller discovery scan.
#include <QHostAddress>
#include <QStringList>

namespace uAdapterInfo {

// Fills LIST with one line "address,mask" (both dotted) per IPv4 address of the machine,
// in ascending order of address. False, with LIST empty, when no address can be read at all.
bool GET_IP_LIST(QStringList &LIST);

// One line of that list. An address whose mask the system does not give stands for itself
// alone (255.255.255.255): taken as mask 0.0.0.0 it would make the scan walk every address
// there is.
QString ADAPTER_LINE(const QHostAddress &IP, const QHostAddress &MASK);

} // namespace uAdapterInfo

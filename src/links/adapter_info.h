#pragma once
// The machine's IPv4 addresses with their network masks, for the controller discovery scan.
#include <QStringList>

namespace uAdapterInfo {

// Fills LIST with one line "address,mask" (both dotted) per IPv4 address of the machine,
// in ascending order of address. False, with LIST empty, when no address can be read at all.
bool GET_IP_LIST(QStringList &LIST);

} // namespace uAdapterInfo

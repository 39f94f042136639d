#pragma once
// A controller message that says nothing: an alert report without a flag. A stand-in
// controller sends it so that the console takes the connection as live (a connection is trusted
// only once it has delivered a message) without changing anything it shows.
#include "links/ctrl_protocol.h"

#include <QByteArray>

inline QByteArray quietMessage() {
    return ctrl_protocol::encodeAlert(0, 0);
}

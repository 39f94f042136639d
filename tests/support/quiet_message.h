#pragma once
// A controller message that says nothing: type 3 with a code the console does not know. A
// stand-in controller sends it so that the console takes the connection as live (a connection
// is trusted only once it has delivered a message) without changing anything it shows.
#include "links/ctrl_protocol.h"

#include <QByteArray>

inline QByteArray quietMessage() {
    QByteArray message(ctrl_protocol::CTRL_MSG_LEN, '\0');
    ctrl_protocol::PUT16(message, 0, quint16(ctrl_protocol::CTRL_MSG_LEN));
    ctrl_protocol::PUT16(message, 2, 3);
    ctrl_protocol::PUT16(message, 4, 0x7fff);
    return message;
}

#pragma once
// The controller's answer to a request for its parameter set, as a controller sends it: every
// line in fresh packets, the digest line (spoilt on request), then the end packet.
#include "links/ctrl_protocol.h"

#include <QByteArray>
#include <QList>

inline QList<QByteArray> answer(const QByteArray &text, bool goodDigest = true) {
    using namespace ctrl_protocol;
    QList<QByteArray> packets;
    for (const QByteArray &line : text.split('\n'))
        if (!line.isEmpty())
            packets += ctrlTextPackets(line + '\n');
    packets += ctrlTextPackets(digestLine(goodDigest ? text : text + "x"));
    packets += encodeCtrlParamEnd();
    return packets;
}

// The parameter exchange's receiver: type-4 packets from the controller assembled into its
// parameter set (ctrl_protocol::RECEIVE_PARAM_PACKET, and the transfer object around it).
// Properties: the table's count is its size and its names are unique; the pieces kept between
// packets stay bounded; the set the console keeps changes only when a set arrives whole, and
// then to exactly that set; and a set that arrived, sent again as a controller sends it (lines
// of its own, values quoted where they need it, the digest, the end packet), arrives as the
// same set.
//
// Input: records of one flag byte and up to 20 text bytes (flag % 21 of them) for bytes 4-23 of
// a packet (a packet whose byte 4 is 0 is an end packet); the flag 0xFF drops the link and asks
// again.
#include "fuzz_support.h"
#include "links/ctrl_protocol.h"
#include "links/param_transfer.h"
#include "sky/convert.h"

#include <QSet>

#include <optional>

using namespace ctrl_protocol;
using params::PARAM_LIST_T;
using params::param_t;

namespace {

// Bytes a line or the digest's text may grow to before the receiver throws them away.
constexpr int LINE_BOUND = 64 * 1024;
constexpr int TRANSFER_BOUND = 1024 * 1024;

QByteArray packet(const QByteArray &text) {
    QByteArray p(CTRL_MSG_LEN, '\0');
    puT16(p, 0, CTRL_MSG_LEN);
    puT16(p, 2, MT_PARAM);
    p.replace(4, int(text.size()), text);
    return p;
}

void checkTable(const PARAM_LIST_T &table, int count) {
    FUZZ_CHECK(count == int(table.size()));
    QSet<QString> names;
    for (const param_t &e : table) {
        FUZZ_CHECK_MSG(!names.contains(e.NAME), e.NAME);
        names.insert(e.NAME);
        FUZZ_CHECK(e.NAME == convert::trim(e.NAME) && !e.NAME.contains(QLatin1Char('=')));
        FUZZ_CHECK(!e.MODIFIED && e.UNITS.isEmpty());
    }
}

bool sameTables(const PARAM_LIST_T &a, const PARAM_LIST_T &b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].NAME != b[i].NAME || a[i].VALUE != b[i].VALUE || a[i].SECTION != b[i].SECTION ||
            a[i].POS_VAL != b[i].POS_VAL || a[i].SOURCE != b[i].SOURCE ||
            a[i].MODIFIED != b[i].MODIFIED || a[i].UNITS != b[i].UNITS)
            return false;
    return true;
}

bool stores(const QString &sent, const param_t &e) {
    const TReceivedValue got = receivedValue(convert::trim(sent));
    return got.VALUE == e.VALUE && got.POS_VAL == e.POS_VAL && got.SOURCE == e.SOURCE;
}

// What a controller sends for a stored entry: its own word for a switch, the value as it is,
// or the value in double quotes with \' and \" for its quote characters.
std::optional<QString> controllerValue(const param_t &e) {
    QString plain = e.VALUE;
    if (e.SOURCE == QLatin1String("False;True"))
        plain = e.VALUE == QLatin1String("Yes") ? QStringLiteral("True") : QStringLiteral("False");
    if (stores(plain, e))
        return plain;
    QString quoted = QStringLiteral("\"");
    for (QChar c : e.VALUE) {
        if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    if (stores(quoted, e))
        return quoted;
    return std::nullopt;
}

// The set as a controller sends it: every line in packets of its own, then the digest line and
// the end packet. Empty when an entry holds a line feed, which no line can carry.
QList<QByteArray> asSent(const PARAM_LIST_T &table) {
    QByteArray text;
    QList<QByteArray> packets;
    QString section;
    const auto line = [&](const QByteArray &l) {
        text += l;
        packets += ctrlTextPackets(l);
    };
    for (const param_t &e : table) {
        if ((e.NAME + e.VALUE + e.SECTION).contains(QLatin1Char('\n')))
            return {};
        if (e.SECTION != section) {
            section = e.SECTION;
            // As the controller writes it: CTRL_SECTION_LINE makes a carriage return a blank.
            line('[' + section.toUtf8() + "]\n");
        }
        const std::optional<QString> value = controllerValue(e);
        FUZZ_CHECK_MSG(value.has_value(), e.NAME + QStringLiteral(" = ") + e.VALUE);
        // A blank first: a name that begins with "[" does not make a section line.
        line((QLatin1Char(' ') + e.NAME + QStringLiteral(" = ") + *value).toUtf8() + '\n');
    }
    line(digestLine(text));
    packets += encodeCtrlParamEnd();
    return packets;
}

void sendAgain(const PARAM_LIST_T &table) {
    const QList<QByteArray> packets = asSent(table);
    if (packets.isEmpty())
        return;
    param_transfer::TParamTransfer again([](const QByteArray &) { return true; }, {});
    std::optional<PARAM_LIST_T> arrived;
    QObject::connect(&again, &param_transfer::TParamTransfer::arrived,
                     [&](const PARAM_LIST_T &t) { arrived = t; });
    FUZZ_CHECK(again.request());
    for (const QByteArray &p : packets)
        again.receive(p);
    FUZZ_CHECK(arrived.has_value() && sameTables(*arrived, table));
}

} // namespace

extern "C" int llvmFuzzerInitialize(int *, char ***) {
    mrfuzz::ensureApplication();
    return 0;
}

extern "C" int llvmFuzzerTestOneInput(const uint8_t *data, size_t size) {
    mrfuzz::TBytes input(data, size);
    // The exchange on plain data.
    TParamExchange state;
    PARAM_LIST_T table;
    int count = 0;
    // The transfer object the console uses.
    param_transfer::TParamTransfer transfer([](const QByteArray &) { return true; }, {});
    PARAM_LIST_T kept;
    bool arrivedNow = false;
    QObject::connect(&transfer, &param_transfer::TParamTransfer::arrived,
                     [&](const PARAM_LIST_T &t) {
                         arrivedNow = true;
                         kept = t;
                     });
    FUZZ_CHECK(transfer.request());

    while (!input.empty()) {
        const quint8 flag = input.byte();
        if (flag == 0xFF) {
            transfer.linkLost();
            FUZZ_CHECK(transfer.request());
            continue;
        }
        const QByteArray p = packet(input.take(flag % 21));
        receiveParamPacket(state, p, table, count);
        checkTable(table, count);
        FUZZ_CHECK(state.DATASTR.size() <= LINE_BOUND + 20);
        FUZZ_CHECK(state.MD5_STR.size() <= TRANSFER_BOUND);

        const PARAM_LIST_T before = transfer.REM_PARAMS;
        arrivedNow = false;
        transfer.receive(p);
        FUZZ_CHECK(transfer.REM_PARAM_LEN == int(transfer.REM_PARAMS.size()));
        if (arrivedNow)
            FUZZ_CHECK(sameTables(transfer.REM_PARAMS, kept));
        else
            FUZZ_CHECK(sameTables(transfer.REM_PARAMS, before));
    }
    checkTable(transfer.REM_PARAMS, transfer.REM_PARAM_LEN);
    sendAgain(transfer.REM_PARAMS);
    sendAgain(table);
    return 0;
}

// Allowed clients by address and by network, as both servers read their lists, and the
// planetarium server admitting a loopback network; its accepted sockets send without delay.
#include "frame/params.h"
#include "links/allow_list.h"
#include "links/ipconnect.h"
#include "links/ipconnect_server.h"
#include "planetarium_peer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

using allow_list::admits;

TEST(AllowList, ExactAddressesStayExactAndNetworksTakeTheirAddresses) {
    const struct {
        const char *list, *peer;
        bool admitted;
    } rows[] = {
        {"127.0.0.0/8", "127.0.0.2", true},
        {"127.0.0.0/8", "127.255.255.254", true},
        {"127.0.0.0/8", "128.0.0.1", false},
        {"127.0.0.0/8", "::ffff:127.0.0.9", true}, // an IPv4 peer on an IPv6 socket
        {"192.168.1.0/24", "192.168.1.33", true},
        {"192.168.1.0/24", "192.168.2.33", false},
        {"192.168.1.0/24", "192.168.1.", false},
        {"192.168.1.0/24", " 192.168.1.33", false},
        {"192.168.1.0/24", "", false},
        {"192.168.1.7/32", "192.168.1.7", true},
        {"192.168.1.7/32", "192.168.1.8", false},
        {"10.0.0.1;192.168.1.0/24", "192.168.1.200", true},
        {"10.0.0.1;192.168.1.0/24", "10.0.0.1", true},
        {"10.0.0.1;192.168.1.0/24", "10.0.0.2", false},
        {"fd00::/8", "fd12:3456::1", true},
        {"fd00::/8", "fe80::1", false},
        {"2001:db8::/32", "2001:db8:1::5", true},
        {"::1", "::1", true},
        // Exact entries compare as text, as they always have.
        {"192.168.1.50", "192.168.1.5", false},
        {"192.168.1.5", "192.168.1.50", false},
        {"127.0.0.1", "::ffff:127.0.0.1", false},
        // Entries that are no network admit nobody.
        {"192.168.1.0/33", "192.168.1.1", false},
        {"192.168.1.0/", "192.168.1.1", false},
        {"/24", "192.168.1.1", false},
        {"phone.local/24", "192.168.1.1", false},
        {"", "127.0.0.1", false},
        {";", "127.0.0.1", false},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(std::string(r.list) + " | " + r.peer);
        EXPECT_EQ(admits(QString::fromLatin1(r.list), QString::fromLatin1(r.peer)), r.admitted);
    }
}

// The planetarium server's list with a loopback network: 127.0.0.2 is served, an address
// outside every entry is dropped at once; accepted sockets have TCP_NODELAY, as the
// controller's, so a go-to's answer is not held back by the system.
TEST(AllowList, ThePlanetariumServerAdmitsANetwork) {
    allowClients("127.0.0.2/31;10.0.0.0/8");
    auto server = std::make_unique<ipconnect::TTCP_SERVER>(0);
    ASSERT_TRUE(server->listening());
    std::vector<std::unique_ptr<Planetarium>> served;
    for (const char *from : {"127.0.0.2", "127.0.0.3"}) {
        SCOPED_TRACE(from);
        const int before = server->CONNECTIONCOUNT;
        served.push_back(std::make_unique<Planetarium>(server->serverPort(), from));
        ASSERT_TRUE(waitFor([&] { return server->CONNECTIONCOUNT == before + 1; }));
    }
    for (const char *from : {"127.0.0.1", "127.0.0.4"}) {
        SCOPED_TRACE(from);
        Planetarium stranger(server->serverPort(), from);
        EXPECT_TRUE(
            waitFor([&] { return stranger.socket.state() == QAbstractSocket::UnconnectedState; }));
    }
    EXPECT_EQ(server->CONNECTIONCOUNT, 2);
    allowClients("127.0.0.0/8");
    served.push_back(std::make_unique<Planetarium>(server->serverPort(), "127.0.0.9"));
    ASSERT_TRUE(waitFor([&] { return server->CONNECTIONCOUNT == 3; }));
    for (const ipconnect::TTCPc &slot : server->connections()) {
        int noDelay = 0;
        socklen_t size = sizeof noDelay;
        ASSERT_EQ(::getsockopt(int(slot.CONN->socketDescriptor()), IPPROTO_TCP, TCP_NODELAY,
                               &noDelay, &size),
                  0);
        EXPECT_NE(noDelay, 0);
    }
    server.reset();
    params::clearParams();
}

// The entry the editor names when a list would admit nobody through it.
TEST(AllowList, NamesTheEntryThatIsNoAddressOrNetwork) {
    const struct {
        const char *list, *stray;
    } rows[] = {
        {"127.0.0.1;192.168.1.0/24;fd00::/8", ""},
        {"", ""},
        {"127.0.0.1;;", ""},
        {"127.0.0.1;localhost", "localhost"},
        {"10.0.0.0/40;phone", "10.0.0.0/40"},
        {"192.168.1.5 ", "192.168.1.5 "},
        {"192.168.1.500", "192.168.1.500"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.list);
        EXPECT_EQ(allow_list::strayEntry(QString::fromLatin1(r.list)),
                  QString::fromLatin1(r.stray));
    }
    EXPECT_TRUE(allow_list::isAllowList("TCP_Clients"));
    EXPECT_FALSE(allow_list::isAllowList("TCP_Remote_Host"));
}

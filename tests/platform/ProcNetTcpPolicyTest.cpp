// Rows as a little-endian kernel prints them.
#include "platform/linux/ProcNetTcpPolicy.h"

#include <gtest/gtest.h>

using namespace larkspin;

namespace {

const char* const kTcp =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
    "   0: 0100007F:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 11 1 0 100 0 0 10 0\n"
    "   1: 0100007F:C350 0100007F:1F90 01 00000000:00000000 00:00000000 00000000 65534        0 12 1 0 20 4 30 10 -1\n"
    "   2: 0100007F:1F90 0100007F:C350 01 00000000:00000000 00:00000000 00000000  1000        0 13 1 0 20 4 30 10 -1\n"
    "   3: 0200007F:C351 0100007F:1F90 01 00000000:00000000 00:00000000 00000000     7        0 14 1 0 20 4 30 10 -1\n";

const char* const kTcp6 =
    "  sl  local_address                         remote_address                        st tx_queue rx_queue tr "
    "tm->when retrnsmt   uid  timeout inode\n"
    "   0: 0000000000000000FFFF00000100007F:C352 0000000000000000FFFF00000100007F:1F90 01 00000000:00000000 "
    "00:00000000 00000000   42        0 15 1 0 20 4 30 10 -1\n"
    "   1: 00000000000000000000000001000000:C353 00000000000000000000000001000000:1F90 01 00000000:00000000 "
    "00:00000000 00000000   43        0 16 1 0 20 4 30 10 -1\n";

} // namespace

TEST(ProcNetTcpPolicy, FindsTheOwnerOfExactlyTheEndAsked)
{
    const QHostAddress loop(QHostAddress::LocalHost);
    struct Case {
        const char* name;
        const char* table;
        QHostAddress local;
        quint16 localPort;
        QHostAddress remote;
        quint16 remotePort;
        std::optional<uint> owner;
    };
    const Case cases[] = {
        {"the peer's row, not our mirrored one", kTcp, loop, 50000, loop, 8080, 65534u},
        {"our own end of the same connection", kTcp, loop, 8080, loop, 50000, 1000u},
        {"another local address on the same ports", kTcp, QHostAddress("127.0.0.2"), 50001, loop, 8080, 7u},
        {"the same port with the wrong address", kTcp, loop, 50001, loop, 8080, std::nullopt},
        {"no such connection", kTcp, loop, 50002, loop, 8080, std::nullopt},
        {"an IPv4-mapped end in the IPv6 table", kTcp6, loop, 50002, loop, 8080, 42u},
        {"an IPv6 loopback end", kTcp6, QHostAddress::LocalHostIPv6, 50003, QHostAddress::LocalHostIPv6, 8080, 43u},
        {"garbage", "0: zz:1F90 0100007F:C350 01 0 0 0 1000\n\n", loop, 8080, loop, 50000, std::nullopt},
        {"a short row", "   2: 0100007F:1F90 0100007F:C350 01\n", loop, 8080, loop, 50000, std::nullopt},
        {"an empty table", "", loop, 8080, loop, 50000, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A row that cannot be read or stops before the uid gives no owner, never uid 0, which
        // would mean root.
        EXPECT_EQ(ProcNetTcpPolicy::ownerOf(c.table, c.local, c.localPort, c.remote, c.remotePort), c.owner);
    }
}

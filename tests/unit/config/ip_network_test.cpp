// Allow-list entries: the strict address forms, prefix lengths and netmasks.
#include "config/value_readers.hpp"
#include "core/ip_network.hpp"
#include "core/error.hpp"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace admin_cli {
namespace {

using Family = IpNetwork::Family;

// The four octets go first in the address bytes and the braces leave the rest zero, which matters
// because whole networks are compared.
IpNetwork v4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d, std::uint8_t prefix) {
    return {Family::v4, {a, b, c, d}, prefix};
}

// A short list is padded with zero bytes at its end: v6({0xfd}, 8) is fd00::/8 and v6({}, 0) is
// ::/0.
IpNetwork v6(std::array<std::uint8_t, 16> bytes, std::uint8_t prefix) {
    return {Family::v6, bytes, prefix};
}

TEST(IpNetwork, AcceptedEntries) {
    const std::pair<std::string, IpNetwork> cases[] = {
        {"10.0.0.0/8", v4(10, 0, 0, 0, 8)},
        {"192.168.1.10", v4(192, 168, 1, 10, 32)},
        {"10.0.0.0/255.0.0.0", v4(10, 0, 0, 0, 8)},
        {"10.0.0.0/255.255.255.255", v4(10, 0, 0, 0, 32)},
        {"0.0.0.0/0.0.0.0", v4(0, 0, 0, 0, 0)},
        {"10.1.2.3/+8", v4(10, 1, 2, 3, 8)},  // host bits kept as written
        {"10.0.0.0/32", v4(10, 0, 0, 0, 32)},
        {"10.0.0.0/0", v4(10, 0, 0, 0, 0)},
        {"::1", v6({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 128)},
        {"fd00::/8", v6({0xfd}, 8)},
        {"::/0", v6({}, 0)},
        {"::ffff:10.0.0.1", v6({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 10, 0, 0, 1}, 128)},
        {"2001:DB8::1/128", v6({0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 128)},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(parse_ip_network(text), expected) << text;
    }
}

TEST(IpNetwork, RefusedEntries) {
    const std::string cases[] = {
        "10.0.0.0/33",
        "10.0.0.0/255.0.255.0",
        "10.0.0.0/0.255.255.255",
        "10/8",
        "010.0.0.1",
        "10.0.0.0/8/9",
        "fe80::1%eth0",
        "[::1]",
        "::/129",
        "10.0.0.0/",
        "/8",
        "",
        "10.0.0.256",
        "1.2.3",
        "1.2.3.4.5",
        "10.0.0.0/-1",
        "10.0.0.0/++8",
        "10.0.0.0/8 ",
        " 10.0.0.0",
        "::1/+64",
        "::ffff:010.0.0.1",
        "12345::",
        "10.0.0.0/255.0.0",
        std::string{"10.0.0.1\0/8", 11},
    };
    for (const auto& text : cases) {
        EXPECT_THROW(parse_ip_network(text), CoreError) << text;
    }
}

TEST(IpNetwork, ListTakesStringsOnly) {
    // The parsed table is a temporary that owns the node, so parsing, lookup and reading must stay
    // in one expression.
    EXPECT_TRUE(read_ip_network_list(*toml::parse("v = []").get("v")).empty());
    EXPECT_EQ(read_ip_network_list(*toml::parse(R"(v = ["::1", "10.0.0.0/8"])").get("v")).size(), 2u);
    for (const char* literal : {R"(v = "10.0.0.0/8")", "v = [10]", R"(v = ["10.0.0.0/8", "x"])"}) {
        EXPECT_THROW(read_ip_network_list(*toml::parse(literal).get("v")), CoreError) << literal;
    }
}

TEST(IpNetwork, ContainsComparesThePrefixBitsOfTheSameFamily) {
    // A /23 covers two bytes and the top seven bits of the third: 0 and 1 agree there, 2 does not.
    // In fd00::/9 the ninth bit is 0, but fd80::1 has it set.
    const std::tuple<std::string, std::string, bool> cases[] = {
        {"10.0.0.0/8", "10.255.1.2", true},
        {"10.0.0.0/8", "11.0.0.0", false},
        {"10.1.2.3/8", "10.9.9.9", true},  // host bits of the network do not matter
        {"192.168.1.0/23", "192.168.0.200", true},
        {"192.168.1.0/23", "192.168.2.1", false},
        {"192.168.1.10", "192.168.1.10", true},
        {"192.168.1.10", "192.168.1.11", false},
        {"0.0.0.0/0", "203.0.113.9", true},
        {"0.0.0.0/0", "::", false},  // never across families
        {"::/0", "10.0.0.1", false},
        {"fd00::/8", "fdff::1", true},
        {"fd00::/9", "fd80::1", false},
        {"::ffff:10.0.0.1", "10.0.0.1", false},
        {"::1", "::1", true},
    };
    for (const auto& [network, host, expected] : cases) {
        const auto address = parse_ip_address(host);
        // Fatal on failure, because the address is dereferenced next.
        ASSERT_TRUE(address) << host;
        EXPECT_EQ(parse_ip_network(network).contains(*address), expected) << network << " " << host;
    }
    // A lone address takes no prefix, and failure is an empty optional here, not a CoreError.
    for (const char* text : {"10.0.0.0/8", "010.0.0.1", "[::1]", "fe80::1%eth0", "", "10.0.0.1 "}) {
        EXPECT_EQ(parse_ip_address(text), std::nullopt) << text;
    }
}

}  // namespace
}  // namespace admin_cli

/*
 * Checks how split_host_port splits a probe target and the order in which connect_order tries
 * resolved addresses.
 */
#include <gtest/gtest.h>

#include "conventions/probe_address.hpp"

TEST(SplitHostPort, LastColonSeparatesThePortAndBracketsLeaveAnIpv6Literal) {
    // The last colon splits, so "::1:80" gives host ::1. Brackets are stripped only when closed,
    // and a target without a colon yields nothing.
    struct Case { std::string_view target; std::optional<HostPort> parts; } cases[] = {
        {"pypi.org:443", HostPort{"pypi.org", "443"}},
        {"127.0.0.3:47480", HostPort{"127.0.0.3", "47480"}},
        {"[::1]:47480", HostPort{"::1", "47480"}},
        {"::1:80", HostPort{"::1", "80"}},
        {"host:", HostPort{"host", ""}},
        {":443", HostPort{"", "443"}},
        {"[]:1", HostPort{"", "1"}},
        {"[:1", HostPort{"[", "1"}},
        {"no-port", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(split_host_port(c.target), c.parts) << c.target;
}

TEST(ConnectOrder, Ipv4FirstThenIpv6EachInResolverOrder) {
    using F = AddressFamily;
    // IPv4 indexes come first, then IPv6, each kept in resolver order: IPv6, IPv4, IPv6, IPv4
    // gives 1, 3, 0, 2.
    struct Case { std::vector<F> families; std::vector<std::size_t> order; } cases[] = {
        {{}, {}},
        {{F::IPv6, F::IPv4}, {1, 0}},
        {{F::IPv6, F::IPv4, F::IPv6, F::IPv4}, {1, 3, 0, 2}},
        {{F::IPv4, F::IPv4, F::IPv6}, {0, 1, 2}},
        {{F::IPv6, F::IPv6}, {0, 1}},
    };
    for (const auto& c : cases) EXPECT_EQ(connect_order(c.families), c.order);
}

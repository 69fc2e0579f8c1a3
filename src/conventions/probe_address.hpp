#pragma once
// How the reachability probe reads its target and orders the resolver's
// answers.
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

struct HostPort {
    std::string_view host;  // an IPv6 literal without its brackets
    std::string_view port;
    bool operator==(const HostPort&) const = default;
};

// "host:port" split at the last colon; nothing without a colon.
std::optional<HostPort> split_host_port(std::string_view target);

enum class AddressFamily { IPv4, IPv6 };
// Positions in `families` in the order they are tried: IPv4 before IPv6,
// resolver order within each family.
std::vector<std::size_t> connect_order(std::span<const AddressFamily> families);

#pragma once
// Hosts and ports in text, and how the reachability probe orders the
// resolver's answers.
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

// The host of "host[:port]" as written, wherever a host value, URL or proxy
// names one: an IPv6 literal with its brackets (empty when its ']' is
// missing), any other host up to the first ':'. What follows the host is
// ":" and the port, or nothing, or text the caller may refuse.
std::string_view authority_host(std::string_view authority);

// The "host[:port]" of a URL: without its scheme, user info, path, query
// and fragment.
std::string_view url_authority_text(std::string_view url);

// A resolver's target, which always ends in its port: split at the last
// colon, so a bare IPv6 address keeps its own colons; brackets are removed.
// Nothing without a colon.
std::optional<HostPort> split_host_port(std::string_view target);

enum class AddressFamily { IPv4, IPv6 };
// Positions in `families` in the order they are tried: IPv4 before IPv6,
// resolver order within each family.
std::vector<std::size_t> connect_order(std::span<const AddressFamily> families);

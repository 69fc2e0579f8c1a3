/*
 * Pulls hosts and ports out of URL and resolver text by plain slicing, returning views into the
 * caller's string, and orders resolved addresses for the probe's connection attempts.
 */
#include "conventions/probe_address.hpp"

#include <algorithm>
#include <numeric>

std::string_view authority_host(std::string_view authority) {
    if (authority.starts_with('[')) {
        auto close = authority.find(']');
        // The brackets stay: "[::1]:8080" gives "[::1]".
        return close == std::string_view::npos ? std::string_view() : authority.substr(0, close + 1);
    }
    return authority.substr(0, authority.find(':'));
}

std::string_view url_authority_text(std::string_view url) {
    if (auto scheme = url.find("://"); scheme != std::string_view::npos) url.remove_prefix(scheme + 3);
    url = url.substr(0, url.find_first_of("/?#"));
    // The last '@' ends the user info, so "u@x@h:1" gives "h:1".
    if (auto at = url.rfind('@'); at != std::string_view::npos) url.remove_prefix(at + 1);
    return url;
}

std::optional<HostPort> split_host_port(std::string_view target) {
    // The last colon splits, so "::1:443" gives host "::1" and port "443".
    auto colon = target.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::string_view host = target.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    return HostPort{host, target.substr(colon + 1)};
}

std::vector<std::size_t> connect_order(std::span<const AddressFamily> families) {
    std::vector<std::size_t> order(families.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Stable, so families IPv6, IPv4, IPv6, IPv4 give positions 1, 3, 0, 2.
    std::stable_partition(order.begin(), order.end(),
                          [&](std::size_t i) { return families[i] == AddressFamily::IPv4; });
    return order;
}

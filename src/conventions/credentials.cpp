#include "conventions/credentials.hpp"

#include "conventions/ascii.hpp"
#include "conventions/utf.hpp"

bool is_scheme_name(std::string_view s) {
    if (s.empty() || !is_ascii_letter(s.front())) return false;
    for (char c : s) {
        if (!is_ascii_letter(c) && !is_ascii_digit(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

UrlValueParts split_url_value(std::string_view value) {
    UrlValueParts parts;
    std::string_view rest = value;
    // Only a scheme name counts: in "alice:pw@proxy:1/?next=https://x" the
    // text before "://" is user info, not a scheme.
    if (auto end = value.find("://"); end != std::string_view::npos && is_scheme_name(value.substr(0, end))) {
        parts.scheme = value.substr(0, end);
        parts.scheme_prefix = value.substr(0, end + 3);
        rest.remove_prefix(end + 3);
    }
    // The user info runs to the last '@' of the whole value, not only of the
    // text before the first '/', '?' or '#': a password may hold those raw,
    // and cut there its tail would be read (and shown) as the host. The price
    // is that an '@' in a path misreads the value; proxy values have no use
    // for a path, and the misreading still shows no password.
    if (auto at = rest.rfind('@'); at != std::string_view::npos) {
        parts.userinfo = rest.substr(0, at);
        rest.remove_prefix(at + 1);
    }
    parts.rest = rest;
    return parts;
}

bool is_proxy_scheme(std::string_view scheme) {
    const std::string lower = ascii_lower(scheme);
    for (std::string_view known : {"http", "https", "socks", "socks4", "socks4a", "socks5", "socks5h"}) {
        if (lower == known) return true;
    }
    return false;
}

std::string shown_value(std::string_view value) {
    const UrlValueParts parts = split_url_value(value);
    if (!parts.userinfo) return std::string(value);
    std::string shown = is_proxy_scheme(parts.scheme) ? std::string(parts.scheme_prefix) : std::string();
    shown += "***@";
    shown += parts.rest;
    return shown;
}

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

std::string percent_decode(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && hex_value(s[i + 1]) >= 0 && hex_value(s[i + 2]) >= 0) {
            out += static_cast<char>(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

UrlAuthority cut_authority(std::string_view url) {
    UrlAuthority cut;
    const auto scheme_end = url.find("://");
    const std::size_t start = scheme_end == std::string_view::npos ? 0 : scheme_end + 3;
    cut.before = url.substr(0, start);
    std::string_view authority = url.substr(start);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    cut.after = url.substr(start + authority.size());
    if (auto at = authority.rfind('@'); at != std::string_view::npos) {
        cut.userinfo = authority.substr(0, at);
        authority.remove_prefix(at + 1);
    }
    cut.host_port = authority;
    return cut;
}

std::string without_user_info(std::string_view url) {
    const UrlAuthority cut = cut_authority(url);
    return std::string(cut.before) + std::string(cut.host_port) + std::string(cut.after);
}

std::string url_origin(std::string_view url) {
    const UrlAuthority cut = cut_authority(url);
    const std::string scheme = ascii_lower(cut.before.substr(0, cut.before.size() >= 3 ? cut.before.size() - 3 : 0));
    std::string host_port = ascii_lower(cut.host_port);
    // A port follows the last ':' outside an IPv6 literal's brackets.
    const auto colon = host_port.rfind(':');
    const bool colon_ends_host = colon != std::string::npos && host_port.find(']', colon) == std::string::npos;
    if (colon_ends_host && colon + 1 == host_port.size()) host_port.pop_back();
    if (!colon_ends_host || colon + 1 == host_port.size() + 1) host_port += scheme == "http" ? ":80" : ":443";
    return scheme + "://" + host_port;
}

bool user_info_is_ambiguous(std::string_view url) {
    const auto scheme_end = url.find("://");
    std::string_view authority = url.substr(scheme_end == std::string_view::npos ? 0 : scheme_end + 3);
    authority = authority.substr(0, authority.find('/'));
    const auto mark = authority.find_first_of("?#");
    return mark != std::string_view::npos && authority.find('@', mark) != std::string_view::npos;
}

/*
 * Picks the https download proxy from the proxy environment variables or, when none is set, from
 * the Internet Settings. Values are trimmed and parsed from URL form into a host:port server with
 * percent-decoded credentials. NO_PROXY, or the settings' override list, becomes the WinHTTP
 * bypass. system_proxy gathers the variables from the environment by name and hands them, with the
 * registry settings, to choose_proxy.
 */
#include "bootstrap/proxy_choice.hpp"

#include <optional>
#include <string_view>
#include <vector>

#include "platform/environment.hpp"
#include "platform/utf.hpp"

namespace {

// Both spellings are read, because the map is keyed by exact spelling; which one wins is decided
// by first_set's order.
constexpr const char* kProxyVariableNames[] = {"HTTPS_PROXY", "https_proxy", "ALL_PROXY", "all_proxy",
                                               "HTTP_PROXY",  "http_proxy",  "NO_PROXY",  "no_proxy"};

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Splits at any separator, trims the pieces and drops empty ones: "a, ,b" gives {"a","b"}, and an
// empty input gives none.
std::vector<std::string_view> split(std::string_view s, std::string_view separators) {
    std::vector<std::string_view> parts;
    while (true) {
        auto pos = s.find_first_of(separators);
        auto part = trim(s.substr(0, pos));
        if (!part.empty()) parts.push_back(part);
        if (pos == std::string_view::npos) return parts;
        s.remove_prefix(pos + 1);
    }
}

// The first of the names that is set to something other than blanks.
std::optional<std::pair<std::string, std::string>> first_set(const ProxyVariables& v,
                                                             std::initializer_list<const char*> names) {
    // Names are tried in the order given, so upper case beats lower case, and a blank value passes
    // on to the next name.
    for (const char* name : names) {
        auto it = v.find(name);
        if (it != v.end() && !trim(it->second).empty()) return std::pair{std::string(name), std::string(trim(it->second))};
    }
    return std::nullopt;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string percent_decode(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Only a '%' followed by two hex digits decodes: "p%40ss" gives "p@ss", while "50%" and
        // "%zz" stay as written.
        if (s[i] == '%' && i + 2 < s.size() && hex_value(s[i + 1]) >= 0 && hex_value(s[i + 2]) >= 0) {
            out += static_cast<char>(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// "[http://][user[:password]@]host[:port][/...]" as a session proxy.
Result<HttpProxy> parse_proxy_url(std::string_view value, std::string_view source) {
    HttpProxy proxy;
    std::string_view rest = value;
    // Without "://" the value is taken as plain host form, with no scheme check.
    if (auto scheme_end = rest.find("://"); scheme_end != std::string_view::npos) {
        std::string scheme = ascii_lower(rest.substr(0, scheme_end));
        // WinHTTP speaks plain HTTP (and CONNECT) to a proxy, nothing else.
        if (scheme != "http") {
            return std::unexpected(
                LauncherError::message("unsupported proxy scheme \"" + scheme + "\" in " + std::string(source)));
        }
        rest.remove_prefix(scheme_end + 3);
    }
    rest = rest.substr(0, rest.find_first_of("/?#"));
    // The last '@' ends the user info and the first ':' splits it: "u:p@ss@h:1" gives user "u",
    // password "p@ss", server "h:1".
    if (auto at = rest.rfind('@'); at != std::string_view::npos) {
        std::string_view userinfo = rest.substr(0, at);
        auto colon = userinfo.find(':');
        proxy.username = percent_decode(userinfo.substr(0, colon));
        if (colon != std::string_view::npos) proxy.password = percent_decode(userinfo.substr(colon + 1));
        rest.remove_prefix(at + 1);
    }
    if (rest.empty()) {
        return std::unexpected(LauncherError::message("proxy without a host in " + std::string(source)));
    }
    proxy.server = std::string(rest);
    // A bracketed IPv6 host carries colons of its own.
    auto close = proxy.server.rfind(']');
    auto colon = proxy.server.rfind(':');
    // "h" becomes "h:80" and "[::1]" becomes "[::1]:80", while "[::1]:3128" keeps its port.
    if (colon == std::string::npos || (close != std::string::npos && colon < close)) proxy.server += ":80";
    return proxy;
}

// NO_PROXY's comma list in WinHTTP's bypass form: a name also covers its
// sub-domains, a leading dot only the sub-domains; ports are dropped.
std::string bypass_from_no_proxy(std::string_view no_proxy) {
    std::string out;
    auto add = [&](std::string_view prefix, std::string_view entry) {
        if (!out.empty()) out += ';';
        out += prefix;
        out += entry;
    };
    for (auto entry : split(no_proxy, ", ")) {
        // split yields no empty entry, so front() is always valid. Bracketed entries stay whole;
        // otherwise only a single colon is a port: "host:8080" becomes "host", while a bare IPv6
        // address is kept.
        if (entry.front() != '[') {
            if (auto colon = entry.rfind(':'); colon != std::string_view::npos && entry.find(':') == colon) {
                entry = entry.substr(0, colon);
            }
        }
        // "*.corp" and ".corp" both give "*.corp"; a plain "corp" gives "corp;*.corp".
        if (entry.starts_with("*.")) entry.remove_prefix(1);
        if (entry.starts_with('.')) {
            add("*", entry);
        } else {
            add("", entry);
            add("*.", entry);
        }
    }
    return out;
}

// The https entry of "http=a:1;https=b:2", or the whole text when it names
// one proxy for every protocol.
std::string registry_https_server(std::string_view server) {
    std::string single;
    // An https= entry returns at once; only the first unlabelled entry is kept as a fallback.
    // "http=a:1;https=b:2" gives "b:2", and "http=a:1" alone gives empty, so no proxy.
    for (auto entry : split(server, "; ")) {
        auto eq = entry.find('=');
        if (eq == std::string_view::npos) {
            if (single.empty()) single = std::string(entry);
        } else if (ascii_lower(trim(entry.substr(0, eq))) == "https") {
            return std::string(trim(entry.substr(eq + 1)));
        }
    }
    return single;
}

}  // namespace

Result<HttpProxy> choose_proxy(const ProxyVariables& variables, const InternetSettingsProxy& settings) {
    bool any_set = first_set(variables, {"HTTPS_PROXY", "https_proxy", "ALL_PROXY", "all_proxy", "HTTP_PROXY",
                                         "http_proxy"})
                       .has_value();
    // Once any variable is set, the registry is not consulted. So HTTP_PROXY alone yields no proxy
    // at all.
    if (any_set) {
        // Every download is https: HTTP_PROXY serves plain-http URLs only.
        auto chosen = first_set(variables, {"HTTPS_PROXY", "https_proxy", "ALL_PROXY", "all_proxy"});
        if (!chosen) return HttpProxy{};
        auto no_proxy = first_set(variables, {"NO_PROXY", "no_proxy"});
        // A NO_PROXY of "*" sends everything direct, before the proxy value is parsed.
        if (no_proxy && trim(no_proxy->second) == "*") return HttpProxy{};
        auto proxy = parse_proxy_url(chosen->second, chosen->first);
        // An unparsable value comes back as the error, with no fallback to the registry.
        if (!proxy) return proxy;
        if (no_proxy) proxy->bypass = bypass_from_no_proxy(no_proxy->second);
        return proxy;
    }
    if (!settings.enabled) return HttpProxy{};
    std::string server = registry_https_server(settings.server);
    // Settings that are enabled but name no https or all-protocol server also go direct.
    if (server.empty()) return HttpProxy{};
    auto proxy = parse_proxy_url(server, "ProxyServer");
    if (!proxy) return proxy;
    // The registry's override list is already in WinHTTP's form and is used as it stands.
    proxy->bypass = settings.override_list;
    return proxy;
}

Result<HttpProxy> system_proxy() {
    ProxyVariables variables;
    for (const char* name : kProxyVariableNames) {
        // The names are ASCII, so widening each char gives the environment name.
        std::wstring wide(name, name + std::char_traits<char>::length(name));
        if (auto value = env_var(wide.c_str())) variables.emplace(name, *value);
    }
    return choose_proxy(variables, read_internet_settings_proxy());
}

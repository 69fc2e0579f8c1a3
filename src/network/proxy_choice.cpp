#include "network/proxy_choice.hpp"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "conventions/ascii.hpp"
#include "conventions/control_escape.hpp"
#include "conventions/credentials.hpp"
#include "conventions/probe_address.hpp"
#include "conventions/utf.hpp"
#include "platform/environment.hpp"

namespace {

constexpr std::string_view kRegistryValueName = "ProxyServer";

// List entries (NO_PROXY, ProxyServer) are separated by ASCII blanks only.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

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

// The first set variable with one of the uses, by name, with its trimmed value.
std::optional<std::pair<std::string, std::string>> first_set(const ProxyVariables& v,
                                                             std::initializer_list<ProxyVariableUse> uses) {
    for (const ProxyVariable& variable : kProxyVariables) {
        if (std::find(uses.begin(), uses.end(), variable.use) == uses.end()) continue;
        auto it = v.find(variable.name);
        if (it != v.end() && proxy_value_set(it->second)) {
            return std::pair{std::string(variable.name), trim_unicode_white_space(it->second)};
        }
    }
    return std::nullopt;
}

// Letters, digits, '-', '.', '_', and non-ASCII characters other than
// controls, white space and U+FFFD (international names): nothing WinHTTP
// would read as a separator of its proxy lists.
bool is_host_name(std::string_view host) {
    if (host.empty()) return false;
    for (wchar_t c : to_wide(host)) {
        bool ascii_ok = c < 0x80 && (is_ascii_letter(static_cast<char>(c)) || is_ascii_digit(static_cast<char>(c)) ||
                                     c == '-' || c == '.' || c == '_');
        bool other_ok = c >= 0xA0 && c != 0xFFFD && !is_unicode_white_space(c);
        if (!ascii_ok && !other_ok) return false;
    }
    return true;
}

bool is_ipv6_literal(std::string_view inside) {
    if (inside.find(':') == std::string_view::npos) return false;
    for (char c : inside) {
        if (hex_value(c) < 0 && c != ':' && c != '.') return false;
    }
    return true;
}

// Digits of 1 to 65535; leading zeros are allowed, as in any URL.
std::optional<unsigned> port_number(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    unsigned port = 0;
    for (char c : digits) {
        if (!is_ascii_digit(c)) return std::nullopt;
        port = port * 10 + static_cast<unsigned>(c - '0');
        if (port > 65535) return std::nullopt;
    }
    if (port < 1) return std::nullopt;
    return port;
}

// "host[:port]" or "[v6][:port]" as "host:port", port 80 when none is given.
std::optional<std::string> proxy_server(std::string_view authority) {
    const std::string_view host = authority_host(authority);
    if (authority.starts_with('[')) {
        if (host.empty() || !is_ipv6_literal(host.substr(1, host.size() - 2))) return std::nullopt;
    } else if (!is_host_name(host)) {
        return std::nullopt;
    }
    const std::string_view tail = authority.substr(host.size());
    unsigned number = 80;
    if (!tail.empty()) {
        if (tail.front() != ':') return std::nullopt;
        auto parsed = port_number(tail.substr(1));
        if (!parsed) return std::nullopt;
        number = *parsed;
    }
    return std::string(host) + ":" + std::to_string(number);
}

// "[http://][user[:password]@]host[:port][/...]" as a session proxy; nothing
// for a value this client cannot use.
std::optional<HttpProxy> usable_proxy(std::string_view value) {
    const UrlValueParts parts = split_url_value(value);
    // WinHTTP speaks plain HTTP (and CONNECT) to a proxy, nothing else.
    if (!parts.scheme.empty() && ascii_lower(parts.scheme) != "http") return std::nullopt;
    auto server = proxy_server(parts.rest.substr(0, parts.rest.find_first_of("/?#")));
    if (!server) return std::nullopt;
    HttpProxy proxy;
    proxy.server = std::move(*server);
    if (parts.userinfo) {
        auto colon = parts.userinfo->find(':');
        proxy.username = percent_decode(parts.userinfo->substr(0, colon));
        if (colon != std::string_view::npos) proxy.password = percent_decode(parts.userinfo->substr(colon + 1));
    }
    return proxy;
}

ProxyChoice proxy_from(std::string_view value, std::string_view name, std::string bypass) {
    if (auto proxy = usable_proxy(value)) {
        proxy->bypass = std::move(bypass);
        return {std::move(*proxy), std::nullopt};
    }
    return {HttpProxy{}, UnusableProxy{std::string(name), shown_value(value)}};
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
        // A bare IPv6 address keeps its colons: only a single one is a port's.
        if (entry.front() != '[' && std::count(entry.begin(), entry.end(), ':') == 1) entry = authority_host(entry);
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

bool proxy_variable_set(const ProxyVariables& variables) {
    return first_set(variables, {ProxyVariableUse::https, ProxyVariableUse::http}).has_value();
}

ProxyChoice choose_proxy(const ProxyVariables& variables, const InternetSettingsProxy& settings) {
    if (proxy_variable_set(variables)) {
        // Every download is https: HTTP_PROXY serves plain-http URLs only.
        auto chosen = first_set(variables, {ProxyVariableUse::https});
        if (!chosen) return {};
        auto no_proxy = first_set(variables, {ProxyVariableUse::bypass});
        if (no_proxy && no_proxy->second == "*") return {};
        return proxy_from(chosen->second, chosen->first, no_proxy ? bypass_from_no_proxy(no_proxy->second) : "");
    }
    if (!settings.enabled) return {};
    std::string server = registry_https_server(settings.server);
    if (server.empty()) return {};
    return proxy_from(server, kRegistryValueName, settings.override_list);
}

std::optional<HttpProxy> proxy_from_list(std::string_view list, std::string bypass) {
    auto proxy = usable_proxy(registry_https_server(list));
    if (proxy) proxy->bypass = std::move(bypass);
    return proxy;
}

std::string unusable_proxy_warning(const UnusableProxy& unusable) {
    return "警告: 无法使用代理 " + escape_controls(unusable.name + "=" + unusable.shown) +
           "（仅支持 http:// 代理），已忽略";
}

ProxyVariables proxy_variables() {
    ProxyVariables variables;
    for (const ProxyVariable& variable : kProxyVariables) {
        if (auto value = env_var(to_wide(variable.name).c_str())) variables.emplace(variable.name, *value);
    }
    return variables;
}

ProxyChoice system_proxy() {
    ProxyChoice choice = choose_proxy(proxy_variables(), read_internet_settings_proxy(kInternetSettingsKey));
    // Windows finds a variable whatever the case of its name; the warning
    // names it as the user wrote it.
    if (choice.unusable && choice.unusable->name != kRegistryValueName) {
        if (auto spelled = env_var_name(to_wide(choice.unusable->name).c_str())) {
            choice.unusable->name = to_utf8(*spelled);
        }
    }
    return choice;
}

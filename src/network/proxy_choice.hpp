#pragma once
// Which proxy the download client uses: the proxy variables when any is set,
// else the per-user Internet Settings.
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "network/proxy_variables.hpp"
#include "platform/http_client.hpp"
#include "platform/internet_settings.hpp"

// Set variables by name, exactly as the environment spells them
// ("HTTPS_PROXY", "https_proxy", "NO_PROXY", ...).
using ProxyVariables = std::map<std::string, std::string>;

// A proxy value this client cannot use (not plain http, or not a host and
// port): it is ignored and downloads go direct.
struct UnusableProxy {
    std::string name;   // the variable, or "ProxyServer"
    std::string shown;  // the value with its user info replaced by ***
    bool operator==(const UnusableProxy&) const = default;
};

struct ProxyChoice {
    HttpProxy proxy;
    std::optional<UnusableProxy> unusable;
    bool operator==(const ProxyChoice&) const = default;
};

// Whether a proxy variable (NO_PROXY aside) is set; only when none is are the
// Windows settings consulted.
bool proxy_variable_set(const ProxyVariables& variables);

// The session proxy for https downloads.
ProxyChoice choose_proxy(const ProxyVariables& variables, const InternetSettingsProxy& settings);

// A WinHTTP proxy list ("a:1;b:2", "http=a:1;https=b:2") as the proxy of an
// https request: its https entry, else its first; nothing when that entry is
// none this client can use.
std::optional<HttpProxy> proxy_from_list(std::string_view list, std::string bypass);

// The plain warning line for an ignored value, control characters escaped.
std::string unusable_proxy_warning(const UnusableProxy& unusable);

// The proxy variables of this process, under the names they are asked by.
ProxyVariables proxy_variables();

// The proxy variables of this process and the registry settings, decided; an
// ignored variable is named as the environment spells it.
ProxyChoice system_proxy();

#pragma once
// Which proxy the download client uses: the proxy variables when any is set,
// else the per-user Internet Settings.
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "mirrors/proxy_variables.hpp"
#include "platform/http_client.hpp"
#include "platform/internet_settings.hpp"

// Set variables by name, exactly as the environment spells them
// ("HTTPS_PROXY", "https_proxy", "NO_PROXY", ...).
using ProxyVariables = std::map<std::string, std::string>;

// A proxy value this client cannot use (not plain http, or not a host and
// port): it is ignored and downloads go direct.
struct UnusableProxy {
    std::string name;   // the variable, or "ProxyServer"
    std::string shown;  // the value with any password replaced by ***
    bool operator==(const UnusableProxy&) const = default;
};

struct ProxyChoice {
    HttpProxy proxy;
    std::optional<UnusableProxy> unusable;
    bool operator==(const ProxyChoice&) const = default;
};

// The session proxy for https downloads.
ProxyChoice choose_proxy(const ProxyVariables& variables, const InternetSettingsProxy& settings);

// The plain warning line for an ignored value.
std::string unusable_proxy_warning(const UnusableProxy& unusable);

// The proxy variables of this process and the registry settings, decided; an
// ignored variable is named as the environment spells it.
ProxyChoice system_proxy();

#pragma once
// Which proxy the download client uses: the proxy variables when any is set,
// else the per-user Internet Settings.
#include <map>
#include <string>

#include "platform/http_client.hpp"
#include "platform/internet_settings.hpp"

// Set variables by name, exactly as the environment spells them
// ("HTTPS_PROXY", "https_proxy", "NO_PROXY", ...).
using ProxyVariables = std::map<std::string, std::string>;

// The session proxy for https downloads. Fails for a proxy URL this client
// cannot use (a scheme other than http); the error never shows credentials.
Result<HttpProxy> choose_proxy(const ProxyVariables& variables, const InternetSettingsProxy& settings);

// The proxy variables of this process and the registry settings, decided.
Result<HttpProxy> system_proxy();

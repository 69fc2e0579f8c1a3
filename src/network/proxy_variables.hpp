#pragma once
// The proxy variables by name, and when one counts as set: the edition step
// and the download read them alike.
#include <string_view>

enum class ProxyVariableUse {
    https,   // the proxy of an https download
    http,    // plain-http URLs only; setting it still turns the registry off
    bypass,  // hosts reached direct
};

struct ProxyVariable {
    const char* name;
    ProxyVariableUse use;
};

// Every variable read, in order of precedence: of the set ones with a use,
// the first wins. Windows finds the lower-case names' variables under the
// upper-case ones too.
inline constexpr ProxyVariable kProxyVariables[] = {
    {"HTTPS_PROXY", ProxyVariableUse::https}, {"https_proxy", ProxyVariableUse::https},
    {"ALL_PROXY", ProxyVariableUse::https},   {"all_proxy", ProxyVariableUse::https},
    {"HTTP_PROXY", ProxyVariableUse::http},   {"http_proxy", ProxyVariableUse::http},
    {"NO_PROXY", ProxyVariableUse::bypass},   {"no_proxy", ProxyVariableUse::bypass},
};

// Anything but Unicode white space.
bool proxy_value_set(std::string_view value);

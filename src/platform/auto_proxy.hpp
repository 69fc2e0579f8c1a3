#pragma once
// Windows' automatic proxy: the user's proxy script or "detect settings
// automatically", and the proxy WinHTTP finds with them for a URL.
#include <chrono>
#include <string>

#include "conventions/launcher_error.hpp"

struct AutoProxySettings {
    std::string script_url;    // the proxy script's URL; empty: none
    bool auto_detect = false;  // look for a script by DHCP and DNS (WPAD)
    bool operator==(const AutoProxySettings&) const = default;
};

// The user's settings as WinHTTP reads them; a failing read names nothing.
AutoProxySettings read_auto_proxy_settings();

// WinHTTP's answer for one URL.
struct AutoProxyAnswer {
    std::string proxy;   // WinHTTP's proxy list ("a:1;b:2"); empty: direct
    std::string bypass;  // WinHTTP's bypass list
    bool operator==(const AutoProxyAnswer&) const = default;
};

// Runs the script at `script_url` (empty: the one auto-detection finds) for
// `url`, answering the script server's login challenge with the user's logon.
// `timeout` bounds each network step of the script's download.
Result<AutoProxyAnswer> find_proxy_for_url(const std::string& url, const std::string& script_url,
                                           std::chrono::milliseconds timeout);

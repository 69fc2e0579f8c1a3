#pragma once
// The per-user proxy settings in the registry.
#include <string>

// The per-user proxy of the Windows Internet Settings, as stored.
struct InternetSettingsProxy {
    bool enabled = false;       // ProxyEnable
    std::string server;         // ProxyServer
    std::string override_list;  // ProxyOverride
};

inline constexpr const wchar_t* kInternetSettingsKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

// The values under HKEY_CURRENT_USER\<key>; a missing key or value reads as
// "not enabled" and empty texts.
InternetSettingsProxy read_internet_settings_proxy(const wchar_t* key = kInternetSettingsKey);

#pragma once
// The per-user proxy settings in the registry.
#include <string>

// The per-user proxy of the Windows Internet Settings, as stored.
struct InternetSettingsProxy {
    bool enabled = false;       // ProxyEnable
    std::string server;         // ProxyServer
    std::string override_list;  // ProxyOverride
};

// The user's own settings: the key the launcher reads.
inline constexpr const wchar_t* kInternetSettingsKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

// The values under HKEY_CURRENT_USER\<key>, as read_file reads the file at a
// path; a missing key or value reads as "not enabled" and empty texts.
InternetSettingsProxy read_internet_settings_proxy(const wchar_t* key);

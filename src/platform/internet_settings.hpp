#pragma once
#include <string>

// The per-user proxy of the Windows Internet Settings, as stored.
struct InternetSettingsProxy {
    bool enabled = false;     // ProxyEnable
    std::string server;       // ProxyServer
    std::string override_list;  // ProxyOverride
};

// Missing key or values read as "not enabled" and empty texts.
InternetSettingsProxy read_internet_settings_proxy();

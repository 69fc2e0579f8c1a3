#pragma once
// The application folder a start runs: the shipped one or a staged update.
#include <optional>
#include <string>

struct AppInUse {
    std::wstring app_dir;
    std::optional<std::wstring> staged;  // the staged folder's name when one is used
    std::string version;                 // its VERSION text ("" when it has none)
};

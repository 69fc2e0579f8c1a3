#pragma once
// The `net` setting of kestrova.config.toml: a line scan, not a TOML parser.
#include <optional>
#include <string>
#include <string_view>

inline constexpr const wchar_t* kConfigFileName = L"kestrova.config.toml";

// The raw value of the first line whose key is exactly `net`, or nothing when
// no such line exists; lines of the [mirror] table do not count. Invalid UTF-8 is replaced, not refused.
std::optional<std::string> config_net_value(std::string_view file_bytes);

#pragma once
// The `net` setting of kestrova.config.toml: a line scan, not a TOML parser.
#include <optional>
#include <string>
#include <string_view>

inline constexpr const wchar_t* kConfigFileName = L"kestrova.config.toml";

// The raw value of the first line whose key is exactly `net`, or nothing when
// no such line exists; lines of the [mirror] table, and lines inside a value
// that runs over several, do not count. Invalid UTF-8 is replaced, not
// refused; a UTF-16 file has no such line.
std::optional<std::string> config_net_value(std::string_view file_bytes);

// The one warning for a file that is not UTF-8 (a UTF-16 one named as such),
// which keeps its [mirror] table from being read; nothing for UTF-8 text.
std::optional<std::string> config_encoding_warning(std::string_view file_bytes);

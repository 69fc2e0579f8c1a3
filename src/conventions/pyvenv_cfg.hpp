#pragma once
// pyvenv.cfg, the file that makes a folder a virtual environment: "key =
// value" lines, of which the launcher reads one, `home`, the folder of the
// interpreter the environment was made from.
#include <optional>
#include <string>
#include <string_view>

inline constexpr std::wstring_view kPyvenvCfgName = L"pyvenv.cfg";

// The value of the first `home` line, read as Python reads it: lines split at
// CR or LF, the key before the first '=' trimmed and compared without ASCII
// case, the value trimmed. Nothing for text that is not UTF-8, that names no
// home, or whose home is blank: an interpreter cannot start from such a venv.
std::optional<std::string> pyvenv_home(std::string_view text);

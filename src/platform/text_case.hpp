#pragma once
// Windows' own case mapping, the one the file system's names follow.
#include <string>
#include <string_view>

#include "conventions/launcher_error.hpp"

// LCMapStringEx with the invariant locale and LCMAP_UPPERCASE.
Result<std::wstring> upper_case_invariant(std::wstring_view text);

#pragma once
// Standard error, the launcher's only output.
#include <string_view>

// Writes UTF-8 text to standard error in one call: wide characters on a
// console, the bytes themselves when redirected, nothing when detached.
// Never fails.
void write_stderr(std::string_view utf8);

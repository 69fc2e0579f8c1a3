#pragma once
#include <string>
#include <string_view>

#include "mirrors/catalogue.hpp"

// Decides which edition is tried first and prints the preference line.
NetEdition resolve_edition(const std::wstring& executable_dir, const std::wstring& data_dir);
// Unicode white space trimmed, ASCII letters lower-cased.
std::string normalize_choice(std::string_view text);

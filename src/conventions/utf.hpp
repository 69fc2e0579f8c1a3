#pragma once
// UTF-8 <-> UTF-16 and the Unicode White_Space property. Pure code.
#include <optional>
#include <string>
#include <string_view>

// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string to_utf8(std::wstring_view text);
// UTF-8 to UTF-16; each invalid sequence becomes U+FFFD.
std::wstring to_wide(std::string_view utf8);
// Valid UTF-16 (no lone surrogate) to UTF-8; nothing for invalid input.
std::optional<std::string> to_utf8_strict(std::wstring_view text);
bool is_valid_utf8(std::string_view bytes);
// One code point (not a surrogate, at most U+10FFFF) appended as UTF-8.
void append_utf8(std::string& out, char32_t cp);
// Invalid sequences replaced by U+FFFD, one per maximal invalid subpart.
std::string utf8_lossy(std::string_view bytes);

bool is_unicode_white_space(char32_t c);
// ASCII letters A-Z lower-cased; every other byte unchanged.
std::string ascii_lower(std::string_view text);
// Leading and trailing Unicode white space removed (input is valid UTF-8).
std::string trim_unicode_white_space(std::string_view utf8);
// Trailing Unicode white space removed (input is valid UTF-8).
std::string trim_trailing_unicode_white_space(std::string_view utf8);

#pragma once
// How an operating-system error code becomes the text of an error.
#include <cstdint>
#include <string>
#include <string_view>

// WinHTTP's codes (12000-12199) have no text in the system table.
bool is_winhttp_code(std::uint32_t code);
// Windows' own text for a WinHTTP code, for a winhttp.dll that carries none.
std::string_view winhttp_error_text(std::uint32_t code);
// "{message, trailing white space removed} (os error {code})"; an empty
// message falls back to the WinHTTP text or "Unknown error".
std::string os_error_text(std::uint32_t code, std::wstring_view system_message);

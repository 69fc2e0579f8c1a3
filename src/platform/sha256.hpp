#pragma once
#include <string>

#include "platform/launcher_error.hpp"

// SHA-256 of a file's content as 64 lower-case hex digits, read in chunks.
Result<std::string> sha256_file_hex(const std::wstring& path);

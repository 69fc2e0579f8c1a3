#pragma once
#include <cstdint>

#include "platform/launcher_error.hpp"

// "{system message, trailing white space removed} (os error {code})".
LauncherError os_error(std::uint32_t code);
// os_error(GetLastError()).
LauncherError last_os_error();

inline constexpr std::uint32_t kErrorFileNotFound = 2;
inline constexpr std::uint32_t kErrorAccessDenied = 5;
inline constexpr std::uint32_t kErrorInvalidParameter = 87;
inline constexpr std::uint32_t kErrorDirNotEmpty = 145;

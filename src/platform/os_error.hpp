#pragma once
// OS error codes as LauncherErrors, with the system's own message.
#include <cstdint>
#include <string>

#include "conventions/launcher_error.hpp"

// "{system message, trailing white space removed} (os error {code})".
LauncherError os_error(std::uint32_t code);
// os_error(GetLastError()).
LauncherError last_os_error();
// The system's text for the code (winhttp.dll's for WinHTTP codes), as it
// comes; empty when there is none.
std::wstring system_message(std::uint32_t code);

inline constexpr std::uint32_t kErrorFileNotFound = 2;
inline constexpr std::uint32_t kErrorPathNotFound = 3;
inline constexpr std::uint32_t kErrorAccessDenied = 5;
inline constexpr std::uint32_t kErrorWriteProtect = 19;
inline constexpr std::uint32_t kErrorSharingViolation = 32;
inline constexpr std::uint32_t kErrorLockViolation = 33;
inline constexpr std::uint32_t kErrorInvalidParameter = 87;
inline constexpr std::uint32_t kErrorDirNotEmpty = 145;
inline constexpr std::uint32_t kErrorAlreadyExists = 183;

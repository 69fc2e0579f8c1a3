#pragma once
// The application's lock, requirements.lock: exact versions with their
// hashes, in the requirements-file form that installs the same files from
// whichever index an attempt uses.
#include <string_view>

inline constexpr std::wstring_view kLockFileName = L"requirements.lock";

// Whether the lock names anything to install: a line, once `\` continuations
// are joined and comments dropped, that is neither blank nor an option (a
// lone --hash line is one). A UTF-8 BOM and CR line ends are allowed.
bool lock_has_requirements(std::string_view text);

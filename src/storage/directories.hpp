#pragma once
// The directories beside the executable and the shared locations.
#include <optional>
#include <string>
#include <string_view>

#include "conventions/launcher_error.hpp"

// Parent of the running executable's path as the OS reports it.
Result<std::wstring> executable_dir();
// First candidate holding pyproject.toml, in canonical form when the OS can
// give one; else <exe dir>\apps\<identifier> as built.
std::wstring find_app_dir(const std::wstring& executable_dir, std::wstring_view identifier);
// <exe dir>\.kestrova\<identifier>, created with its parents.
Result<std::wstring> ensure_data_dir(const std::wstring& executable_dir, std::wstring_view identifier);
struct SharedDirChoice {
    std::wstring path;
    bool private_fallback = false;  // no shared candidate passed: the caller owes a hint
};
// <drive root>\<leaf> or <LOCALAPPDATA>\<leaf> when on the data directory's
// drive, trusted and writable; else <data dir>\<fallback>.
SharedDirChoice pick_shared_dir_quietly(const std::wstring& data_dir, std::wstring_view leaf,
                                        std::wstring_view fallback);
// "X:\" (upper case) for a plain or \\?\ drive prefix; nothing otherwise.
std::optional<std::wstring> drive_root(std::wstring_view path);
// Both start with a drive prefix naming the same letter.
bool same_drive(std::wstring_view a, std::wstring_view b);
// Creates the directory and writes (then removes) .write-probe-{pid} in it.
bool probe_writable(const std::wstring& directory);

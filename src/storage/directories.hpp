#pragma once
// The directories beside the executable and the shared locations.
#include <optional>
#include <string>
#include <string_view>

#include "conventions/launcher_error.hpp"

inline constexpr std::string_view kSharedBaseHint = "提示：共享基目录不可用，退回私有目录 {path}";
inline constexpr std::string_view kSharedCacheHint = "提示：共享缓存目录不可用，退回私有缓存 {path}";

// Parent of the running executable's path as the OS reports it.
Result<std::wstring> executable_dir();
// First candidate holding pyproject.toml, in canonical form when the OS can
// give one; else <exe dir>\apps\<identifier> as built.
std::wstring find_app_dir(const std::wstring& executable_dir, std::wstring_view identifier);
// <exe dir>\.kestrova\<identifier>, created with its parents.
Result<std::wstring> ensure_data_dir(const std::wstring& executable_dir, std::wstring_view identifier);
// <drive root>\<leaf> or <LOCALAPPDATA>\<leaf> when on the data directory's
// drive and writable; else <data dir>\<fallback> and the hint, "{path}" filled.
std::wstring pick_shared_dir(const std::wstring& data_dir, std::wstring_view leaf, std::wstring_view fallback,
                             std::string_view hint_template);
// "X:\" (upper case) for a plain or \\?\ drive prefix; nothing otherwise.
std::optional<std::wstring> drive_root(std::wstring_view path);
// Both start with a drive prefix naming the same letter.
bool same_drive(std::wstring_view a, std::wstring_view b);
// Creates the directory and writes (then removes) .write-probe-{pid} in it.
bool probe_writable(const std::wstring& directory);

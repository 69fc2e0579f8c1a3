#pragma once
// The native build's stand-in for src/platform: files and listings in memory,
// the environment in a map with Windows' case-insensitive names, standard
// error captured. Paths are Windows paths ("D:\dir\name"); any drive exists.
#include <optional>
#include <string>
#include <vector>

namespace fake_platform {

// Every byte written to standard error so far.
std::string& stderr_bytes();
// The same bytes, one entry per write.
std::vector<std::string>& stderr_writes();
// Sets a variable, or removes it when `value` is nothing.
void set_env(const std::wstring& name, const std::optional<std::wstring>& value);
// Drops every file and directory.
void clear_files();
// A junction whose target has gone: its own attributes answer a query (a
// reparse-point directory), nothing opens or reads through it.
void add_dangling_link(const std::wstring& path);

}  // namespace fake_platform

#pragma once
// The launcher's environment variables, read as Windows names them.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The variable's value as UTF-8, or nothing when it is unset or not valid
// Unicode (a lone surrogate).
std::optional<std::string> env_var(const wchar_t* name);
// The raw value, for paths that are used as they are.
std::optional<std::wstring> env_var_wide(const wchar_t* name);

// This process's environment block, one "NAME=value" entry each, in order.
std::vector<std::wstring> environment_entries();
// The name of the variable that `name` finds, spelled as the environment
// block holds it; nothing when it is unset.
std::optional<std::wstring> env_var_name(const wchar_t* name);
// Environment names as Windows orders them: ordinal, without regard to case
// (<0, 0, >0).
int compare_env_names(std::wstring_view a, std::wstring_view b);

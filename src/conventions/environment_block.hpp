#pragma once
// The rules of a Windows environment block, with the name comparison passed
// in: the real one is the OS's, tests and the native build bring their own.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// <0, 0 or >0 as the first name sorts before, equal to or after the second.
using EnvNameCompare = int (*)(std::wstring_view, std::wstring_view);

// "NAME" of "NAME=value"; hidden entries such as "=C:=C:\dir" keep their
// leading '=' in the name.
std::wstring_view environment_entry_name(std::wstring_view entry);

// Environment block entries ("NAME=value") with the additions applied:
// replaced in place when present, appended otherwise, then sorted by name.
std::vector<std::wstring> merge_environment(const std::vector<std::wstring>& current,
                                            const std::vector<std::pair<std::wstring, std::wstring>>& additions,
                                            EnvNameCompare compare);

#pragma once
// Plain path text operations; no file access.
#include <string>
#include <string_view>

// Appends one '\' unless `dir` already ends in one; an empty `dir` gives the
// name alone. ".." stays literal.
std::wstring join_path(std::wstring_view dir, std::wstring_view name);
// Everything before the last '\' or '/'; empty when there is none.
std::wstring parent_path(std::wstring_view path);
// Path text for messages: UTF-8, unrepresentable units as U+FFFD.
std::string display_path(std::wstring_view path);

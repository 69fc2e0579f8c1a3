#pragma once
// Whether a set of files is an application folder the launcher can run: a
// pyproject.toml at its root, and the module `python -m` starts, at the root
// or under src\ (the configure's check of the shipped folder, as a rule).
#include <set>
#include <string>
#include <string_view>

// `files`: relative paths with '\' separators.
bool is_runnable_app_tree(const std::set<std::string>& files, std::string_view module);

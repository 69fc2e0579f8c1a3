#pragma once
// Removing a folder and everything in it, links removed as links (never
// followed), so a tree we made can be taken back whatever it came to hold.
#include <string>

#include "conventions/launcher_error.hpp"

// An absent path is fine.
Status remove_tree(const std::wstring& path);

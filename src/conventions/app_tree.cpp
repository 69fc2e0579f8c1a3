/*
 * Checks a set of relative paths for a pyproject.toml and a dotted module that resolves to a .py
 * file or to a package with __main__.py, at the root or under src\.
 */
#include "conventions/app_tree.hpp"

bool is_runnable_app_tree(const std::set<std::string>& files, std::string_view module) {
    if (!files.contains("pyproject.toml") || module.empty()) return false;
    std::string path(module);
    for (char& c : path) {
        if (c == '.') c = '\\';
    }
    // For module "a.b", each root needs "a\__init__.py", then either "a\b.py" or both
    // "a\b\__init__.py" and "a\b\__main__.py".
    for (std::string root : {"", "src\\"}) {
        // Every enclosing package needs its __init__.py.
        bool parents = true;
        for (std::size_t dot = path.find('\\'); dot != std::string::npos; dot = path.find('\\', dot + 1)) {
            parents = parents && files.contains(root + path.substr(0, dot) + "\\__init__.py");
        }
        if (!parents) continue;
        if (files.contains(root + path + ".py")) return true;
        if (files.contains(root + path + "\\__init__.py") && files.contains(root + path + "\\__main__.py")) return true;
    }
    return false;
}

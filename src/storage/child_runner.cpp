/*
 * Keeps a child's added environment as name-value pairs found by a linear scan with
 * compare_env_names; setting a name already present overwrites its value in place, otherwise the
 * pair is appended.
 */
#include "storage/child_runner.hpp"

#include "platform/environment.hpp"

void set_child_env(ChildProcess& child, std::wstring name, std::wstring value) {
    for (auto& [n, v] : child.environment) {
        if (compare_env_names(n, name) == 0) {
            v = std::move(value);
            return;
        }
    }
    child.environment.emplace_back(std::move(name), std::move(value));
}

const std::wstring* child_env(const ChildProcess& child, std::wstring_view name) {
    for (const auto& [n, v] : child.environment) {
        if (compare_env_names(n, name) == 0) return &v;
    }
    return nullptr;
}

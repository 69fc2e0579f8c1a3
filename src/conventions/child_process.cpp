/*
 * Keeps a child's environment overrides unique under compare_env_names and starts children through
 * the innermost live ScopedChildRunner, or through the platform when none is alive. Runners nest:
 * each remembers the one it replaced and puts it back when destroyed, so they must be destroyed in
 * reverse order of construction.
 */
#include "conventions/child_process.hpp"

#include "platform/child_process.hpp"
#include "platform/environment.hpp"

namespace {

// The innermost live runner; while it is null, run_child goes to the platform.
ScopedChildRunner* g_runner = nullptr;

}  // namespace

// Replaces the value of the first entry whose name compares equal, keeping that entry's spelling
// of the name; appends a new entry otherwise.
void ChildProcess::set_env(std::wstring name, std::wstring value) {
    for (auto& [n, v] : environment) {
        if (compare_env_names(n, name) == 0) {
            v = std::move(value);
            return;
        }
    }
    environment.emplace_back(std::move(name), std::move(value));
}

const std::wstring* ChildProcess::env(std::wstring_view name) const {
    for (const auto& [n, v] : environment) {
        if (compare_env_names(n, name) == 0) return &v;
    }
    return nullptr;
}

std::vector<std::wstring> merge_environment(const std::vector<std::wstring>& current,
                                            const std::vector<std::pair<std::wstring, std::wstring>>& additions) {
    return merge_environment(current, additions, compare_env_names);
}

Result<std::uint32_t> run_child(const ChildProcess& child) {
    if (g_runner) return g_runner->runner_(child);
    return start_child_process(child);
}

ScopedChildRunner::ScopedChildRunner(ChildRunner runner) : runner_(std::move(runner)), previous_(g_runner) {
    g_runner = this;
}
ScopedChildRunner::~ScopedChildRunner() { g_runner = previous_; }

/*
 * Starts child processes, either directly or through the innermost ScopedChildRunner, and reads or
 * edits a child's environment list by name using compare_env_names.
 */
#include "bootstrap/child_runner.hpp"

#include "platform/child_process.hpp"
#include "platform/environment.hpp"

namespace {

// Null sends run_child straight to start_child_process.
ScopedChildRunner* g_runner = nullptr;

}  // namespace

// Replaces the value of the first matching name, so that entry keeps its place. Otherwise the pair
// is appended.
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

Result<std::uint32_t> run_child(const ChildProcess& child) {
    if (g_runner) return g_runner->runner_(child);
    return start_child_process(child);
}

// Scopes nest: each one saves the runner it covers and puts it back on destruction, so they must
// end in reverse order.
ScopedChildRunner::ScopedChildRunner(ChildRunner runner) : runner_(std::move(runner)), previous_(g_runner) {
    g_runner = this;
}
ScopedChildRunner::~ScopedChildRunner() { g_runner = previous_; }

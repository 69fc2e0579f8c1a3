#pragma once
// The one way the launcher starts a child process and waits for it, and the
// swap that lets tests script it.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "conventions/child_process.hpp"
#include "conventions/launcher_error.hpp"
#include "conventions/scoped_override.hpp"

// A later value for the same name (compared as Windows compares them) wins.
void set_child_env(ChildProcess& child, std::wstring name, std::wstring value);
// The value the child gets for `name` from its additions, if any.
const std::wstring* child_env(const ChildProcess& child, std::wstring_view name);

// Starts the child (or hands it to the runner a test put in place), waits
// without a time-out, returns its 32-bit exit code.
Result<std::uint32_t> run_child(const ChildProcess& child);

// Tests replace the process start with a script of their own.
using ChildRunner = std::function<Result<std::uint32_t>(const ChildProcess&)>;
class ScopedChildRunner : public ScopedOverride<ScopedChildRunner> {
public:
    explicit ScopedChildRunner(ChildRunner runner) : runner(std::move(runner)) {}
    ChildRunner runner;
};

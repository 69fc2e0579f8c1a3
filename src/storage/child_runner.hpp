#pragma once
// The environment a child process gets on top of the launcher's, and the
// shape of the one way a step starts a child and waits for it.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "conventions/child_process.hpp"
#include "conventions/launcher_error.hpp"

// A later value for the same name (compared as Windows compares them) wins.
void set_child_env(ChildProcess& child, std::wstring name, std::wstring value);
// The value the child gets for `name` from its additions, if any.
const std::wstring* child_env(const ChildProcess& child, std::wstring_view name);

// Starts the child, waits without a time-out, returns its 32-bit exit code;
// a step gets the run's one (run_child_process) handed down, a test its script.
using ChildRunner = std::function<Result<std::uint32_t>(const ChildProcess&)>;

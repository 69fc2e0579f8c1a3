#pragma once
// Starting a child process for real: CreateProcessW with the description's
// streams, flags and environment additions, then a wait without a time-out.
#include <cstdint>

#include "conventions/child_process.hpp"
#include "conventions/launcher_error.hpp"

// The real process start, the run's ChildRunner; the 32-bit exit code.
Result<std::uint32_t> run_child_process(const ChildProcess& child);

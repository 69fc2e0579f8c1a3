#pragma once
#include <cstdint>

#include "conventions/child_process.hpp"
#include "conventions/launcher_error.hpp"

// The real process start behind run_child.
Result<std::uint32_t> start_child_process(const ChildProcess& child);

#pragma once
// The running process: its executable, id and exit.
#include <cstdint>
#include <string>

#include "conventions/launcher_error.hpp"

// Full path of the running executable, of any length.
Result<std::wstring> executable_path();
std::uint32_t current_process_id();
// Suspends the calling thread.
void sleep_milliseconds(std::uint32_t milliseconds);
// Ends the process; standard streams are flushed first.
[[noreturn]] void exit_process(std::uint32_t code);

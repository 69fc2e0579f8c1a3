#pragma once
// The launcher's hold on its console: who shares it, letting go of it, and
// Ctrl+C while the application runs.
#include <cstdint>

// Processes attached to the console, asked with room for two entries; 0 when
// the call fails (no console).
std::uint32_t console_process_count();
// FreeConsole; the standard handles go stale, writes to them are dropped.
void release_console();
// Whether release_console has run in this process.
bool console_released();

// While alive, Ctrl+C and Ctrl+Break do not end the launcher: the child on
// the same console gets them and decides. A handler of our own, not the
// inherited "ignore" flag, so children keep the default behaviour.
class ConsoleInterruptGuard {
public:
    ConsoleInterruptGuard();
    ~ConsoleInterruptGuard();
    ConsoleInterruptGuard(const ConsoleInterruptGuard&) = delete;
    ConsoleInterruptGuard& operator=(const ConsoleInterruptGuard&) = delete;
};
// Whether a guard is in place.
bool console_interrupts_ignored();

// The console hold of the native build: one process on the console, and
// nothing ever interrupts. Tests that script the console hand in their own
// desktop.
#include "platform/console_control.hpp"

namespace {

int g_guards = 0;

}  // namespace

std::uint32_t console_process_count() { return 1; }
void release_console() {}
bool console_released() { return false; }

ConsoleInterruptGuard::ConsoleInterruptGuard() { ++g_guards; }
ConsoleInterruptGuard::~ConsoleInterruptGuard() { --g_guards; }
bool console_interrupts_ignored() { return g_guards > 0; }

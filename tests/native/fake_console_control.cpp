// The console hold of the native build: one process on the console unless a
// test scripts another count, and nothing ever interrupts.
#include "platform/console_control.hpp"

namespace {

int g_guards = 0;

}  // namespace

std::uint32_t console_process_count() {
    auto* scripted = ScopedConsoleFake::active();
    return scripted ? scripted->process_count : 1;
}

void release_console() {
    if (auto* scripted = ScopedConsoleFake::active()) ++scripted->released;
}

bool console_released() {
    auto* scripted = ScopedConsoleFake::active();
    return scripted && scripted->released > 0;
}

ConsoleInterruptGuard::ConsoleInterruptGuard() { ++g_guards; }
ConsoleInterruptGuard::~ConsoleInterruptGuard() { --g_guards; }
bool console_interrupts_ignored() { return g_guards > 0; }


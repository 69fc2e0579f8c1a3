// The console hold of the native build: one process on the console unless a
// test scripts another count, and nothing ever interrupts.
#include "platform/console_control.hpp"

namespace {

ScopedConsoleFake* g_scripted = nullptr;
int g_guards = 0;

}  // namespace

std::uint32_t console_process_count() { return g_scripted ? g_scripted->process_count : 1; }

void release_console() {
    if (g_scripted) ++g_scripted->released;
}

ConsoleInterruptGuard::ConsoleInterruptGuard() { ++g_guards; }
ConsoleInterruptGuard::~ConsoleInterruptGuard() { --g_guards; }
bool console_interrupts_ignored() { return g_guards > 0; }

ScopedConsoleFake::ScopedConsoleFake(std::uint32_t count) : process_count(count), previous_(g_scripted) {
    g_scripted = this;
}
ScopedConsoleFake::~ScopedConsoleFake() { g_scripted = previous_; }

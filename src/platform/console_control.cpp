#include "platform/console_control.hpp"

#include <windows.h>

#include <atomic>

namespace {

ScopedConsoleFake* g_fake = nullptr;
std::atomic<int> g_guards{0};

BOOL WINAPI swallow_interrupt(DWORD type) {
    return type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT;
}

}  // namespace

std::uint32_t console_process_count() {
    if (g_fake) return g_fake->process_count;
    DWORD ids[2] = {};
    return GetConsoleProcessList(ids, 2);
}

void release_console() {
    if (g_fake) {
        ++g_fake->released;
        return;
    }
    FreeConsole();
}

ConsoleInterruptGuard::ConsoleInterruptGuard() {
    if (g_guards++ == 0) SetConsoleCtrlHandler(swallow_interrupt, TRUE);
}

ConsoleInterruptGuard::~ConsoleInterruptGuard() {
    if (--g_guards == 0) SetConsoleCtrlHandler(swallow_interrupt, FALSE);
}

bool console_interrupts_ignored() { return g_guards > 0; }

ScopedConsoleFake::ScopedConsoleFake(std::uint32_t count) : process_count(count), previous_(g_fake) {
    g_fake = this;
}
ScopedConsoleFake::~ScopedConsoleFake() { g_fake = previous_; }

/*
 * Tracks the console: how many processes share it, whether it was released, and a counted Ctrl
 * handler that the first live guard installs and the last one removes.
 */
#include "platform/console_control.hpp"

#include <windows.h>

#include <atomic>

namespace {

std::atomic<int> g_guards{0};
std::atomic<bool> g_released{false};

// Returning TRUE marks Ctrl+C and Ctrl+Break as handled; other events pass on to the next handler.
BOOL WINAPI swallow_interrupt(DWORD type) { return type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT; }

}  // namespace

std::uint32_t console_process_count() {
    DWORD ids[2] = {};
    return GetConsoleProcessList(ids, 2);
}

void release_console() {
    FreeConsole();
    g_released = true;
}

bool console_released() { return g_released; }

ConsoleInterruptGuard::ConsoleInterruptGuard() {
    if (g_guards++ == 0) SetConsoleCtrlHandler(swallow_interrupt, TRUE);
}

ConsoleInterruptGuard::~ConsoleInterruptGuard() {
    if (--g_guards == 0) SetConsoleCtrlHandler(swallow_interrupt, FALSE);
}

bool console_interrupts_ignored() { return g_guards > 0; }

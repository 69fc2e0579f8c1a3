#pragma once
// What the launcher does to the user's desktop: the console it shares and the
// box it shows. The windowed start and the failure notices go through this
// record, so a test hands in its own.
#include <cstdint>
#include <functional>
#include <string>

struct DesktopOps {
    // Processes attached to the launcher's console; 0 without one.
    std::function<std::uint32_t()> console_process_count;
    // Lets go of the console; the standard handles go stale.
    std::function<void()> release_console;
    // Whether the launcher has let go of its console.
    std::function<bool()> console_released;
    // One error box; returns when the user closes it. Empty in a build that
    // shows none, which then does not even import the box.
    std::function<void(const std::wstring& title, const std::wstring& text)> show_error_box;
};

// The console of this process; no box.
DesktopOps system_desktop_ops();

#pragma once
// A desktop a test scripts: how many processes share the console, how often
// the launcher let go of it, the boxes it showed.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bootstrap/desktop_ops.hpp"

struct FakeConsole {
    std::uint32_t process_count = 1;
    int released = 0;
};

struct ErrorBox {
    std::wstring title;
    std::wstring text;
};

struct FakeErrorBoxes {
    std::vector<ErrorBox> shown;
    std::function<void()> while_shown;  // runs as if the box were open
};

// Without `boxes`, a box is dropped.
inline DesktopOps fake_desktop(FakeConsole& console, FakeErrorBoxes* boxes = nullptr) {
    return DesktopOps{
        .console_process_count = [&console] { return console.process_count; },
        .release_console = [&console] { ++console.released; },
        .console_released = [&console] { return console.released > 0; },
        .show_error_box =
            [boxes](const std::wstring& title, const std::wstring& text) {
                if (!boxes) return;
                boxes->shown.push_back({title, text});
                if (boxes->while_shown) boxes->while_shown();
            },
    };
}

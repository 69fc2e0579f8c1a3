#pragma once
// The launcher's one message box, for a user who has no console to read.
#include <functional>
#include <string>
#include <vector>

#include "conventions/scoped_override.hpp"

// MessageBoxW with the error icon and an OK button, owned by no window; waits
// until the user closes it. user32 is delay-loaded, so only a process that
// shows a box loads it. A failure (no interactive desktop) is ignored.
void show_error_box(const std::wstring& title, const std::wstring& text);

struct ErrorBox {
    std::wstring title;
    std::wstring text;
};

// Tests record the boxes instead of showing them.
class ScopedErrorBoxFake : public ScopedOverride<ScopedErrorBoxFake> {
public:
    std::vector<ErrorBox> shown;
    std::function<void()> while_shown;  // runs as if the box were open
};

#pragma once
// The launcher's one message box, for a user who has no console to read.
#include <string>

// MessageBoxW with the error icon and an OK button, owned by no window; waits
// until the user closes it. user32 is delay-loaded, so only a process that
// shows a box loads it. A failure (no interactive desktop) is ignored.
void show_error_box(const std::wstring& title, const std::wstring& text);

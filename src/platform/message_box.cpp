#include "platform/message_box.hpp"

#include <windows.h>

void show_error_box(const std::wstring& title, const std::wstring& text) {
    // The launcher may have no window left at all; bring the box to the front.
    (void)MessageBoxW(nullptr, text.c_str(), title.c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

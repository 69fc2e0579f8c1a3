#include "platform/message_box.hpp"

#include <windows.h>

namespace {

ScopedErrorBoxFake* g_fake = nullptr;

}  // namespace

void show_error_box(const std::wstring& title, const std::wstring& text) {
    if (g_fake) {
        g_fake->shown.push_back({title, text});
        if (g_fake->while_shown) g_fake->while_shown();
        return;
    }
    // The launcher may have no window left at all; bring the box to the front.
    (void)MessageBoxW(nullptr, text.c_str(), title.c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

ScopedErrorBoxFake::ScopedErrorBoxFake() : previous_(g_fake) { g_fake = this; }
ScopedErrorBoxFake::~ScopedErrorBoxFake() { g_fake = previous_; }

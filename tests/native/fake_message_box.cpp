// The native build has no desktop: a box is recorded when a test asks, else
// dropped, as on a machine without one.
#include "platform/message_box.hpp"

void show_error_box(const std::wstring& title, const std::wstring& text) {
    if (auto* fake = ScopedErrorBoxFake::active()) {
        fake->shown.push_back({title, text});
        if (fake->while_shown) fake->while_shown();
    }
}

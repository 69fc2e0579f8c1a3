// The native build has no desktop: a box is dropped, as on a machine
// without one.
#include "platform/message_box.hpp"

void show_error_box(const std::wstring&, const std::wstring&) {}

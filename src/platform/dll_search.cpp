// Windows looks for a DLL that is not a KnownDLL in the executable's folder
// first, so a winhttp.dll dropped beside the launcher (a Downloads folder, a
// shared stick) would run inside it once WinHTTP, CNG or Winsock is first
// used. From here on every load searches System32 only. Linked into each
// launcher directly (cmake/launcher.cmake): nothing refers to it.
#include <windows.h>

namespace {

// Priority 101 is the earliest a program may ask for: before the stack
// guard's seeding and every other constructor.
__attribute__((constructor(101), no_stack_protector)) void search_dlls_in_system32_only() {
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

}  // namespace

// Seeds the stack protector's guard before libssp's start-up code does.
// libssp asks CryptAcquireContext, which loads a cryptographic service
// provider on every start (about 20 ms under Wine), and leaves a guard that
// is already set alone. RtlGenRandom reads the same system generator without
// that. Should it fail, the guard stays 0 and libssp seeds it as before.
// Every program links this object directly (cmake/hardening.cmake): nothing
// refers to it, so it would never be taken from an archive.
#include <windows.h>
#include <ntsecapi.h>

extern "C" void* __stack_chk_guard;

namespace {

// Priority 102 runs before every constructor of default priority, libssp's
// included, and after the launcher's DLL search order is set. No guard of its
// own: the value changes under it.
__attribute__((constructor(102), no_stack_protector)) void seed_stack_guard() {
    void* value = nullptr;
    if (RtlGenRandom(&value, sizeof value) && value != nullptr) {
        __stack_chk_guard = value;
    }
}

}  // namespace

/*
 * Starts a child process and waits for it to end. It builds the command line, an environment block
 * that merges the launcher's variables with the child's additions, and three standard handles:
 * either the null device or inheritable copies of the launcher's own. Only these handles are
 * passed, through an explicit inherit list. The launcher's copies are closed once the child
 * exists, and the call blocks until the child ends, then returns its exit code.
 */
#include "platform/child_process.hpp"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "conventions/command_line.hpp"
#include "conventions/environment_block.hpp"
#include "conventions/long_path.hpp"
#include "platform/environment.hpp"
#include "platform/handle.hpp"
#include "platform/os_error.hpp"

namespace {

// An inheritable copy of one of the launcher's standard handles, or none.
UniqueHandle inheritable_copy(DWORD which) {
    HANDLE h = GetStdHandle(which);
    // A missing standard handle or a failed duplication yields no handle, and the start goes on
    // without that stream.
    if (h == nullptr || h == INVALID_HANDLE_VALUE) return {};
    HANDLE copy = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS)) {
        return {};
    }
    return UniqueHandle(copy);
}

UniqueHandle open_null_device(bool write) {
    // The handle is inheritable so the child can be given it, and read and write sharing lets all
    // three opens coexist.
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    return UniqueHandle(CreateFileW(L"NUL", write ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    &sa, OPEN_EXISTING, 0, nullptr));
}

}  // namespace

Result<std::uint32_t> run_child_process(const ChildProcess& child) {
    std::wstring command_line = build_command_line(child.program, child.arguments);

    std::wstring block;
    for (const auto& entry : merge_environment(environment_entries(), child.environment, compare_env_names)) {
        block += entry;
        block += L'\0';
    }
    // Each entry ends with its own NUL, and this second one ends the block.
    block += L'\0';

    UniqueHandle in, out, err;
    if (child.streams == ChildStreams::NullDevice) {
        in = open_null_device(false);
        out = open_null_device(true);
        err = open_null_device(true);
        if (!in || !out || !err) return std::unexpected(last_os_error());
    } else {
        in = inheritable_copy(STD_INPUT_HANDLE);
        out = inheritable_copy(STD_OUTPUT_HANDLE);
        err = inheritable_copy(STD_ERROR_HANDLE);
    }

    // Only the three streams are inherited, not every inheritable handle the
    // launcher happens to hold.
    std::vector<HANDLE> inherited;
    for (const auto* h : {&in, &out, &err}) {
        // Empty handles are left out, and each handle is listed at most once.
        if (*h && std::find(inherited.begin(), inherited.end(), h->get()) == inherited.end()) {
            inherited.push_back(h->get());
        }
    }
    SIZE_T attribute_size = 0;
    // This first call only reports the size needed for a list of one attribute.
    InitializeProcThreadAttributeList(nullptr, 1, 0, &attribute_size);
    std::vector<std::byte> attribute_storage(attribute_size);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attribute_storage.data());
    if (!InitializeProcThreadAttributeList(attributes, 1, 0, &attribute_size)) return std::unexpected(last_os_error());
    AttributeList attribute_guard(attributes);
    // With no handle to pass, the list stays empty and handle inheritance is switched off in
    // CreateProcessW.
    if (!inherited.empty() &&
        !UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited.data(),
                                   inherited.size() * sizeof(HANDLE), nullptr, nullptr)) {
        return std::unexpected(last_os_error());
    }

    STARTUPINFOEXW si{};
    si.StartupInfo.cb = sizeof si;
    si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    si.StartupInfo.hStdInput = in.get();
    si.StartupInfo.hStdOutput = out.get();
    si.StartupInfo.hStdError = err.get();
    si.lpAttributeList = attributes;

    // The form given here becomes the child's own image name, so the
    // extended-length one only where the plain one cannot start at all; the
    // command line keeps the program as given.
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(extended_length_path(child.program, kMaxPath).c_str(), command_line.data(), nullptr, nullptr,
                        !inherited.empty(),
                        child.creation_flags | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT, block.data(),
                        nullptr, &si.StartupInfo, &pi)) {
        return std::unexpected(last_os_error());
    }
    UniqueHandle process(pi.hProcess);
    UniqueHandle thread(pi.hThread);
    // The child holds its own copies now.
    in.reset();
    out.reset();
    err.reset();

    // The wait has no time-out, so only a failed wait returns before the child ends.
    if (WaitForSingleObject(process.get(), INFINITE) != WAIT_OBJECT_0) return std::unexpected(last_os_error());
    DWORD code = 0;
    if (!GetExitCodeProcess(process.get(), &code)) return std::unexpected(last_os_error());
    return static_cast<std::uint32_t>(code);
}

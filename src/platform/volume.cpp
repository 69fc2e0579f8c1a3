#include "platform/volume.hpp"

#include <windows.h>

#include "conventions/long_path.hpp"
#include "platform/os_error.hpp"

Result<VolumeFacts> volume_facts(const std::wstring& path) {
    // GetVolumePathNameW walks up from a path that is not there yet, and
    // stops at a folder where another volume is mounted.
    const std::wstring reached = extended_length_path(path);
    std::wstring root(reached.size() + 2, L'\0');
    if (!GetVolumePathNameW(reached.c_str(), root.data(), static_cast<DWORD>(root.size()))) {
        return std::unexpected(last_os_error());
    }
    // The extended form in, the extended form out; the volume calls want
    // the plain one (D:\, \\server\share\).
    root = plain_form_path(root.c_str());
    VolumeFacts facts;
    DWORD serial = 0;
    DWORD flags = 0;
    wchar_t file_system[MAX_PATH + 1] = {};
    if (!GetVolumeInformationW(root.c_str(), nullptr, 0, &serial, nullptr, &flags, file_system, MAX_PATH + 1)) {
        return std::unexpected(last_os_error());
    }
    facts.serial = serial;
    facts.flags = flags;
    facts.file_system = file_system;
    wchar_t name[MAX_PATH] = {};
    facts.identity = GetVolumeNameForVolumeMountPointW(root.c_str(), name, MAX_PATH) ? std::wstring(name) : root;
    return facts;
}

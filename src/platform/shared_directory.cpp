#include "platform/shared_directory.hpp"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include "platform/files.hpp"
#include "platform/handle.hpp"
#include "platform/os_error.hpp"
#include "storage/paths.hpp"

namespace {

struct LocalMemory {
    void* p = nullptr;
    ~LocalMemory() {
        if (p) LocalFree(p);
    }
};

Result<std::wstring> sid_text(PSID sid) {
    LocalMemory text;
    if (!ConvertSidToStringSidW(sid, reinterpret_cast<wchar_t**>(&text.p))) return std::unexpected(last_os_error());
    return std::wstring(static_cast<wchar_t*>(text.p));
}

Result<std::wstring> current_user_sid() {
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return std::unexpected(last_os_error());
    UniqueHandle token(raw);
    DWORD size = 0;
    GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    std::vector<std::byte> buffer(size);
    if (!GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) {
        return std::unexpected(last_os_error());
    }
    return sid_text(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid);
}

Result<std::wstring> owner_sid(const std::wstring& path) {
    PSID owner = nullptr;
    LocalMemory descriptor;
    DWORD rc = GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                                     nullptr, nullptr, reinterpret_cast<PSECURITY_DESCRIPTOR*>(&descriptor.p));
    if (rc != ERROR_SUCCESS) return std::unexpected(os_error(rc));
    if (!owner) return std::unexpected(os_error(ERROR_INVALID_OWNER));
    return sid_text(owner);
}

}  // namespace

bool is_trusted_owner(const std::wstring& owner_sid, const std::wstring& user_sid) {
    return owner_sid == user_sid || owner_sid == L"S-1-5-18" /* SYSTEM */ ||
           owner_sid == L"S-1-5-32-544" /* Administrators */;
}

std::wstring shared_directory_sddl(const std::wstring& user_sid) {
    // Protected: nothing inherited from the root's "everyone may modify".
    // 0x1200a9 is read and execute.
    return L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;" + user_sid + L")(A;OICI;0x1200a9;;;BU)";
}

Status create_shared_directory(const std::wstring& path) {
    if (path_exists(path)) {
        if (auto made = create_directories(path); !made) return made;
        auto owner = owner_sid(path);
        if (!owner) return std::unexpected(owner.error());
        auto user = current_user_sid();
        if (!user) return std::unexpected(user.error());
        if (!is_trusted_owner(*owner, *user)) return std::unexpected(os_error(ERROR_INVALID_OWNER));
        return {};
    }
    const std::wstring parent = parent_path(path);
    if (!parent.empty() && !path_exists(parent)) {
        if (auto made = create_directories(parent); !made) return made;
    }
    auto sid = current_user_sid();
    if (!sid) return std::unexpected(sid.error());
    std::wstring sddl = shared_directory_sddl(*sid);
    LocalMemory descriptor;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor.p, nullptr)) {
        return std::unexpected(last_os_error());
    }
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor.p, FALSE};
    if (CreateDirectoryW(path.c_str(), &attributes)) return {};
    DWORD err = GetLastError();
    // Another launcher may have made it meanwhile; that one is fine as it is.
    if (err == ERROR_ALREADY_EXISTS && file_metadata(path).value_or(FileMetadata{}).is_directory()) return {};
    return std::unexpected(os_error(err));
}

/*
 * Gathers what Windows reports about a folder's owner and access list, and creates or re-protects
 * folders from SDDL text. inspect_folder opens the entry without following a reparse point and,
 * when it is one, opens it again followed; each handle goes through inspect_side, which reads the
 * volume flags, then the owner and DACL, turning SIDs into strings and ACEs into AccessEntry
 * values. create_directory_with_sddl and protect_folder both parse the SDDL into a security
 * descriptor first; protect_folder applies only its DACL, marked protected.
 */
#include "platform/shared_directory.hpp"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <cstddef>
#include <vector>

#include "conventions/long_path.hpp"
#include "platform/files.hpp"
#include "platform/handle.hpp"
#include "platform/os_error.hpp"

namespace {

Result<std::wstring> sid_text(PSID sid) {
    LocalMemory<wchar_t> text;
    if (!ConvertSidToStringSidW(sid, text.put())) return std::unexpected(last_os_error());
    return std::wstring(text.get());
}

// FILE_FLAG_BACKUP_SEMANTICS lets CreateFileW open a directory; all three share modes keep this
// open from blocking other users of the folder. The default access only reads the security
// descriptor and attributes.
UniqueHandle open_folder(const std::wstring& path, DWORD flags, DWORD access = READ_CONTROL | FILE_READ_ATTRIBUTES) {
    return UniqueHandle(CreateFileW(extended_length_path(path).c_str(), access,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr));
}

Result<PACL> descriptor_dacl(PSECURITY_DESCRIPTOR descriptor) {
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    if (!GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted)) return std::unexpected(last_os_error());
    // A descriptor with no DACL reads as a null pointer, the same as a NULL DACL.
    return present ? dacl : nullptr;
}

AccessEntry access_entry(const ACE_HEADER& header) {
    AccessEntry entry;
    entry.flags = header.AceFlags;
    switch (header.AceType) {
        case ACCESS_ALLOWED_ACE_TYPE:
        case ACCESS_ALLOWED_CALLBACK_ACE_TYPE: entry.kind = AccessEntry::Kind::allow; break;
        case ACCESS_DENIED_ACE_TYPE:
        case ACCESS_DENIED_CALLBACK_ACE_TYPE: entry.kind = AccessEntry::Kind::deny; break;
        default: entry.kind = AccessEntry::Kind::other; break;
    }
    // These kinds all keep the mask, then the SID, right after the header.
    const auto& ace = reinterpret_cast<const ACCESS_ALLOWED_ACE&>(header);
    constexpr DWORD sid_offset = offsetof(ACCESS_ALLOWED_ACE, SidStart);
    // The mask is read only when the ACE reaches the SidStart offset, that is, holds the 4-byte
    // header and the 4-byte mask.
    if (header.AceSize >= sid_offset) entry.mask = ace.Mask;
    if (entry.kind == AccessEntry::Kind::other) return entry;
    auto* sid = const_cast<DWORD*>(&ace.SidStart);
    // At least 8 bytes must follow the mask for a minimal SID; the SID must then be valid and its
    // whole length must fit inside AceSize, else the entry is demoted to other.
    if (header.AceSize < sid_offset + 8 || !IsValidSid(sid) || sid_offset + GetLengthSid(sid) > header.AceSize) {
        entry.kind = AccessEntry::Kind::other;
        return entry;
    }
    // A SID that will not convert leaves sid empty but keeps the kind.
    if (auto text = sid_text(sid)) entry.sid = std::move(*text);
    return entry;
}

// Nothing for a NULL list (or none at all): both let everyone in.
Result<std::optional<std::vector<AccessEntry>>> access_list(PSECURITY_DESCRIPTOR descriptor) {
    auto dacl = descriptor_dacl(descriptor);
    if (!dacl) return std::unexpected(std::move(dacl.error()));
    // No DACL gives an empty optional, distinct from an empty list, which lets nobody in.
    if (!*dacl) return std::optional<std::vector<AccessEntry>>{};
    std::vector<AccessEntry> entries;
    for (DWORD i = 0; i < (*dacl)->AceCount; ++i) {
        void* ace = nullptr;
        // A GetAce failure drops the whole list instead of skipping that entry.
        if (!GetAce(*dacl, i, &ace)) return std::unexpected(last_os_error());
        entries.push_back(access_entry(*static_cast<const ACE_HEADER*>(ace)));
    }
    return entries;
}

Result<FolderSide> inspect_side(HANDLE h) {
    FolderSide side;
    DWORD flags = 0;
    if (!GetVolumeInformationByHandleW(h, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0)) {
        return std::unexpected(last_os_error());
    }
    side.persistent_acls = (flags & FILE_PERSISTENT_ACLS) != 0;
    // FAT, exFAT and many network volumes answer with a made-up owner.
    if (!side.persistent_acls) return side;
    PSID owner = nullptr;
    LocalMemory<void> descriptor;
    DWORD rc = GetSecurityInfo(h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                               nullptr, nullptr, nullptr, descriptor.put());
    if (rc != ERROR_SUCCESS) return std::unexpected(os_error(rc));
    // GetSecurityInfo succeeded but named no owner.
    if (!owner) return std::unexpected(os_error(ERROR_INVALID_OWNER));
    auto text = sid_text(owner);
    if (!text) return std::unexpected(std::move(text.error()));
    side.owner_sid = std::move(*text);
    auto list = access_list(descriptor.get());
    if (!list) return std::unexpected(std::move(list.error()));
    side.access_list = std::move(*list);
    return side;
}

}  // namespace

Result<std::wstring> current_user_sid() {
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return std::unexpected(last_os_error());
    UniqueHandle token(raw);
    DWORD size = 0;
    // This call only asks for the size the buffer needs.
    GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    std::vector<std::byte> buffer(size);
    if (!GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) {
        return std::unexpected(last_os_error());
    }
    return sid_text(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid);
}

Result<FolderFacts> inspect_folder(const std::wstring& path) {
    // FILE_FLAG_OPEN_REPARSE_POINT opens a junction or symbolic link itself, so link describes the
    // entry, not what it points at.
    UniqueHandle entry = open_folder(path, FILE_FLAG_OPEN_REPARSE_POINT);
    if (!entry) return std::unexpected(last_os_error());
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(entry.get(), &info)) return std::unexpected(last_os_error());
    FolderFacts facts;
    auto link = inspect_side(entry.get());
    if (!link) return std::unexpected(std::move(link.error()));
    facts.link = std::move(*link);
    // Either view may be the one that shows the link: Wine follows a host
    // symbolic link even on a handle opened not to, but names it in the
    // path's own attributes.
    const DWORD by_path = GetFileAttributesW(extended_length_path(path).c_str());
    // A reparse point seen through either the handle or the path counts.
    const bool is_link = ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) ||
                         (by_path != INVALID_FILE_ATTRIBUTES && (by_path & FILE_ATTRIBUTE_REPARSE_POINT));
    if (is_link) {
        // Opened again without the flag, so Windows follows the link and target describes where it
        // leads.
        UniqueHandle resolved = open_folder(path, 0);
        if (!resolved) return std::unexpected(last_os_error());
        auto target = inspect_side(resolved.get());
        if (!target) return std::unexpected(std::move(target.error()));
        facts.target = std::move(*target);
    }
    return facts;
}

Result<bool> create_directory_with_sddl(const std::wstring& path, const std::wstring& sddl) {
    LocalMemory<void> descriptor;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, descriptor.put(),
                                                              nullptr)) {
        return std::unexpected(last_os_error());
    }
    // The descriptor stays alive in LocalMemory until CreateDirectoryW has returned; the handle is
    // not inheritable.
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor.get(), FALSE};
    if (CreateDirectoryW(extended_length_path(path).c_str(), &attributes)) return true;
    DWORD err = GetLastError();
    // Only ERROR_ALREADY_EXISTS on a path that reads as a directory gives false; any other case
    // returns the original error.
    if (err == ERROR_ALREADY_EXISTS && file_metadata(path).value_or(FileMetadata{}).is_directory()) return false;
    return std::unexpected(os_error(err));
}

Status protect_folder(const std::wstring& path, bool link_itself, const std::wstring& sddl) {
    LocalMemory<void> descriptor;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, descriptor.put(),
                                                              nullptr)) {
        return std::unexpected(last_os_error());
    }
    auto dacl = descriptor_dacl(descriptor.get());
    if (!dacl) return std::unexpected(std::move(dacl.error()));
    // WRITE_DAC is needed to replace the list; the flag choice decides whether the entry or what
    // it resolves to is changed.
    UniqueHandle folder = open_folder(path, link_itself ? FILE_FLAG_OPEN_REPARSE_POINT : 0, READ_CONTROL | WRITE_DAC);
    if (!folder) return std::unexpected(last_os_error());
    DWORD rc =
        SetSecurityInfo(folder.get(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                        nullptr, nullptr, *dacl, nullptr);
    if (rc != ERROR_SUCCESS) return std::unexpected(os_error(rc));
    return {};
}

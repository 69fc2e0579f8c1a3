#pragma once
// What the shared-folder trust decision needs to know from Windows: who the
// user is, who owns a folder (and, for a link, what it points at), who its
// access list lets in, a folder created with an access list of our choosing,
// and that list put on a folder already there.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "conventions/launcher_error.hpp"

// One entry of an access list, as stored (generic rights not mapped).
struct AccessEntry {
    // Conditional (callback) entries read as their plain kind: a condition
    // only narrows who they apply to. Anything else (object entries) is
    // "other", with no SID read.
    enum class Kind { allow, deny, other };
    Kind kind = Kind::allow;
    std::uint8_t flags = 0;  // AceFlags: inheritance, inherit-only, inherited
    std::uint32_t mask = 0;
    std::wstring sid;
};

// One side of a folder: the volume it lives on, its owner and its access
// list there.
struct FolderSide {
    bool persistent_acls = false;  // FILE_PERSISTENT_ACLS of the volume
    std::wstring owner_sid;        // empty where the volume keeps no access lists
    // Nothing when the folder has no list at all (a NULL DACL): open to all.
    std::optional<std::vector<AccessEntry>> access_list;
};

struct FolderFacts {
    FolderSide link;  // the entry itself, never followed
    // What the entry resolves to, when it is a reparse point (a junction, a
    // symbolic link or a mount point).
    std::optional<FolderSide> target;
};

// The SID of the user this process runs as, in string form.
Result<std::wstring> current_user_sid();
// The folder at `path`: the entry itself (opened without following a link)
// and, for a reparse point, what it resolves to.
Result<FolderFacts> inspect_folder(const std::wstring& path);
// CreateDirectoryW with the SDDL access list; true when it made the folder,
// false when a directory was already there.
Result<bool> create_directory_with_sddl(const std::wstring& path, const std::wstring& sddl);
// Replaces the access list of the folder at `path` (the entry itself when
// `link_itself`, else what it resolves to) with the SDDL one, protected from
// inheritance; Windows passes the inheritable part on to what is inside.
Status protect_folder(const std::wstring& path, bool link_itself, const std::wstring& sddl);

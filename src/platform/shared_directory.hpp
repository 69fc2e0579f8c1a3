#pragma once
// What the shared-folder trust decision needs to know from Windows: who the
// user is, who owns a folder (and, for a link, what it points at), and a
// folder created with an access list of our choosing.
#include <optional>
#include <string>

#include "conventions/launcher_error.hpp"

// One side of a folder: the volume it lives on and its owner there.
struct FolderSide {
    bool persistent_acls = false;  // FILE_PERSISTENT_ACLS of the volume
    std::wstring owner_sid;        // empty where the volume keeps no access lists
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

#pragma once
// Shared folders (kestrova-shared, UV_CACHE) sit where other users may write
// first, and what lands in them (uv.exe, Python, the package cache) is run
// later unchecked. A leaf created here gets a protected access list: the
// current user, SYSTEM and Administrators may change it, every other user may
// only read and run what is inside. A leaf that is already there is used
// only when it is trusted: owned by the user, SYSTEM or Administrators, on
// both sides when it is a link, wherever the volume keeps owners at all.
#include <functional>
#include <string>

#include "conventions/launcher_error.hpp"
#include "platform/shared_directory.hpp"

// The Windows operations the decision runs on; tests script them.
struct SharedFolderOps {
    std::function<bool(const std::wstring&)> exists;
    std::function<Status(const std::wstring&)> create_directories;
    std::function<Result<bool>(const std::wstring&, const std::wstring&)> create_with_sddl;
    std::function<Result<FolderFacts>(const std::wstring&)> inspect;
    std::function<Result<std::wstring>()> user_sid;
};
const SharedFolderOps& system_shared_folder_ops();

// Creates the leaf (and its missing parents) or accepts a trusted one.
Status create_shared_directory(const std::wstring& path, const SharedFolderOps& ops = system_shared_folder_ops());

// Whether a folder owned by `owner_sid` may be trusted by `user_sid`.
bool is_trusted_owner(const std::wstring& owner_sid, const std::wstring& user_sid);
// Every side of the folder passes the owner rule, or keeps no owners at all
// (FAT, exFAT, many network volumes), where there is nothing to check.
bool is_trusted_folder(const FolderFacts& facts, const std::wstring& user_sid);

// The access list given to a leaf created here, in SDDL, for the user's SID.
std::wstring shared_directory_sddl(const std::wstring& user_sid);

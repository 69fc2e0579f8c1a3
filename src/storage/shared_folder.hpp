#pragma once
// Shared folders (kestrova-shared, UV_CACHE) sit where other users may write
// first, and what lands in them (uv.exe, Python, the package cache) is run
// later unchecked. A leaf created here gets a protected access list: the
// current user, SYSTEM and Administrators may change it, every other user may
// only read and run what is inside. A leaf that is already there is used
// only when it is trusted, on both sides when it is a link, wherever the
// volume keeps owners at all: owned by the user, SYSTEM or Administrators,
// and with an access list that lets no one else change it or what the
// launcher puts in it. One of the user's own with a looser list gets the
// launcher's list first.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "conventions/launcher_error.hpp"
#include "platform/shared_directory.hpp"

// The Windows operations the decision runs on; tests script them.
struct SharedDirOps {
    std::function<bool(const std::wstring&)> exists;
    std::function<Status(const std::wstring&)> create_directories;
    std::function<Result<bool>(const std::wstring&, const std::wstring&)> create_with_sddl;
    std::function<Result<FolderFacts>(const std::wstring&)> inspect;
    std::function<Result<std::wstring>()> user_sid;
    std::function<Status(const std::wstring&, bool, const std::wstring&)> protect;
};
const SharedDirOps& system_shared_dir_ops();

// Creates the leaf (and its missing parents) or accepts a trusted one.
Status create_shared_dir(const std::wstring& path, const SharedDirOps& ops = system_shared_dir_ops());

// Rights in an access entry that let its holder change what the launcher
// later runs from the folder: add files and folders (FILE_WRITE_DATA,
// FILE_APPEND_DATA), delete or rename the folder or anything in it (DELETE,
// FILE_DELETE_CHILD), change permissions or owner (WRITE_DAC, WRITE_OWNER),
// and the generic rights that include these. FILE_WRITE_ATTRIBUTES counts
// too: it is enough to turn an empty folder into a junction to elsewhere.
// FILE_WRITE_EA does not: extended attributes change nothing that is run.
inline constexpr std::uint32_t kFolderChangeRights =
    0x00000002 /* FILE_WRITE_DATA */ | 0x00000004 /* FILE_APPEND_DATA */ | 0x00000040 /* FILE_DELETE_CHILD */ |
    0x00000100 /* FILE_WRITE_ATTRIBUTES */ | 0x00010000 /* DELETE */ | 0x00040000 /* WRITE_DAC */ |
    0x00080000 /* WRITE_OWNER */ | 0x10000000 /* GENERIC_ALL */ | 0x40000000 /* GENERIC_WRITE */;

// Whether a folder owned by `owner_sid` may be trusted by `user_sid`.
bool is_trusted_owner(const std::wstring& owner_sid, const std::wstring& user_sid);
// Whether the list gives change rights to no one but SYSTEM, Administrators,
// the user and CREATOR OWNER.
bool is_closed_access_list(const std::optional<std::vector<AccessEntry>>& list, const std::wstring& user_sid);

enum class SideTrust {
    trusted,        // used as it is
    protect_first,  // the user's own, with a loose list: the launcher's list first
    untrusted,      // someone else's, or SYSTEM's or Administrators' with a loose list
};
// A volume that keeps no owners (FAT, exFAT, many network volumes) has
// nothing to check.
SideTrust side_trust(const FolderSide& side, const std::wstring& user_sid);
// Every side of the folder is trusted as it is.
bool is_trusted_folder(const FolderFacts& facts, const std::wstring& user_sid);

// The access list given to a leaf created here, in SDDL, for the user's SID.
std::wstring shared_dir_sddl(const std::wstring& user_sid);

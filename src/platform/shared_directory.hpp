#pragma once
#include <string>

#include "platform/launcher_error.hpp"

// Creates the directory and its missing parents. A leaf created here gets a
// protected access list: the current user, SYSTEM and Administrators may
// change it, every other user may only read and run what is inside. Folders
// at a drive root are otherwise writable by every signed-in user, and what
// lands in them (uv.exe, Python, the package cache) is run later unchecked.
// An existing leaf is accepted only when its owner is the current user,
// SYSTEM or Administrators: a folder someone else made there first may hold
// anything.
Status create_shared_directory(const std::wstring& path);

// Whether a folder owned by `owner_sid` may be trusted by `user_sid`.
bool is_trusted_owner(const std::wstring& owner_sid, const std::wstring& user_sid);

// The access list given to such a leaf, in SDDL, for the user's SID.
std::wstring shared_directory_sddl(const std::wstring& user_sid);

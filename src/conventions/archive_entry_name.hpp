#pragma once
// Whether an archive entry may be written under a folder of ours: the path
// it names, relative and in Windows form, or nothing when it could land
// anywhere else or mean something else to Windows.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct EntryPath {
    std::string relative;  // UTF-8, parts joined by '\'
    bool directory = false;
};

// Refused: empty names and parts, "." and "..", absolute paths, drive
// letters and any ':' (alternate data streams), device names (CON, NUL.txt,
// COM1 ...), parts ending in a dot or a space, characters Windows does not
// allow in names, control characters, invalid UTF-8.
std::optional<EntryPath> checked_entry_path(std::string_view name);

// Whether the entry is a link (a Unix symlink or a Windows reparse point),
// from the central directory's "made by" and external attributes.
bool is_link_entry(std::uint16_t made_by, std::uint32_t external_attributes);

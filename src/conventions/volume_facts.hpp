#pragma once
// What a volume tells about itself, as far as copying between two folders
// goes: which volume holds a path, and whether it keeps hard links.
#include <cstdint>
#include <string>

struct VolumeFacts {
    // The volume's own name (\\?\Volume{...}\) where Windows has one, else the
    // folder it is mounted at; equal names, same volume.
    std::wstring identity;
    std::uint32_t serial = 0;
    // GetVolumeInformationW's file system flags and name ("NTFS", "exFAT").
    std::uint32_t flags = 0;
    std::wstring file_system;

    bool same_volume(const VolumeFacts& other) const {
        return identity == other.identity && serial == other.serial;
    }
};

#pragma once
// What the attribute and reparse-tag bits of a file-system entry say, and the
// records that carry them.
#include <cstdint>
#include <string>

inline constexpr std::uint32_t kFileAttributeDirectory = 0x10;
inline constexpr std::uint32_t kFileAttributeReparsePoint = 0x400;
// Set in the tag of links that stand for another name (junctions, symbolic
// links): following them would leave the tree being walked.
inline constexpr std::uint32_t kReparseTagNameSurrogate = 0x20000000;

struct FileMetadata {
    std::uint32_t attributes = 0;
    std::uint64_t size = 0;
    bool is_directory() const { return attributes & kFileAttributeDirectory; }
};

struct DirectoryEntry {
    std::wstring name;
    std::uint32_t attributes = 0;
    std::uint32_t reparse_tag = 0;  // valid when the reparse-point attribute is set
    // A directory that is not a name surrogate.
    bool is_directory() const {
        if (!(attributes & kFileAttributeDirectory)) return false;
        bool name_surrogate = (attributes & kFileAttributeReparsePoint) && (reparse_tag & kReparseTagNameSurrogate);
        return !name_surrogate;
    }
};

/*
 * Checks which entries count as directories. DirectoryEntry::is_directory, built from attributes
 * and a reparse tag, refuses symbolic links and junctions but keeps a directory whose reparse
 * point carries the dedup tag, and it ignores the tag when the reparse attribute is absent.
 * FileMetadata::is_directory follows the directory attribute alone.
 */
#include <gtest/gtest.h>

#include "conventions/entry_kind.hpp"
#include "platform/files.hpp"

TEST(EntryKind, DirectoriesButNotLinksThatStandForAnotherName) {
    constexpr std::uint32_t kSymlinkTag = 0xA000000C, kJunctionTag = 0xA0000003, kDedupTag = 0x80000013;
    struct Case { const char* name; std::uint32_t attributes; std::uint32_t tag; bool directory; } cases[] = {
        {"plain directory", kFileAttributeDirectory, 0, true},
        {"file", 0x80, 0, false},
        {"directory symbolic link", kFileAttributeDirectory | kFileAttributeReparsePoint, kSymlinkTag, false},
        {"junction", kFileAttributeDirectory | kFileAttributeReparsePoint, kJunctionTag, false},
        {"directory with a data reparse point", kFileAttributeDirectory | kFileAttributeReparsePoint, kDedupTag, true},
        {"surrogate tag without the reparse attribute", kFileAttributeDirectory, kSymlinkTag, true},
        {"file symbolic link", kFileAttributeReparsePoint, kSymlinkTag, false},
    };
    for (const auto& c : cases) {
        // The same attributes are tried through both types, so a row shows where the tag-aware
        // answer and the attribute-only answer differ.
        EXPECT_EQ((DirectoryEntry{L"x", c.attributes, c.tag}.is_directory()), c.directory) << c.name;
        // Metadata describes the link itself, whatever it points at.
        EXPECT_EQ((FileMetadata{c.attributes, 0}.is_directory()), (c.attributes & kFileAttributeDirectory) != 0)
            << c.name;
    }
}

/*
 * Reads entries' attribute bits; a directory entry that is a name-surrogate reparse point, such as
 * a junction, does not count as a directory.
 */
#include "conventions/entry_kind.hpp"

#include "platform/files.hpp"

bool FileMetadata::is_directory() const { return attributes & kFileAttributeDirectory; }

bool DirectoryEntry::is_directory() const {
    if (!(attributes & kFileAttributeDirectory)) return false;
    bool name_surrogate = (attributes & kFileAttributeReparsePoint) && (reparse_tag & kReparseTagNameSurrogate);
    return !name_surrogate;
}

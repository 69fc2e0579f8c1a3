/*
 * Removes a path depth first: files and links are deleted directly, and only real directories are
 * opened and emptied before being removed themselves. The first failure stops the walk and is
 * returned.
 */
#include "storage/tree_removal.hpp"

#include "conventions/paths.hpp"
#include "platform/files.hpp"

Status remove_tree(const std::wstring& path) {
    auto meta = file_metadata(path);
    // A metadata failure counts as success only when the path no longer exists.
    if (!meta) return path_exists(path) ? Status(std::unexpected(meta.error())) : Status{};
    if (!meta->is_directory() || (meta->attributes & kFileAttributeReparsePoint)) {
        return meta->is_directory() ? remove_directory(path) : delete_file(path);
    }
    auto entries = list_directory(path);
    if (!entries) return std::unexpected(entries.error());
    for (const auto& e : *entries) {
        const std::wstring child = join_path(path, e.name);
        // A child link is removed as a directory or a file according to its directory attribute
        // and is never descended into.
        Status removed = e.attributes & kFileAttributeReparsePoint
                             ? (e.attributes & kFileAttributeDirectory ? remove_directory(child) : delete_file(child))
                         : e.is_directory() ? remove_tree(child)
                                            : delete_file(child);
        if (!removed) return removed;
    }
    return remove_directory(path);
}

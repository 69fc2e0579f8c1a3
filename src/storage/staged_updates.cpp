/*
 * Manages the staged application versions in the updates folder. list_staged_updates turns the
 * listing into committed version folders, each marked when a sibling .failed file exists. That
 * list feeds choose_staged, which picks a start's folder, and remove_superseded, which deletes
 * what the shipped version has caught up with. All ordering goes through compare_python_versions.
 */
#include "storage/staged_updates.hpp"

#include "conventions/paths.hpp"
#include "conventions/utf.hpp"
#include "platform/files.hpp"
#include "storage/file_replace.hpp"
#include "storage/tree_removal.hpp"

std::wstring updates_dir(const std::wstring& data_dir) { return join_path(data_dir, L"updates"); }

std::vector<StagedUpdate> list_staged_updates(const std::wstring& dir) {
    std::vector<StagedUpdate> out;
    auto entries = list_directory(dir);
    if (!entries) return out;
    for (const auto& e : *entries) {
        // Links are skipped, so a reparse point is never taken for a committed version.
        if (!e.is_directory() || (e.attributes & kFileAttributeReparsePoint)) continue;
        auto version = parse_python_version(to_utf8(e.name));
        // Only the folder a commit names: its own normalized form.
        if (!version || to_wide(normalized_python_version(*version)) != e.name) continue;
        // The failed flag is true when `<name>.failed` exists next to the folder.
        out.push_back({e.name, std::move(*version), path_exists(join_path(dir, e.name + L".failed"))});
    }
    return out;
}

std::optional<StagedUpdate> choose_staged(const std::optional<PythonVersion>& shipped,
                                          const std::vector<StagedUpdate>& staged) {
    // A shipped version that cannot be ordered is never replaced.
    if (!shipped) return std::nullopt;
    std::optional<StagedUpdate> best;
    for (const auto& s : staged) {
        // A version equal to the shipped one is skipped as well, so only strictly newer versions
        // compete.
        if (s.failed || compare_python_versions(s.version, *shipped) <= 0) continue;
        if (!best || compare_python_versions(s.version, best->version) > 0) best = s;
    }
    return best;
}

void remove_superseded(const std::wstring& dir, const std::optional<PythonVersion>& shipped,
                       const std::vector<StagedUpdate>& staged) {
    if (!shipped) return;
    for (const auto& s : staged) {
        // Versions strictly above shipped are kept; equal or lower ones go.
        if (compare_python_versions(s.version, *shipped) > 0) continue;
        // The .failed mark is removed only after its folder is gone, so a folder that could not be
        // removed keeps its mark.
        if (remove_tree(join_path(dir, s.name))) remove_file_quietly(join_path(dir, s.name + L".failed"));
    }
}

void remove_partial_updates(const std::wstring& dir) {
    auto entries = list_directory(dir);
    if (!entries) return;
    for (const auto& e : *entries) {
        // Removal errors are ignored; whatever is left is tried again on a later call.
        if (e.name.ends_with(L".partial")) (void)remove_tree(join_path(dir, e.name));
    }
}

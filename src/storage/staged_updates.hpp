#pragma once
// Staged versions of the application in the data folder:
//   updates\<version>\          a complete application folder (the rename was the commit)
//   updates\<version>.failed    its dependencies would not install: never used again
//   updates\<version>.partial\  and <version>.zip.partial: a check cut short
//   updates\in-use              the version the last good start ran
//   updates\last-check          when the last check completed (seconds since 1970)
//   updates\check.lock          held by the one launcher checking
#include <optional>
#include <string>
#include <vector>

#include "conventions/python_version.hpp"

struct StagedUpdate {
    std::wstring name;  // the folder's name, the normalized version
    PythonVersion version;
    bool failed = false;
};

std::wstring updates_dir(const std::wstring& data_dir);

// Every committed version folder, failed ones marked; names that are no
// version (partial folders, files) are left out.
std::vector<StagedUpdate> list_staged_updates(const std::wstring& updates_dir);

// Which application folder a start uses: the newest staged version above the
// shipped one and not failed; nothing for the shipped folder.
std::optional<StagedUpdate> choose_staged(const std::optional<PythonVersion>& shipped,
                                          const std::vector<StagedUpdate>& staged);

// Staged folders the shipped version has caught up with (the setup upgraded
// the install), and their marks: removed, failures dropped silently.
void remove_superseded(const std::wstring& updates_dir, const std::optional<PythonVersion>& shipped,
                       const std::vector<StagedUpdate>& staged);

// Leftovers of a check cut short (only under the check lock).
void remove_partial_updates(const std::wstring& updates_dir);

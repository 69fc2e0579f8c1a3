#pragma once
// uv installs from its cache by hard link and, where the cache and the venv
// cannot share one (two volumes, FAT32, exFAT), copies instead with an
// English warning; told to copy, it copies without one.
#include <functional>
#include <string>
#include <vector>

#include "conventions/launcher_error.hpp"
#include "conventions/volume_facts.hpp"

struct LinkModeOps {
    std::function<Result<VolumeFacts>(const std::wstring& path)> volume_of;
    // The user's own UV_LINK_MODE, which uv reads as the flag.
    std::function<bool()> user_link_mode;
};

LinkModeOps system_link_mode_ops();

// Whether a volume keeps hard links: NTFS always does (Wine reports NTFS
// without the flag); one that names no file system counts as keeping them.
bool keeps_hard_links(const VolumeFacts& volume);

// What the dependency commands get: {"--link-mode=copy"} where the cache and
// the venv cannot share a hard link, else nothing; nothing as well when the
// user set UV_LINK_MODE or a volume cannot be asked.
std::vector<std::wstring> link_mode_arguments(const LinkModeOps& ops, const std::wstring& cache_dir,
                                              const std::wstring& venv_dir);

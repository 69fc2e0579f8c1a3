#pragma once
// uv.exe out of the downloaded archive and into its place.
#include <string>
#include <string_view>

#include "conventions/launcher_error.hpp"

// Whether an archive entry is the uv executable: after '\' became '/', the
// name is "uv.exe" or ends in "/uv.exe", byte for byte.
bool is_uv_entry_name(std::string_view name);

// Extracts the uv executable from the downloaded archive into the staging
// file and renames it over `uv_exe`; removes the download on success.
Status install_uv_from_archive(const std::wstring& download_file, const std::wstring& staging_file,
                               const std::wstring& uv_exe);

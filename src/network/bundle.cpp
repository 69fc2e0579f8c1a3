/*
 * Finds the offline bundle folder and derives the paths of its uv archive, CPython mirror tree and
 * wheels folder. find_bundle climbs two levels from app_dir and appends "bundle".
 */
#include "network/bundle.hpp"

#include "conventions/long_path.hpp"
#include "conventions/paths.hpp"
#include "conventions/utf.hpp"
#include "network/catalogue.hpp"
#include "platform/files.hpp"

std::wstring Bundle::uv_archive() const { return join_path(dir, to_wide(UV_ASSET)); }
std::wstring Bundle::python_dir() const { return join_path(dir, L"python"); }
std::wstring Bundle::wheels_dir() const { return join_path(dir, L"wheels"); }

std::optional<Bundle> find_bundle(const std::wstring& app_dir) {
    // uv and the lines show the path, and tools mishandle the \\?\ prefix.
    const std::wstring dir = plain_form_path(join_path(parent_path(parent_path(app_dir)), L"bundle"));
    auto metadata = file_metadata(dir);
    // A missing path or a plain file named bundle yields no bundle.
    if (!metadata || !metadata->is_directory()) return std::nullopt;
    return Bundle{dir};
}

#include "storage/data_folder.hpp"

#include "conventions/long_path.hpp"
#include "conventions/paths.hpp"
#include "conventions/utf.hpp"
#include "platform/environment.hpp"
#include "platform/files.hpp"
#include "platform/os_error.hpp"
#include "platform/process.hpp"
#include "platform/text_case.hpp"
#include "storage/directories.hpp"
#include "storage/file_replace.hpp"
#include "storage/source_stamp.hpp"

namespace {

bool refused(const LauncherError& error) {
    auto code = error.os_code();
    return code && (*code == kErrorAccessDenied || *code == kErrorWriteProtect);
}

// A start killed before it wrote the record leaves it empty, and a copied
// folder names the install it came from: either is written again. Two first
// starts may write it at once; each stages its own copy, and a record in
// place afterwards is the other start's, which names the same install.
bool record_install(const std::wstring& folder, const std::string& identity, const DataDirOps& ops) {
    const std::wstring record = join_path(folder, L"install.path");
    if (auto current = ops.read_file(record); current && *current == identity) return true;
    const std::wstring staging = join_path(folder, install_record_staging_name(current_process_id()));
    if (ops.write_file(staging, identity) && ops.replace(staging, record)) return true;
    ops.remove(staging);
    return ops.exists(record);
}

}  // namespace

const DataDirOps& system_data_dir_ops() {
    static const DataDirOps ops{
        ensure_data_dir,
        [](const std::wstring& path) { return path_exists(path); },
        [](const std::wstring& path) { return create_directories(path); },
        [](const std::wstring& path, std::string_view bytes) { return write_file(path, bytes); },
        [](const std::wstring& path) { return read_file(path); },
        [](const std::wstring& source, const std::wstring& target) { return replace_file(source, target); },
        [](const std::wstring& path) { remove_file_quietly(path); },
        [] { return env_var_wide(L"LOCALAPPDATA"); },
        [](const std::wstring& path) { return final_directory_path(path); },
        [](std::wstring_view text) { return upper_case_invariant(text); },
    };
    return ops;
}

std::string install_hash(std::wstring_view upper_case_path) {
    Fnv1a digest;
    for (wchar_t unit : upper_case_path) {
        const auto u = static_cast<std::uint16_t>(unit);
        const char bytes[2] = {static_cast<char>(u & 0xff), static_cast<char>(u >> 8)};
        digest.update(std::string_view(bytes, 2));
    }
    constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    // The top 32 bits: the first 8 digits of the 16-digit form.
    for (int shift = 60; shift >= 32; shift -= 4) text += kHex[(digest.value >> shift) & 0xf];
    return text;
}

std::wstring install_identity_path(const std::wstring& exe_dir, const DataDirOps& ops) {
    auto final = ops.final_path(exe_dir);
    return plain_form_path(final ? *final : exe_dir);
}

Result<DataDirChoice> choose_data_dir(const std::wstring& exe_dir, std::wstring_view identifier,
                                      const DataDirOps& ops) {
    auto beside = ops.create_beside(exe_dir, identifier);
    if (beside) return DataDirChoice{std::move(*beside), false, false};
    if (!refused(beside.error())) return std::unexpected(std::move(beside.error()));

    // Only a valid Unicode value counts, as for the shared folders.
    auto local = ops.local_app_data();
    if (!local || local->empty() || !to_utf8_strict(*local)) return std::unexpected(std::move(beside.error()));
    const std::wstring identity = install_identity_path(exe_dir, ops);
    auto upper = ops.upper_case(identity);
    if (!upper) return std::unexpected(std::move(beside.error()));
    const std::wstring folder = join_path(join_path(*local, L"Kestrova"),
                                          std::wstring(identifier) + L"-" + to_wide(install_hash(*upper)));

    const bool existed = ops.exists(folder);
    if (!ops.create_directories(folder)) return std::unexpected(std::move(beside.error()));
    if (!record_install(folder, display_path(identity), ops)) return std::unexpected(std::move(beside.error()));
    return DataDirChoice{folder, true, !existed};
}

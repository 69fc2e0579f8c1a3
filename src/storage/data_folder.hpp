#pragma once
// Where the data directory goes when the folder beside the exe cannot be
// written (Program Files for a standard user): a folder of this user's own
// under LOCALAPPDATA, named after the install so that one install always
// finds the same folder and two installs never share a venv.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "conventions/launcher_error.hpp"

// The Windows operations the choice runs on; tests script them.
struct DataDirOps {
    // <exe dir>\.kestrova\<identifier>, created (ensure_data_dir).
    std::function<Result<std::wstring>(const std::wstring&, std::wstring_view)> create_beside;
    std::function<bool(const std::wstring&)> exists;
    std::function<Status(const std::wstring&)> create_directories;
    std::function<Status(const std::wstring&, std::string_view)> write_file;
    std::function<Result<std::string>(const std::wstring&)> read_file;
    // Source over target, as replace_file does.
    std::function<Status(const std::wstring&, const std::wstring&)> replace;
    std::function<void(const std::wstring&)> remove;
    std::function<std::optional<std::wstring>()> local_app_data;
    std::function<Result<std::wstring>(const std::wstring&)> final_path;
    std::function<Result<std::wstring>(std::wstring_view)> upper_case;
};
const DataDirOps& system_data_dir_ops();

struct DataDirChoice {
    std::wstring path;
    bool fallback = false;  // under LOCALAPPDATA, not beside the exe
    bool created = false;   // the fallback folder was made by this start: the caller owes a line
};

// The folder beside the exe; when making it is refused (access denied,
// write-protected), <LOCALAPPDATA>\Kestrova\<identifier>-<hash>, with
// install.path naming this install: written when missing, empty or naming
// another folder, staged and renamed into place. Any other failure, or no
// usable fallback, gives the error of the folder beside the exe.
Result<DataDirChoice> choose_data_dir(const std::wstring& executable_dir, std::wstring_view identifier,
                                      const DataDirOps& ops = system_data_dir_ops());

// The fallback folder's suffix for an exe folder given as its final path in
// plain form, already upper-cased: the first 8 of the 16 lower-case hex
// digits of FNV-1a-64 over the text's UTF-16LE bytes.
std::string install_hash(std::wstring_view upper_case_path);

// The exe folder as the fallback knows it (hashed after upper-casing, and
// written to install.path): the plain form of its final path, or the folder
// as given when the OS gives no final path.
std::wstring install_identity_path(const std::wstring& executable_dir, const DataDirOps& ops);

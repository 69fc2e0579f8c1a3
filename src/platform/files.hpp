#pragma once
// File-system operations on wide paths; errors carry the OS code.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "conventions/entry_kind.hpp"
#include "conventions/launcher_error.hpp"
#include "platform/unique_resource.hpp"

// Metadata of whatever is at the path (file, directory, link itself).
Result<FileMetadata> file_metadata(const std::wstring& path);
bool path_exists(const std::wstring& path);

// Creates the directory and every missing parent; an existing one is fine.
Status create_directories(const std::wstring& path);

Result<std::string> read_file(const std::wstring& path);
// Creates or truncates, writes everything, closes.
Status write_file(const std::wstring& path, std::string_view bytes);

// MoveFileExW with MOVEFILE_REPLACE_EXISTING.
Status move_file_replace(const std::wstring& source, const std::wstring& target);
// Rename through an open handle, POSIX semantics, replacing the target.
Status rename_by_handle(const std::wstring& source, const std::wstring& target);
// DeleteFileW.
Status delete_file(const std::wstring& path);
// RemoveDirectoryW: an empty directory, or a directory link itself.
Status remove_directory(const std::wstring& path);
// Delete through an open handle, POSIX semantics, read-only ignored.
Status delete_by_handle(const std::wstring& path);

// The final path of an opened directory (the \\?\ form).
Result<std::wstring> final_directory_path(const std::wstring& path);

// Every entry except "." and "..", as the listing reports them. Fails only
// when the directory cannot be opened; a listing that breaks off part-way
// gives the entries listed before the break.
Result<std::vector<DirectoryEntry>> list_directory(const std::wstring& path);

// The kernel handle of an open File (void*, so this header needs no
// <windows.h>).
struct FileHandleKind {
    using Handle = void*;
    static Handle none() { return nullptr; }
    static void release(Handle h);
};
using FileHandle = UniqueResource<FileHandleKind>;

// A file open for streaming; closed on destruction.
class File {
public:
    static Result<File> open_read(const std::wstring& path);
    static Result<File> create(const std::wstring& path);  // create or truncate

    // Bytes read; 0 at the end.
    Result<std::size_t> read(std::span<std::byte> buffer);
    Status write_all(std::span<const std::byte> bytes);
    Status seek(std::uint64_t offset);
    Result<std::uint64_t> size();
    void close();

private:
    explicit File(FileHandle handle) : handle_(std::move(handle)) {}
    FileHandle handle_;
};

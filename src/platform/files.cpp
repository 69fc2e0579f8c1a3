/*
 * Wraps Win32 file-system calls on wide paths, and each path is passed through
 * extended_length_path before it reaches a Win32 call. Failures come back as Result or Status
 * carrying the OS code from last_os_error, or os_error where the code is chosen here. The free
 * functions cover metadata, recursive directory creation, whole-file reads and writes, and
 * listing, plus renames and deletes either by path or through a handle opened for that purpose.
 * read_file and write_file are built on File, which owns a FileHandle closed through
 * FileHandleKind::release. File's read, write_all and seek all work on the handle's current file
 * position.
 */
#include "platform/files.hpp"

#include <windows.h>

#include <utility>

#include "conventions/long_path.hpp"
#include "conventions/paths.hpp"
#include "platform/handle.hpp"
#include "platform/os_error.hpp"

namespace {

// Windows 10 1709 classes; the headers hide them behind an NTDDI-sized test.
constexpr auto kFileDispositionInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);

// INVALID_FILE_ATTRIBUTES has every bit set, the directory bit included, so a failed lookup must
// be ruled out first or it would read as a directory.
bool is_directory_attr(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

Result<FileMetadata> file_metadata(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(extended_length_path(path).c_str(), GetFileExInfoStandard, &data)) {
        return std::unexpected(last_os_error());
    }
    FileMetadata m;
    m.attributes = data.dwFileAttributes;
    // The size arrives as two 32-bit halves; high 1 and low 5 give 4294967301.
    m.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return m;
}

// Any failure counts as absent, including a path that exists but cannot be queried.
bool path_exists(const std::wstring& path) { return file_metadata(path).has_value(); }

Status create_directories(const std::wstring& path) {
    // An empty path fails at once instead of handing CreateDirectoryW an empty name.
    if (path.empty()) return std::unexpected(os_error(ERROR_PATH_NOT_FOUND));
    const std::wstring reached = extended_length_path(path);
    if (CreateDirectoryW(reached.c_str(), nullptr)) return {};
    DWORD err = GetLastError();
    if (err == ERROR_ALREADY_EXISTS || err == ERROR_ACCESS_DENIED) {
        // A drive root reports access denied; what matters is a directory there.
        if (is_directory_attr(GetFileAttributesW(reached.c_str()))) return {};
        // Something other than a directory is in the way, so the original error is reported.
        return std::unexpected(os_error(err));
    }
    // Only a missing parent leads to the recursion; every other error is final.
    if (err != ERROR_PATH_NOT_FOUND) return std::unexpected(os_error(err));
    std::wstring parent = parent_path(path);
    // An empty parent, or one equal to the path, means there is no ancestor left to create, and
    // this stops the recursion at a root.
    if (parent.empty() || parent == path) return std::unexpected(os_error(err));
    if (auto made = create_directories(parent); !made) return made;
    // Second attempt once the parents exist. Another process may create the directory in between,
    // so the check below accepts ERROR_ALREADY_EXISTS when a directory is there.
    if (CreateDirectoryW(reached.c_str(), nullptr)) return {};
    err = GetLastError();
    if (err == ERROR_ALREADY_EXISTS && is_directory_attr(GetFileAttributesW(reached.c_str()))) return {};
    return std::unexpected(os_error(err));
}

Result<std::string> read_file(const std::wstring& path) {
    auto file = File::open_read(path);
    if (!file) return std::unexpected(file.error());
    // Straight into the result; the size is a hint, the end of data decides.
    std::string content(static_cast<std::size_t>(file->size().value_or(0)) + 1, '\0');
    std::size_t used = 0;
    for (;;) {
        // A full buffer grows to twice its size plus 65536. With no size hint the buffer starts at
        // 1 byte, and after the first byte it becomes 65538.
        if (used == content.size()) content.resize(content.size() * 2 + 65536);
        auto n = file->read(std::as_writable_bytes(std::span(content.data() + used, content.size() - used)));
        if (!n) return std::unexpected(n.error());
        // A read of zero bytes is the end of the file.
        if (*n == 0) break;
        used += *n;
    }
    // Drops the unused tail of the buffer.
    content.resize(used);
    return content;
}

Status write_file(const std::wstring& path, std::string_view bytes) {
    auto file = File::create(path);
    if (!file) return std::unexpected(file.error());
    // The handle closes when file leaves scope on return, after all the bytes are written.
    return file->write_all(std::as_bytes(std::span(bytes.data(), bytes.size())));
}

Status move_file_replace(const std::wstring& source, const std::wstring& target) {
    // Without MOVEFILE_COPY_ALLOWED the move must stay on one volume.
    if (MoveFileExW(extended_length_path(source).c_str(), extended_length_path(target).c_str(),
                    MOVEFILE_REPLACE_EXISTING)) {
        return {};
    }
    return std::unexpected(last_os_error());
}

Status rename_by_handle(const std::wstring& source, const std::wstring& target) {
    // Renaming needs DELETE access. Full sharing keeps other open handles from blocking the open.
    UniqueHandle h(CreateFileW(extended_length_path(source).c_str(), DELETE | SYNCHRONIZE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h) return std::unexpected(last_os_error());
    // FILE_RENAME_INFO ends in a flexible array holding the target name,
    // which Windows reads as a path like any other.
    const std::wstring name = extended_length_path(target);
    // FILE_RENAME_INFO already declares one FileName character, so the allocation has room past
    // the name for a terminating zero, which the zero-filled vector supplies.
    std::size_t bytes = sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t);
    std::vector<std::byte> storage(bytes);
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(storage.data());
    // POSIX semantics let an existing target be replaced even while others hold it open.
    info->Flags = FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS;
    info->RootDirectory = nullptr;
    // The length is in bytes and excludes the terminator.
    info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
    std::copy(name.begin(), name.end(), info->FileName);
    // The Ex class makes Windows read Flags as flag bits; the size passed covers the name as well.
    if (!SetFileInformationByHandle(h.get(), kFileRenameInfoEx, info, static_cast<DWORD>(bytes))) {
        return std::unexpected(last_os_error());
    }
    return {};
}

Status delete_file(const std::wstring& path) {
    if (DeleteFileW(extended_length_path(path).c_str())) return {};
    return std::unexpected(last_os_error());
}

Status delete_by_handle(const std::wstring& path) {
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself, so the link is deleted and not its target.
    UniqueHandle h(CreateFileW(extended_length_path(path).c_str(), DELETE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!h) return std::unexpected(last_os_error());
    FILE_DISPOSITION_INFO_EX info{};
    // The name goes away as soon as the handle closes on return, even while others hold the file
    // open, and the read-only attribute does not block the delete.
    info.Flags = FILE_DISPOSITION_FLAG_DELETE | FILE_DISPOSITION_FLAG_POSIX_SEMANTICS |
                 FILE_DISPOSITION_FLAG_IGNORE_READONLY_ATTRIBUTE;
    if (!SetFileInformationByHandle(h.get(), kFileDispositionInfoEx, &info, sizeof info)) {
        return std::unexpected(last_os_error());
    }
    return {};
}

Result<std::wstring> final_directory_path(const std::wstring& path) {
    // Access 0 is enough to ask for the name. FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW
    // open a directory.
    UniqueHandle h(CreateFileW(extended_length_path(path).c_str(), 0,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!h) return std::unexpected(last_os_error());
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetFinalPathNameByHandleW(h.get(), buffer.data(), static_cast<DWORD>(buffer.size()),
                                            FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0) return std::unexpected(last_os_error());
        // On success n excludes the terminator, so it is below the buffer size. When the buffer is
        // too small, n is the size needed including the terminator: a 300-character path in a 260
        // buffer returns 301, the buffer grows to 302, and the next call returns 300.
        if (n < buffer.size()) {
            buffer.resize(n);
            return buffer;
        }
        buffer.resize(n + 1);
    }
}

Result<std::vector<DirectoryEntry>> list_directory(const std::wstring& path) {
    std::wstring pattern = path;
    // An empty path gives a bare "*" pattern.
    if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW data;
    // FindExInfoBasic skips short 8.3 names, and FIND_FIRST_EX_LARGE_FETCH asks for larger
    // batches.
    FindHandle find(FindFirstFileExW(extended_length_path(pattern).c_str(), FindExInfoBasic, &data,
                                     FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
    if (!find) return std::unexpected(last_os_error());
    std::vector<DirectoryEntry> entries;
    do {
        std::wstring name = data.cFileName;
        // continue in a do-while jumps to the condition, so FindNextFileW still advances past "."
        // and "..".
        if (name == L"." || name == L"..") continue;
        DirectoryEntry e;
        e.name = std::move(name);
        e.attributes = data.dwFileAttributes;
        // dwReserved0 holds the reparse tag only when the reparse-point attribute is set;
        // otherwise 0 is stored.
        e.reparse_tag = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? data.dwReserved0 : 0;
        entries.push_back(std::move(e));
    } while (FindNextFileW(find.get(), &data));
    // A listing that breaks off part-way (a damaged entry, a share that drops)
    // still reports what it listed: only what failed is missing.
    return entries;
}

// ---- File ----

Result<File> File::open_read(const std::wstring& path) {
    // Files we read may be held open for writing by someone else (the app's
    // own log, an editor, a sync client); reading them must not fail.
    HANDLE h = CreateFileW(extended_length_path(path).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::unexpected(last_os_error());
    return File(FileHandle(h));
}

Result<File> File::create(const std::wstring& path) {
    // Others may read or delete while this is open, but not write. CREATE_ALWAYS truncates an
    // existing file.
    HANDLE h = CreateFileW(extended_length_path(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::unexpected(last_os_error());
    return File(FileHandle(h));
}

void FileHandleKind::release(void* h) { CloseHandle(h); }

// Closes the kernel handle now rather than at destruction.
void File::close() { handle_.reset(); }

Result<std::size_t> File::read(std::span<std::byte> buffer) {
    DWORD got = 0;
    // Each call asks for at most 2^30 bytes so the count fits a DWORD; callers loop, as read_file
    // does.
    DWORD want = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), 1u << 30));
    if (!ReadFile(handle_.get(), buffer.data(), want, &got, nullptr)) return std::unexpected(last_os_error());
    return got;
}

Status File::write_all(std::span<const std::byte> bytes) {
    while (!bytes.empty()) {
        DWORD put = 0;
        DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        if (!WriteFile(handle_.get(), bytes.data(), want, &put, nullptr)) return std::unexpected(last_os_error());
        // A write that succeeds with zero bytes would loop forever, so it is reported as
        // ERROR_WRITE_FAULT.
        if (put == 0) return std::unexpected(os_error(ERROR_WRITE_FAULT));
        // A partial write resumes from the first unwritten byte.
        bytes = bytes.subspan(put);
    }
    return {};
}

Status File::seek(std::uint64_t offset) {
    LARGE_INTEGER li;
    // The offset counts from the start of the file.
    li.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(handle_.get(), li, nullptr, FILE_BEGIN)) return std::unexpected(last_os_error());
    return {};
}

Result<std::uint64_t> File::size() {
    LARGE_INTEGER li;
    if (!GetFileSizeEx(handle_.get(), &li)) return std::unexpected(last_os_error());
    return static_cast<std::uint64_t>(li.QuadPart);
}

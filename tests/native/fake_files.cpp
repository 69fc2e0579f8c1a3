// Files and directories in memory, with the error codes Windows gives.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "conventions/entry_kind.hpp"
#include "conventions/paths.hpp"
#include "native/fake_platform.hpp"
#include "platform/files.hpp"
#include "platform/os_error.hpp"
#include "platform/shared_directory.hpp"
#include "platform/volume.hpp"

namespace {

// One entry of the in-memory tree, stored in nodes() under key_of of its path. Directories carry
// null bytes, as create_directories makes them. Files share their bytes with each OpenFile opened
// on them, so a write through a handle shows in the node.
struct Node {
    std::wstring path;  // as created, for listings
    bool directory = false;
    std::shared_ptr<std::string> bytes = std::make_shared<std::string>();
    // A junction whose target is gone: its own attributes answer, it does not open.
    bool dangling = false;
};

// Keys: '/' read as '\', no trailing '\', ASCII letters upper-cased (names
// compare without regard to case, as on NTFS).
std::wstring key_of(std::wstring_view path) {
    // Example: "d:/Work/" becomes D:\WORK, and "d:\" becomes "D:", which is_drive then accepts.
    // Only ASCII letters fold, so names differing in the case of other letters stay distinct keys.
    std::wstring key(path);
    for (auto& c : key) {
        if (c == L'/') c = L'\\';
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    }
    while (key.size() > 1 && key.back() == L'\\') key.pop_back();
    return key;
}

// Every fake file and directory, keyed by key_of. Pointers handed out by find stay valid across
// inserts but not across an erase of their key.
std::map<std::wstring, Node>& nodes() {
    static std::map<std::wstring, Node> all;
    return all;
}

bool is_drive(std::wstring_view key) { return key.size() == 2 && key[1] == L':'; }

const Node* find(std::wstring_view path) {
    auto it = nodes().find(key_of(path));
    return it == nodes().end() ? nullptr : &it->second;
}

// A bare drive such as "D:" counts as a directory without any node, so any drive exists and
// create_directories can stop its recursion there.
bool directory_at(std::wstring_view path) {
    std::wstring key = key_of(path);
    if (is_drive(key)) return true;
    const Node* n = find(key);
    return n && n->directory;
}

// Where a new entry at `path` may go: its parent must be a directory.
Status parent_ready(std::wstring_view path) {
    // The parent comes from parent_path on the key. When there is none, or it is not a directory,
    // the answer is path not found.
    std::wstring parent = parent_path(key_of(path));
    if (parent.empty() || !directory_at(parent)) return std::unexpected(os_error(kErrorPathNotFound));
    return {};
}

// Picks the code a missing entry reports: file not found when its parent directory exists, path
// not found otherwise. Example: with D:\a present, D:\a\b gives file not found, while D:\x\b gives
// path not found.
LauncherError missing(std::wstring_view path) {
    return os_error(parent_ready(path) ? kErrorFileNotFound : kErrorPathNotFound);
}

// What a File handle points at: the node's shared bytes plus a cursor. Readers and writers of one
// node see each other's changes until File::create gives the node new bytes.
struct OpenFile {
    std::shared_ptr<std::string> bytes;
    std::uint64_t position = 0;
};

}  // namespace

namespace fake_platform {
void clear_files() { nodes().clear(); }

// Replaces whatever node the key held with one that is neither file nor directory. file_metadata
// reports it, while read_file and File::open_read treat it as missing.
void add_dangling_link(const std::wstring& path) {
    Node n;
    n.path = path;
    n.dangling = true;
    nodes()[key_of(path)] = n;
}
}  // namespace fake_platform

Result<FileMetadata> file_metadata(const std::wstring& path) {
    // A drive answers as a directory. A dangling link answers as a reparse-point directory of size
    // 0, even though it has no directory flag. A file reports its byte count, and a directory
    // reports size 0.
    if (is_drive(key_of(path))) return FileMetadata{kFileAttributeDirectory, 0};
    const Node* n = find(path);
    if (!n) return std::unexpected(missing(path));
    if (n->dangling) return FileMetadata{kFileAttributeDirectory | kFileAttributeReparsePoint, 0};
    return FileMetadata{n->directory ? kFileAttributeDirectory : 0x80u, n->directory ? 0 : n->bytes->size()};
}

// True for dangling links too, since their metadata answers.
bool path_exists(const std::wstring& path) { return file_metadata(path).has_value(); }

Status create_directories(const std::wstring& path) {
    std::wstring key = key_of(path);
    if (key.empty()) return std::unexpected(os_error(kErrorPathNotFound));
    // An existing directory succeeds, while a file or link at the key fails with already exists.
    // Otherwise the parent is made first: D:\x\y on an empty tree creates D:\x and then D:\x\y.
    // The recursion ends at a drive or at an empty parent.
    if (directory_at(key)) return {};
    if (find(key)) return std::unexpected(os_error(kErrorAlreadyExists));
    std::wstring parent = parent_path(path);
    if (parent.empty()) return std::unexpected(os_error(kErrorPathNotFound));
    if (auto made = create_directories(parent); !made) return made;
    // The node keeps the path as given, for listings, while the map key is normalized.
    nodes()[key] = Node{path, true, nullptr};
    return {};
}

Result<std::string> read_file(const std::wstring& path) {
    const Node* n = find(path);
    // Returns a copy of the content. A dangling link reads as missing, and a directory as access
    // denied.
    if (!n || n->dangling) return std::unexpected(missing(path));
    if (n->directory) return std::unexpected(os_error(kErrorAccessDenied));
    return *n->bytes;
}

Status write_file(const std::wstring& path, std::string_view bytes) {
    // Truncates or creates through File::create, then writes everything. The File closes when it
    // leaves scope.
    auto file = File::create(path);
    if (!file) return std::unexpected(file.error());
    return file->write_all(std::as_bytes(std::span(bytes.data(), bytes.size())));
}

Status move_file_replace(const std::wstring& source, const std::wstring& target) {
    // A directory target is refused and a file target is replaced. A directory source refuses any
    // existing target.
    std::wstring from = key_of(source), to = key_of(target);
    auto it = nodes().find(from);
    if (it == nodes().end()) return std::unexpected(missing(source));
    if (auto ready = parent_ready(target); !ready) return ready;
    if (directory_at(to)) return std::unexpected(os_error(kErrorAccessDenied));
    if (it->second.directory && find(to)) return std::unexpected(os_error(kErrorAlreadyExists));
    Node moved = it->second;
    moved.path = target;
    // A directory takes everything below it along.
    std::map<std::wstring, Node> below;
    // Example: moving D:\A to D:\B rekeys D:\A\C as D:\B\C and rebuilds its stored path from the
    // target plus the tail after the source key's length. Children are erased first and merged
    // back after the moved node, so none stays under the old key.
    for (auto c = nodes().begin(); c != nodes().end();) {
        if (c->first.size() > from.size() && c->first.starts_with(from + L"\\")) {
            Node child = c->second;
            child.path = target + c->second.path.substr(from.size());
            below[to + c->first.substr(from.size())] = child;
            c = nodes().erase(c);
        } else {
            ++c;
        }
    }
    nodes().erase(from);
    nodes()[to] = moved;
    nodes().merge(below);
    return {};
}

Status rename_by_handle(const std::wstring& source, const std::wstring& target) {
    return move_file_replace(source, target);
}

// Takes files and links only. A directory is refused with access denied and is left to
// remove_directory.
Status delete_file(const std::wstring& path) {
    const Node* n = find(path);
    if (!n) return std::unexpected(missing(path));
    if (n->directory) return std::unexpected(os_error(kErrorAccessDenied));
    nodes().erase(key_of(path));
    return {};
}

Status remove_directory(const std::wstring& path) {
    // Checks that the path is a directory, then lets delete_by_handle refuse it if it is not
    // empty.
    if (!directory_at(path)) return std::unexpected(missing(path));
    return delete_by_handle(path);
}

Status delete_by_handle(const std::wstring& path) {
    const Node* n = find(path);
    if (!n) return std::unexpected(missing(path));
    // A directory with any key below it fails with directory not empty. Files and dangling links
    // go at once.
    if (n->directory) {
        std::wstring prefix = key_of(path) + L"\\";
        for (const auto& [k, v] : nodes()) {
            if (k.starts_with(prefix)) return std::unexpected(os_error(kErrorDirNotEmpty));
        }
    }
    nodes().erase(key_of(path));
    return {};
}

// One NTFS volume holds everything.
Result<VolumeFacts> volume_facts(const std::wstring&) {
    // Every path answers with the same fixed volume, whether or not the path exists.
    return VolumeFacts{L"\\\\?\\Volume{fake}\\", 1, 0, L"NTFS"};
}

Result<std::wstring> final_directory_path(const std::wstring& path) {
    // Prefixes the path exactly as given, without normalizing case or slashes.
    if (!directory_at(path)) return std::unexpected(missing(path));
    return L"\\\\?\\" + path;
}

Result<std::vector<DirectoryEntry>> list_directory(const std::wstring& path) {
    if (!directory_at(path)) return std::unexpected(missing(path));
    // Lists direct children only: a key must start with the directory's key plus a separator and
    // hold no further separator. Each name is cut from the stored path after its last slash or
    // backslash, so it keeps its created case. Entries come in key order.
    std::wstring prefix = key_of(path) + L"\\";
    std::vector<DirectoryEntry> entries;
    for (const auto& [k, v] : nodes()) {
        if (!k.starts_with(prefix) || k.find(L'\\', prefix.size()) != std::wstring::npos) continue;
        DirectoryEntry e;
        e.name = v.path.substr(v.path.find_last_of(L"\\/") + 1);
        e.attributes = v.directory ? kFileAttributeDirectory : 0x80u;
        entries.push_back(std::move(e));
    }
    return entries;
}

Result<File> File::open_read(const std::wstring& path) {
    const Node* n = find(path);
    // Dangling links and missing paths report missing(path), and directories report access denied.
    // The cursor starts at 0 on the node's current bytes.
    if (!n || n->dangling) return std::unexpected(missing(path));
    if (n->directory) return std::unexpected(os_error(kErrorAccessDenied));
    return File(FileHandle(new OpenFile{n->bytes, 0}));
}

Result<File> File::create(const std::wstring& path) {
    // Over an existing file the node stays but gets fresh empty bytes, so this also truncates.
    if (auto ready = parent_ready(path); !ready) return std::unexpected(ready.error());
    if (directory_at(path)) return std::unexpected(os_error(kErrorAccessDenied));
    Node& n = nodes()[key_of(path)];
    n.path = path;
    n.directory = false;
    // A reader still open on the old content keeps it, as with a replaced file.
    n.bytes = std::make_shared<std::string>();
    return File(FileHandle(new OpenFile{n.bytes, 0}));
}

// Frees only the OpenFile. The bytes live on while a node or another handle shares them.
void FileHandleKind::release(void* h) { delete static_cast<OpenFile*>(h); }

void File::close() { handle_.reset(); }

Result<std::size_t> File::read(std::span<std::byte> buffer) {
    auto* f = static_cast<OpenFile*>(handle_.get());
    const std::string& bytes = *f->bytes;
    // Example: with 10 bytes, position 8 and a 4-byte buffer, 2 bytes are copied and the position
    // becomes 10. The next read returns 0.
    if (f->position >= bytes.size()) return 0;
    std::size_t n = std::min<std::uint64_t>(buffer.size(), bytes.size() - f->position);
    std::memcpy(buffer.data(), bytes.data() + f->position, n);
    f->position += n;
    return n;
}

Status File::write_all(std::span<const std::byte> bytes) {
    if (bytes.empty()) return {};
    auto* f = static_cast<OpenFile*>(handle_.get());
    std::string& content = *f->bytes;
    // Writing past the end grows the content and zero-fills any gap: seeking to 5 on empty content
    // and then writing 2 bytes leaves 7 bytes, the first 5 zero.
    if (content.size() < f->position + bytes.size()) content.resize(f->position + bytes.size());
    std::memcpy(content.data() + f->position, bytes.data(), bytes.size());
    f->position += bytes.size();
    return {};
}

Status File::seek(std::uint64_t offset) {
    // Any offset is accepted, even one past the end. Reads there return 0, and writes there fill
    // the gap.
    static_cast<OpenFile*>(handle_.get())->position = offset;
    return {};
}

Result<std::uint64_t> File::size() { return static_cast<OpenFile*>(handle_.get())->bytes->size(); }

// Shared folders: a volume that keeps owners, every folder the user's own
// with the list Wine shows for one made with mode 0755: SYSTEM and the user
// may do anything, everyone else read and run.
Result<std::wstring> current_user_sid() { return std::wstring(L"S-1-5-21-0-0-0-1000"); }

Result<FolderFacts> inspect_folder(const std::wstring& path) {
    // Every existing directory answers with the same owner and list, and no second side.
    if (!directory_at(path)) return std::unexpected(missing(path));
    constexpr std::uint8_t inherited_by_all = 0x03;  // files and folders below
    std::vector<AccessEntry> list{{AccessEntry::Kind::allow, inherited_by_all, 0x1f01ff, L"S-1-5-18"},
                                  {AccessEntry::Kind::allow, inherited_by_all, 0x1f01ff, L"S-1-5-21-0-0-0-1000"},
                                  {AccessEntry::Kind::allow, inherited_by_all, 0x1200a9, L"S-1-1-0"}};
    return FolderFacts{FolderSide{true, L"S-1-5-21-0-0-0-1000", std::move(list)}, std::nullopt};
}

// Checks only that the directory exists. Nothing is stored.
Status protect_folder(const std::wstring& path, bool, const std::wstring&) {
    if (!directory_at(path)) return std::unexpected(missing(path));
    return {};
}

Result<bool> create_directory_with_sddl(const std::wstring& path, const std::wstring&) {
    // Answers false for an existing directory and true when it made one. The descriptor text is
    // ignored.
    if (directory_at(path)) return false;
    if (auto made = create_directories(path); !made) return std::unexpected(std::move(made.error()));
    return true;
}

/*
 * Computes a stamp for an application folder: its path plus one 64-bit FNV-1a digest over the
 * source files below it. compute_source_stamp walks the tree through DirectoryListingOps, skipping
 * cache, build and bytecode names, and sorts the relative paths by their UTF-8 components. It then
 * streams each file's header and contents into a single Fnv1a through one 256 KiB buffer.
 * feed_file_contents reads through FileReadOps and hashes each pass on a copy of the digest, so a
 * file whose length shifts mid-read is retried without touching the result. A directory that
 * cannot be listed is silently left out, while a file that cannot be read aborts the whole digest.
 */
#include "storage/source_stamp.hpp"

#include <algorithm>
#include <span>

#include "conventions/ascii.hpp"
#include "conventions/copy_stream.hpp"
#include "conventions/path_order.hpp"
#include "conventions/paths.hpp"
#include "conventions/utf.hpp"
#include "platform/files.hpp"

namespace {

// Names match exactly, with case, apart from the .egg-info suffix; a skipped directory is never
// listed, so nothing below it reaches the digest.
bool skipped_directory(std::string_view name) {
    return name == ".venv" || name == "__pycache__" || name == ".git" || name == "dist" || name == "build" ||
           name.ends_with(".egg-info");
}

// Every other file is kept, hidden files included.
bool skipped_file(std::string_view name) {
    return name == "uv.lock" || name.ends_with(".pyc") || name.ends_with(".pyo");
}

std::wstring relative_to(const std::wstring& path, const std::wstring& root) {
    // The prefix is root joined with an empty name, so a path counts as inside only when it begins
    // with the whole root followed by what join_path puts between components.
    std::wstring prefix = join_path(root, L"");
    // A path must be strictly longer than the prefix, so the result is never empty; a path outside
    // root comes back whole.
    if (path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0) {
        return path.substr(prefix.size());
    }
    return path;
}

// 256 * 1024 = 262144 bytes, allocated once per digest.
constexpr std::size_t kDigestBufferSize = 256 * 1024;

// The file is opened fresh here, which is why the first pass in feed_file_contents does not
// rewind; an open failure is returned as is.
Status feed_file(const std::wstring& path, std::string_view utf8_path, std::span<char> buffer, Fnv1a& digest) {
    auto file = File::open_read(path);
    if (!file) return std::unexpected(std::move(file.error()));
    return feed_file_contents(system_file_read_ops(*file), utf8_path, buffer, digest);
}

}  // namespace

// The lambdas hold `file` by reference, so the returned ops must not be used after that File is
// gone.
FileReadOps system_file_read_ops(File& file) {
    return {
        [&file] { return file.seek(0); },
        [&file] { return file.size(); },
        [&file](std::span<std::byte> buffer) { return file.read(buffer); },
    };
}

// Each pass re-reads the size, hashes the header for that size, then copies bytes until the stream
// ends or more than that size arrives.
Status feed_file_contents(const FileReadOps& file, std::string_view utf8_path, std::span<char> buffer, Fnv1a& digest) {
    for (int attempt = 0; attempt < kDigestReadAttempts; ++attempt) {
        if (attempt > 0) {
            if (auto rewound = file.rewind(); !rewound) return std::unexpected(std::move(rewound.error()));
        }
        auto length = file.size();
        if (!length) return std::unexpected(std::move(length.error()));
        // The pass hashes into a copy, so a dropped pass leaves `digest` exactly as it was.
        Fnv1a pass = digest;
        feed_file_header([&](std::string_view piece) { pass.update(piece); }, utf8_path, *length);
        std::uint64_t seen = 0;
        auto fed = copy_stream(
            file, std::as_writable_bytes(buffer), [&](std::span<const std::byte> piece) -> Result<CopyFlow> {
                // Example: announced 100 bytes, file now 150: once seen passes 100 the copy stops,
                // the crossing piece is not hashed, and 150 != 100 sends it round again; a file
                // that shrank to 80 ends with seen 80 and is also retried.
                if ((seen += piece.size()) > *length) return CopyFlow::enough;
                pass.update(std::string_view(reinterpret_cast<const char*>(piece.data()), piece.size()));
                return CopyFlow::more;
            });
        // A read error from copy_stream is returned at once and is not retried.
        if (!fed) return fed;
        if (seen == *length) {
            digest = pass;
            return {};
        }
    }
    // Reached only after all kDigestReadAttempts passes ended on a length mismatch.
    return std::unexpected(LauncherError::message(kFileKeptChangingText));
}

const DirectoryListingOps& system_directory_listing_ops() {
    // Built on the first call and shared by every later caller.
    static const DirectoryListingOps ops{list_directory};
    return ops;
}

void collect_source_files(const std::wstring& dir, const std::wstring& root, std::vector<std::wstring>& files,
                          const DirectoryListingOps& ops) {
    auto entries = ops.list(dir);
    // An unlisted directory adds nothing; if it is the root, the list stays empty and the digest
    // is the offset basis.
    if (!entries) return;
    for (const auto& entry : *entries) {
        // Skip rules are checked against the UTF-8 form of the name.
        std::string name = to_utf8(entry.name);
        std::wstring path = join_path(dir, entry.name);
        if (entry.is_directory()) {
            if (!skipped_directory(name)) collect_source_files(path, root, files, ops);
        } else if (!skipped_file(name)) {
            files.push_back(relative_to(path, root));
        }
    }
}

void sort_source_files(std::vector<std::wstring>& list) {
    std::vector<std::pair<std::string, std::wstring>> keyed;
    keyed.reserve(list.size());
    // Each path is converted to UTF-8 once, not once per comparison, and the wide path is moved
    // into the pair, then moved back in sorted order.
    for (auto& path : list) keyed.emplace_back(to_utf8(path), std::move(path));
    std::sort(keyed.begin(), keyed.end(),
              [](const auto& a, const auto& b) { return path_components_less<char>(a.first, b.first); });
    for (std::size_t i = 0; i < keyed.size(); ++i) list[i] = std::move(keyed[i].second);
}

Result<std::uint64_t> source_digest(const std::wstring& app_dir, const std::vector<std::wstring>& sorted_files) {
    // One buffer for the whole walk, on this thread.
    std::vector<char> buffer(kDigestBufferSize);
    Fnv1a digest;
    for (const auto& relative : sorted_files) {
        const std::wstring full = join_path(app_dir, relative);
        auto fed = feed_file(full, to_utf8(relative), buffer, digest);
        // Any failure stops the walk; the error gains the file's full display path as context.
        if (!fed) return std::unexpected(std::move(fed.error()).with_context("读取 " + display_path(full) + " 失败"));
    }
    // With no files this is Fnv1a::kOffsetBasis.
    return digest.value;
}

std::string SourceStamp::text() const {
    std::string stamp = to_utf8(app_dir);
    stamp += '\n';
    // Sixteen hex digits cover all 64 bits of the digest.
    append_hex(stamp, digest, 16);
    return stamp;
}

Result<SourceStamp> compute_source_stamp(const std::wstring& app_dir, const DirectoryListingOps& ops) {
    std::vector<std::wstring> files;
    // The folder is both the start of the walk and the root the paths are made relative to.
    collect_source_files(app_dir, app_dir, files, ops);
    sort_source_files(files);
    auto digest = source_digest(app_dir, files);
    if (!digest) return std::unexpected(std::move(digest.error()));
    return SourceStamp{app_dir, *digest};
}

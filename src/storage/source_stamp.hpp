#pragma once
// The application's source files and the digest over them.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "conventions/copy_stream.hpp"
#include "conventions/launcher_error.hpp"
#include "platform/files.hpp"

// 64-bit FNV-1a.
struct Fnv1a {
    static constexpr std::uint64_t kOffsetBasis = 0xcbf29ce484222325ull;
    static constexpr std::uint64_t kPrime = 0x100000001b3ull;
    std::uint64_t value = kOffsetBasis;
    void update(std::string_view bytes) {
        std::uint64_t h = value;
        for (unsigned char b : bytes) h = (h ^ b) * kPrime;
        value = h;
    }
};

// One file's share of the digest input, handed to `feed` piece by piece: the
// relative path as UTF-8, 0x00, the length as 8 little-endian bytes, 0x00,
// then (fed by the caller) the contents.
template <typename Feed>
void feed_file_header(Feed&& feed, std::string_view utf8_path, std::uint64_t length) {
    char bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>((length >> (8 * i)) & 0xff);
    feed(utf8_path);
    feed(std::string_view("\0", 1));
    feed(std::string_view(bytes, 8));
    feed(std::string_view("\0", 1));
}

// The whole record of a file whose contents are in memory.
template <typename Feed>
void feed_file_record(Feed&& feed, std::string_view utf8_path, std::string_view contents) {
    feed_file_header(feed, utf8_path, contents.size());
    feed(contents);
}

// Passes over a file whose length keeps changing before it counts as unreadable.
inline constexpr int kDigestReadAttempts = 3;
inline constexpr char kFileKeptChangingText[] = "文件在读取期间不断变化";

// Feeds one open file's record into `digest`, streaming its contents through
// `buffer`. The record announces the length before the bytes, so a pass whose
// bytes do not match the length it announced is dropped and the file read
// again. `FileLike` offers seek(0), size() and read(bytes) as File does; it
// comes freshly opened, so only a second pass rewinds.
template <typename FileLike>
Status feed_file_contents(FileLike& file, std::string_view utf8_path, std::span<char> buffer, Fnv1a& digest) {
    for (int attempt = 0; attempt < kDigestReadAttempts; ++attempt) {
        if (attempt > 0) {
            if (auto rewound = file.seek(0); !rewound) return std::unexpected(std::move(rewound.error()));
        }
        auto length = file.size();
        if (!length) return std::unexpected(std::move(length.error()));
        Fnv1a pass = digest;
        feed_file_header([&](std::string_view piece) { pass.update(piece); }, utf8_path, *length);
        std::uint64_t seen = 0;
        auto fed = copy_stream(
            file, std::as_writable_bytes(buffer), [&](std::span<const std::byte> piece) -> Result<CopyFlow> {
                if ((seen += piece.size()) > *length) return CopyFlow::enough;
                pass.update(std::string_view(reinterpret_cast<const char*>(piece.data()), piece.size()));
                return CopyFlow::more;
            });
        if (!fed) return fed;
        if (seen == *length) {
            digest = pass;
            return {};
        }
    }
    return std::unexpected(LauncherError::message(kFileKeptChangingText));
}

using DirectoryLister = std::function<Result<std::vector<DirectoryEntry>>(const std::wstring&)>;

// Appends every file below `dir` that the skip rules keep, relative to `root`.
void collect_source_files(const std::wstring& dir, const std::wstring& root, std::vector<std::wstring>& list);
// The same walk over another listing (tests fake what Wine cannot create).
void collect_source_files(const DirectoryLister& lister, const std::wstring& dir, const std::wstring& root,
                          std::vector<std::wstring>& list);

// Ascending by components, each compared as the bytes of its UTF-8 text.
void sort_source_files(std::vector<std::wstring>& list);

// Streams every listed file below `app_dir` in the given order into the
// digest through one fixed buffer, so memory does not grow with file size.
// A file whose length changes while it is read is read again, a few times.
Result<std::uint64_t> source_digest(const std::wstring& app_dir, const std::vector<std::wstring>& sorted_files);

struct SourceStamp {
    std::wstring app_dir;
    std::uint64_t digest = Fnv1a::kOffsetBasis;
    // The directory path as UTF-8, a line feed, 16 lower-case hex digits.
    std::string text() const;
};

// Walk, sort, digest.
Result<SourceStamp> compute_source_stamp(const std::wstring& app_dir, const DirectoryLister& lister = list_directory);

#pragma once
// The application's source files and the digest over them.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// One open file as a digest pass reads it; tests script a file whose length
// changes between passes.
struct FileReadOps {
    std::function<Status()> rewind;
    std::function<Result<std::uint64_t>()> size;
    std::function<Result<std::size_t>(std::span<std::byte> buffer)> read;  // 0 at the end
};
// Over `file`, which outlives the record.
FileReadOps system_file_read_ops(File& file);

// Feeds one open file's record into `digest`, streaming its contents through
// `buffer`. The record announces the length before the bytes, so a pass whose
// bytes do not match the length it announced is dropped and the file read
// again. The file comes freshly opened, so only a second pass rewinds.
Status feed_file_contents(const FileReadOps& file, std::string_view utf8_path, std::span<char> buffer, Fnv1a& digest);

// How the walk lists a directory; tests fake what Wine cannot create.
struct DirectoryListingOps {
    std::function<Result<std::vector<DirectoryEntry>>(const std::wstring& dir)> list;
};
const DirectoryListingOps& system_directory_listing_ops();

// Appends every file below `dir` that the skip rules keep, relative to `root`.
void collect_source_files(const std::wstring& dir, const std::wstring& root, std::vector<std::wstring>& files,
                          const DirectoryListingOps& ops = system_directory_listing_ops());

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
Result<SourceStamp> compute_source_stamp(const std::wstring& app_dir,
                                         const DirectoryListingOps& ops = system_directory_listing_ops());

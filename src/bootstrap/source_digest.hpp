#pragma once
// The application's source files and the digest over them.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.hpp"
#include "platform/launcher_error.hpp"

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
// the contents.
template <typename Feed>
void feed_file_record(Feed&& feed, std::string_view utf8_path, std::string_view bytes) {
    char length[8];
    const std::uint64_t n = bytes.size();
    for (int i = 0; i < 8; ++i) length[i] = static_cast<char>((n >> (8 * i)) & 0xff);
    feed(utf8_path);
    feed(std::string_view("\0", 1));
    feed(std::string_view(length, 8));
    feed(std::string_view("\0", 1));
    feed(bytes);
}

using DirectoryLister = std::function<Result<std::vector<DirectoryEntry>>(const std::wstring&)>;

// Appends every file below `dir` that the skip rules keep, relative to `root`.
void collect_source_files(const std::wstring& dir, const std::wstring& root, std::vector<std::wstring>& list);
// The same walk over another listing (tests fake what Wine cannot create).
void collect_source_files(const DirectoryLister& lister, const std::wstring& dir, const std::wstring& root,
                          std::vector<std::wstring>& list);

// Ascending by components, each compared as the bytes of its UTF-8 text.
void sort_source_files(std::vector<std::wstring>& list);

// Reads every listed file below `app_dir` in the given order into the digest.
Result<std::uint64_t> source_digest(const std::wstring& app_dir, const std::vector<std::wstring>& sorted_files);

struct SourceStamp {
    std::wstring app_dir;
    std::uint64_t digest = Fnv1a::kOffsetBasis;
    // The directory path as UTF-8, a line feed, 16 lower-case hex digits.
    std::string text() const;
};

// Walk, sort, digest.
Result<SourceStamp> compute_source_stamp(const std::wstring& app_dir, const DirectoryLister& lister = list_directory);

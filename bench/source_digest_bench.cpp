// Source digest over a tree against a bare sequential loop that lists the
// tree and reads and hashes its files (FindFirstFile, ReadFile through one
// buffer, FNV-1a, nothing else) and a
// tight in-memory FNV-1a loop over the same bytes, in the same run.
// Usage: source_digest_bench.exe TREE [rounds]
// Prints one line per measure and the ratios.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "storage/source_stamp.hpp"
#include "conventions/paths.hpp"
#include "platform/files.hpp"

namespace {

double now_seconds() {
    LARGE_INTEGER f, c;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c);
    return static_cast<double>(c.QuadPart) / static_cast<double>(f.QuadPart);
}

// Listing the tree with nothing else: every directory enumerated once.
std::size_t bare_walk(const std::wstring& dir) {
    std::size_t files = 0;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileExW((dir + L"\\*").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                   FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) return 0;
    do {
        if (data.cFileName[0] == L'.' && (!data.cFileName[1] || (data.cFileName[1] == L'.' && !data.cFileName[2]))) {
            continue;
        }
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            files += bare_walk(dir + L"\\" + data.cFileName);
        } else {
            ++files;
        }
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return files;
}

// The floor a streaming digest can reach: every file opened, sized, read in
// order through one buffer and hashed with its record header.
bool bare_read_and_hash(const std::wstring& tree, const std::vector<std::wstring>& files, std::uint64_t& out) {
    std::vector<char> buffer(256 * 1024);
    Fnv1a digest;
    for (const auto& relative : files) {
        HANDLE h = CreateFileW(join_path(tree, relative).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (h == INVALID_HANDLE_VALUE) return false;
        LARGE_INTEGER size;
        GetFileSizeEx(h, &size);
        feed_file_header([&](std::string_view piece) { digest.update(piece); }, display_path(relative),
                         static_cast<std::uint64_t>(size.QuadPart));
        DWORD got = 0;
        while (ReadFile(h, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) && got > 0) {
            digest.update(std::string_view(buffer.data(), got));
        }
        CloseHandle(h);
    }
    out = digest.value;
    return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: source_digest_bench TREE [rounds]\n");
        return 2;
    }
    const std::wstring tree = argv[1];
    const int rounds = argc > 2 ? std::max(1, static_cast<int>(std::wcstol(argv[2], nullptr, 10))) : 5;

    // The exact byte stream the digest consumes, gathered once, untimed.
    std::vector<std::wstring> files;
    collect_source_files(tree, tree, files);
    sort_source_files(files);
    std::string stream;
    for (const auto& relative : files) {
        auto bytes = read_file(join_path(tree, relative));
        if (!bytes) {
            std::fprintf(stderr, "cannot read a file of the tree\n");
            return 1;
        }
        feed_file_record([&](std::string_view piece) { stream += piece; }, display_path(relative), *bytes);
    }

    double best_digest = 1e9, best_memory = 1e9, best_walk = 1e9, best_read = 1e9, best_bare = 1e9;
    std::uint64_t from_tree = 0, from_memory = 0, from_bare = 0;
    for (int r = 0; r < rounds; ++r) {
        double t0 = now_seconds();
        auto stamp = compute_source_stamp(tree);
        double t1 = now_seconds();
        if (!stamp) return 1;
        from_tree = stamp->digest;
        best_digest = std::min(best_digest, t1 - t0);

        // Context: the walk alone, and every file read in order on one thread.
        t0 = now_seconds();
        std::vector<std::wstring> walked;
        collect_source_files(tree, tree, walked);
        sort_source_files(walked);
        t1 = now_seconds();
        best_walk = std::min(best_walk, t1 - t0);

        t0 = now_seconds();
        for (const auto& relative : files) {
            if (!read_file(join_path(tree, relative))) return 1;
        }
        t1 = now_seconds();
        best_read = std::min(best_read, t1 - t0);

        // The floor does the same job: list the tree, then read and hash it.
        t0 = now_seconds();
        if (bare_walk(tree) != files.size()) return 1;
        if (!bare_read_and_hash(tree, files, from_bare)) return 1;
        t1 = now_seconds();
        best_bare = std::min(best_bare, t1 - t0);

        t0 = now_seconds();
        Fnv1a tight;
        tight.update(stream);
        t1 = now_seconds();
        from_memory = tight.value;
        best_memory = std::min(best_memory, t1 - t0);
    }
    if (from_tree != from_memory || from_bare != from_memory) {
        std::fprintf(stderr, "digests differ: %016llx vs %016llx\n", static_cast<unsigned long long>(from_tree),
                     static_cast<unsigned long long>(from_memory));
        return 1;
    }
    const double mb = static_cast<double>(stream.size()) / 1e6;
    std::printf("files                %zu\n", files.size());
    std::printf("bytes digested       %.1f MB\n", mb);
    std::printf("source digest        %.3f s  (%.0f MB/s, best of %d)\n", best_digest, mb / best_digest, rounds);
    std::printf("bare list+read+hash  %.3f s  (%.0f MB/s, best of %d)\n", best_bare, mb / best_bare, rounds);
    std::printf("in-memory FNV-1a     %.3f s  (%.0f MB/s, best of %d)\n", best_memory, mb / best_memory, rounds);
    std::printf("  walk and sort      %.3f s\n", best_walk);
    std::printf("  reads in order     %.3f s  (one thread, no digest)\n", best_read);
    std::printf("ratio                %.3f  (digest throughput / bare list, read and hash throughput)\n",
                best_bare / best_digest);
    std::printf("ratio                %.3f  (digest throughput / in-memory throughput)\n", best_memory / best_digest);
    std::printf("RATIO\tsource digest, throughput / bare list-read-and-hash loop\t%.3f\t%.0f vs %.0f MB/s over %.0f MB\n",
                best_bare / best_digest, mb / best_digest, mb / best_bare, mb);
    std::printf("RATIO\tsource digest, throughput / in-memory FNV-1a\t%.3f\t%.0f vs %.0f MB/s over %.0f MB\n",
                best_memory / best_digest, mb / best_digest, mb / best_memory, mb);
    return 0;
}

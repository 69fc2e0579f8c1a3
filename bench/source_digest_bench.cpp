// Source digest over a tree against a tight in-memory FNV-1a loop over the
// same bytes, in the same run. Usage: source_digest_bench.exe TREE [rounds]
// Prints one line per measure and the throughput ratio digest / memory.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "bootstrap/source_digest.hpp"
#include "platform/files.hpp"
#include "storage/paths.hpp"

namespace {

double now_seconds() {
    LARGE_INTEGER f, c;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c);
    return static_cast<double>(c.QuadPart) / static_cast<double>(f.QuadPart);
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

    double best_digest = 1e9, best_memory = 1e9, best_walk = 1e9, best_read = 1e9;
    std::uint64_t from_tree = 0, from_memory = 0;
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

        t0 = now_seconds();
        Fnv1a tight;
        tight.update(stream);
        t1 = now_seconds();
        from_memory = tight.value;
        best_memory = std::min(best_memory, t1 - t0);
    }
    if (from_tree != from_memory) {
        std::fprintf(stderr, "digests differ: %016llx vs %016llx\n", static_cast<unsigned long long>(from_tree),
                     static_cast<unsigned long long>(from_memory));
        return 1;
    }
    const double mb = static_cast<double>(stream.size()) / 1e6;
    std::printf("files                %zu\n", files.size());
    std::printf("bytes digested       %.1f MB\n", mb);
    std::printf("source digest        %.3f s  (%.0f MB/s, best of %d)\n", best_digest, mb / best_digest, rounds);
    std::printf("in-memory FNV-1a     %.3f s  (%.0f MB/s, best of %d)\n", best_memory, mb / best_memory, rounds);
    std::printf("  walk and sort      %.3f s\n", best_walk);
    std::printf("  reads in order     %.3f s  (one thread, no digest)\n", best_read);
    std::printf("ratio                %.3f  (digest throughput / in-memory throughput)\n", best_memory / best_digest);
    std::printf("RATIO\tsource digest, throughput / in-memory FNV-1a\t%.3f\t%.0f vs %.0f MB/s over %.0f MB\n",
                best_memory / best_digest, mb / best_digest, mb / best_memory, mb);
    return 0;
}

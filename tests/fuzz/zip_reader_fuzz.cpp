// The ZIP reader on arbitrary bytes. Besides staying inside its buffers (the
// sanitizers watch that), every entry must read the same whatever the read
// size, and an end must stay an end.
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>

#include "storage/zip_archive.hpp"
#include "platform/files.hpp"

namespace {

constexpr std::size_t kEntryLimit = 16;
constexpr std::size_t kOutputLimit = 256 * 1024;  // per entry: bombs are not the point

struct Outcome {
    std::string bytes;
    bool ended = false;      // read returned 0
    bool truncated = false;  // stopped at kOutputLimit
};

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "property failed: %s\n", what);
    std::abort();
}

Outcome read_entry(ZipArchive& archive, std::size_t index, std::size_t chunk) {
    Outcome o;
    auto entry = archive.open_entry(index);
    if (!entry) return o;
    std::string buffer(chunk, '\0');
    for (;;) {
        auto n = entry->read(std::as_writable_bytes(std::span(buffer.data(), buffer.size())));
        if (!n) return o;
        if (*n > chunk) fail("read reported more bytes than asked for");
        if (*n == 0) break;
        o.bytes.append(buffer.data(), *n);
        if (o.bytes.size() >= kOutputLimit) {
            o.truncated = true;
            return o;
        }
    }
    o.ended = true;
    // Asking again after the end gives the end again, not bytes or an error.
    for (int again = 0; again < 2; ++again) {
        auto n = entry->read(std::as_writable_bytes(std::span(buffer.data(), buffer.size())));
        if (!n || *n != 0) fail("an end did not stay an end");
    }
    return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::wstring path = L"F:\\fuzz\\archive.zip";
    static const bool ready = create_directories(L"F:\\fuzz").has_value();
    if (!ready || !write_file(path, std::string_view(reinterpret_cast<const char*>(data), size))) std::abort();
    auto file = File::open_read(path);
    if (!file) std::abort();
    auto archive = ZipArchive::open(*file);
    if (!archive) return 0;
    for (std::size_t i = 0; i < archive->entry_count() && i < kEntryLimit; ++i) {
        Outcome whole = read_entry(*archive, i, 64 * 1024);
        Outcome bits = read_entry(*archive, i, 7);
        if (whole.truncated || bits.truncated) continue;
        if (whole.ended != bits.ended) fail("read size decided whether an entry ends cleanly");
        if (whole.ended && whole.bytes != bits.bytes) fail("read size changed an entry's bytes");
        // An error may come earlier with large reads, never with other bytes.
        const std::string& shorter = whole.bytes.size() < bits.bytes.size() ? whole.bytes : bits.bytes;
        const std::string& longer = whole.bytes.size() < bits.bytes.size() ? bits.bytes : whole.bytes;
        if (longer.compare(0, shorter.size(), shorter) != 0) fail("read size changed an entry's bytes");
    }
    return 0;
}

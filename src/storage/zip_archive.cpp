/*
 * Reads ZIP archives from an open File. ZipArchive::open finds the classic or ZIP64 end record,
 * bounds-checks the central directory, and parses every entry into ZipEntryInfo, shifting offsets
 * past any leading stub. open_entry checks the entry's local header and data span against
 * data_end_, then builds a State holding the file pointer, input position, running CRC and, for
 * deflate, a raw zlib stream. ZipEntryReader::read dispatches on the method. Every compressed read
 * goes through read_exact at an explicit offset, so readers interleaved on one thread do not
 * disturb one another's position.
 */
#include "storage/zip_archive.hpp"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
// Fixed byte sizes of the ZIP records, counted without their variable-length tails.
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kZip64LocatorSize = 20;
constexpr std::size_t kZip64EndSize = 56;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kLocalSize = 30;
constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflated = 8;
// Compressed input is pulled 32 KiB at a time for deflate entries.
constexpr std::size_t kInputChunk = 32 * 1024;

LauncherError invalid(std::string detail) { return LauncherError::message("invalid Zip archive: " + detail); }
LauncherError unsupported(std::string detail) { return LauncherError::message("unsupported Zip archive: " + detail); }
LauncherError io(std::string detail) { return LauncherError::message("i/o error: " + detail); }
// The OS error stays whole beneath the reader's own root, its code kept.
LauncherError io(const LauncherError& os) {
    // The OS code is kept when present so callers can still test it, and the original message
    // chain is attached beneath as causes.
    LauncherError e =
        os.os_code() ? LauncherError::os(*os.os_code(), "i/o error") : LauncherError::message("i/o error");
    for (const std::string& text : os.chain()) e.cause(text);
    return e;
}

std::uint16_t u16(const std::byte* p) {
    // Little-endian: the bytes 0x50 0x4b decode to 0x4b50; u32 and u64 build on this the same way.
    return static_cast<std::uint16_t>(std::to_integer<unsigned>(p[0]) | std::to_integer<unsigned>(p[1]) << 8);
}
std::uint32_t u32(const std::byte* p) { return u16(p) | static_cast<std::uint32_t>(u16(p + 2)) << 16; }
std::uint64_t u64(const std::byte* p) { return u32(p) | static_cast<std::uint64_t>(u32(p + 4)) << 32; }

// Fills `out` completely from `offset`; a short file is an error.
Status read_exact(File& file, std::uint64_t offset, std::span<std::byte> out) {
    // Seeking on every call means callers never depend on where the file position was left.
    if (auto s = file.seek(offset); !s) return std::unexpected(io(s.error()));
    while (!out.empty()) {
        auto n = file.read(out);
        if (!n) return std::unexpected(io(n.error()));
        // A read that returns 0 before `out` is full means the file is shorter than the offsets
        // claim.
        if (*n == 0) return std::unexpected(io("unexpected end of file"));
        out = out.subspan(*n);
    }
    return {};
}

struct EndRecord {
    // For the ZIP64 case this is the offset of the ZIP64 end record, which is where the directory
    // must end.
    std::uint64_t position = 0;  // where the central directory ends
    std::uint64_t directory_size = 0;
    std::uint64_t directory_offset = 0;
    std::uint64_t entries = 0;
};

LauncherError multi_disk() { return unsupported("Support for multi-disk files is not implemented"); }

// The ZIP64 end record that the locator points to. It lies wholly before the
// locator; its counts, size and offset replace the classic record's.
Result<EndRecord> read_zip64_end(File& file, std::uint64_t locator_position, const std::byte* locator) {
    // The locator's disk field must be 0, and its total-disk count at most 1.
    if (u32(locator + 4) != 0 || u32(locator + 16) > 1) return std::unexpected(multi_disk());
    std::uint64_t offset = u64(locator + 8);
    // Example: a locator at 1000 and an offset of 950 leave 50 bytes, fewer than 56, so the
    // archive is rejected.
    if (offset > locator_position || locator_position - offset < kZip64EndSize) {
        return std::unexpected(invalid("Invalid ZIP64 end of central directory locator"));
    }
    std::byte record[kZip64EndSize];
    if (auto r = read_exact(file, offset, record); !r) return std::unexpected(r.error());
    // The size field counts what follows it: 44 fixed bytes and any extensible data.
    std::uint64_t size = u64(record + 4);
    // The record must also end no later than the locator, that is offset + 12 + size <=
    // locator_position.
    if (u32(record) != kZip64EndSignature || size < kZip64EndSize - 12 || size > locator_position - offset - 12) {
        return std::unexpected(invalid("Invalid ZIP64 end of central directory record"));
    }
    // Both disk numbers must be 0, and the entries on this disk must equal the total entries.
    if (u32(record + 16) != 0 || u32(record + 20) != 0 || u64(record + 24) != u64(record + 32)) {
        return std::unexpected(multi_disk());
    }
    // Fields read: the total entries at +32, the directory size at +40 and the directory offset at
    // +48.
    return EndRecord{offset, u64(record + 40), u64(record + 48), u64(record + 32)};
}

// The last end record whose comment reaches exactly to the end of the file;
// failing that, the last one whose comment fits inside it. A ZIP64 locator
// right before it leads to the ZIP64 end record.
Result<EndRecord> find_end_record(File& file, std::uint64_t file_size) {
    if (file_size < kEndSize) return std::unexpected(invalid("Could not find central directory end"));
    // The comment length is 16-bit, so the record plus its comment fits in the last 22 + 65535 =
    // 65557 bytes.
    std::uint64_t tail_size = std::min<std::uint64_t>(file_size, kEndSize + 0xFFFF);
    std::vector<std::byte> tail(static_cast<std::size_t>(tail_size));
    std::uint64_t tail_start = file_size - tail_size;
    if (auto r = read_exact(file, tail_start, tail); !r) return std::unexpected(r.error());
    std::optional<std::size_t> fallback;
    // Scans backward from the last offset where a whole 22-byte record fits, down to 0 inclusive.
    for (std::size_t i = tail.size() - kEndSize + 1; i-- > 0;) {
        if (u32(&tail[i]) != kEndSignature) continue;
        // Example: a 1000-byte file read whole, with a record at 978 and an empty comment: end = 0
        // + 978 + 22 + 0 = 1000, an exact match.
        std::uint64_t end = tail_start + i + kEndSize + u16(&tail[i + 20]);
        if (end == file_size) {
            fallback = i;
            break;
        }
        // The latest record whose comment ends inside the file is remembered; an exact match found
        // further back still replaces it.
        if (end < file_size && !fallback) fallback = i;
    }
    if (!fallback) return std::unexpected(invalid("Could not find central directory end"));
    const std::uint64_t position = tail_start + *fallback;
    // A locator is looked for only when 20 bytes fit before the record.
    if (position >= kZip64LocatorSize) {
        std::byte locator[kZip64LocatorSize];
        if (auto r = read_exact(file, position - kZip64LocatorSize, locator); !r) return std::unexpected(r.error());
        if (u32(locator) == kZip64LocatorSignature) {
            return read_zip64_end(file, position - kZip64LocatorSize, locator);
        }
    }
    const std::byte* p = &tail[*fallback];
    // The disk numbers must be 0, and the entries on this disk must equal the total.
    if (u16(p + 4) != 0 || u16(p + 6) != 0 || u16(p + 8) != u16(p + 10)) return std::unexpected(multi_disk());
    // Fields read: the directory size at +12, the offset at +16 and the total entries at +10.
    return EndRecord{position, u32(p + 12), u32(p + 16), u16(p + 10)};
}

// Sizes and offset that the entry marks as 0xFFFFFFFF come from its ZIP64
// extra field, in this order.
Status apply_zip64_extra(ZipEntryInfo& e, std::span<const std::byte> extra, bool& offset_wide) {
    bool want_u = e.uncompressed_size == 0xFFFFFFFF, want_c = e.compressed_size == 0xFFFFFFFF;
    offset_wide = e.local_header_offset == 0xFFFFFFFF;
    if (!want_u && !want_c && !offset_wide) return {};
    while (extra.size() >= 4) {
        std::uint16_t id = u16(extra.data()), size = u16(extra.data() + 2);
        // A field that runs past the extra area ends the search, which yields the error below.
        if (size > extra.size() - 4) break;
        auto field = extra.subspan(4, size);
        // Header ID 0x0001 is the ZIP64 extended-information field.
        if (id == 0x0001) {
            auto take = [&](std::uint64_t& v) {
                if (field.size() < 8) return false;
                v = u64(field.data());
                field = field.subspan(8);
                return true;
            };
            // Only the values marked as wide are present, in the order uncompressed, compressed,
            // offset; a field too short for them is an error.
            if ((want_u && !take(e.uncompressed_size)) || (want_c && !take(e.compressed_size)) ||
                (offset_wide && !take(e.local_header_offset))) {
                break;
            }
            return {};
        }
        extra = extra.subspan(4 + size);
    }
    return std::unexpected(invalid("Invalid ZIP64 extra field"));
}

}  // namespace

struct ZipEntryReader::State {
    File* file = nullptr;
    ZipEntryInfo info;
    std::uint64_t input_offset = 0;     // next compressed byte in the file
    std::uint64_t input_remaining = 0;  // compressed bytes not yet read
    // Uncompressed bytes handed out so far; it is checked against the declared size.
    std::uint64_t produced = 0;
    std::uint32_t crc = 0;
    // Set once inflate reports the end of the stream; later reads go straight to finish.
    bool finished = false;
    // The checks run only once, so every read after the end returns 0 without repeating them.
    bool verified = false;
    std::vector<std::byte> input;
    z_stream z{};
    // Set only after inflateInit2 succeeds, so the destructor never ends a stream that was never
    // started.
    bool z_ready = false;

    ~State() {
        if (z_ready) inflateEnd(&z);
    }

    Result<std::size_t> take_input(std::span<std::byte> out) {
        // The read is capped by the compressed bytes left, so it never strays past the entry's
        // data.
        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), input_remaining));
        if (n == 0) return 0;
        if (auto r = read_exact(*file, input_offset, out.first(n)); !r) return std::unexpected(r.error());
        input_offset += n;
        input_remaining -= n;
        return n;
    }

    void count(std::span<const std::byte> bytes) {
        crc = static_cast<std::uint32_t>(
            crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
        produced += bytes.size();
    }

    // Run at the end of the data: the CRC and the size must both match the central directory
    // before 0 is returned.
    Result<std::size_t> finish() {
        if (!verified) {
            if (crc != info.crc32) return std::unexpected(io("Invalid checksum"));
            if (produced != info.uncompressed_size) {
                return std::unexpected(invalid("entry size differs from its declared size"));
            }
            verified = true;
        }
        return 0;
    }

    Result<std::size_t> read_stored(std::span<std::byte> out) {
        auto n = take_input(out);
        if (!n) return n;
        // A zero here means the compressed span is used up, which for stored entries is the end.
        if (*n == 0) return finish();
        count(out.first(*n));
        return n;
    }

    Result<std::size_t> read_deflated(std::span<std::byte> out) {
        if (finished) return finish();
        // Capped at 1 GiB so the length fits zlib's uInt.
        out = out.first(std::min<std::size_t>(out.size(), 1u << 30));
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        // Loops until inflate writes at least one byte or the stream ends, so 0 is never returned
        // mid-stream.
        while (z.avail_out == out.size()) {
            // Input is refilled only once the previous chunk has been fully consumed.
            if (z.avail_in == 0 && input_remaining > 0) {
                auto n = take_input(input);
                if (!n) return std::unexpected(n.error());
                z.next_in = reinterpret_cast<Bytef*>(input.data());
                z.avail_in = static_cast<uInt>(*n);
            }
            uInt in_before = z.avail_in, out_before = z.avail_out;
            int ret = inflate(&z, Z_NO_FLUSH);
            if (ret == Z_STREAM_END) {
                finished = true;
                break;
            }
            // Z_BUF_ERROR only means no progress was possible this round; the check below turns a
            // real stall into an error.
            if (ret != Z_OK && ret != Z_BUF_ERROR) return std::unexpected(io("corrupt deflate stream"));
            // Out of input before the stream's end: the data is cut short.
            if (z.avail_in == in_before && z.avail_out == out_before && input_remaining == 0) {
                return std::unexpected(io("corrupt deflate stream"));
            }
        }
        std::size_t n = out.size() - z.avail_out;
        // Checked before counting, so bytes beyond the declared size are never handed out.
        if (produced + n > info.uncompressed_size) {
            return std::unexpected(invalid("entry larger than its declared size"));
        }
        // Reached when the stream ended without producing anything new in this call.
        if (n == 0) return finish();
        count(out.first(n));
        return n;
    }
};

Result<ZipArchive> ZipArchive::open(File& file) {
    auto size = file.size();
    if (!size) return std::unexpected(io(size.error()));
    auto end = find_end_record(file, *size);
    if (!end) return std::unexpected(end.error());
    // The directory must lie wholly before the end record, and both checks avoid unsigned
    // underflow.
    if (end->directory_size > end->position || end->directory_offset > end->position - end->directory_size) {
        return std::unexpected(invalid("Invalid central directory size or offset"));
    }
    // Bytes before the archive proper (a self-extracting stub) shift every offset.
    std::uint64_t shift = end->position - end->directory_size - end->directory_offset;
    // Example: an end record at 1100, a directory size of 100 and a directory offset of 900 give
    // shift 100 and a directory start of 1000.
    std::uint64_t directory_start = shift + end->directory_offset;
    std::vector<std::byte> directory(static_cast<std::size_t>(end->directory_size));
    if (auto r = read_exact(file, directory_start, directory); !r) return std::unexpected(r.error());

    std::vector<ZipEntryInfo> entries;
    std::size_t pos = 0;
    for (std::uint64_t i = 0; i < end->entries; ++i) {
        // Each fixed header must fit in the directory bytes still unread.
        if (directory.size() - pos < kCentralSize || u32(&directory[pos]) != kCentralSignature) {
            return std::unexpected(invalid("Invalid Central Directory header"));
        }
        const std::byte* p = &directory[pos];
        std::size_t name_len = u16(p + 28), extra_len = u16(p + 30), comment_len = u16(p + 32);
        // The name, extra field and comment must fit as well, or the next header would be read
        // from outside the buffer.
        if (directory.size() - pos - kCentralSize < name_len + extra_len + comment_len) {
            return std::unexpected(invalid("Invalid Central Directory header"));
        }
        ZipEntryInfo e;
        e.made_by = u16(p + 4);
        e.flags = u16(p + 8);
        e.method = u16(p + 10);
        e.crc32 = u32(p + 16);
        e.compressed_size = u32(p + 20);
        e.uncompressed_size = u32(p + 24);
        e.external_attributes = u32(p + 38);
        e.local_header_offset = u32(p + 42);
        e.name.assign(reinterpret_cast<const char*>(p + kCentralSize), name_len);
        bool offset_wide = false;
        auto extra = std::span<const std::byte>(p + kCentralSize + name_len, extra_len);
        if (auto r = apply_zip64_extra(e, extra, offset_wide); !r) return std::unexpected(r.error());
        // The unshifted offset must not exceed the directory's own unshifted offset, so every
        // local header starts before the directory.
        if (e.local_header_offset > directory_start - shift) {
            return std::unexpected(invalid("Invalid local header offset"));
        }
        e.local_header_offset += shift;
        entries.push_back(std::move(e));
        // Moves to the next header; the entry count from the end record bounds the loop.
        pos += kCentralSize + name_len + extra_len + comment_len;
    }
    // data_end_ is the directory start, and all entry data must end at or before it.
    return ZipArchive(file, std::move(entries), directory_start);
}

Result<ZipEntryReader> ZipArchive::open_entry(std::size_t index) {
    if (index >= entries_.size()) return std::unexpected(LauncherError::message("specified file not found in archive"));
    const ZipEntryInfo& e = entries_[index];
    // Flag bit 0 marks an encrypted entry.
    if (e.flags & 1) return std::unexpected(unsupported("Password required to decrypt file"));
    if (e.method != kStored && e.method != kDeflated) {
        return std::unexpected(unsupported("Compression method not supported"));
    }
    // open guarantees offset <= data_end_, so this subtraction cannot wrap.
    if (data_end_ - e.local_header_offset < kLocalSize) return std::unexpected(invalid("Invalid local file header"));
    std::byte header[kLocalSize];
    if (auto r = read_exact(*file_, e.local_header_offset, header); !r) return std::unexpected(r.error());
    if (u32(header) != kLocalSignature) return std::unexpected(invalid("Invalid local file header"));
    // Data begins after the 30-byte local header and its own name (+26) and extra (+28) lengths,
    // which may differ from the central directory's.
    std::uint64_t data_start = e.local_header_offset + kLocalSize + u16(header + 26) + u16(header + 28);
    if (data_start > data_end_ || data_end_ - data_start < e.compressed_size) {
        return std::unexpected(invalid("entry data extends beyond the archive"));
    }
    // A stored entry's two sizes must agree, because read_stored ends when the compressed span
    // runs out while finish checks the uncompressed size.
    if (e.method == kStored && e.compressed_size != e.uncompressed_size) {
        return std::unexpected(invalid("stored entry with differing sizes"));
    }

    auto s = std::make_unique<ZipEntryReader::State>();
    s->file = file_;
    s->info = e;
    s->input_offset = data_start;
    s->input_remaining = e.compressed_size;
    if (e.method == kDeflated) {
        s->input.resize(kInputChunk);
        // Negative window bits select raw deflate, with no zlib header, as ZIP stores it.
        if (inflateInit2(&s->z, -MAX_WBITS) != Z_OK) return std::unexpected(io("cannot start inflate"));
        s->z_ready = true;
    }
    return ZipEntryReader(std::move(s));
}

// The special members are defined here, where State is complete, because unique_ptr must see the
// full type to destroy it.
ZipEntryReader::ZipEntryReader(std::unique_ptr<State> s) : state_(std::move(s)) {}
ZipEntryReader::ZipEntryReader(ZipEntryReader&&) noexcept = default;
ZipEntryReader& ZipEntryReader::operator=(ZipEntryReader&&) noexcept = default;
ZipEntryReader::~ZipEntryReader() = default;

const std::string& ZipEntryReader::name() const { return state_->info.name; }

Result<std::size_t> ZipEntryReader::read(std::span<std::byte> out) {
    // An empty span returns 0 at once, before any check, so a 0 from an empty span does not mean
    // the entry has ended.
    if (out.empty()) return 0;
    return state_->info.method == kStored ? state_->read_stored(out) : state_->read_deflated(out);
}

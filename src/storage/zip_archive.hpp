#pragma once
// A ZIP reader for stored and deflate entries over an open file. Every
// offset and size is checked against the file: a hostile archive yields an
// error, never a read outside its bytes or an endless loop.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "conventions/launcher_error.hpp"
#include "platform/files.hpp"

struct ZipEntryInfo {
    std::string name;  // as stored, no decoding
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t crc32 = 0;
    std::uint64_t compressed_size = 0;
    std::uint64_t uncompressed_size = 0;
    std::uint64_t local_header_offset = 0;  // from the start of the file
    std::uint16_t made_by = 0;              // high byte: the system that wrote it
    std::uint32_t external_attributes = 0;  // that system's file mode or attributes
};

class ZipEntryReader;

class ZipArchive {
public:
    // Reads the central directory. The file must outlive the archive and
    // every entry reader opened from it.
    static Result<ZipArchive> open(File& file);

    std::size_t entry_count() const { return entries_.size(); }
    const ZipEntryInfo& entry(std::size_t index) const { return entries_[index]; }
    // Validates the entry's local header and prepares decompression.
    Result<ZipEntryReader> open_entry(std::size_t index);

private:
    ZipArchive(File& file, std::vector<ZipEntryInfo> entries, std::uint64_t data_end)
        : file_(&file), entries_(std::move(entries)), data_end_(data_end) {}
    File* file_;
    std::vector<ZipEntryInfo> entries_;
    std::uint64_t data_end_;  // entry data lies before the central directory
};

class ZipEntryReader {
public:
    ZipEntryReader(ZipEntryReader&&) noexcept;
    ZipEntryReader& operator=(ZipEntryReader&&) noexcept;
    ~ZipEntryReader();

    const std::string& name() const;
    // Uncompressed bytes; 0 at the end, after the CRC-32 has matched.
    Result<std::size_t> read(std::span<std::byte> out);

    struct State;

private:
    friend class ZipArchive;
    explicit ZipEntryReader(std::unique_ptr<State> s);
    std::unique_ptr<State> state_;
};

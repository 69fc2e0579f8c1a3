/*
 * Builds ZIP archives byte by byte (local headers with data, a central directory and a 22-byte end
 * record) using zlib raw deflate. It also reads ZIP64 archives from the fuzz corpus, then runs
 * install_uv_from_archive on each in a temporary directory. Expectations cover which entry names
 * count as uv.exe, the error chain or the extracted bytes, the console line printed on success,
 * and exactly which of the three Layout names remain afterwards. The ZIP64 tests find the locator
 * and record by offsets from the file's end and patch single fields with set64 and set32 before
 * installing. Broken archives come from truncated_directory and short_entry_count.
 */
#include <gtest/gtest.h>

// Table rows name only the fields that differ from a plain deflate entry.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "bootstrap/uv_install.hpp"
#include "conventions/paths.hpp"
#include "platform/files.hpp"
#include "platform/os_error.hpp"
#include "storage/file_replace.hpp"
#include "support/console_capture.hpp"
#include "support/test_support.hpp"

namespace {

// One archive entry for build_zip. The defaults describe a plain deflate entry with a correct CRC,
// so table rows set only the fields that differ. For example, flags 1 marks the encrypted entry
// and method 12 gives an unsupported method.
struct Entry {
    std::string name;
    std::string data;
    std::uint16_t method = 8;  // 0 stored, 8 deflate
    std::uint16_t flags = 0;
    std::optional<std::uint32_t> crc;  // a wrong CRC when set
    bool damage_deflate = false;
};

// Writes little-endian, low byte first: 0x0102 becomes bytes 02 01. put32 writes the low half,
// then the high half.
void put16(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// Negative window bits give raw deflate with no zlib header or trailer, which is what ZIP method 8
// stores. deflateBound sizes the buffer so one Z_FINISH call can finish, and the string is then
// cut to total_out.
std::string raw_deflate(const std::string& data) {
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, data.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// directory_offset is kept so truncated_directory can cut the bytes part-way through the central
// directory.
struct Built {
    std::string bytes;
    std::size_t directory_offset = 0;
};

// Local headers and data, the central directory, the end record.
Built build_zip(const std::vector<Entry>& entries, const std::string& comment = "") {
    // Local headers and data go straight into b.bytes, while central records collect in a separate
    // string with each one's header offset. The directory is appended only after all data, then
    // followed by the end record.
    Built b;
    std::string directory;
    for (const auto& e : entries) {
        // The CRC is taken over the uncompressed data unless the entry supplies a deliberately
        // wrong one.
        std::uint32_t crc = e.crc.value_or(
            static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), e.data.size())));
        // Any method other than 8 stores the data as is, so a method 12 entry carries plain bytes
        // under an id the reader does not support.
        std::string payload = e.method == 8 ? raw_deflate(e.data) : e.data;
        if (e.damage_deflate) {
            // Block type 3 does not exist: the stream is corrupt from its first bits.
            payload[0] = static_cast<char>(0xFF);
        }
        std::uint32_t offset = static_cast<std::uint32_t>(b.bytes.size());
        // Local header of 30 fixed bytes: signature, version 20, flags, method, zero time and
        // date, CRC, compressed size, uncompressed size, name length and zero extra length.
        put32(b.bytes, 0x04034b50);
        put16(b.bytes, 20);
        put16(b.bytes, e.flags);
        put16(b.bytes, e.method);
        put32(b.bytes, 0);
        put32(b.bytes, crc);
        put32(b.bytes, static_cast<std::uint32_t>(payload.size()));
        put32(b.bytes, static_cast<std::uint32_t>(e.data.size()));
        put16(b.bytes, static_cast<std::uint32_t>(e.name.size()));
        put16(b.bytes, 0);
        b.bytes += e.name;
        b.bytes += payload;

        // Central record of 46 fixed bytes: signature, two versions, flags, method, time and date,
        // CRC, both sizes, name, extra and comment lengths, disk start, internal and external
        // attributes, and finally the local header's offset.
        put32(directory, 0x02014b50);
        put16(directory, 20);
        put16(directory, 20);
        put16(directory, e.flags);
        put16(directory, e.method);
        put32(directory, 0);
        put32(directory, crc);
        put32(directory, static_cast<std::uint32_t>(payload.size()));
        put32(directory, static_cast<std::uint32_t>(e.data.size()));
        put16(directory, static_cast<std::uint32_t>(e.name.size()));
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put32(directory, 0);
        put32(directory, offset);
        directory += e.name;
    }
    b.directory_offset = b.bytes.size();
    b.bytes += directory;
    // End record of 22 bytes before the comment: signature, two zero disk numbers, entry counts
    // for this disk and in total, directory size, directory offset, then comment length and
    // comment.
    put32(b.bytes, 0x06054b50);
    put16(b.bytes, 0);
    put16(b.bytes, 0);
    put16(b.bytes, static_cast<std::uint32_t>(entries.size()));
    put16(b.bytes, static_cast<std::uint32_t>(entries.size()));
    put32(b.bytes, static_cast<std::uint32_t>(directory.size()));
    put32(b.bytes, static_cast<std::uint32_t>(b.directory_offset));
    put16(b.bytes, static_cast<std::uint32_t>(comment.size()));
    b.bytes += comment;
    return b;
}

std::string zip(const std::vector<Entry>& entries, const std::string& comment = "") {
    return build_zip(entries, comment).bytes;
}

// The central directory cut short, the end record kept as it was.
std::string truncated_directory() {
    Built b = build_zip({{"a.txt", "aaa"}, {"uv.exe", "MZ"}});
    // With no comment, the last 22 bytes are exactly the end record.
    std::string end = b.bytes.substr(b.bytes.size() - 22);
    // Only 30 bytes of directory survive, less than one 46-byte record, while the end record still
    // claims the full size at the old offset.
    return b.bytes.substr(0, b.directory_offset + 30) + end;
}

// An end record announcing more entries than the directory holds.
std::string short_entry_count() {
    std::string bytes = zip({{"uv.exe", "MZ"}});
    // The end record starts 22 bytes from the end. Offsets 8 and 10 are the entry counts for this
    // disk and in total, raised to 2 while the directory holds one record. Only the low byte is
    // written because the high byte is already zero.
    std::size_t end = bytes.size() - 22;
    bytes[end + 8] = bytes[end + 10] = 2;
    return bytes;
}

// The explicit length of 5 keeps the embedded zero byte. The 20000 repeated characters make
// deflate shrink the data, and the closing "tail" shows the end of the entry was extracted too.
const std::string kExe = std::string("MZ\x90\0\x03", 5) + std::string(20000, 'x') + "tail";

// The archives that real writers made with a ZIP64 end record; they hold
// this uv.exe (tests/fuzz/make_seeds.py).
std::string seed_exe() {
    // Gives "MZ" plus four runs of every byte value 0 to 255, which is 2 + 1024 = 1026 bytes; the
    // seed archives must hold exactly this.
    std::string exe = "MZ";
    for (int round = 0; round < 4; ++round) {
        for (int b = 0; b < 256; ++b) exe += static_cast<char>(b);
    }
    return exe;
}

std::string seed_archive(const std::string& name) {
    // The source directory macro is pasted in front of the literal. Under Windows the Unix-style
    // path is reached through drive Z: with backslashes.
    std::string path = KESTROVA_SOURCE_DIR "/tests/fuzz/corpus/zip_reader_fuzz/" + name;
#ifdef _WIN32
    path = "Z:" + path;
    std::replace(path.begin(), path.end(), '/', '\\');
#endif
    std::ifstream in(path, std::ios::binary);
    // A missing file reads as an empty string, which each caller rejects with
    // ASSERT_FALSE(archive.empty()).
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Little-endian writes in place with no bounds check; callers pass offsets inside the archive.
void set64(std::string& bytes, std::size_t at, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
void set32(std::string& bytes, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
std::uint64_t get64(const std::string& bytes, std::size_t at) {
    std::uint64_t v = 0;
    // Builds the value from the highest byte down, so bytes 01 00 00 00 00 00 00 00 at the offset
    // read as 1.
    for (int i = 7; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

// Fixed names under one directory. The constant -7 suffix lets the expected leftovers be written
// as literal names.
struct Layout {
    std::wstring dir, download, staging, exe;
    explicit Layout(const std::wstring& d)
        : dir(d), download(join_path(d, L"uv-download-7.zip")), staging(join_path(d, L"uv.exe.tmp-7")),
          exe(join_path(d, L"uv.exe")) {}
};

// A listing failure gives an empty list. Sorting makes comparisons independent of directory order:
// uv-download-7.zip comes before uv.exe.tmp-7 because '-' is below '.'.
std::vector<std::wstring> names_in(const std::wstring& dir) {
    std::vector<std::wstring> names;
    if (auto entries = list_directory(dir)) {
        for (const auto& e : *entries) names.push_back(e.name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// A name matches only when it is exactly uv.exe, case included, either whole or directly after '/'
// or '\'. So ./uv.exe passes, while a trailing slash, surrounding spaces, extra letters or the
// empty name do not.
TEST(EntryName, OnlyUvExeAtTheTopOrAfterASlash) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"uv.exe", true},   {"uv-x86_64-pc-windows-msvc/uv.exe", true}, {"dist\\uv.exe", true},
        {"a/b\\uv.exe", true}, {"UV.EXE", false}, {"uvx.exe", false},  {"xuv.exe", false},
        {"uv.exe/", false},  {"./uv.exe", true},  {" uv.exe", false}, {"uv.exe ", false},
        {"dir/xuv.exe", false}, {"", false},
    };
    for (const auto& [name, match] : cases) EXPECT_EQ(is_uv_entry_name(name), match) << name;
}

TEST(InstallUvFromArchive, ArchivesAndTheirOutcome) {
    // chain holds the expected rendered error, or nothing for success. extracted holds the
    // expected uv.exe bytes, and left holds the sorted names that must remain.
    struct Case {
        const char* name;
        std::string archive;
        std::optional<std::string> chain;  // nothing: success
        std::optional<std::string> extracted;
        std::vector<std::wstring> left;
    };
    // After success only uv.exe remains. Failures found before writing leave only the download,
    // and failures found while extracting (bad CRC, corrupt deflate) also leave the staging file.
    const std::vector<std::wstring> kOnlyExe = {L"uv.exe"};
    const std::vector<std::wstring> kDownloadOnly = {L"uv-download-7.zip"};
    const std::vector<std::wstring> kDownloadAndStaging = {L"uv-download-7.zip", L"uv.exe.tmp-7"};
    const std::vector<Case> cases = {
        {"top level, stored", zip({{"uv.exe", kExe, 0}}), std::nullopt, kExe, kOnlyExe},
        {"in a folder, deflate", zip({{"uvx.exe", "x"}, {"uv-x86_64-pc-windows-msvc/uv.exe", kExe}}), std::nullopt,
         kExe, kOnlyExe},
        {"backslash name", zip({{"dist\\uv.exe", kExe}}), std::nullopt, kExe, kOnlyExe},
        {"empty entry", zip({{"uv.exe", "", 0}}), std::nullopt, "", kOnlyExe},
        {"archive comment", zip({{"uv.exe", kExe}}, "a comment with PK\x05\x06 inside"), std::nullopt, kExe, kOnlyExe},
        {"two matches: the first wins", zip({{"a/uv.exe", "first"}, {"b/uv.exe", "second"}}), std::nullopt, "first",
         kOnlyExe},
        {"a later unreadable entry is never opened", zip({{"uv.exe", kExe}, {"x", "y", 12}}), std::nullopt, kExe,
         kOnlyExe},
        {"near misses only", zip({{"UV.EXE", "a"}, {"uvx.exe", "b"}, {"xuv.exe", "c"}, {"uv.exe/", "", 0}}),
         "解压 uv 失败: zip 中未找到 uv.exe", std::nullopt, kDownloadOnly},
        {"no entries", zip({}), "解压 uv 失败: zip 中未找到 uv.exe", std::nullopt, kDownloadOnly},
        {"encrypted entry first", zip({{"readme.txt", "r", 0, 1}, {"uv.exe", kExe}}),
         "解压 uv 失败: unsupported Zip archive: Password required to decrypt file", std::nullopt, kDownloadOnly},
        {"unsupported method first", zip({{"notes.bz2", "n", 12}, {"uv.exe", kExe}}),
         "解压 uv 失败: unsupported Zip archive: Compression method not supported", std::nullopt, kDownloadOnly},
        {"CRC mismatch, stored", zip({{"uv.exe", kExe, 0, 0, 0x12345678}}), "解压 uv 失败: i/o error: Invalid checksum",
         std::nullopt, kDownloadAndStaging},
        {"CRC mismatch, deflate", zip({{"uv.exe", kExe, 8, 0, 0x12345678}}), "解压 uv 失败: i/o error: Invalid checksum",
         std::nullopt, kDownloadAndStaging},
        {"damaged deflate data", zip({{"uv.exe", kExe, 8, 0, std::nullopt, true}}),
         "解压 uv 失败: i/o error: corrupt deflate stream", std::nullopt, kDownloadAndStaging},
        {"not a ZIP at all", "<html><body>404</body></html>",
         "解压 uv 失败: invalid Zip archive: Could not find central directory end", std::nullopt, kDownloadOnly},
        {"empty file", "", "解压 uv 失败: invalid Zip archive: Could not find central directory end", std::nullopt,
         kDownloadOnly},
        {"truncated central directory", truncated_directory(),
         "解压 uv 失败: invalid Zip archive: Invalid central directory size or offset", std::nullopt, kDownloadOnly},
        {"fewer records than announced", short_entry_count(),
         "解压 uv 失败: invalid Zip archive: Invalid Central Directory header", std::nullopt, kDownloadOnly},
    };
    // Each case gets its own TempDir, so leftovers from one case cannot meet the next. The console
    // is captured so the success line can be checked.
    for (const auto& c : cases) {
        TempDir dir;
        Layout l(dir.path());
        put_file(l.download, c.archive);
        ScopedConsoleCapture console;
        auto r = install_uv_from_archive(l.download, l.staging, l.exe);
        if (c.chain) {
            ASSERT_FALSE(r) << c.name;
            EXPECT_EQ(render_error_chain(r.error()), *c.chain) << c.name;
            // Failures print nothing; only success prints the ready line with the display path of
            // uv.exe.
            EXPECT_EQ(console.text(), "") << c.name;
        } else {
            ASSERT_TRUE(r) << c.name << ": " << render_error_chain(r.error());
            EXPECT_EQ(console.text(), "[Quorrel] uv 就绪: " + display_path(l.exe) + "\n") << c.name;
            EXPECT_EQ(read_file(l.exe).value_or("<missing>"), *c.extracted) << c.name;
        }
        EXPECT_EQ(names_in(l.dir), c.left) << c.name;
    }
}

TEST(InstallUvFromArchive, MissingDownloadIsAnOsErrorUnderTheExtractContext) {
    TempDir dir;
    Layout l(dir.path());
    // No download was written, so opening it fails with the OS error. That error is wrapped under
    // the extract prefix, and the directory stays empty.
    auto r = install_uv_from_archive(l.download, l.staging, l.exe);
    ASSERT_FALSE(r);
    EXPECT_EQ(render_error_chain(r.error()), "解压 uv 失败: " + render_error_chain(os_error(kErrorFileNotFound)));
    EXPECT_EQ(names_in(l.dir), std::vector<std::wstring>{});
}

// A refused rename is a failure only when nothing took the place meanwhile:
// a uv.exe that another launcher placed (and runs, so Windows will not
// replace it) is used as it is.
TEST(InstallUvFromArchive, RefusedRenameUsesAUvExePlacedMeanwhile) {
    // Both runs make the final rename fail. With a directory holding a file at uv.exe, something
    // is already in place and counts as success. With a target in a folder that does not exist,
    // nothing is there and the error stands.
    for (bool placed_meanwhile : {false, true}) {
        SCOPED_TRACE(placed_meanwhile ? "a uv.exe is there" : "nothing is there");
        TempDir dir;
        Layout l(dir.path());
        std::wstring target = l.exe;
        if (placed_meanwhile) {
            // A directory holding a file cannot be replaced by a file.
            ASSERT_TRUE(create_directories(l.exe));
            put_file(join_path(l.exe, L"keep"), "old");
        } else {
            target = join_path(join_path(l.dir, L"missing"), L"uv.exe");
        }
        put_file(l.download, zip({{"uv.exe", kExe}}));
        ScopedConsoleCapture console;
        auto r = install_uv_from_archive(l.download, l.staging, target);
        if (placed_meanwhile) {
            ASSERT_TRUE(r) << render_error_chain(r.error());
            EXPECT_EQ(console.text(), "[Quorrel] uv 就绪: " + display_path(l.exe) + "\n");
            // The directory still holds only uv.exe, with its file untouched: the download and the
            // staging file are gone, and the old content was not replaced.
            EXPECT_EQ(names_in(l.dir), std::vector<std::wstring>{L"uv.exe"});
            EXPECT_EQ(read_file(join_path(l.exe, L"keep")).value_or(""), "old");
        } else {
            ASSERT_FALSE(r);
            ASSERT_TRUE(r.error().os_code().has_value());
            EXPECT_EQ(r.error().chain().front(), "uv 原子落位失败");
            EXPECT_EQ(r.error().chain().size(), 2u);
            EXPECT_EQ(console.text(), "");
            // On this failure the staging file is removed but the download stays, and the error
            // carries an OS code under a two-message chain.
            EXPECT_EQ(names_in(l.dir), std::vector<std::wstring>{L"uv-download-7.zip"});
        }
    }
}

TEST(InstallUvFromArchive, Zip64EndRecordsFromRealWriters) {
    const std::string exe = seed_exe();
    // Three writers times four forms gives twelve seed archives. Each must extract seed_exe and
    // leave only uv.exe.
    for (const char* writer : {"python", "infozip", "bsdtar"}) {
        for (const char* form : {"top_stored", "top_deflate", "folder_stored", "folder_deflate"}) {
            const std::string name = std::string("zip64_end_") + writer + "_" + form + ".zip";
            SCOPED_TRACE(name);
            const std::string archive = seed_archive(name);
            ASSERT_FALSE(archive.empty());
            TempDir dir;
            Layout l(dir.path());
            put_file(l.download, archive);
            ScopedConsoleCapture console;
            auto r = install_uv_from_archive(l.download, l.staging, l.exe);
            ASSERT_TRUE(r) << render_error_chain(r.error());
            EXPECT_EQ(console.text(), "[Quorrel] uv 就绪: " + display_path(l.exe) + "\n");
            EXPECT_EQ(read_file(l.exe).value_or("<missing>"), exe);
            EXPECT_EQ(names_in(l.dir), std::vector<std::wstring>{L"uv.exe"});
        }
    }
}

// The locator and the record it points to are checked like the classic end
// record: whatever they claim, the reader fails with its own error.
TEST(InstallUvFromArchive, DamagedZip64EndRecordsFailWithAReaderError) {
    const std::string good = seed_archive("zip64_end_infozip_folder_deflate.zip");
    ASSERT_GT(good.size(), 98u);
    // Without an archive comment, the 20-byte ZIP64 locator sits just before the 22-byte end
    // record, and its field at offset 8 holds the ZIP64 record's position.
    const std::size_t locator = good.size() - 22 - 20;
    const std::size_t record = static_cast<std::size_t>(get64(good, locator + 8));
    // The record's fixed part is 56 bytes, so it must end right at the locator, and 98 = 56 + 20 +
    // 22 is the smallest file these offsets need.
    ASSERT_EQ(record + 56, locator);
    const std::string kLocator = "解压 uv 失败: invalid Zip archive: Invalid ZIP64 end of central directory locator";
    const std::string kRecord = "解压 uv 失败: invalid Zip archive: Invalid ZIP64 end of central directory record";
    const std::string kBounds = "解压 uv 失败: invalid Zip archive: Invalid central directory size or offset";
    const std::string kHeader = "解压 uv 失败: invalid Zip archive: Invalid Central Directory header";
    const std::string kDisks = "解压 uv 失败: unsupported Zip archive: Support for multi-disk files is not implemented";
    struct Damage {
        const char* name;
        void (*apply)(std::string& bytes, std::size_t locator, std::size_t record);
        const std::string& chain;
    };
    const std::vector<Damage> cases = {
        {"record would overlap the locator", [](auto& b, auto l, auto) { set64(b, l + 8, l - 55); }, kLocator},
        {"record offset past the locator", [](auto& b, auto l, auto) { set64(b, l + 8, l + 1); }, kLocator},
        {"record offset at the top of the range", [](auto& b, auto l, auto) { set64(b, l + 8, ~0ull); }, kLocator},
        {"locator points at a local header", [](auto& b, auto l, auto) { set64(b, l + 8, 0); }, kRecord},
        {"record signature", [](auto& b, auto, auto r) { b[r] = 'X'; }, kRecord},
        {"record size below its fixed part", [](auto& b, auto, auto r) { set64(b, r + 4, 43); }, kRecord},
        {"record size reaching into the locator", [](auto& b, auto, auto r) { set64(b, r + 4, 45); }, kRecord},
        {"record size at the top of the range", [](auto& b, auto, auto r) { set64(b, r + 4, ~0ull); }, kRecord},
        {"directory larger than the file", [](auto& b, auto, auto r) { set64(b, r + 40, r + 1); }, kBounds},
        {"directory offset that wraps", [](auto& b, auto, auto r) { set64(b, r + 48, ~0ull - 1); }, kBounds},
        {"directory size that wraps", [](auto& b, auto, auto r) { set64(b, r + 40, ~0ull - 1); }, kBounds},
        {"more entries than recorded", [](auto& b, auto, auto r) { set64(b, r + 24, 2); set64(b, r + 32, 2); }, kHeader},
        {"an entry count near the top", [](auto& b, auto, auto r) { set64(b, r + 24, ~0ull); set64(b, r + 32, ~0ull); }, kHeader},
        {"locator on another disk", [](auto& b, auto l, auto) { set32(b, l + 4, 1); }, kDisks},
        {"two disks in all", [](auto& b, auto l, auto) { set32(b, l + 16, 2); }, kDisks},
        {"record on another disk", [](auto& b, auto, auto r) { set32(b, r + 16, 1); }, kDisks},
        {"directory on another disk", [](auto& b, auto, auto r) { set32(b, r + 20, 1); }, kDisks},
        {"entries split over disks", [](auto& b, auto, auto r) { set64(b, r + 24, 0); }, kDisks},
    };
    // Each damage applies to a fresh copy of the good archive, and only the download must remain
    // afterwards.
    for (const auto& c : cases) {
        std::string bytes = good;
        c.apply(bytes, locator, record);
        TempDir dir;
        Layout l(dir.path());
        put_file(l.download, bytes);
        ScopedConsoleCapture console;
        auto r = install_uv_from_archive(l.download, l.staging, l.exe);
        ASSERT_FALSE(r) << c.name;
        EXPECT_EQ(render_error_chain(r.error()), c.chain) << c.name;
        EXPECT_EQ(names_in(l.dir), std::vector<std::wstring>{L"uv-download-7.zip"}) << c.name;
    }
}

// Every truncation and every single-byte change of a small archive, classic
// or with a ZIP64 end record, ends in success or an extraction error, with
// nothing written but the three names.
TEST(InstallUvFromArchive, HostileVariantsNeverEscapeOrCrash) {
    // Two base archives: a built classic one with the comment "c", and an infozip seed with a
    // ZIP64 end record.
    for (const std::string& good :
         {zip({{"a.txt", std::string(300, 'a')}, {"d/uv.exe", kExe.substr(0, 500)}}, "c"),
          seed_archive("zip64_end_infozip_folder_deflate.zip")}) {
        ASSERT_FALSE(good.empty());
        std::vector<std::string> variants;
        // Every prefix shorter than the whole archive, from zero bytes up, plus each byte set to
        // 0xFF and to 0x00, gives close to three variants per byte.
        for (std::size_t n = 0; n < good.size(); ++n) variants.push_back(good.substr(0, n));
        for (std::size_t i = 0; i < good.size(); ++i) {
            for (char v : {'\xFF', '\x00'}) {
                std::string bad = good;
                // A byte already holding the value would repeat the good archive, so it is
                // skipped.
                if (bad[i] == v) continue;
                bad[i] = v;
                variants.push_back(bad);
            }
        }
        TempDir dir;
        Layout l(dir.path());
        for (std::size_t i = 0; i < variants.size(); ++i) {
            put_file(l.download, variants[i]);
            ScopedConsoleCapture console;
            auto r = install_uv_from_archive(l.download, l.staging, l.exe);
            if (!r) {
                // Any failure must still have the extract prefix as its first message.
                EXPECT_EQ(r.error().chain().front(), "解压 uv 失败") << i;
            }
            for (const auto& name : names_in(l.dir)) {
                EXPECT_TRUE(name == L"uv.exe" || name == L"uv-download-7.zip" || name == L"uv.exe.tmp-7") << i;
            }
            // One TempDir serves every variant. Removing the staging file and uv.exe lets each run
            // start with only the download, which put_file overwrites.
            remove_file_quietly(l.staging);
            remove_file_quietly(l.exe);
        }
    }
}

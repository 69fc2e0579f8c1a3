// Windows' own upper-casing, which names the data directory's fallback, and
// the fallback's install.path on the real file system.
#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "conventions/paths.hpp"
#include "conventions/utf.hpp"
#include "platform/files.hpp"
#include "platform/os_error.hpp"
#include "platform/text_case.hpp"
#include "storage/data_folder.hpp"
#include "support/test_support.hpp"

// Each UTF-16 unit maps on its own: é, ω and ж take single-unit capitals, ß stays because its
// capital is not one unit, and Chinese and empty text pass unchanged.
TEST(UpperCaseInvariant, MapsUnitByUnitAsTheFileSystemDoes) {
    struct Case {
        std::wstring text, upper;
    };
    // é ω ж to their capitals; ß has no single-unit capital and stays; Chinese has no case.
    for (const Case& c : {Case{L"c:\\Program Files\\quorrel", L"C:\\PROGRAM FILES\\QUORREL"},
                          Case{L"p:\\\x00e9\x03c9\x0436\x00df", L"P:\\\x00c9\x03a9\x0416\x00df"},
                          Case{L"P:\\\x53ea\x8bfb \x5b89\x88c5", L"P:\\\x53ea\x8bfb \x5b89\x88c5"},
                          Case{L"", L""}}) {
        auto upper = upper_case_invariant(c.text);
        ASSERT_TRUE(upper);
        EXPECT_EQ(*upper, c.upper);
    }
}

namespace {

// A start whose folder beside the exe is refused, on the real file system
// otherwise: the fallback goes under `local`, named after `exe`.
struct RefusedBeside {
    // exe is the install folder and local is what the LOCALAPPDATA seam returns; both are real
    // directories.
    TempDir exe, local;
    // Real operations, with only create_beside and local_app_data replaced in the constructor.
    DataDirOps ops = system_data_dir_ops();

    RefusedBeside() {
        // Always refused with access denied, one of the codes that lets the fallback be used.
        ops.create_beside = [](const std::wstring&, std::wstring_view) -> Result<std::wstring> {
            return std::unexpected(LauncherError::os(kErrorAccessDenied, "denied"));
        };
        // Captures this, so a RefusedBeside must not be copied or moved while its ops are in use.
        ops.local_app_data = [this] { return std::optional<std::wstring>(local.path()); };
    }
    // The text install.path must hold: the install's identity path, rendered for display.
    std::string identity() const { return display_path(install_identity_path(exe.path(), ops)); }
    // The fallback folder derived independently of choose_data_dir: local\Kestrova\quorrel- plus
    // the hash of the upper-cased identity path.
    std::wstring folder() const {
        return local / (L"Kestrova\\quorrel-" + to_wide(install_hash(*upper_case_invariant(
                                                    install_identity_path(exe.path(), ops)))));
    }
    // A missing or unreadable folder lists as empty.
    std::vector<std::wstring> names() const {
        std::vector<std::wstring> out;
        for (const auto& entry : list_directory(folder()).value_or(std::vector<DirectoryEntry>{})) {
            out.push_back(entry.name);
        }
        return out;
    }
};

}  // namespace

// The fallback folder and a record already exist. After the call the record names this install,
// created is false, and install.path is the only entry, so no staging file is left.
TEST(FallbackRecord, AnEmptyOrForeignRecordIsWrittenAgain) {
    struct Case {
        const char* name;
        std::string before;
    };
    for (const Case& c : {Case{"empty, its start killed before writing", ""},
                          Case{"naming another install", "C:\\\xe5\x85\xb6\xe4\xbb\x96\\Quorrel"},
                          Case{"naming this one", "<identity>"}}) {
        SCOPED_TRACE(c.name);
        RefusedBeside start;
        ASSERT_TRUE(create_directories(start.folder()));
        // "<identity>" is replaced at run time because the temporary install path is only known
        // then.
        const std::string before = c.before == "<identity>" ? start.identity() : c.before;
        put_file(start.folder() + L"\\install.path", before);
        auto chosen = choose_data_dir(start.exe.path(), L"quorrel", start.ops);
        ASSERT_TRUE(chosen) << render_error_chain(chosen.error());
        EXPECT_EQ(chosen->path, start.folder());
        EXPECT_FALSE(chosen->created);
        EXPECT_EQ(read_file(start.folder() + L"\\install.path").value_or("<none>"), start.identity());
        EXPECT_EQ(start.names(), std::vector<std::wstring>{L"install.path"});
    }
}

// Another start creates the record just after this one saw it missing and keeps it open and empty.
// This start must still succeed and leave only install.path. The record ends up with the other
// start's bytes, which name the same install.
TEST(FallbackRecord, ARecordAnotherFirstStartIsWritingCountsAsWritten) {
    RefusedBeside start;
    const std::wstring record = start.folder() + L"\\install.path";
    // The other start creates the record just after this one found it
    // missing, and is still writing it.
    std::optional<File> other;
    auto race = [&] {
        // Runs once; later calls return false so the real checks take over.
        if (other) return false;
        auto created = File::create(record);
        EXPECT_TRUE(created);
        if (created) other.emplace(std::move(*created));
        return true;
    };
    auto exists = start.ops.exists;
    start.ops.exists = [&, exists](const std::wstring& path) {
        // Only the first query for the record is answered "missing", and that same query makes the
        // other start's file appear.
        if (path == record && race()) return false;
        return exists(path);
    };
    auto write = start.ops.write_file;
    start.ops.write_file = [&, write](const std::wstring& path, std::string_view bytes) {
        // Triggers the race even if exists was never asked about the record; after the first run
        // it does nothing.
        race();
        return write(path, bytes);
    };
    auto chosen = choose_data_dir(start.exe.path(), L"quorrel", start.ops);
    ASSERT_TRUE(chosen) << render_error_chain(chosen.error());
    EXPECT_EQ(chosen->path, start.folder());
    ASSERT_TRUE(other);
    const std::string identity = start.identity();
    // The other start finishes writing, and reset closes its handle, before the record is read
    // back.
    ASSERT_TRUE(other->write_all(std::as_bytes(std::span(identity.data(), identity.size()))));
    other.reset();
    EXPECT_EQ(read_file(record).value_or("<none>"), start.identity());
    EXPECT_EQ(start.names(), std::vector<std::wstring>{L"install.path"});
}

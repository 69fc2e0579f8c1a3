// The data directory's fallback under LOCALAPPDATA, through a scripted seam:
// which failures lead there, the folder's name, install.path, the line owed,
// and the report's hint naming the folder in use.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "bootstrap/announced_steps.hpp"
#include "bootstrap/entry.hpp"
#include "platform/process.hpp"
#include "storage/data_folder.hpp"
#include "support/console_capture.hpp"

namespace {

const std::wstring kExeDir = L"C:\\Program Files\\Quorrel";
// What create_beside returns when beside_error is unset, so the beside folder is chosen.
const std::wstring kBeside = L"C:\\Program Files\\Quorrel\\.kestrova\\quorrel";
// What the LOCALAPPDATA seam returns by default; kFallback sits under it.
const std::wstring kLocal = L"C:\\Users\\u\\AppData\\Local";
// FNV-1a-64 of L"C:\\PROGRAM FILES\\QUORREL" as UTF-16LE: 50674f946daad827.
const std::wstring kFallback = L"C:\\Users\\u\\AppData\\Local\\Kestrova\\quorrel-50674f94";

// The exact error create_beside fails with for a code. Tests compare against it to show that a
// failed fallback hands back the beside folder's own error, not the fallback step's.
LauncherError os_failure(std::uint32_t code) {
    return LauncherError::os(code, "system text (os error " + std::to_string(code) + ")")
        .with_context("无法创建数据目录 C:\\Program Files\\Quorrel\\.kestrova\\quorrel");
}

// A file system of the listed paths, the beside folder's outcome given.
struct World {
    // Unset means the beside folder is made; otherwise this is the OS code it is refused with.
    std::optional<std::uint32_t> beside_error;
    // nullopt means LOCALAPPDATA is unset; an empty or non-Unicode value is given as text.
    std::optional<std::wstring> local = kLocal;
    // Directories that exist; the create seam adds to it.
    std::set<std::wstring> present;
    std::map<std::wstring, std::string> files;  // there before the start, with their bytes
    bool create_fails = false;
    bool write_fails = false;
    bool replace_fails = false;
    bool final_path_fails = false;
    bool upper_fails = false;
    std::map<std::wstring, std::string> written;  // by this start, once renamed into place
    // Directories made by the create seam, in call order.
    std::vector<std::wstring> created;
    // Paths passed to the remove seam, in call order.
    std::vector<std::wstring> removed;

    // The lambdas capture this, so the World must outlive the returned DataDirOps; each test keeps
    // w alive across choose_data_dir.
    DataDirOps ops() {
        return {
            [this](const std::wstring& exe_dir, std::wstring_view id) -> Result<std::wstring> {
                // choose_data_dir must pass the exe folder and id through unchanged.
                EXPECT_EQ(exe_dir, kExeDir);
                EXPECT_EQ(id, L"quorrel");
                if (beside_error) return std::unexpected(os_failure(*beside_error));
                return kBeside;
            },
            [this](const std::wstring& path) {
                // A path exists if it is a directory, a file there before the start, or one this
                // start has written.
                return present.contains(path) || files.contains(path) || written.contains(path);
            },
            [this](const std::wstring& path) -> Status {
                // A failed create records nothing, so created stays empty.
                if (create_fails) return std::unexpected(LauncherError::os(5, "denied"));
                created.push_back(path);
                present.insert(path);
                return {};
            },
            [this](const std::wstring& path, std::string_view bytes) -> Status {
                if (write_fails) return std::unexpected(LauncherError::os(5, "denied"));
                // Writes land in `written` under the staging name; only replace moves them to
                // their final name.
                written[path] = std::string(bytes);
                return {};
            },
            [this](const std::wstring& path) -> Result<std::string> {
                // This start's own writes shadow files that were there before.
                if (written.contains(path)) return written[path];
                if (files.contains(path)) return files[path];
                return std::unexpected(LauncherError::os(2, "missing"));
            },
            [this](const std::wstring& source, const std::wstring& target) -> Status {
                if (replace_fails) return std::unexpected(LauncherError::os(5, "denied"));
                // Moves the staged bytes to the target and drops the source, so after a successful
                // rename `written` holds only the final record.
                written[target] = written[source];
                written.erase(source);
                return {};
            },
            [this](const std::wstring& path) {
                // Dropping the path from `written` leaves no staging file behind after a failed
                // rename.
                written.erase(path);
                removed.push_back(path);
            },
            [this] { return local; },
            [this](const std::wstring& path) -> Result<std::wstring> {
                if (final_path_fails) return std::unexpected(LauncherError::os(2, "missing"));
                // The OS spells the folder as it was created.
                EXPECT_EQ(path, kExeDir);
                return L"\\\\?\\C:\\Program Files\\Quorrel";
            },
            [this](std::wstring_view text) -> Result<std::wstring> {
                // Code 87 makes the name impossible to compute; the "no case mapping" case expects
                // the beside error back.
                if (upper_fails) return std::unexpected(LauncherError::os(87, "bad"));
                std::wstring out(text);
                // ASCII-only upper-casing, enough for kExeDir; the real mapping is covered by the
                // Wine test.
                for (wchar_t& c : out) {
                    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
                }
                return out;
            },
        };
    }
};

}  // namespace

// install_hash keeps the top 32 bits of the 64-bit FNV-1a, as eight hex digits. Each UTF-16 unit
// feeds its low byte then its high byte. The empty string mixes in nothing, so it gives
// "cbf29ce4", the top half of the FNV offset basis.
TEST(DataFolder, HashIsTheTopHalfOfFnv1aOverUtf16LittleEndian) {
    struct Case {
        std::wstring upper;
        std::string hash;
    };
    for (const Case& c : {Case{L"C:\\PROGRAM FILES\\QUORREL", "50674f94"},
                          // P:\只读 安装\QUORREL: two bytes per unit, low byte first.
                          Case{L"P:\\\x53ea\x8bfb \x5b89\x88c5\\QUORREL", "72ec04b9"},
                          Case{L"", "cbf29ce4"}}) {
        EXPECT_EQ(install_hash(c.upper), c.hash);
    }
}

// Only codes 5 and 19 lead to LOCALAPPDATA; 3, 183 and 32 return the beside error as is. The
// fallback also needs LOCALAPPDATA to be set, non-empty and valid Unicode, and it needs the folder
// created, the case mapping, the record written and the record renamed. Any failure there returns
// the beside folder's error.
TEST(DataFolder, OnlyARefusedFolderBesideTheExeLeadsToTheFallback) {
    struct Case {
        const char* name;
        std::optional<std::uint32_t> beside_error;
        std::optional<std::wstring> local;
        bool create_fails, write_fails, upper_fails;
        std::optional<std::wstring> chosen;  // nothing: the beside folder's error
        bool fallback;
        bool replace_fails = false;
    };
    // A lone high surrogate, so this LOCALAPPDATA cannot be converted to UTF-8.
    const std::wstring lone_surrogate(1, static_cast<wchar_t>(0xD800));
    const std::vector<Case> cases{
        {"beside made", std::nullopt, kLocal, false, false, false, kBeside, false},
        {"access denied", 5, kLocal, false, false, false, kFallback, true},
        {"write-protected", 19, kLocal, false, false, false, kFallback, true},
        {"path not found", 3, kLocal, false, false, false, std::nullopt, false},
        {"already a file", 183, kLocal, false, false, false, std::nullopt, false},
        {"sharing violation", 32, kLocal, false, false, false, std::nullopt, false},
        {"no LOCALAPPDATA", 5, std::nullopt, false, false, false, std::nullopt, false},
        {"empty LOCALAPPDATA", 5, L"", false, false, false, std::nullopt, false},
        {"LOCALAPPDATA not Unicode", 5, L"C:\\" + lone_surrogate, false, false, false, std::nullopt, false},
        {"fallback not creatable", 5, kLocal, true, false, false, std::nullopt, false},
        {"install.path not writable", 5, kLocal, false, true, false, std::nullopt, false},
        {"no case mapping", 5, kLocal, false, false, true, std::nullopt, false},
        {"install.path not renamed into place", 5, kLocal, false, false, false, std::nullopt, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        w.beside_error = c.beside_error;
        w.local = c.local;
        w.create_fails = c.create_fails;
        w.write_fails = c.write_fails;
        w.upper_fails = c.upper_fails;
        w.replace_fails = c.replace_fails;
        // w outlives the call, as the captured lambdas require.
        auto chosen = choose_data_dir(kExeDir, L"quorrel", w.ops());
        if (!c.chosen) {
            ASSERT_FALSE(chosen);
            // The original refusal surfaces even when a later fallback step was what failed.
            EXPECT_EQ(chosen.error(), os_failure(*c.beside_error));
            continue;
        }
        ASSERT_TRUE(chosen);
        EXPECT_EQ(chosen->path, *c.chosen);
        EXPECT_EQ(chosen->fallback, c.fallback);
        // No case pre-creates the fallback, so each chosen fallback was made by this start.
        EXPECT_EQ(chosen->created, c.fallback);
        if (c.fallback) {
            // Exactly one folder is made, and the record holds the exe folder as plain text.
            EXPECT_EQ(w.created, std::vector<std::wstring>{kFallback});
            EXPECT_EQ(w.written, (std::map<std::wstring, std::string>{
                                     {kFallback + L"\\install.path", "C:\\Program Files\\Quorrel"}}));
        } else {
            // Taking the beside folder or returning its error leaves the file system untouched.
            EXPECT_TRUE(w.created.empty());
            EXPECT_TRUE(w.written.empty());
        }
    }
}

// An existing fallback is reused without creating anything, so created is false. Only a lost
// record is written again, which gives one file.
TEST(DataFolder, AnExistingFallbackIsUsedAsItIsAndGetsAMissingInstallPath) {
    struct Case {
        const char* name;
        bool record_present;
    };
    for (Case c : {Case{"complete", true}, Case{"record lost", false}}) {
        SCOPED_TRACE(c.name);
        World w;
        w.beside_error = 5;
        w.present = {kFallback};
        if (c.record_present) w.files[kFallback + L"\\install.path"] = "C:\\Program Files\\Quorrel";
        auto chosen = choose_data_dir(kExeDir, L"quorrel", w.ops());
        ASSERT_TRUE(chosen);
        EXPECT_EQ(chosen->path, kFallback);
        EXPECT_TRUE(chosen->fallback);
        EXPECT_FALSE(chosen->created);
        EXPECT_EQ(w.written.size(), c.record_present ? 0u : 1u);
    }
}

// The record is rewritten when it is missing, empty, or names another install, and is kept when it
// already names this one. removed stays empty because each staged write was renamed into place.
TEST(DataFolder, TheRecordIsWrittenAgainUnlessItNamesThisInstall) {
    struct Case {
        const char* name;
        std::optional<std::string> before;
        bool written;
    };
    const std::vector<Case> cases{
        {"missing", std::nullopt, true},
        {"empty: its start was killed before writing", "", true},
        {"naming another install", "C:\\\xe5\x85\xb6\xe4\xbb\x96\\Quorrel", true},
        {"naming this install", "C:\\Program Files\\Quorrel", false},
    };
    const std::wstring record = kFallback + L"\\install.path";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        w.beside_error = 5;
        w.present = {kFallback};
        if (c.before) w.files[record] = *c.before;
        auto chosen = choose_data_dir(kExeDir, L"quorrel", w.ops());
        ASSERT_TRUE(chosen);
        EXPECT_EQ(chosen->path, kFallback);
        const std::map<std::wstring, std::string> placed{{record, "C:\\Program Files\\Quorrel"}};
        const std::map<std::wstring, std::string> untouched;
        EXPECT_EQ(w.written, c.written ? placed : untouched);
        EXPECT_TRUE(w.removed.empty());
    }
}

// Both starts found the record missing. This one's rename to install.path fails after the other
// start has put its record there, with the same install named. That counts as success. With no
// record in place, the beside error comes back. The staging file, install.path.tmp-<pid>, is
// removed either way.
TEST(DataFolder, ARecordInPlaceAfterAFailedRenameIsAnotherFirstStartsAndCounts) {
    const std::wstring record = kFallback + L"\\install.path";
    const std::wstring staging = kFallback + L"\\install.path.tmp-" + std::to_wstring(current_process_id());
    struct Case {
        const char* name;
        bool in_place_after;
    };
    for (Case c : {Case{"the other start's record in place", true}, Case{"no record at all", false}}) {
        SCOPED_TRACE(c.name);
        World w;
        w.beside_error = 5;
        w.replace_fails = true;
        // Found missing; the other start renames its own into place meanwhile.
        auto ops = w.ops();
        // ops is a copy taken before this override, so only this call's replace changes; it
        // captures c and w by reference.
        ops.replace = [&](const std::wstring& source, const std::wstring& target) -> Status {
            EXPECT_EQ(source, staging);
            EXPECT_EQ(target, record);
            // The other start's record goes into `files`, which both the exists and read seams
            // consult.
            if (c.in_place_after) w.files[record] = "C:\\Program Files\\Quorrel";
            return std::unexpected(LauncherError::os(5, "denied"));
        };
        auto chosen = choose_data_dir(kExeDir, L"quorrel", ops);
        EXPECT_EQ(chosen.has_value(), c.in_place_after);
        if (chosen) {
            EXPECT_EQ(chosen->path, kFallback);
        } else {
            EXPECT_EQ(chosen.error(), os_failure(5));
        }
        EXPECT_EQ(w.removed, std::vector<std::wstring>{staging});
        EXPECT_TRUE(w.written.empty());
    }
}

// When the final path cannot be had, the exe folder as given names the fallback. Its upper-case
// form matches the unprefixed final path, so the folder is the same kFallback.
TEST(DataFolder, WithoutAFinalPathTheFolderIsNamedAfterTheExeFolderAsGiven) {
    World w;
    w.beside_error = 5;
    w.final_path_fails = true;
    auto chosen = choose_data_dir(kExeDir, L"quorrel", w.ops());
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->path, kFallback);
    EXPECT_EQ(w.written[kFallback + L"\\install.path"], "C:\\Program Files\\Quorrel");
}

// pick_data_dir prints the hint only when this start created the fallback, in a single console
// write. A later start reusing the folder, the beside folder, and a failure all print nothing.
TEST(DataFolder, TheLineIsOwedOnlyWhenThisStartMadeTheFallback) {
    struct Case {
        const char* name;
        std::optional<std::uint32_t> beside_error;
        bool fallback_present;
        std::string console;
    };
    const std::vector<Case> cases{
        {"beside", std::nullopt, false, ""},
        {"first start elsewhere", 5, false,
         "提示：exe 所在目录不可写入，数据目录改用 C:\\Users\\u\\AppData\\Local\\Kestrova\\quorrel-50674f94\n"},
        {"later start elsewhere", 5, true, ""},
        {"no fallback", 3, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        w.beside_error = c.beside_error;
        if (c.fallback_present) {
            w.present = {kFallback};
            w.files[kFallback + L"\\install.path"] = "C:\\Program Files\\Quorrel";
        }
        ScopedConsoleCapture console;
        auto chosen = pick_data_dir(kExeDir, L"quorrel", w.ops());
        // Code 3 is the only case here that yields no folder.
        EXPECT_EQ(chosen.has_value(), c.beside_error != 3u);
        EXPECT_EQ(console.text(), c.console);
        EXPECT_LE(console.writes().size(), 1u);
    }
}

// The third report line names .kestrova\quorrel beside the exe when no folder is given, and
// otherwise names the folder in use verbatim. The first two lines do not depend on the folder.
TEST(DataFolder, TheReportNamesTheFolderInUse) {
    struct Case {
        std::optional<std::string> folder;
        std::string hint;
    };
    for (const Case& c : {Case{std::nullopt, "[Quorrel] 或删除 exe 旁的 .kestrova\\quorrel 目录后重试。"},
                          Case{"C:\\Users\\u\\AppData\\Local\\Kestrova\\quorrel-50674f94",
                               "[Quorrel] 或删除 C:\\Users\\u\\AppData\\Local\\Kestrova\\quorrel-50674f94 目录后重试。"}}) {
        const auto lines = failure_report_lines(LauncherError::message("x"), ReportPlace{c.folder});
        EXPECT_EQ(lines[0], "[Quorrel] 启动失败: x");
        EXPECT_EQ(lines[1], "[Quorrel] 排查提示：检查网络后重试；或设置 KESTROVA_NET=cn / =en 强制指定网络；");
        EXPECT_EQ(lines[2], c.hint);
    }
}

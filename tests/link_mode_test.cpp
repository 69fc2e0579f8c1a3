// --link-mode=copy for the dependency commands exactly where the uv cache and
// the venv cannot share a hard link, and never over the user's UV_LINK_MODE.
#include <gtest/gtest.h>

#include "bootstrap/dependencies.hpp"
#include "bootstrap/link_mode.hpp"
#include "conventions/file_url.hpp"
#include "conventions/paths.hpp"
#include "conventions/utf.hpp"
#include "platform/files.hpp"
#include "platform/os_error.hpp"
#include "support/console_capture.hpp"
#include "support/fake_children.hpp"
#include "support/test_support.hpp"
#include "support/venv_fixture.hpp"

namespace {

// The flag bit these cases set to mark a volume that reports hard-link support. The 0x0a values
// leave it clear.
constexpr std::uint32_t kHardLinkFlag = 0x00400000;

// Every volume built here shares serial 7. kCloneD gives a different serial by hand.
VolumeFacts volume(const wchar_t* identity, std::uint32_t flags, const wchar_t* file_system) {
    return {identity, 7, flags, file_system};
}

const VolumeFacts kNtfsC = volume(L"\\\\?\\Volume{c}\\", kHardLinkFlag, L"NTFS");
const VolumeFacts kNtfsD = volume(L"\\\\?\\Volume{d}\\", kHardLinkFlag, L"NTFS");
const VolumeFacts kWineD = volume(L"\\\\?\\Volume{d}\\", 0x0a, L"NTFS");
const VolumeFacts kExfatE = volume(L"\\\\?\\Volume{e}\\", 0x0a, L"exFAT");
const VolumeFacts kFat32E = volume(L"E:\\", 0x0a, L"FAT32");
const VolumeFacts kReFsFlagged = volume(L"\\\\?\\Volume{r}\\", kHardLinkFlag, L"ReFS");
// Wine's Z: (the host's root) answers with neither a file system nor flags.
const VolumeFacts kNamelessZ = volume(L"Z:\\", 0, L"");
// The same name with another serial: a clone of a volume, not the volume.
const VolumeFacts kCloneD = {L"\\\\?\\Volume{d}\\", 8, kHardLinkFlag, L"NTFS"};

// cache and venv hold what the volume query returns for each path, either facts or an error.
struct Case {
    const char* name;
    Result<VolumeFacts> cache;
    Result<VolumeFacts> venv;
    bool user_link_mode;
    bool copy;
};

// Copy is expected when the identities or serials differ, or when one volume is exFAT or FAT32.
// One NTFS volume keeps the default even without the flag (as Wine reports it), and so do one
// flagged ReFS volume and one nameless volume. A failed query for either path gives no flag. The
// user's UV_LINK_MODE gives no flag and no query at all.
TEST(LinkModeTest, CopyWhereTheCacheAndTheVenvCannotShareAHardLink) {
    const Case cases[] = {
        {"one NTFS volume", kNtfsD, kNtfsD, false, false},
        {"one NTFS volume as Wine reports it (no flag)", kWineD, kWineD, false, false},
        {"one volume that says it keeps hard links", kReFsFlagged, kReFsFlagged, false, false},
        {"one volume that names no file system", kNamelessZ, kNamelessZ, false, false},
        {"two volumes, one naming no file system", kNtfsC, kNamelessZ, false, true},
        {"two NTFS volumes", kNtfsC, kNtfsD, false, true},
        {"same name, another serial", kNtfsD, kCloneD, false, true},
        {"one exFAT stick", kExfatE, kExfatE, false, true},
        {"one FAT32 stick", kFat32E, kFat32E, false, true},
        {"the cache on NTFS, the venv on the stick", kNtfsC, kExfatE, false, true},
        {"the user's UV_LINK_MODE", kExfatE, kExfatE, true, false},
        {"the user's UV_LINK_MODE, two volumes", kNtfsC, kNtfsD, true, false},
        {"the cache's volume unknown", std::unexpected(os_error(5)), kExfatE, false, false},
        {"the venv's volume unknown", kNtfsC, std::unexpected(os_error(3)), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::wstring> asked;
        // Records each queried path. C:\cache receives the cache facts and any other path receives
        // the venv facts.
        LinkModeOps ops{[&](const std::wstring& path) {
                            asked.push_back(path);
                            return path == L"C:\\cache" ? c.cache : c.venv;
                        },
                        [&] { return c.user_link_mode; }};
        auto arguments = link_mode_arguments(ops, L"C:\\cache", L"E:\\app\\venv");
        EXPECT_EQ(arguments, c.copy ? std::vector<std::wstring>{L"--link-mode=copy"} : std::vector<std::wstring>{});
        // Both paths are expected to be queried, the cache first. When the user has set
        // UV_LINK_MODE, nothing is queried.
        EXPECT_EQ(asked, c.user_link_mode ? std::vector<std::wstring>{}
                                          : (std::vector<std::wstring>{L"C:\\cache", L"E:\\app\\venv"}));
    }
}

// Each dependency command, from the network or the bundle, with a lock or
// without, carries the flag right after "--python <venv python>".
TEST(LinkModeTest, EveryDependencyCommandCarriesTheFlag) {
    for (const bool locked : {false, true}) {
        for (const bool bundled : {false, true}) {
            SCOPED_TRACE(std::string(locked ? "lock" : "no lock") + (bundled ? ", bundle" : ", network"));
            TempDir dir;
            const std::wstring root = dir / L"release";
            const std::wstring app = root + L"\\apps\\quorrel";
            const RunLayout layout = make_run_layout(root + L"\\data", root + L"\\shared");
            ASSERT_TRUE(create_directories(app));
            put_file(app + L"\\pyproject.toml", "[project]\n");
            if (locked) put_file(app + L"\\requirements.lock", "a==1 --hash=sha256:00\n");
            ASSERT_TRUE(create_directories(layout.venv_dir));
            if (bundled) {
                ASSERT_TRUE(create_directories(root + L"\\bundle\\wheels"));
            }
            EditionOnFirstUse edition(mirror_set(NetEdition::Domestic), mirror_set(NetEdition::International));
            FakeChildren children;
            RunEffects effects(children.runner());
            // Every path answers with the same exFAT volume, so every command must carry the flag.
            effects.link_mode = {[](const std::wstring&) -> Result<VolumeFacts> { return kExfatE; }, [] { return false; }};
            const UvSetup uv{L"U:\\uv.exe", layout.managed_python_dir, L"E:\\UV_CACHE", edition, effects,
                             find_bundle(app)};
            ScopedConsoleCapture console;
            ASSERT_TRUE(ensure_dependencies(uv, app, layout));
            // A lock adds a second command, so there are two children with a lock and one without.
            ASSERT_EQ(children.started.size(), locked ? 2u : 1u);
            for (const ChildProcess& child : children.started) {
                ASSERT_GE(child.arguments.size(), 5u);
                EXPECT_EQ(child.arguments[3], layout.venv_python);
                // Index 3 is the venv python after "--python". The flag comes right after it,
                // unless the bundle places "--offline" at 4 and the flag at 8.
                const std::size_t at = bundled ? 8 : 4;
                EXPECT_EQ(child.arguments[at], L"--link-mode=copy");
                if (bundled) {
                    EXPECT_EQ(child.arguments[4], L"--offline");
                }
                // The flag must appear exactly once per command.
                EXPECT_EQ(std::count(child.arguments.begin(), child.arguments.end(), L"--link-mode=copy"), 1);
            }
        }
    }
}

}  // namespace

#include <gtest/gtest.h>

#include "bootstrap/provisioning.hpp"
#include "conventions/paths.hpp"
#include "platform/files.hpp"
#include "support/console_capture.hpp"
#include "support/test_support.hpp"
#include "support/venv_fixture.hpp"

namespace {

// What a warm start finds, less the one piece a case takes away.
enum class Missing { Nothing, Uv, ManagedPython, VenvConfig, VenvHome, Stamp, StampDiffers, StampUnreadable };

TEST(AllInPlaceTest, EveryPieceAndTheStampOfTheseSources) {
    const struct {
        const char* name;
        Missing missing;
        bool in_place;
        bool shared_in_place;  // uv and Python, which other installs share
    } cases[] = {
        {"everything", Missing::Nothing, true, true},
        {"no uv.exe", Missing::Uv, false, false},
        {"no managed Python", Missing::ManagedPython, false, false},
        {"venv without pyvenv.cfg", Missing::VenvConfig, false, true},
        {"venv whose home is gone", Missing::VenvHome, false, true},
        {"no stamp", Missing::Stamp, false, true},
        {"another stamp", Missing::StampDiffers, false, true},
        {"the sources could not be read", Missing::StampUnreadable, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const RunLayout layout = make_run_layout(dir / L"data", dir / L"shared");
        const std::wstring managed = layout.managed_python_dir + L"\\cpython-3.13.5";
        const SourceStamp stamp{dir / L"app", 0x1234};
        if (c.missing != Missing::Uv) {
            ASSERT_TRUE(create_directories(layout.uv_version_dir));
            put_file(layout.uv_exe, "MZ");
        }
        ASSERT_TRUE(create_directories(managed));
        if (c.missing != Missing::ManagedPython) put_file(managed + L"\\python.exe", "MZ");
        make_venv_interpreter(layout);
        if (c.missing != Missing::VenvConfig) {
            make_venv_config(layout, c.missing == Missing::VenvHome ? dir / L"gone" : managed);
        }
        if (c.missing != Missing::Stamp) {
            put_file(layout.stamp_file, c.missing == Missing::StampDiffers ? stamp.text() + "\n" : stamp.text());
        }
        const Result<SourceStamp> computed =
            c.missing == Missing::StampUnreadable ? Result<SourceStamp>(std::unexpected(LauncherError::message("x")))
                                                  : Result<SourceStamp>(stamp);
        ScopedConsoleCapture console;
        EXPECT_EQ(all_in_place(layout, computed), c.in_place);
        EXPECT_EQ(shared_steps_in_place(layout), c.shared_in_place);
        EXPECT_EQ(console.text(), "");
        // Deciding opens no lock file.
        EXPECT_FALSE(path_exists(layout.provision_lock_file));
        EXPECT_FALSE(path_exists(layout.shared_lock_file));
    }
}

TEST(ProvisionLockTest, AFreeLockIsTakenQuietlyAndItsFileStays) {
    TempDir dir;
    const RunLayout layout = make_run_layout(dir / L"data", dir / L"shared");
    ASSERT_TRUE(create_directories(layout.data_dir));
    ScopedConsoleCapture console;
    {
        ProvisionLocks locks(layout);
        auto held = locks.hold_install();
        ASSERT_TRUE(held) << render_error_chain(held.error());
    }
    EXPECT_EQ(console.text(), "");
    EXPECT_EQ(layout.provision_lock_file, dir / L"data\\provision.lock");
    EXPECT_EQ(read_file(layout.provision_lock_file).value_or("<none>"), "");
}

TEST(ProvisionLockTest, ALockThatCannotBeOpenedEndsTheStartWithItsPath) {
    TempDir dir;
    const RunLayout layout = make_run_layout(dir / L"missing", dir / L"shared");
    ProvisionLocks locks(layout);
    auto held = locks.hold_install();
    ASSERT_FALSE(held);
    EXPECT_EQ(render_error_chain(held.error()).rfind("无法锁定 " + display_path(layout.provision_lock_file) + ": ", 0),
              0u);
    // The shared lock is never taken without the install's.
    held = locks.hold_shared();
    ASSERT_FALSE(held);
    EXPECT_EQ(render_error_chain(held.error()).rfind("无法锁定 " + display_path(layout.provision_lock_file) + ": ", 0),
              0u);
    EXPECT_FALSE(path_exists(layout.shared_lock_file));
}

}  // namespace

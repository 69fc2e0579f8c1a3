// The install's lock and the shared folder's, between starts of one install
// and of two installs on one drive: real byte-range locks, so Wine only.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "bootstrap/provisioning.hpp"
#include "platform/files.hpp"
#include "support/console_capture.hpp"
#include "support/test_support.hpp"

namespace {

// Whether another handle could take the lock on `path` now; false while it is held.
bool lock_is_free(const std::wstring& path) {
    auto probe = FileLock::open(path);
    return probe && probe->try_take().value_or(false);
}

// Two installs on one drive: each its own data folder, one shared folder.
struct TwoInstalls {
    TempDir dir;
    RunLayout first = make_run_layout(dir / L"one", dir / L"kestrova-shared");
    RunLayout second = make_run_layout(dir / L"two", dir / L"kestrova-shared");
    TwoInstalls() {
        for (const auto* layout : {&first, &second}) {
            EXPECT_TRUE(create_directories(layout->data_dir));
        }
    }
};

TEST(ProvisionLockTest, TheSharedLockComesAfterTheInstallsAndGoesFirst) {
    TwoInstalls installs;
    EXPECT_EQ(installs.first.shared_lock_file, installs.dir / L"kestrova-shared\\provision.lock");
    ScopedConsoleCapture console;
    ProvisionLocks first(installs.first);
    // The shared folder is made when first needed, as the private fallback is.
    ASSERT_TRUE(first.hold_shared());
    EXPECT_TRUE(first.holds_install() && first.holds_shared());
    EXPECT_FALSE(lock_is_free(installs.first.provision_lock_file));
    EXPECT_FALSE(lock_is_free(installs.first.shared_lock_file));
    // The other install's own lock does not depend on it: a start holding
    // the shared lock never waits for an install's, so none waits in a circle.
    {
        ProvisionLocks second(installs.second);
        ASSERT_TRUE(second.hold_install());
        EXPECT_FALSE(second.holds_shared());
    }
    first.release_shared();
    EXPECT_TRUE(first.holds_install());
    EXPECT_FALSE(first.holds_shared());
    EXPECT_TRUE(lock_is_free(installs.first.shared_lock_file));
    EXPECT_FALSE(lock_is_free(installs.first.provision_lock_file));
    first.release();
    EXPECT_TRUE(lock_is_free(installs.first.provision_lock_file));
    EXPECT_EQ(console.text(), "");
    EXPECT_EQ(read_file(installs.first.shared_lock_file).value_or("<none>"), "");
}

// A start that meets its own install's start and then another install's
// waits twice and says so once.
TEST(ProvisionLockTest, AStartWaitingOnBothLocksSaysSoOnce) {
    const std::string line = std::string(kProvisionWaitLine) + "\n";
    TwoInstalls installs;
    ProvisionLocks own_other_start(installs.first);
    ASSERT_TRUE(own_other_start.hold_install());
    ProvisionLocks other_install(installs.second);
    ASSERT_TRUE(other_install.hold_shared());

    ScopedConsoleCapture console;
    ProvisionLocks waiting(installs.first);
    Status held = std::unexpected(LauncherError::message("not yet"));
    std::thread start([&] { held = waiting.hold_shared(); });
    while (console.text().empty()) std::this_thread::yield();
    own_other_start.release();
    // Once the install's lock is the waiting start's, it goes on to wait for
    // the shared one; the pause only lets it get there before that is freed.
    while (lock_is_free(installs.first.provision_lock_file)) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    other_install.release();
    start.join();
    ASSERT_TRUE(held) << render_error_chain(held.error());
    EXPECT_TRUE(waiting.holds_shared());
    EXPECT_EQ(console.text(), line);

    // A start that waits only for the shared lock says so too.
    waiting.release();
    ASSERT_TRUE(other_install.hold_shared());
    ProvisionLocks later(installs.first);
    held = std::unexpected(LauncherError::message("not yet"));
    std::thread later_start([&] { held = later.hold_shared(); });
    while (console.text() == line) std::this_thread::yield();
    other_install.release();
    later_start.join();
    ASSERT_TRUE(held) << render_error_chain(held.error());
    EXPECT_EQ(console.text(), line + line);
}

}  // namespace

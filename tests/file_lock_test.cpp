// Byte-range locks of the real file system: one handle at a time, also
// within one process, and free again once the holder is gone.
#include <gtest/gtest.h>

#include <thread>

#include "conventions/paths.hpp"
#include "platform/file_lock.hpp"
#include "platform/files.hpp"
#include "platform/os_error.hpp"
#include "support/test_support.hpp"

namespace {

// Two handles on one file in the same process still exclude each other, so the lock belongs to a
// handle, not to the process. Opening leaves the file empty, and neither taking nor releasing
// writes into it.
TEST(FileLockTest, OneHolderAtATimeAndFreeOnceItIsDropped) {
    TempDir dir;
    const std::wstring path = dir / L"provision.lock";
    auto first = FileLock::open(path);
    ASSERT_TRUE(first) << render_error_chain(first.error());
    EXPECT_EQ(read_file(path).value_or("<none>"), "");
    auto second = FileLock::open(path);
    ASSERT_TRUE(second) << render_error_chain(second.error());

    EXPECT_EQ(first->try_take().value_or(false), true);
    EXPECT_EQ(second->try_take().value_or(true), false);
    // Moving the holder moves the lock, not a second copy of it.
    FileLock moved = std::move(*first);
    EXPECT_EQ(second->try_take().value_or(true), false);
    { FileLock dropped = std::move(moved); }
    // The lock frees only once the object it was moved into is destroyed in the scope above.
    EXPECT_EQ(second->try_take().value_or(false), true);
    EXPECT_EQ(read_file(path).value_or("<none>"), "");
}

// take blocks where try_take would return false, and it returns once the holding handle is
// destroyed.
TEST(FileLockTest, AWaitingTakeReturnsOnceTheHolderIsDropped) {
    TempDir dir;
    const std::wstring path = dir / L"provision.lock";
    auto holder = FileLock::open(path);
    ASSERT_TRUE(holder);
    ASSERT_EQ(holder->try_take().value_or(false), true);
    auto waiter = FileLock::open(path);
    ASSERT_TRUE(waiter);
    ASSERT_EQ(waiter->try_take().value_or(true), false);
    Status taken = std::unexpected(LauncherError::message("not yet"));
    std::thread waiting([&] { taken = waiter->take(); });
    // Assigning an error destroys the FileLock that holder contained, which releases the lock and
    // lets the waiting thread's take return.
    holder = std::unexpected(LauncherError::message("dropped"));
    waiting.join();
    EXPECT_TRUE(taken) << render_error_chain(taken.error());
    auto third = FileLock::open(path);
    ASSERT_TRUE(third);
    // The waiter now holds the lock, so a third handle is refused.
    EXPECT_EQ(third->try_take().value_or(true), false);
}

// Opening does not create a missing folder; the failure carries the OS code for a path that was
// not found.
TEST(FileLockTest, AFolderThatIsNotThereIsTheSystemError) {
    TempDir dir;
    auto lock = FileLock::open(dir / L"missing\\provision.lock");
    ASSERT_FALSE(lock);
    EXPECT_EQ(render_error_chain(lock.error()), render_error_chain(os_error(kErrorPathNotFound)));
}

}  // namespace

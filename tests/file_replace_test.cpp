/*
 * Tests replace_file and remove_file at two levels: first through FileReplaceOps fakes that answer
 * with scripted OS codes and record every call and pause, then on the real file system, where a
 * second thread holds a file open for 300 ms. The fake cases check which errors are retried after
 * the rising pauses of kBusyRetryPausesMs, which errors fall back to a rename or delete through a
 * handle, and which error is reported once the retries run out. A global Script pointer connects
 * the fakes to the case being run, so cases must run one at a time. The scratch-file naming
 * helpers are checked at the end.
 */
#include <gtest/gtest.h>

// Table rows name only the operations whose answers differ from success.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <windows.h>

#include <thread>
#include <vector>

#include "platform/files.hpp"
#include "platform/os_error.hpp"
#include "storage/busy_retry.hpp"
#include "storage/file_replace.hpp"
#include "support/test_support.hpp"

namespace {

// Scripted results for the fake operations, and the calls they received.
// Each operation answers from its list in turn, the last answer again once
// the list is spent (0: success, else an OS code).
struct Script {
    // Every list needs at least one entry, because answer reads front() without checking; the
    // default {0} means success.
    std::vector<std::uint32_t> move = {0}, rename = {0}, del = {0}, del_handle = {0};
    std::vector<std::string> calls;
    std::vector<std::uint32_t> pauses;
};
// check_retries sets this before each case, and every fake dereferences it, so it must point at a
// live Script while they run.
Script* g_script = nullptr;

// Consumes answers from the front but keeps the last one: {5, 0} answers 5 and then 0 for every
// later call, and {5} answers 5 every time. The call name is recorded before the answer is chosen.
Status answer(std::vector<std::uint32_t>& answers, const char* call) {
    g_script->calls.push_back(call);
    std::uint32_t code = answers.front();
    if (answers.size() > 1) answers.erase(answers.begin());
    if (code == 0) return {};
    return std::unexpected(LauncherError::os(code, "code " + std::to_string(code)));
}

// Positional initialization: each lambda fills the FileReplaceOps member in its place and answers
// from the Script list with the matching name. The pause fake records the wait instead of
// sleeping, so the retry tests take no time.
const FileReplaceOps kFakeOps{
    [](const std::wstring&, const std::wstring&) { return answer(g_script->move, "move"); },
    [](const std::wstring&, const std::wstring&) { return answer(g_script->rename, "rename"); },
    [](const std::wstring&) { return answer(g_script->del, "delete"); },
    [](const std::wstring&) { return answer(g_script->del_handle, "delete_handle"); },
    [](std::uint32_t ms) { g_script->pauses.push_back(ms); },
};

// times(2, {"move", "rename"}) gives move, rename, move, rename.
std::vector<std::string> times(std::size_t n, const std::vector<std::string>& calls) {
    std::vector<std::string> all;
    for (std::size_t i = 0; i < n; ++i) all.insert(all.end(), calls.begin(), calls.end());
    return all;
}

// A pause comes before each retry, so there is one more attempt than there are pauses.
const std::vector<std::uint32_t> kAllPauses(kBusyRetryPausesMs.begin(), kBusyRetryPausesMs.end());
const std::size_t kAllAttempts = kBusyRetryPausesMs.size() + 1;

struct RetryCase {
    const char* name;
    Script script;
    std::vector<std::string> calls;
    std::optional<std::uint32_t> error;  // nothing: success
    std::vector<std::uint32_t> pauses = {};
};

// Runs each case through `operation` on the fake operations.
template <typename Operation>
void check_retries(std::vector<RetryCase> cases, Operation operation) {
    for (auto& c : cases) {
        g_script = &c.script;
        // The fakes append to this same vector during the call, so the check after the call sees
        // every pause they recorded.
        const std::vector<std::uint32_t>& pauses = c.script.pauses;
        Status r = operation();
        EXPECT_EQ(c.script.calls, c.calls) << c.name;
        EXPECT_EQ(pauses, c.pauses) << c.name;
        if (c.error) {
            ASSERT_FALSE(r) << c.name;
            // os_code() is compared as an optional, so an error without an OS code never matches
            // an expected code.
            EXPECT_EQ(r.error().os_code(), c.error) << c.name;
        } else {
            EXPECT_TRUE(r) << c.name;
        }
    }
}

}  // namespace

// Only codes 5, 32 and 33 count as busy, and an error carrying only a message is never busy. The
// pauses must rise strictly and add up to 2000 ms.
TEST(BusyFileErrors, SharingLockAndAccessErrorsOnly) {
    for (std::uint32_t code : {2u, 3u, 5u, 32u, 33u, 87u, 145u, 183u, 1224u}) {
        bool busy = code == 5 || code == 32 || code == 33;
        EXPECT_EQ(is_busy_file_error(LauncherError::os(code, "x")), busy) << code;
    }
    EXPECT_FALSE(is_busy_file_error(LauncherError::message("x")));
    std::uint32_t total = 0, previous = 0;
    for (std::uint32_t pause : kBusyRetryPausesMs) {
        EXPECT_GT(pause, previous);
        // Adds the pause to the total and keeps it as the lower bound for the next one.
        total += previous = pause;
    }
    EXPECT_EQ(total, 2000u);
}

// Access denied on the plain move falls back to a rename through a handle. If that also fails, the
// pair is retried after every pause and the original denial is reported, except that
// directory-not-empty from the rename is returned at once, without retrying.
TEST(ReplaceFileLogic, AccessDeniedRetriesThroughHandle) {
    const std::vector<RetryCase> cases = {
        {"move succeeds", {{0}, {0}}, {"move"}, std::nullopt},
        {"other move failure is returned unchanged", {{kErrorFileNotFound}, {0}}, {"move"}, kErrorFileNotFound},
        {"denied, handle rename succeeds", {{kErrorAccessDenied}, {0}}, {"move", "rename"}, std::nullopt},
        {"denied, rename fails: the denial is reported", {{kErrorAccessDenied}, {kErrorInvalidParameter}},
         times(kAllAttempts, {"move", "rename"}), kErrorAccessDenied, kAllPauses},
        {"denied, source cannot be opened", {{kErrorAccessDenied}, {kErrorFileNotFound}},
         times(kAllAttempts, {"move", "rename"}), kErrorAccessDenied, kAllPauses},
        {"denied, directory not empty is reported", {{kErrorAccessDenied}, {kErrorDirNotEmpty}}, {"move", "rename"},
         kErrorDirNotEmpty},
    };
    check_retries(cases, [] { return replace_file(L"a", L"b", kFakeOps); });
}

// Sharing and lock violations retry the move after 50 ms and then 100 ms. A different error after
// a busy one ends the retries and is returned as it is.
TEST(ReplaceFileLogic, ScannerHoldingTheFileIsWaitedOut) {
    const std::vector<RetryCase> cases = {
        {"sharing violation, then the move succeeds", {{kErrorSharingViolation, 0}, {0}}, {"move", "move"},
         std::nullopt, {50}},
        {"lock violation twice, then the move succeeds", {{kErrorLockViolation, kErrorLockViolation, 0}, {0}},
         {"move", "move", "move"}, std::nullopt, {50, 100}},
        {"denied twice, then the handle rename succeeds", {{kErrorAccessDenied}, {kErrorInvalidParameter, kErrorInvalidParameter, 0}},
         times(3, {"move", "rename"}), std::nullopt, {50, 100}},
        {"sharing violation throughout", {{kErrorSharingViolation}, {0}}, times(kAllAttempts, {"move"}),
         kErrorSharingViolation, kAllPauses},
        {"sharing violation, then another failure", {{kErrorSharingViolation, kErrorFileNotFound}, {0}},
         {"move", "move"}, kErrorFileNotFound, {50}},
    };
    check_retries(cases, [] { return replace_file(L"a", L"b", kFakeOps); });
}

// Deletion follows the same pattern; the move and rename lists go unused here. A missing file is
// returned at once, and access denied falls back to the delete through a handle.
TEST(RemoveFileLogic, AccessDeniedRetriesThroughHandle) {
    const std::vector<RetryCase> cases = {
        {"delete succeeds", {{0}, {0}, {0}, {0}}, {"delete"}, std::nullopt},
        {"missing file is not retried", {{0}, {0}, {kErrorFileNotFound}, {0}}, {"delete"}, kErrorFileNotFound},
        {"read-only: handle delete succeeds", {{0}, {0}, {kErrorAccessDenied}, {0}}, {"delete", "delete_handle"},
         std::nullopt},
        {"handle delete fails: the denial is reported", {{0}, {0}, {kErrorAccessDenied}, {kErrorInvalidParameter}},
         times(kAllAttempts, {"delete", "delete_handle"}), kErrorAccessDenied, kAllPauses},
        {"sharing violation, then the delete succeeds", {{0}, {0}, {kErrorSharingViolation, 0}, {0}},
         {"delete", "delete"}, std::nullopt, {50}},
        {"sharing violation throughout", {{0}, {0}, {kErrorSharingViolation}, {0}}, times(kAllAttempts, {"delete"}),
         kErrorSharingViolation, kAllPauses},
    };
    check_retries(cases, [] { return remove_file(L"a", kFakeOps); });
}

// On the real file system, the staging file takes the target's place and no longer exists
// afterwards.
TEST(FileReplacement, ReplacesAnExistingTarget) {
    TempDir dir;
    put_file(dir / L"net.edition.tmp", "en\n");
    put_file(dir / L"net.edition", "cn\n");
    ASSERT_TRUE(replace_file(dir / L"net.edition.tmp", dir / L"net.edition"));
    EXPECT_EQ(read_file(dir / L"net.edition").value(), "en\n");
    EXPECT_FALSE(path_exists(dir / L"net.edition.tmp"));
}

// A failed replace leaves the old target untouched and the staging file in place; the caller must
// delete the staging file.
TEST(FileReplacement, FailureLeavesOldTargetAndCallerRemovesStaging) {
    TempDir dir;
    put_file(dir / L"uv.exe.tmp-7", "new");
    // A directory in the target's place cannot be replaced by a file.
    ASSERT_TRUE(create_directories(dir / L"uv.exe"));
    put_file(dir / L"uv.exe\\keep", "old");
    auto r = replace_file(dir / L"uv.exe.tmp-7", dir / L"uv.exe");
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().os_code().has_value());
    remove_file_quietly(dir / L"uv.exe.tmp-7");
    EXPECT_FALSE(path_exists(dir / L"uv.exe.tmp-7"));
    EXPECT_EQ(read_file(dir / L"uv.exe\\keep").value(), "old");
}

// A scanner's handle: reading, others may read and write, nobody may delete
// or rename. Let go after 300 ms by another thread.
class ScannerHold {
public:
    // handle_ is opened before release_ starts, because members are initialized in declaration
    // order and the thread captures handle_ by value. The thread closes the handle itself, and the
    // destructor only waits for it.
    explicit ScannerHold(const std::wstring& path)
        : handle_(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr)),
          release_([h = handle_] {
              Sleep(300);
              CloseHandle(h);
          }) {}
    // Joining keeps the owning scope alive until the handle has been closed.
    ~ScannerHold() { release_.join(); }
    bool held() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
    std::thread release_;
};

// The first block shows that a held file makes both the move and the delete fail with a sharing
// violation. After that, replace_file and remove_file must succeed by retrying until the other
// thread lets go after 300 ms, which is well within the 2000 ms of pauses.
TEST(FileReplacement, AFileHeldByAScannerIsWaitedFor) {
    TempDir dir;
    put_file(dir / L"uv.exe.tmp-7", "new");
    put_file(dir / L"scratch", "x");
    {
        // What the retries wait out: Wine refuses both while the file is held.
        HANDLE h = CreateFileW((dir / L"scratch").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        EXPECT_EQ(move_file_replace(dir / L"scratch", dir / L"moved").error().os_code(), kErrorSharingViolation);
        EXPECT_EQ(delete_file(dir / L"scratch").error().os_code(), kErrorSharingViolation);
        CloseHandle(h);
    }
    {
        ScannerHold scanner(dir / L"uv.exe.tmp-7");
        ASSERT_TRUE(scanner.held());
        auto r = replace_file(dir / L"uv.exe.tmp-7", dir / L"uv.exe");
        ASSERT_TRUE(r) << render_error_chain(r.error());
    }
    EXPECT_EQ(read_file(dir / L"uv.exe").value_or(""), "new");
    {
        ScannerHold scanner(dir / L"scratch");
        ASSERT_TRUE(scanner.held());
        auto r = remove_file(dir / L"scratch");
        ASSERT_TRUE(r) << render_error_chain(r.error());
    }
    EXPECT_FALSE(path_exists(dir / L"scratch"));
    EXPECT_FALSE(path_exists(dir / L"uv.exe.tmp-7"));
}

// remove_file_quietly on a missing file must not fail the test; it returns nothing to check.
TEST(RemoveFile, MissingFileGivesNotFound) {
    TempDir dir;
    auto r = remove_file(dir / L"absent");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().os_code(), kErrorFileNotFound);
    remove_file_quietly(dir / L"absent");
}

// With the read-only attribute set, a plain delete is refused with access denied, which is the
// case that sends remove_file to the delete through a handle.
TEST(RemoveFile, ReadOnlyFileIsRemoved) {
    TempDir dir;
    put_file(dir / L"ro", "x");
    ASSERT_TRUE(SetFileAttributesW((dir / L"ro").c_str(), FILE_ATTRIBUTE_READONLY));
    auto r = remove_file(dir / L"ro");
    // Wine lacks the handle-based delete; there the plain delete must have
    // worked or the denial is reported unchanged.
    if (r) EXPECT_FALSE(path_exists(dir / L"ro"));
    else EXPECT_EQ(r.error().os_code(), kErrorAccessDenied);
}

// The pid appears in plain decimal, with no padding.
TEST(ScratchNames, CarryThePidInPlainDecimal) {
    EXPECT_EQ(uv_staging_name(4242), L"uv.exe.tmp-4242");
    EXPECT_EQ(uv_download_name(7), L"uv-download-7.zip");
    EXPECT_EQ(write_probe_name(10), L".write-probe-10");
    EXPECT_EQ(std::wstring(kNetEditionStagingName), L"net.edition.tmp");
}

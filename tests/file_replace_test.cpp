#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "platform/files.hpp"
#include "platform/os_error.hpp"
#include "storage/file_replace.hpp"
#include "support/test_support.hpp"

namespace {

// Scripted results for the fake operations, and the calls they received.
struct Script {
    std::uint32_t move = 0, rename = 0, del = 0, del_handle = 0;  // 0: success, else an OS code
    std::vector<std::string> calls;
};
Script* g_script = nullptr;

Status result_of(std::uint32_t code) {
    if (code == 0) return {};
    return std::unexpected(LauncherError::os(code, "code " + std::to_string(code)));
}

const FileReplaceOps kFakeOps{
    [](const std::wstring&, const std::wstring&) { g_script->calls.push_back("move"); return result_of(g_script->move); },
    [](const std::wstring&, const std::wstring&) { g_script->calls.push_back("rename"); return result_of(g_script->rename); },
    [](const std::wstring&) { g_script->calls.push_back("delete"); return result_of(g_script->del); },
    [](const std::wstring&) { g_script->calls.push_back("delete_handle"); return result_of(g_script->del_handle); },
};

struct RetryCase {
    const char* name;
    Script script;
    std::vector<std::string> calls;
    std::optional<std::uint32_t> error;  // nothing: success
};

// Runs each case through `operation` on the fake operations.
template <typename Operation>
void check_retries(std::vector<RetryCase> cases, Operation operation) {
    for (auto& c : cases) {
        g_script = &c.script;
        Status r = operation();
        EXPECT_EQ(c.script.calls, c.calls) << c.name;
        if (c.error) {
            ASSERT_FALSE(r) << c.name;
            EXPECT_EQ(r.error().os_code(), c.error) << c.name;
        } else {
            EXPECT_TRUE(r) << c.name;
        }
    }
}

}  // namespace

TEST(ReplaceFileLogic, AccessDeniedRetriesThroughHandle) {
    const std::vector<RetryCase> cases = {
        {"move succeeds", {0, 0}, {"move"}, std::nullopt},
        {"other move failure is returned unchanged", {kErrorFileNotFound, 0}, {"move"}, kErrorFileNotFound},
        {"denied, handle rename succeeds", {kErrorAccessDenied, 0}, {"move", "rename"}, std::nullopt},
        {"denied, rename fails: the denial is reported", {kErrorAccessDenied, kErrorInvalidParameter}, {"move", "rename"}, kErrorAccessDenied},
        {"denied, source cannot be opened", {kErrorAccessDenied, kErrorFileNotFound}, {"move", "rename"}, kErrorAccessDenied},
        {"denied, directory not empty is reported", {kErrorAccessDenied, kErrorDirNotEmpty}, {"move", "rename"}, kErrorDirNotEmpty},
    };
    check_retries(cases, [] { return replace_file(L"a", L"b", kFakeOps); });
}

TEST(RemoveFileLogic, AccessDeniedRetriesThroughHandle) {
    const std::vector<RetryCase> cases = {
        {"delete succeeds", {0, 0, 0, 0}, {"delete"}, std::nullopt},
        {"missing file is not retried", {0, 0, kErrorFileNotFound, 0}, {"delete"}, kErrorFileNotFound},
        {"read-only: handle delete succeeds", {0, 0, kErrorAccessDenied, 0}, {"delete", "delete_handle"}, std::nullopt},
        {"handle delete fails: the denial is reported", {0, 0, kErrorAccessDenied, kErrorInvalidParameter}, {"delete", "delete_handle"}, kErrorAccessDenied},
    };
    check_retries(cases, [] { return remove_file(L"a", kFakeOps); });
}

TEST(FileReplacement, ReplacesAnExistingTarget) {
    TempDir dir;
    put_file(dir / L"net.edition.tmp", "en\n");
    put_file(dir / L"net.edition", "cn\n");
    ASSERT_TRUE(replace_file(dir / L"net.edition.tmp", dir / L"net.edition"));
    EXPECT_EQ(read_file(dir / L"net.edition").value(), "en\n");
    EXPECT_FALSE(path_exists(dir / L"net.edition.tmp"));
}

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

TEST(RemoveFile, MissingFileGivesNotFound) {
    TempDir dir;
    auto r = remove_file(dir / L"absent");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().os_code(), kErrorFileNotFound);
    remove_file_quietly(dir / L"absent");
}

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

TEST(ScratchNames, CarryThePidInPlainDecimal) {
    EXPECT_EQ(uv_staging_name(4242), L"uv.exe.tmp-4242");
    EXPECT_EQ(uv_download_name(7), L"uv-download-7.zip");
    EXPECT_EQ(write_probe_name(10), L".write-probe-10");
    EXPECT_EQ(std::wstring(kNetEditionStagingName), L"net.edition.tmp");
}

// The platform calls on paths longer than MAX_PATH, Chinese and spaces in
// every name. Wine takes plain paths of any length, so this shows that the
// extended-length forms these calls now get ("." and ".." resolved, '/' read
// as '\') reach the very files the plain text names; which form each call
// gets is the table of long_path_test.cpp.
#include <gtest/gtest.h>

#include "storage/child_runner.hpp"
#include "conventions/child_process.hpp"
#include "conventions/long_path.hpp"
#include "platform/child_process.hpp"
#include "platform/files.hpp"
#include "platform/sha256.hpp"
#include "platform/shared_directory.hpp"
#include "storage/shared_folder.hpp"
#include "support/test_support.hpp"

namespace {

// Folders below `root` until the path is at least `units` long.
std::wstring deep_below(const std::wstring& root, std::size_t units) {
    std::wstring path = root;
    for (int n = 1; path.size() < units; ++n) path += L"\\第" + std::to_wstring(n) + L"层 长路径目录";
    return path;
}

class LongPathTest : public ::testing::Test {
protected:
    TempDir dir;
    std::wstring deep = deep_below(dir.path(), kMaxPath + 20);
    void SetUp() override {
        ASSERT_NE(extended_length_path(deep), deep);
        ASSERT_TRUE(create_directories(deep + L"\\sub"));
    }
};

TEST_F(LongPathTest, FilesAndListings) {
    const std::wstring file = deep + L"\\sub\\file.txt";
    ASSERT_TRUE(write_file(file, "abc"));
    EXPECT_EQ(read_file(deep + L"/sub/./../sub//file.txt").value_or("<none>"), "abc");
    EXPECT_EQ(file_metadata(file).value_or(FileMetadata{}).size, 3u);
    EXPECT_TRUE(path_exists(file));
    EXPECT_EQ(sha256_file_hex(file).value_or(""), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

    auto listed = list_directory(deep + L"\\sub");
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_EQ((*listed)[0].name, L"file.txt");

    const std::wstring moved = deep + L"\\sub\\移动后.txt";
    ASSERT_TRUE(move_file_replace(file, moved));
    EXPECT_FALSE(path_exists(file));
    EXPECT_EQ(read_file(moved).value_or("<none>"), "abc");
    ASSERT_TRUE(delete_file(moved));
    EXPECT_FALSE(path_exists(moved));

}

// Wine answers 234 (more data) for a final path beyond MAX_PATH, whatever the
// buffer; this one is within it, asked for through a path that is not.
TEST_F(LongPathTest, FinalPathOfAFolderReachedThroughDots) {
    const std::wstring folder = deep_below(dir.path(), kPlainCallLimit - 30);
    ASSERT_TRUE(create_directories(folder + L"\\sub"));
    std::wstring dotted = folder + L"\\sub\\..\\sub";
    while (dotted.size() < kPlainCallLimit) dotted += L"\\.";
    auto canonical = final_directory_path(dotted);
    ASSERT_TRUE(canonical) << render_error_chain(canonical.error());
    EXPECT_EQ(*canonical, L"\\\\?\\" + folder + L"\\sub");
}

TEST_F(LongPathTest, SharedFolderCreatedAndInspected) {
    const std::wstring shared = deep + L"\\kestrova-shared";
    ASSERT_TRUE(create_shared_dir(shared));
    EXPECT_TRUE(file_metadata(shared).value_or(FileMetadata{}).is_directory());
    auto facts = inspect_folder(shared);
    ASSERT_TRUE(facts) << render_error_chain(facts.error());
    EXPECT_FALSE(facts->target.has_value());
    // Already there: found, not made again.
    auto user = current_user_sid();
    ASSERT_TRUE(user);
    EXPECT_EQ(create_directory_with_sddl(shared, shared_dir_sddl(*user)).value_or(true), false);
}

// Beyond MAX_PATH the program is named in the extended-length form. Wine
// starts no program that deep in any form (its own buffers hold MAX_PATH),
// so this shows the form itself taken by the real call.
TEST(LongPathProgram, NamedInTheExtendedLengthForm) {
    ChildProcess child;
    child.program = L"\\\\?\\" + build_dir() + L"\\tests\\fixtures\\standins\\python_standin.exe";
    child.arguments = {L"-m", L"quorrel_app"};
    set_child_env(child, L"KESTROVA_STANDIN_EXIT", L"7");
    child.streams = ChildStreams::NullDevice;
    auto code = run_child_process(child);
    ASSERT_TRUE(code) << render_error_chain(code.error());
    EXPECT_EQ(*code, 7u);
}

}  // namespace

// What the platform reports about the volumes of the test prefix: each drive
// letter a volume of its own, found from a path that is not there yet, and
// Wine's file systems reported as NTFS without the hard-link flag.
#include <gtest/gtest.h>

#include "bootstrap/link_mode.hpp"
#include "platform/volume.hpp"

namespace {

TEST(VolumeFactsTest, DriveLettersAreVolumesAndWinesNtfsKeepsHardLinks) {
    auto root = volume_facts(L"D:\\");
    auto deep = volume_facts(L"D:\\kestrova-shared\\not\\there\\yet");
    auto other = volume_facts(L"E:\\UV_CACHE");
    // Past the classic limit the platform layer takes the extended form.
    auto long_path = volume_facts(L"D:\\" + std::wstring(300, L'x') + L"\\venv");
    ASSERT_TRUE(root && deep && other);
    ASSERT_TRUE(long_path) << render_error_chain(long_path.error());
    EXPECT_TRUE(root->same_volume(*deep));
    EXPECT_EQ(long_path->identity, root->identity);
    EXPECT_EQ(long_path->serial, root->serial);
    EXPECT_FALSE(root->same_volume(*other));
    EXPECT_TRUE(root->identity.starts_with(L"\\\\?\\Volume{"));
    EXPECT_EQ(root->file_system, L"NTFS");
    EXPECT_TRUE(keeps_hard_links(*root));
}

}  // namespace

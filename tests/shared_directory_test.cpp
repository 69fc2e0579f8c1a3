#include <gtest/gtest.h>


#include "platform/files.hpp"
#include "storage/shared_folder.hpp"
#include "support/test_support.hpp"

// The creation for what it leaves on disk (Wine keeps no access lists).
TEST(SharedDirectory, CreatesLeafAndParentsAndStaysWritableForItsCreator) {
    TempDir dir;
    const std::wstring shared = dir / L"parent\\kestrova-shared";
    ASSERT_TRUE(create_shared_directory(shared));
    EXPECT_TRUE(file_metadata(shared).value().is_directory());
    EXPECT_TRUE(write_file(shared + L"\\probe", "x"));
    // An existing one is accepted as it is.
    EXPECT_TRUE(create_shared_directory(shared));
    EXPECT_EQ(read_file(shared + L"\\probe").value(), "x");
}

TEST(SharedDirectory, FileInThePlaceFails) {
    TempDir dir;
    put_file(dir / L"kestrova-shared", "");
    EXPECT_FALSE(create_shared_directory(dir / L"kestrova-shared"));
}

// Under Wine the drives keep access lists and the user owns what it makes.
// (A host symbolic link reads as a reparse point there; the launcher's own
// run over one is shown end to end.)
TEST(SharedDirectory, OwnFolderOnWineIsTrusted) {
    TempDir dir;
    auto me = current_user_sid();
    ASSERT_TRUE(me);
    const std::wstring shared = dir / L"kestrova-shared";
    ASSERT_TRUE(create_shared_directory(shared));
    auto facts = inspect_folder(shared);
    ASSERT_TRUE(facts) << render_error_chain(facts.error());
    EXPECT_EQ(facts->link.persistent_acls, true);
    EXPECT_EQ(facts->link.owner_sid, *me);
    EXPECT_FALSE(facts->target.has_value());
    EXPECT_TRUE(is_trusted_folder(*facts, *me));
}

#include <gtest/gtest.h>

#include <cwchar>

#include "platform/files.hpp"
#include "platform/shared_directory.hpp"
#include "support/test_support.hpp"

// Wine keeps no access lists on these folders, so the list is checked as
// built and the creation for what it leaves on disk.
TEST(SharedDirectory, AccessListLetsOnlyTheCreatorSystemAndAdministratorsWrite) {
    const std::wstring sddl = shared_directory_sddl(L"S-1-5-21-1-2-3-1001");
    EXPECT_EQ(sddl,
              L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;S-1-5-21-1-2-3-1001)(A;OICI;0x1200a9;;;BU)");
    // No entry for authenticated users or everyone.
    EXPECT_EQ(sddl.find(L";;;AU)"), std::wstring::npos);
    EXPECT_EQ(sddl.find(L";;;WD)"), std::wstring::npos);
}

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

TEST(SharedDirectory, ExistingFolderIsTrustedOnlyFromItsUserSystemOrAdministrators) {
    const std::wstring me = L"S-1-5-21-1-2-3-1001";
    struct Case { const wchar_t* owner; bool trusted; };
    for (Case c : {Case{L"S-1-5-21-1-2-3-1001", true}, Case{L"S-1-5-18", true}, Case{L"S-1-5-32-544", true},
                   Case{L"S-1-5-21-1-2-3-1002", false}, Case{L"S-1-5-11", false}, Case{L"S-1-1-0", false},
                   Case{L"S-1-5-32-545", false}}) {
        EXPECT_EQ(is_trusted_owner(c.owner, me), c.trusted) << std::string(c.owner, c.owner + wcslen(c.owner));
    }
}

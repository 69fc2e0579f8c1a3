#include <gtest/gtest.h>
#include <windows.h>
#include <sddl.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "conventions/utf.hpp"
#include "platform/files.hpp"
#include "storage/shared_folder.hpp"
#include "support/test_support.hpp"

// The creation for what it leaves on disk (Wine keeps no access lists).
TEST(SharedDirectory, CreatesLeafAndParentsAndStaysWritableForItsCreator) {
    TempDir dir;
    const std::wstring shared = dir / L"parent\\kestrova-shared";
    ASSERT_TRUE(create_shared_dir(shared));
    EXPECT_TRUE(file_metadata(shared).value().is_directory());
    EXPECT_TRUE(write_file(shared + L"\\probe", "x"));
    // An existing one is accepted as it is.
    EXPECT_TRUE(create_shared_dir(shared));
    EXPECT_EQ(read_file(shared + L"\\probe").value(), "x");
}

TEST(SharedDirectory, FileInThePlaceFails) {
    TempDir dir;
    put_file(dir / L"kestrova-shared", "");
    EXPECT_FALSE(create_shared_dir(dir / L"kestrova-shared"));
}

// Under Wine the drives keep access lists and the user owns what it makes.
// (A host symbolic link reads as a reparse point there; the launcher's own
// run over one is shown end to end.)
TEST(SharedDirectory, OwnFolderOnWineIsTrusted) {
    TempDir dir;
    auto me = current_user_sid();
    ASSERT_TRUE(me);
    const std::wstring shared = dir / L"kestrova-shared";
    ASSERT_TRUE(create_shared_dir(shared));
    auto facts = inspect_folder(shared);
    ASSERT_TRUE(facts) << render_error_chain(facts.error());
    EXPECT_EQ(facts->link.persistent_acls, true);
    EXPECT_EQ(facts->link.owner_sid, *me);
    EXPECT_FALSE(facts->target.has_value());
    EXPECT_TRUE(is_trusted_folder(*facts, *me));
}

namespace {

std::string entries_text(const std::optional<std::vector<AccessEntry>>& list) {
    if (!list) return "NULL";
    std::string text;
    for (const AccessEntry& e : *list) {
        char head[32];
        std::snprintf(head, sizeof head, "%d %02x %08x ", static_cast<int>(e.kind), e.flags, e.mask);
        text += head + to_utf8(e.sid) + "\n";
    }
    return text;
}

}  // namespace

// Wine keeps a folder's list only as far as Unix mode bits carry it: the
// owner's bits for the user, the others' bits for Everyone, SYSTEM always
// allowed. A list with Everyone writing turns into mode o+w, and the
// launcher's list turns that back.
TEST(SharedDirectory, LooseFolderOfMineGetsTheLaunchersListUnderWine) {
    TempDir dir;
    auto me = current_user_sid();
    ASSERT_TRUE(me);
    const std::string mine = to_utf8(*me);
    const std::wstring shared = dir / L"kestrova-shared";
    ASSERT_TRUE(create_directories(shared));
    ASSERT_TRUE(protect_folder(shared, false, L"D:P(A;OICI;FA;;;WD)"));
    auto loose = inspect_folder(shared);
    ASSERT_TRUE(loose) << render_error_chain(loose.error());
    EXPECT_EQ(entries_text(loose->link.access_list),
              "0 03 001f01ff S-1-5-18\n0 03 001f01ff " + mine + "\n0 03 001301ff S-1-1-0\n");
    EXPECT_EQ(side_trust(loose->link, *me), SideTrust::protect_first);

    ASSERT_TRUE(create_shared_dir(shared));
    auto closed = inspect_folder(shared);
    ASSERT_TRUE(closed) << render_error_chain(closed.error());
    EXPECT_EQ(entries_text(closed->link.access_list),
              "0 03 001f01ff S-1-5-18\n0 03 001f01ff " + mine + "\n0 03 001200a9 S-1-1-0\n");
    EXPECT_TRUE(is_trusted_folder(*closed, *me));
    EXPECT_TRUE(write_file(shared + L"\\probe", "x"));
}

// What Windows makes of the launcher's list, entry by entry: the rule must
// read it as closed, or every start would set it again.
TEST(SharedDirectory, LaunchersListAsWindowsReadsItIsClosed) {
    const std::wstring me = L"S-1-5-21-1-2-3-1001";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(shared_dir_sddl(me).c_str(),
                                                                     SDDL_REVISION_1, &descriptor, nullptr));
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted));
    ASSERT_TRUE(present && dacl);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ASSERT_TRUE(GetSecurityDescriptorControl(descriptor, &control, &revision));
    EXPECT_TRUE(control & SE_DACL_PROTECTED);
    std::vector<AccessEntry> list;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* raw = nullptr;
        ASSERT_TRUE(GetAce(dacl, i, &raw));
        const auto* ace = static_cast<const ACCESS_ALLOWED_ACE*>(raw);
        ASSERT_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
        wchar_t* sid = nullptr;
        ASSERT_TRUE(ConvertSidToStringSidW(const_cast<DWORD*>(&ace->SidStart), &sid));
        list.push_back({AccessEntry::Kind::allow, ace->Header.AceFlags, ace->Mask, sid});
        LocalFree(sid);
    }
    LocalFree(descriptor);
    EXPECT_EQ(entries_text(list),
              "0 03 001f01ff S-1-5-18\n0 03 001f01ff S-1-5-32-544\n0 03 001f01ff S-1-5-21-1-2-3-1001\n"
              "0 03 001200a9 S-1-5-32-545\n");
    EXPECT_TRUE(is_closed_access_list(list, me));
}

#include <gtest/gtest.h>

#include <cwchar>
#include <string>

#include "storage/shared_folder.hpp"

// The list is checked as built: Wine keeps none on its folders.
TEST(SharedFolder, AccessListLetsOnlyTheCreatorSystemAndAdministratorsWrite) {
    const std::wstring sddl = shared_directory_sddl(L"S-1-5-21-1-2-3-1001");
    EXPECT_EQ(sddl,
              L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;S-1-5-21-1-2-3-1001)(A;OICI;0x1200a9;;;BU)");
    // No entry for authenticated users or everyone.
    EXPECT_EQ(sddl.find(L";;;AU)"), std::wstring::npos);
    EXPECT_EQ(sddl.find(L";;;WD)"), std::wstring::npos);
}

TEST(SharedFolder, ExistingFolderIsTrustedOnlyFromItsUserSystemOrAdministrators) {
    const std::wstring me = L"S-1-5-21-1-2-3-1001";
    struct Case { const wchar_t* owner; bool trusted; };
    for (Case c : {Case{L"S-1-5-21-1-2-3-1001", true}, Case{L"S-1-5-18", true}, Case{L"S-1-5-32-544", true},
                   Case{L"S-1-5-21-1-2-3-1002", false}, Case{L"S-1-5-11", false}, Case{L"S-1-1-0", false},
                   Case{L"S-1-5-32-545", false}}) {
        EXPECT_EQ(is_trusted_owner(c.owner, me), c.trusted) << std::string(c.owner, c.owner + wcslen(c.owner));
    }
}

namespace {

const std::wstring kMe = L"S-1-5-21-1-2-3-1001";
const std::wstring kOther = L"S-1-5-21-1-2-3-1002";
const std::wstring kLeaf = L"X:\\kestrova-shared";

FolderSide acl_side(const std::wstring& owner) { return {true, owner}; }
// FAT, exFAT, many network drives: the owner reads as Everyone or the
// server's account, whoever made the folder.
FolderSide no_acl_side() { return {false, L""}; }

enum class Moment { CreatedNow, Existing, CreatedMeanwhile };

struct FakeVolume {
    Moment moment;
    FolderFacts facts;
    int inspected = 0;
    int created = 0;
    SharedFolderOps ops() {
        return {
            [this](const std::wstring& p) { return p != kLeaf || moment == Moment::Existing; },
            [](const std::wstring&) -> Status { return {}; },
            [this](const std::wstring&, const std::wstring& sddl) -> Result<bool> {
                EXPECT_EQ(sddl, shared_directory_sddl(kMe));
                ++created;
                return moment == Moment::CreatedNow;
            },
            [this](const std::wstring& p) -> Result<FolderFacts> {
                EXPECT_EQ(p, kLeaf);
                ++inspected;
                return facts;
            },
            []() -> Result<std::wstring> { return kMe; },
        };
    }
};

}  // namespace

// Whatever the volume and the links, a folder made now carries our own access
// list; one found there, or made by someone else meanwhile, is trusted only
// when every side of it passes the owner rule or keeps no owners at all.
TEST(SharedFolder, TrustDecisionByVolumeLinkAndMoment) {
    struct Row {
        const char* name;
        FolderFacts facts;
        bool trusted_when_found;
    };
    const Row rows[] = {
        {"acl volume, plain folder of mine", {acl_side(kMe), {}}, true},
        {"acl volume, plain folder of SYSTEM", {acl_side(L"S-1-5-18"), {}}, true},
        {"acl volume, plain folder of another user", {acl_side(kOther), {}}, false},
        {"acl volume, junction, both sides trusted", {acl_side(kMe), acl_side(L"S-1-5-32-544")}, true},
        {"acl volume, junction made by another user", {acl_side(kOther), acl_side(L"S-1-5-32-544")}, false},
        {"acl volume, junction to another user's folder", {acl_side(kMe), acl_side(kOther)}, false},
        {"acl volume, my junction to a FAT drive", {acl_side(kMe), no_acl_side()}, true},
        {"acl volume, another user's junction to a FAT drive", {acl_side(kOther), no_acl_side()}, false},
        {"FAT volume, plain folder", {no_acl_side(), {}}, true},
        {"network volume, link to a folder without owners", {no_acl_side(), no_acl_side()}, true},
    };
    for (const Row& row : rows) {
        for (Moment moment : {Moment::CreatedNow, Moment::Existing, Moment::CreatedMeanwhile}) {
            FakeVolume volume{moment, row.facts};
            const bool accepted = create_shared_directory(kLeaf, volume.ops()).has_value();
            const char* when = moment == Moment::CreatedNow ? "created now"
                               : moment == Moment::Existing ? "existing"
                                                            : "created meanwhile";
            if (moment == Moment::CreatedNow) {
                EXPECT_TRUE(accepted) << row.name << ", " << when;
                EXPECT_EQ(volume.inspected, 0) << row.name << ", " << when;
            } else {
                EXPECT_EQ(accepted, row.trusted_when_found) << row.name << ", " << when;
                EXPECT_EQ(volume.inspected, 1) << row.name << ", " << when;
            }
            EXPECT_EQ(volume.created, moment == Moment::Existing ? 0 : 1) << row.name << ", " << when;
        }
    }
}


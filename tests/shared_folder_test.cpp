/*
 * Tests how a shared folder gets its access list and when one found on disk is trusted. Fakes
 * stand in for the volume through six SharedDirOps callbacks: an existence check, a step that
 * always succeeds, a create-with-list call reporting whether this call made the folder, an
 * inspection returning FolderFacts, the current user's SID, and a call that writes the launcher's
 * list onto one end of a link. create_shared_dir drives them, and the tests read its outcome with
 * has_value(). They also count inspections, creations and protect calls to check which path was
 * taken and in what order.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cwchar>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "storage/shared_folder.hpp"

// The list is checked as built: Wine keeps none on its folders.
TEST(SharedFolder, AccessListLetsOnlyTheCreatorSystemAndAdministratorsWrite) {
    // The SID is a made-up domain user. The list is protected (D:P) and has full access for
    // SYSTEM, Administrators and that user in that order, plus read and execute for Users; every
    // entry inherits to files and folders.
    const std::wstring sddl = shared_dir_sddl(L"S-1-5-21-1-2-3-1001");
    EXPECT_EQ(sddl,
              L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;S-1-5-21-1-2-3-1001)(A;OICI;0x1200a9;;;BU)");
    // No entry for authenticated users or everyone.
    EXPECT_EQ(sddl.find(L";;;AU)"), std::wstring::npos);
    EXPECT_EQ(sddl.find(L";;;WD)"), std::wstring::npos);
}

TEST(SharedFolder, ExistingFolderIsTrustedOnlyFromItsUserSystemOrAdministrators) {
    // Only this user, SYSTEM and Administrators pass; another user, Authenticated Users, Everyone
    // and Users are all refused.
    const std::wstring me = L"S-1-5-21-1-2-3-1001";
    struct Case { const wchar_t* owner; bool trusted; };
    for (Case c : {Case{L"S-1-5-21-1-2-3-1001", true}, Case{L"S-1-5-18", true}, Case{L"S-1-5-32-544", true},
                   Case{L"S-1-5-21-1-2-3-1002", false}, Case{L"S-1-5-11", false}, Case{L"S-1-1-0", false},
                   Case{L"S-1-5-32-545", false}}) {
        // The SID is narrowed to char one code unit at a time for the failure message; this works
        // because SIDs are plain ASCII.
        EXPECT_EQ(is_trusted_owner(c.owner, me), c.trusted) << std::string(c.owner, c.owner + wcslen(c.owner));
    }
}

namespace {

const std::wstring kMe = L"S-1-5-21-1-2-3-1001";
const std::wstring kOther = L"S-1-5-21-1-2-3-1002";
// Only this path can be absent in the fakes; every other path they are asked about exists.
const std::wstring kLeaf = L"X:\\kestrova-shared";

// Entry flags and rights as Windows stores them.
constexpr std::uint8_t kOiCi = 0x03;  // inherited by files and folders below
// Inherit-only entries apply to what is created below, not to the folder itself; the rows below
// combine them with kOiCi and kInherited.
constexpr std::uint8_t kInheritOnly = 0x08;
constexpr std::uint8_t kInherited = 0x10;
constexpr std::uint32_t kFullAccess = 0x1f01ff;
constexpr std::uint32_t kReadExecute = 0x1200a9;
constexpr std::uint32_t kModify = 0x1301bf;
constexpr std::uint32_t kReadWriteExecute = 0x1201bf;
constexpr std::uint32_t kGenericAll = 0x10000000;
// What a drive root hands down to Authenticated Users: DELETE and generic
// read, write and execute.
constexpr std::uint32_t kRootModifyGeneric = 0xe0010000;

// Fields go in AccessEntry order: kind, flags, mask, SID. The default flags make the entry inherit
// to files and folders.
AccessEntry allow(const std::wstring& sid, std::uint32_t mask, std::uint8_t flags = kOiCi) {
    return {AccessEntry::Kind::allow, flags, mask, sid};
}
AccessEntry deny(const std::wstring& sid, std::uint32_t mask, std::uint8_t flags = kOiCi) {
    return {AccessEntry::Kind::deny, flags, mask, sid};
}

// shared_dir_sddl(kMe) as Windows stores it.
std::vector<AccessEntry> launcher_list() {
    // The same four entries as the SDDL string, in the same order.
    return {allow(L"S-1-5-18", kFullAccess), allow(L"S-1-5-32-544", kFullAccess), allow(kMe, kFullAccess),
            allow(L"S-1-5-32-545", kReadExecute)};
}

// A side whose volume keeps lists and which carries the launcher's closed list, so its trust rests
// only on the owner passed in.
FolderSide acl_side(const std::wstring& owner) { return {true, owner, launcher_list()}; }
// FAT, exFAT, many network drives: the owner reads as Everyone or the
// server's account, whoever made the folder.
FolderSide no_acl_side() { return {false, L"", std::nullopt}; }

// CreatedNow means the create call made the folder. Existing means it was there at the check, so
// create is never called. CreatedMeanwhile means it was absent at the check but the create call
// reports it already existed.
enum class Moment { CreatedNow, Existing, CreatedMeanwhile };

struct FakeVolume {
    Moment moment;
    FolderFacts facts;
    // Counts of inspect and create calls, checked against the path create_shared_dir is expected
    // to take.
    int inspected = 0;
    int created = 0;
    SharedDirOps ops() {
        return {
            [this](const std::wstring& p) { return p != kLeaf || moment == Moment::Existing; },
            [](const std::wstring&) -> Status { return {}; },
            [this](const std::wstring&, const std::wstring& sddl) -> Result<bool> {
                // Every creation must ask for the launcher's own list for the current user.
                EXPECT_EQ(sddl, shared_dir_sddl(kMe));
                ++created;
                // Returning false tells the caller the folder was already there when the create
                // ran, so it must be inspected.
                return moment == Moment::CreatedNow;
            },
            [this](const std::wstring& p) -> Result<FolderFacts> {
                EXPECT_EQ(p, kLeaf);
                ++inspected;
                return facts;
            },
            []() -> Result<std::wstring> { return kMe; },
            [](const std::wstring&, bool, const std::wstring&) -> Status {
                // Every side these rows build is either closed or keeps no lists, so a
                // reprotection here would be wrong.
                ADD_FAILURE() << "nothing here needs a new list";
                return {};
            },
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
        // Applies only to Existing and CreatedMeanwhile; a folder created now is accepted whatever
        // its facts.
        bool trusted_when_found;
    };
    // The second FolderFacts field is the link's target, and {} means a plain folder with no
    // target. A FAT target has no owner to judge, so only the link's owner decides.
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
            // accepted is true when create_shared_dir returned a value rather than an error.
            const bool accepted = create_shared_dir(kLeaf, volume.ops()).has_value();
            const char* when = moment == Moment::CreatedNow ? "created now"
                               : moment == Moment::Existing ? "existing"
                                                            : "created meanwhile";
            if (moment == Moment::CreatedNow) {
                EXPECT_TRUE(accepted) << row.name << ", " << when;
                // A folder this call made is never inspected.
                EXPECT_EQ(volume.inspected, 0) << row.name << ", " << when;
            } else {
                EXPECT_EQ(accepted, row.trusted_when_found) << row.name << ", " << when;
                // A found folder, existing or made meanwhile, is inspected exactly once before the
                // decision.
                EXPECT_EQ(volume.inspected, 1) << row.name << ", " << when;
            }
            // The create call is skipped only when the folder existed at the check.
            EXPECT_EQ(volume.created, moment == Moment::Existing ? 0 : 1) << row.name << ", " << when;
        }
    }
}


namespace {

const std::wstring kSystem = L"S-1-5-18";
const std::wstring kAdministrators = L"S-1-5-32-544";
const std::wstring kUsers = L"S-1-5-32-545";
const std::wstring kAuthenticatedUsers = L"S-1-5-11";
const std::wstring kEveryone = L"S-1-1-0";
const std::wstring kCreatorOwner = L"S-1-3-0";
const std::wstring kCreatorGroup = L"S-1-3-1";

using AccessList = std::optional<std::vector<AccessEntry>>;

struct ListRow {
    const char* name;
    AccessList list;
    // A list counts as closed only if no other account can write, delete below, change attributes
    // or change permissions. A list that is absent, or holds an entry of a kind the reader does
    // not interpret, is never closed.
    bool closed;  // lets no one but SYSTEM, Administrators and me change anything
};

std::vector<ListRow> list_rows() {
    // Kind other stands for an entry the reader does not interpret; the last row shows that even
    // beside a full-access entry for me it keeps the list open.
    const AccessEntry object_entry{AccessEntry::Kind::other, kOiCi, kFullAccess, L""};
    return {
        {"the launcher's own protected list", launcher_list(), true},
        {"the drive root's inherited default",
         std::vector{allow(kSystem, kFullAccess, kOiCi | kInherited),
                     allow(kAdministrators, kFullAccess, kOiCi | kInherited),
                     allow(kUsers, kReadExecute, kOiCi | kInherited), allow(kAuthenticatedUsers, kModify, kInherited),
                     allow(kAuthenticatedUsers, kRootModifyGeneric, kOiCi | kInheritOnly | kInherited),
                     allow(kCreatorOwner, kGenericAll, kOiCi | kInheritOnly | kInherited)},
         false},
        {"Authenticated Users Modify on what is created below only",
         std::vector{allow(kSystem, kFullAccess), allow(kMe, kFullAccess), allow(kUsers, kReadExecute, 0),
                     allow(kAuthenticatedUsers, kRootModifyGeneric, kOiCi | kInheritOnly)},
         false},
        {"Users write",
         std::vector{allow(kSystem, kFullAccess), allow(kMe, kFullAccess), allow(kUsers, kReadWriteExecute)}, false},
        {"Everyone full", std::vector{allow(kEveryone, kFullAccess)}, false},
        {"NULL", std::nullopt, false},
        {"CREATOR OWNER only", std::vector{allow(kCreatorOwner, kGenericAll, kOiCi | kInheritOnly)}, true},
        {"CREATOR GROUP on what is created below",
         std::vector{allow(kSystem, kFullAccess), allow(kMe, kFullAccess),
                     allow(kCreatorGroup, kGenericAll, kOiCi | kInheritOnly)},
         false},
        {"a deny entry before an open allow", std::vector{deny(kOther, kFullAccess), allow(kEveryone, kFullAccess)},
         false},
        {"a deny entry in a closed list",
         std::vector{deny(kEveryone, 0x2 /* FILE_WRITE_DATA */), allow(kMe, kFullAccess)}, true},
        {"Users may write extended attributes",
         std::vector{allow(kMe, kFullAccess), allow(kUsers, kReadExecute | 0x10 /* FILE_WRITE_EA */)}, true},
        {"Users may write attributes (a junction in an empty folder)",
         std::vector{allow(kMe, kFullAccess), allow(kUsers, kReadExecute | 0x100 /* FILE_WRITE_ATTRIBUTES */)},
         false},
        {"Users may delete what is inside",
         std::vector{allow(kMe, kFullAccess), allow(kUsers, kReadExecute | 0x40 /* FILE_DELETE_CHILD */)}, false},
        {"Users may change the permissions",
         std::vector{allow(kMe, kFullAccess), allow(kUsers, kReadExecute | 0x40000 /* WRITE_DAC */)}, false},
        {"an entry of a kind not read", std::vector{allow(kMe, kFullAccess), object_entry}, false},
    };
}

// Where the folder under test stands when the launcher meets it.
enum class Place { Existing, CreatedMeanwhile, LinkItself, LinkTarget };
// Gives each place a readable name for the failure messages.
const char* place_name(Place place) {
    switch (place) {
        case Place::Existing: return "existing";
        case Place::CreatedMeanwhile: return "created meanwhile";
        case Place::LinkItself: return "the link itself";
        case Place::LinkTarget: return "the link's target";
    }
    return "";
}

// Used means accepted untouched. ReprotectedAndUsed means one end got the launcher's list, was
// inspected again and then accepted. Skipped means create_shared_dir returns an error.
enum class Outcome { Used, ReprotectedAndUsed, Skipped };

// One folder whose facts the launcher's new list replaces, end by end.
struct FakeFolder {
    // Unlike FakeVolume, this fake can rewrite its own facts, so a second inspection sees what the
    // protect call left behind.
    FakeFolder(Place p, FolderFacts f) : place(p), facts(std::move(f)) {}
    Place place;
    FolderFacts facts;
    int inspected = 0;
    std::vector<bool> protected_ends;  // link_itself of each call
    // The default protect writes the launcher's list onto the chosen end but keeps its owner. A
    // trusted owner then passes the second inspection.
    std::function<Status(FakeFolder&, bool)> on_protect = [](FakeFolder& folder, bool link_itself) -> Status {
        // For the target end this dereferences facts.target, so the callee must ask for it only
        // when a target exists.
        FolderSide& side = link_itself ? folder.facts.link : *folder.facts.target;
        side.access_list = launcher_list();
        return {};
    };
    SharedDirOps ops() {
        // Creation always reports false here. An absent leaf (CreatedMeanwhile) therefore looks
        // made by someone else, and every place ends in an inspection.
        return {
            [this](const std::wstring& p) { return p != kLeaf || place != Place::CreatedMeanwhile; },
            [](const std::wstring&) -> Status { return {}; },
            [](const std::wstring&, const std::wstring&) -> Result<bool> { return false; },
            [this](const std::wstring& p) -> Result<FolderFacts> {
                EXPECT_EQ(p, kLeaf);
                ++inspected;
                return facts;
            },
            []() -> Result<std::wstring> { return kMe; },
            [this](const std::wstring& p, bool link_itself, const std::wstring& sddl) -> Status {
                EXPECT_EQ(p, kLeaf);
                EXPECT_EQ(sddl, shared_dir_sddl(kMe));
                // Records which end was protected and in what order; a link-itself call is
                // recorded as true.
                protected_ends.push_back(link_itself);
                // Delegates to on_protect so a test can make the call fail, do nothing, or swap
                // the owner.
                return on_protect(*this, link_itself);
            },
        };
    }
};

// Puts the side under test where the place says. For LinkItself the target is my closed folder,
// and for LinkTarget the link is, so only the tested side can change the outcome.
FolderFacts facts_at(Place place, const FolderSide& side) {
    switch (place) {
        case Place::Existing:
        case Place::CreatedMeanwhile: return {side, std::nullopt};
        case Place::LinkItself: return {side, acl_side(kMe)};
        case Place::LinkTarget: return {acl_side(kMe), side};
    }
    return {};
}

}  // namespace

// Owner × access list × where the folder stands. A closed list of a trusted
// owner is used; a loose list of mine gets the launcher's list on that end
// and is used; anything else is skipped (pick_shared_dir then falls back with
// its hint).
TEST(SharedFolder, AccessListDecisionByOwnerListAndPlace) {
    const std::pair<const char*, std::wstring> owners[] = {
        {"me", kMe}, {"another user", kOther}, {"Administrators", kAdministrators}, {"SYSTEM", kSystem}};
    for (const ListRow& row : list_rows()) {
        for (const auto& [owner_name, owner] : owners) {
            const Outcome expected = row.closed ? (owner == kOther ? Outcome::Skipped : Outcome::Used)
                                     : owner == kMe ? Outcome::ReprotectedAndUsed
                                                    : Outcome::Skipped;
            for (Place place : {Place::Existing, Place::CreatedMeanwhile, Place::LinkItself, Place::LinkTarget}) {
                const std::string what =
                    std::string(row.name) + ", owned by " + owner_name + ", " + place_name(place);
                // The side under test sits on a volume that keeps lists and has the row's owner
                // and list.
                FakeFolder folder{place, facts_at(place, FolderSide{true, owner, row.list})};
                const bool accepted = create_shared_dir(kLeaf, folder.ops()).has_value();
                switch (expected) {
                    case Outcome::Used:
                        EXPECT_TRUE(accepted) << what;
                        EXPECT_TRUE(folder.protected_ends.empty()) << what;
                        // Used means one inspection and no protect call.
                        EXPECT_EQ(folder.inspected, 1) << what;
                        break;
                    case Outcome::ReprotectedAndUsed:
                        EXPECT_TRUE(accepted) << what;
                        // Exactly one protect call, on the link end unless the tested side is the
                        // target. The second inspection confirms the new list held.
                        EXPECT_EQ(folder.protected_ends, std::vector<bool>{place != Place::LinkTarget}) << what;
                        EXPECT_EQ(folder.inspected, 2) << what;
                        break;
                    case Outcome::Skipped:
                        EXPECT_FALSE(accepted) << what;
                        // The inspection count is not checked, because a skip may come after one
                        // or two looks.
                        EXPECT_TRUE(folder.protected_ends.empty()) << what;
                        break;
                }
            }
        }
    }
}

// Both ends of my link loose: each gets the list, then the folder is used.
TEST(SharedFolder, BothLooseEndsOfMyLinkAreReprotected) {
    // A loose side owned by me: Everyone has full access.
    const FolderSide loose{true, kMe, std::vector{allow(kEveryone, kFullAccess)}};
    FakeFolder folder{Place::LinkItself, {loose, loose}};
    EXPECT_TRUE(create_shared_dir(kLeaf, folder.ops()));
    // The link end is protected first, then the target.
    EXPECT_EQ(folder.protected_ends, (std::vector<bool>{true, false}));
    // One inspection before both protect calls and one after, not one after each.
    EXPECT_EQ(folder.inspected, 2);
    // One end someone else's: nothing is changed, nothing used.
    FakeFolder mixed{Place::LinkItself, {loose, FolderSide{true, kOther, launcher_list()}}};
    // When one end belongs to another user, even the loose end of mine is left as it was.
    EXPECT_FALSE(create_shared_dir(kLeaf, mixed.ops()));
    EXPECT_TRUE(mixed.protected_ends.empty());
}

// The new list must hold when looked at again: a refused call, a volume that
// takes the call and keeps nothing, and a folder swapped for someone else's
// meanwhile all leave the folder unused.
TEST(SharedFolder, ReprotectionThatDoesNotHoldIsSkipped) {
    // Authenticated Users Modify on the folder itself makes this list open.
    const FolderSide loose{true, kMe, std::vector{allow(kAuthenticatedUsers, kModify)}};
    struct Row {
        const char* name;
        std::function<Status(FakeFolder&, bool)> on_protect;
    };
    const Row rows[] = {
        {"refused", [](FakeFolder&, bool) -> Status { return std::unexpected(LauncherError::message("denied")); }},
        {"kept nothing", [](FakeFolder&, bool) -> Status { return {}; }},
        {"swapped meanwhile",
         [](FakeFolder& folder, bool) -> Status {
             // After the call the link reads as another user's folder, with a closed list.
             folder.facts.link = FolderSide{true, kOther, launcher_list()};
             return {};
         }},
    };
    for (const Row& row : rows) {
        FakeFolder folder{Place::Existing, {loose, std::nullopt}};
        folder.on_protect = row.on_protect;
        // Each row is refused after the second inspection, or at once when the protect call fails.
        EXPECT_FALSE(create_shared_dir(kLeaf, folder.ops())) << row.name;
        // Each row makes exactly one protect attempt, on the folder's own end; nothing is retried.
        EXPECT_EQ(folder.protected_ends, std::vector<bool>{true}) << row.name;
    }
}

// Where the volume keeps no access lists there is nothing to read or set,
// whatever it reports.
TEST(SharedFolder, VolumeWithoutAccessListsIsUsedWithoutNewList) {
    // Once with no list and once with an open list: neither is read when the volume keeps no
    // lists.
    for (const AccessList& list : {AccessList{}, AccessList{std::vector{allow(kEveryone, kFullAccess)}}}) {
        // The first field false marks a volume without access lists, and the owner is empty.
        FakeFolder folder{Place::Existing, {FolderSide{false, L"", list}, std::nullopt}};
        EXPECT_TRUE(create_shared_dir(kLeaf, folder.ops()));
        EXPECT_TRUE(folder.protected_ends.empty());
    }
}

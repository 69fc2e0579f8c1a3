#include "storage/shared_folder.hpp"

#include <algorithm>

#include "conventions/paths.hpp"
#include "platform/files.hpp"

namespace {

constexpr std::wstring_view kSystem = L"S-1-5-18";
constexpr std::wstring_view kAdministrators = L"S-1-5-32-544";
// Stands, in an inheritable entry, for whoever creates the child that
// inherits it, and matches no one on the folder itself. Creating a child
// takes change rights here, which only trusted holders have, so it lets no
// one else in. CREATOR GROUP is not alike: it becomes the creator's primary
// group (Domain Users, None), which holds other users.
constexpr std::wstring_view kCreatorOwner = L"S-1-3-0";

bool is_trusted_grantee(const std::wstring& sid, const std::wstring& user_sid) {
    return sid == user_sid || sid == kSystem || sid == kAdministrators || sid == kCreatorOwner;
}

// Deny entries are passed over: they only take rights away, and where they
// stand in the list decides whether they do, so an open allow stays open.
// Every allow entry counts whatever its inheritance flags say: one for the
// folder itself lets in now, an inherit-only one lets into what the launcher
// creates below. An entry of a kind not read here counts as open.
bool is_open_entry(const AccessEntry& entry, const std::wstring& user_sid) {
    switch (entry.kind) {
        case AccessEntry::Kind::deny: return false;
        case AccessEntry::Kind::allow:
            return (entry.mask & kFolderChangeRights) != 0 && !is_trusted_grantee(entry.sid, user_sid);
        case AccessEntry::Kind::other: return true;
    }
    return true;
}

LauncherError untrusted() { return LauncherError::message("共享目录的所有者或访问权限不可信"); }

Status check_trusted(const std::wstring& path, const std::wstring& user_sid, const SharedDirOps& ops) {
    auto facts = ops.inspect(path);
    if (!facts) return std::unexpected(std::move(facts.error()));
    const SideTrust link = side_trust(facts->link, user_sid);
    const SideTrust target = facts->target ? side_trust(*facts->target, user_sid) : SideTrust::trusted;
    if (link == SideTrust::untrusted || target == SideTrust::untrusted) return std::unexpected(untrusted());
    if (link == SideTrust::trusted && target == SideTrust::trusted) return {};
    const std::wstring sddl = shared_dir_sddl(user_sid);
    if (link == SideTrust::protect_first) {
        if (auto done = ops.protect(path, true, sddl); !done) return done;
    }
    if (target == SideTrust::protect_first) {
        if (auto done = ops.protect(path, false, sddl); !done) return done;
    }
    // Looked at again: the path may have been swapped meanwhile, and a
    // volume may take the call without keeping the list.
    auto after = ops.inspect(path);
    if (!after) return std::unexpected(std::move(after.error()));
    if (!is_trusted_folder(*after, user_sid)) return std::unexpected(untrusted());
    return {};
}

}  // namespace

const SharedDirOps& system_shared_dir_ops() {
    static const SharedDirOps ops{path_exists,    create_directories, create_directory_with_sddl,
                                  inspect_folder, current_user_sid,   protect_folder};
    return ops;
}

bool is_trusted_owner(const std::wstring& owner_sid, const std::wstring& user_sid) {
    return owner_sid == user_sid || owner_sid == kSystem || owner_sid == kAdministrators;
}

bool is_closed_access_list(const std::optional<std::vector<AccessEntry>>& list, const std::wstring& user_sid) {
    // No list at all lets everyone do anything.
    if (!list) return false;
    return std::none_of(list->begin(), list->end(),
                        [&](const AccessEntry& entry) { return is_open_entry(entry, user_sid); });
}

SideTrust side_trust(const FolderSide& side, const std::wstring& user_sid) {
    if (!side.persistent_acls) return SideTrust::trusted;
    // An owner may always change the list, so only a trusted one counts.
    if (!is_trusted_owner(side.owner_sid, user_sid)) return SideTrust::untrusted;
    if (is_closed_access_list(side.access_list, user_sid)) return SideTrust::trusted;
    // A loose folder of SYSTEM or Administrators is not the user's to tighten.
    return side.owner_sid == user_sid ? SideTrust::protect_first : SideTrust::untrusted;
}

bool is_trusted_folder(const FolderFacts& facts, const std::wstring& user_sid) {
    // A junction is only as good as both its ends: the link decides where it
    // points, the target what is found there.
    return side_trust(facts.link, user_sid) == SideTrust::trusted &&
           (!facts.target || side_trust(*facts.target, user_sid) == SideTrust::trusted);
}

std::wstring shared_dir_sddl(const std::wstring& user_sid) {
    // Protected: nothing inherited from the root's "everyone may modify".
    // 0x1200a9 is read and execute.
    return L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;" + user_sid + L")(A;OICI;0x1200a9;;;BU)";
}

Status create_shared_dir(const std::wstring& path, const SharedDirOps& ops) {
    auto user = ops.user_sid();
    if (!user) return std::unexpected(std::move(user.error()));
    if (ops.exists(path)) {
        // A file in the way fails here.
        if (auto made = ops.create_directories(path); !made) return made;
        return check_trusted(path, *user, ops);
    }
    const std::wstring parent = parent_path(path);
    if (!parent.empty() && !ops.exists(parent)) {
        if (auto made = ops.create_directories(parent); !made) return made;
    }
    auto created = ops.create_with_sddl(path, shared_dir_sddl(*user));
    if (!created) return std::unexpected(std::move(created.error()));
    if (*created) return {};
    // Someone else made it meanwhile: no more trusted than one found there.
    return check_trusted(path, *user, ops);
}

#include "storage/shared_folder.hpp"

#include "platform/files.hpp"
#include "conventions/paths.hpp"

namespace {

bool is_trusted_side(const FolderSide& side, const std::wstring& user_sid) {
    return !side.persistent_acls || is_trusted_owner(side.owner_sid, user_sid);
}

Status check_trusted(const std::wstring& path, const std::wstring& user_sid, const SharedFolderOps& ops) {
    auto facts = ops.inspect(path);
    if (!facts) return std::unexpected(std::move(facts.error()));
    if (!is_trusted_folder(*facts, user_sid)) {
        return std::unexpected(LauncherError::message("共享目录的所有者不可信"));
    }
    return {};
}

}  // namespace

const SharedFolderOps& system_shared_folder_ops() {
    static const SharedFolderOps ops{path_exists, create_directories, create_directory_with_sddl, inspect_folder,
                                     current_user_sid};
    return ops;
}

bool is_trusted_owner(const std::wstring& owner_sid, const std::wstring& user_sid) {
    return owner_sid == user_sid || owner_sid == L"S-1-5-18" /* SYSTEM */ ||
           owner_sid == L"S-1-5-32-544" /* Administrators */;
}

bool is_trusted_folder(const FolderFacts& facts, const std::wstring& user_sid) {
    // A junction is only as good as both its ends: the link decides where it
    // points, the target what is found there.
    return is_trusted_side(facts.link, user_sid) && (!facts.target || is_trusted_side(*facts.target, user_sid));
}

std::wstring shared_directory_sddl(const std::wstring& user_sid) {
    // Protected: nothing inherited from the root's "everyone may modify".
    // 0x1200a9 is read and execute.
    return L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;" + user_sid + L")(A;OICI;0x1200a9;;;BU)";
}

Status create_shared_directory(const std::wstring& path, const SharedFolderOps& ops) {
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
    auto created = ops.create_with_sddl(path, shared_directory_sddl(*user));
    if (!created) return std::unexpected(std::move(created.error()));
    if (*created) return {};
    // Someone else made it meanwhile: no more trusted than one found there.
    return check_trusted(path, *user, ops);
}

#include "bootstrap/link_mode.hpp"

#include "platform/environment.hpp"
#include "platform/volume.hpp"

namespace {

// FILE_SUPPORTS_HARD_LINKS
constexpr std::uint32_t kSupportsHardLinks = 0x00400000;

}  // namespace

LinkModeOps system_link_mode_ops() {
    return {
        [](const std::wstring& path) { return volume_facts(path); },
        [] {
            auto value = env_var_wide(L"UV_LINK_MODE");
            return value && !value->empty();
        },
    };
}

bool keeps_hard_links(const VolumeFacts& volume) {
    // A volume that names no file system (Wine's Z:, which maps the host's
    // root) tells nothing: uv copies by itself where it must.
    return (volume.flags & kSupportsHardLinks) != 0 || volume.file_system == L"NTFS" || volume.file_system.empty();
}

std::vector<std::wstring> link_mode_arguments(const LinkModeOps& ops, const std::wstring& cache_dir,
                                              const std::wstring& venv_dir) {
    if (ops.user_link_mode()) return {};
    auto cache = ops.volume_of(cache_dir);
    auto venv = ops.volume_of(venv_dir);
    if (!cache || !venv) return {};
    if (cache->same_volume(*venv) && keeps_hard_links(*venv)) return {};
    return {L"--link-mode=copy"};
}

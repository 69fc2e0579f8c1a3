// Placeholder until uv provisioning is built.
#include "bootstrap/uv_download.hpp"

Result<std::wstring> ensure_uv(const std::wstring&, const MirrorSet&, const MirrorSet&) {
    return std::unexpected(LauncherError::message("尚未实现: uv 下载（步骤 6）"));
}

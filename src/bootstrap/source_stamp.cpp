// Placeholder until the source stamp is built.
#include "bootstrap/source_stamp.hpp"

Status ensure_dependencies(const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&,
                           const std::wstring&, const std::wstring&, const MirrorSet&, const MirrorSet&) {
    return std::unexpected(LauncherError::message("尚未实现: 依赖安装（步骤 11）"));
}

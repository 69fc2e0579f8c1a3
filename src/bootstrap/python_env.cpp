// Placeholder until the Python environment is built.
#include "bootstrap/python_env.hpp"

Result<std::wstring> find_managed_python(const std::wstring&) {
    return std::unexpected(LauncherError::message("尚未实现: 托管 Python 查找"));
}
Status ensure_managed_python(const std::wstring&, const std::wstring&, const std::wstring&, const MirrorSet&,
                             const MirrorSet&) {
    return std::unexpected(LauncherError::message("尚未实现: 托管 Python（步骤 9）"));
}
Status ensure_venv(const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&,
                   const std::wstring&, const MirrorSet&) {
    return std::unexpected(LauncherError::message("尚未实现: 虚拟环境（步骤 10）"));
}

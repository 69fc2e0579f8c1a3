// Placeholder until the application launch is built.
#include "bootstrap/gui_launch.hpp"

Result<std::int32_t> launch_gui(const std::wstring&, const std::wstring&, const std::optional<std::string>&) {
    return std::unexpected(LauncherError::message("尚未实现: 启动应用（步骤 13）"));
}

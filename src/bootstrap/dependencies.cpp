#include "bootstrap/dependencies.hpp"

#include "bootstrap/console_lines.hpp"
#include "bootstrap/uv_runner.hpp"
#include "conventions/long_path.hpp"
#include "conventions/paths.hpp"
#include "platform/files.hpp"
#include "storage/source_stamp.hpp"

Status ensure_dependencies(const UvSetup& uv, const std::wstring& app_dir, const std::wstring& venv_dir,
                           const std::wstring& venv_python) {
    auto computed = compute_source_stamp(app_dir);
    if (!computed) return std::unexpected(std::move(computed.error()));
    const std::string stamp = computed->text();

    const std::wstring stamp_file = join_path(venv_dir, L"app.stamp");
    auto stored = read_file(stamp_file);
    // The stamp is UTF-8, so an equal stored text is too.
    if (stored && *stored == stamp) return {};

    print_tagged("正在安装依赖（首次运行或 app 源码变化）...");
    // Build back-ends and compilers mishandle the \\?\ prefix that the
    // canonical folder carries; the stamp keeps the text as found.
    const std::wstring project = plain_form_path(app_dir);
    if (auto installed = run_uv_step(uv, {L"pip", L"install", L"--python", venv_python, project}, "安装依赖");
        !installed) {
        return installed;
    }
    if (auto written = write_file(stamp_file, stamp); !written) return written;
    print_tagged("依赖安装完成");
    return {};
}

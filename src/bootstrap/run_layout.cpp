#include "bootstrap/run_layout.hpp"

#include "conventions/paths.hpp"
#include "conventions/utf.hpp"
#include "network/catalogue.hpp"

RunLayout make_run_layout(const std::wstring& data_dir, const std::wstring& shared_base_dir) {
    RunLayout layout;
    layout.data_dir = data_dir;
    layout.shared_base_dir = shared_base_dir;
    layout.uv_version_dir = join_path(join_path(shared_base_dir, L"uv"), to_wide(UV_VERSION));
    layout.uv_exe = join_path(layout.uv_version_dir, L"uv.exe");
    layout.managed_python_dir = join_path(shared_base_dir, L"python");
    layout.venv_dir = join_path(data_dir, L"venv");
    const std::wstring scripts = join_path(layout.venv_dir, L"Scripts");
    layout.venv_python = join_path(scripts, L"python.exe");
    layout.venv_pythonw = join_path(scripts, L"pythonw.exe");
    layout.stamp_file = join_path(layout.venv_dir, L"app.stamp");
    return layout;
}

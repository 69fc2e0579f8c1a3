#pragma once
// Venv folders as the tests need them: complete as uv leaves one (the
// interpreter, then pyvenv.cfg naming the folder it was made from), or cut
// short.
#include <string>

#include "bootstrap/run_layout.hpp"
#include "conventions/paths.hpp"
#include "conventions/utf.hpp"
#include "platform/files.hpp"
#include "support/test_support.hpp"

inline void make_venv_interpreter(const RunLayout& layout) {
    (void)create_directories(parent_path(layout.venv_python));
    put_file(layout.venv_python, "MZ");
}

inline void make_venv_config(const RunLayout& layout, const std::wstring& home) {
    (void)create_directories(layout.venv_dir);
    put_file(layout.venv_config, "home = " + to_utf8(home) + "\ninclude-system-site-packages = false\n");
}

inline void make_complete_venv(const RunLayout& layout, const std::wstring& home) {
    make_venv_interpreter(layout);
    make_venv_config(layout, home);
}

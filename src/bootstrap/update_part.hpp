#pragma once
// The update part of a launcher built with a feed and keys: the spine calls
// through these pointers, so a build without updates links none of the code
// behind them and starts no thread.
#include <string>

#include "bootstrap/app_in_use.hpp"
#include "conventions/launcher_error.hpp"

struct UpdatePart {
    // The folder this start runs (prints the update line when it is new).
    AppInUse (*choose)(const std::wstring& shipped_dir, const std::wstring& data_dir);
    AppInUse (*fall_back)(const AppInUse& failed, const LauncherError& error, const std::wstring& shipped_dir,
                          const std::wstring& data_dir);
    void (*note)(const AppInUse& in_use, const std::wstring& data_dir);
    // Just before the application starts: KESTROVA_UPDATE=now checks in the
    // foreground; otherwise at most once a day a silent check starts on a
    // detached thread, given up when the launcher exits.
    void (*before_launch)(const std::wstring& exe_dir, const std::wstring& data_dir, const AppInUse& in_use);
};

#pragma once
// The update part of a launcher built with a feed and keys: the spine calls
// through these pointers, so a build without updates links none of the code
// behind them and starts no thread. The part keeps the folder in use of its
// one start itself, so the spine holds nothing of it.
#include <string>

#include "bootstrap/run_layout.hpp"
#include "conventions/launcher_error.hpp"

struct UpdatePart {
    // Replaces `app_dir` (the shipped folder) with the folder this start
    // runs, printing the update line when it is new.
    void (*choose)(std::wstring& app_dir, const RunLayout& layout);
    // After a failed dependencies step: when a staged version failed, marks
    // it, says so and puts the folder to go on with in `app_dir` (true). The
    // stamp goes too: the failed install may have changed the venv.
    bool (*fall_back)(const LauncherError& error, std::wstring& app_dir);
    // Just before the application starts: remembers the version in use;
    // KESTROVA_UPDATE=now checks in the foreground, otherwise at most once a
    // day a silent check starts on a detached thread, given up when the
    // launcher exits.
    void (*before_launch)(const std::wstring& exe_dir);
};

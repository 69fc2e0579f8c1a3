#pragma once
// Which application folder a start runs when the build takes updates: the
// shipped apps\<id>, or the newest staged version above it that has not
// failed. The install folder is only read.
#include <string>

#include "bootstrap/app_in_use.hpp"
#include "conventions/launcher_error.hpp"

// Chooses, removes staged versions the shipped one has caught up with, and
// prints the update line when this start is the first to use a version.
AppInUse choose_app_in_use(const std::wstring& shipped_dir, const std::wstring& data_dir);

// A staged version whose dependencies would not install: marked failed and
// said, with the error; the folder to go on with comes back.
AppInUse fall_back_from(const AppInUse& failed, const LauncherError& error, const std::wstring& shipped_dir,
                        const std::wstring& data_dir);

// Remembers the version this start runs, for the next start's update line.
void note_app_in_use(const AppInUse& in_use, const std::wstring& data_dir);

// A launcher's update part, compiled with its catalogue: present only when
// the build names a feed and keys (KESTROVA_UPDATE_URLS, KESTROVA_UPDATE_KEYS).
#include "bootstrap/launcher_parts.hpp"

#if defined(KESTROVA_UPDATE_URLS) && defined(KESTROVA_UPDATE_KEYS)
#include "bootstrap/update_part.hpp"
#include "bootstrap/update_schedule.hpp"
#include "bootstrap/update_start.hpp"
#include "storage/file_replace.hpp"

namespace {

// One start of one launcher: the folders it chose, kept between the calls.
struct StartState {
    std::wstring shipped_dir;
    std::wstring data_dir;
    std::wstring stamp_file;
    AppInUse in_use;
};
StartState& state() {
    static StartState s;
    return s;
}

void choose(std::wstring& app_dir, const RunLayout& layout) {
    state() = {app_dir, layout.data_dir, layout.stamp_file, choose_app_in_use(app_dir, layout.data_dir)};
    app_dir = state().in_use.app_dir;
}

bool fall_back(const LauncherError& error, std::wstring& app_dir) {
    StartState& s = state();
    if (!s.in_use.staged) return false;
    s.in_use = fall_back_from(s.in_use, error, s.shipped_dir, s.data_dir);
    remove_file_quietly(s.stamp_file);
    app_dir = s.in_use.app_dir;
    return true;
}

void before_launch(const std::wstring& exe_dir) {
    const StartState& s = state();
    note_app_in_use(s.in_use, s.data_dir);
    start_update_work(KESTROVA_UPDATE_URLS, KESTROVA_UPDATE_KEYS, exe_dir, s.data_dir, s.in_use.version);
}

constexpr UpdatePart kPart{&choose, &fall_back, &before_launch};

}  // namespace

const UpdatePart* const kUpdatePart = &kPart;
#else
const UpdatePart* const kUpdatePart = nullptr;
#endif

// A launcher's update part, compiled with its catalogue: present only when
// the build names a feed and keys (KESTROVA_UPDATE_URLS, KESTROVA_UPDATE_KEYS).
#include "bootstrap/launcher_parts.hpp"

#if defined(KESTROVA_UPDATE_URLS) && defined(KESTROVA_UPDATE_KEYS)
#include "bootstrap/update_part.hpp"
#include "bootstrap/update_schedule.hpp"
#include "bootstrap/update_start.hpp"

namespace {

void before_launch(const std::wstring& exe_dir, const std::wstring& data_dir, const AppInUse& in_use) {
    start_update_work(KESTROVA_UPDATE_URLS, KESTROVA_UPDATE_KEYS, exe_dir, data_dir, in_use.version);
}

constexpr UpdatePart kPart{&choose_app_in_use, &fall_back_from, &note_app_in_use, &before_launch};

}  // namespace

const UpdatePart* const kUpdatePart = &kPart;
#else
const UpdatePart* const kUpdatePart = nullptr;
#endif

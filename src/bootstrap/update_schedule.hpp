#pragma once
// When and where a launcher with updates checks: the build's feed URLs and
// keys, KESTROVA_UPDATE, and the [update] table of kestrova.config.toml.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class UpdateMode { Off, Daily, Now };

struct UpdateSettingsRead {
    UpdateMode mode = UpdateMode::Daily;
    std::vector<std::string> urls;
};

// `variable`: KESTROVA_UPDATE ("off", "now"; anything else keeps the daily
// check); `config`: the config file's bytes. `[update] enabled = false`
// turns checking off, `[update] urls` (https URLs) replaces the baked list.
// The keys never come from here.
UpdateSettingsRead read_update_settings(const std::optional<std::string>& variable,
                                        const std::optional<std::string>& config, std::string_view baked_urls);

// Whether a day has passed since `last_check` (seconds, the file's text).
bool check_due(const std::optional<std::string>& last_check, std::int64_t now);

// Starts the update work of a start (the part's before_launch).
void start_update_work(std::string_view baked_urls, std::string_view keys, const std::wstring& exe_dir,
                       const std::wstring& data_dir, const std::string& running_version);

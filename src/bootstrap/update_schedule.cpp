#include "bootstrap/update_schedule.hpp"

#include "bootstrap/app_descriptor.hpp"
#include "bootstrap/update_check.hpp"
#include "conventions/ascii.hpp"
#include "conventions/credentials.hpp"
#include "conventions/paths.hpp"
#include "conventions/utf.hpp"
#include "network/config_file.hpp"
#include "network/mirror_config.hpp"
#include "network/probe.hpp"
#include "platform/environment.hpp"
#include "platform/files.hpp"
#include "storage/staged_updates.hpp"

namespace {

constexpr std::int64_t kDay = 24 * 60 * 60;

std::vector<std::string> split_words(std::string_view text) {
    std::vector<std::string> out;
    while (!text.empty()) {
        const std::size_t end = text.find(' ');
        if (end != 0) out.emplace_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return out;
}

bool usable_feed_url(std::string_view url) {
    return !mirror_url_fault(url) && ascii_lower(url).starts_with("https://") && !cut_authority(url).userinfo;
}

}  // namespace

UpdateSettingsRead read_update_settings(const std::optional<std::string>& variable,
                                        const std::optional<std::string>& config, std::string_view baked_urls) {
    UpdateSettingsRead out;
    out.urls = split_words(baked_urls);
    if (config) {
        if (auto table = read_toml_table(*config, "update")) {
            for (const auto& e : *table) {
                if (e.key == "enabled" && e.kind == TomlEntry::Kind::Bool && !e.flag) out.mode = UpdateMode::Off;
                if (e.key == "urls" && e.kind == TomlEntry::Kind::Array && !e.strings.empty()) {
                    bool all = true;
                    for (const auto& u : e.strings) all = all && usable_feed_url(u);
                    // A list with one unusable URL is not half taken.
                    if (all) out.urls = e.strings;
                }
            }
        }
    }
    if (variable) {
        const std::string v = ascii_lower(trim_unicode_white_space(*variable));
        if (v == "off") out.mode = UpdateMode::Off;
        if (v == "now") out.mode = UpdateMode::Now;
    }
    return out;
}

bool check_due(const std::optional<std::string>& last_check, std::int64_t now) {
    if (!last_check || last_check->empty() || last_check->size() > 18) return true;
    std::int64_t then = 0;
    for (char c : *last_check) {
        if (!is_ascii_digit(c)) return true;
        then = then * 10 + (c - '0');
    }
    // A clock set back counts as due, or a wrong date would stop checks for good.
    return now < then || now - then >= kDay;
}

void start_update_work(std::string_view baked_urls, std::string_view keys, const std::wstring& exe_dir,
                       const std::wstring& data_dir, const std::string& running_version) {
    const auto config = read_file(join_path(exe_dir, kConfigFileName));
    const UpdateSettingsRead settings =
        read_update_settings(env_var(L"KESTROVA_UPDATE"), config ? std::optional(*config) : std::nullopt, baked_urls);
    if (settings.mode == UpdateMode::Off) return;
    UpdateCheck check{settings.urls,    keys, updates_dir(data_dir), kApp.identifier, kApp.module,
                      parse_python_version(running_version), settings.mode == UpdateMode::Now};
    if (check.speak) return run_update_check(check);
    auto last = read_file(join_path(check.updates_dir, L"last-check"));
    if (!check_due(last ? std::optional(*last) : std::nullopt, seconds_since_epoch())) return;
    // Given up when the launcher exits: nothing of a check is committed but
    // by the final rename, and the next check clears what it left. No thread
    // means no check this time; an exception leaving it would end the
    // launcher while the application runs.
    start_detached([check = std::move(check)] {
        try {
            run_update_check(check);
        } catch (...) {
        }
    });
}

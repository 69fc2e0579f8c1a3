#include "network/config_file.hpp"

#include "conventions/utf.hpp"
#include "network/mirror_config.hpp"

namespace {

// Text after the first `quote` up to the next one, or to the end.
std::string quoted(std::string_view text, char quote) {
    auto open = text.find(quote);
    auto rest = text.substr(open + 1);
    return std::string(rest.substr(0, rest.find(quote)));
}

std::string value_of(std::string_view text) {
    // A quote anywhere wins over the comment rule: `net = cn # "en"` is en.
    if (text.find('"') != std::string_view::npos) return quoted(text, '"');
    if (text.find('\'') != std::string_view::npos) return quoted(text, '\'');
    return trim_unicode_white_space(text.substr(0, text.find('#')));
}

}  // namespace

std::optional<std::string> config_net_value(std::string_view bytes) {
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    if (bytes.starts_with(bom)) bytes.remove_prefix(bom.size());
    const std::string text = utf8_lossy(bytes);
    std::string_view rest = text;
    bool in_mirror = false;
    while (!rest.empty()) {
        auto end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);

        const std::string trimmed = trim_unicode_white_space(line);
        if (trimmed.empty() || trimmed.front() == '#') continue;
        // The company's table has keys of its own; `net` there is not this one.
        if (const TableLine kind = table_line(trimmed); kind != TableLine::None) in_mirror = kind == TableLine::Mirror;
        if (in_mirror) continue;
        auto eq = trimmed.find('=');
        if (eq == std::string::npos) continue;
        if (trim_unicode_white_space(std::string_view(trimmed).substr(0, eq)) != "net") continue;
        return value_of(trim_unicode_white_space(std::string_view(trimmed).substr(eq + 1)));
    }
    return std::nullopt;
}

#include "network/config_file.hpp"

#include "conventions/utf.hpp"
#include "network/mirror_config.hpp"

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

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

std::optional<std::string> config_encoding_warning(std::string_view bytes) {
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
        return "警告: kestrova.config.toml 是 UTF-16 编码（需要 UTF-8），已忽略";
    }
    if (bytes.starts_with(kUtf8Bom)) bytes.remove_prefix(kUtf8Bom.size());
    // A UTF-8 sequence never holds a line feed: the first line that is not
    // UTF-8 on its own is where the text stops being UTF-8.
    std::size_t line = 1;
    for (std::size_t start = 0; start <= bytes.size(); ++line) {
        const auto end = bytes.find('\n', start);
        if (!is_valid_utf8(bytes.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start))) {
            return "警告: kestrova.config.toml 不是 UTF-8 编码（第 " + std::to_string(line) +
                   " 行），[mirror] 表不会被读取，请另存为 UTF-8";
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return std::nullopt;
}

std::optional<std::string> config_net_value(std::string_view bytes) {
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) return std::nullopt;
    if (bytes.starts_with(kUtf8Bom)) bytes.remove_prefix(kUtf8Bom.size());
    // Earlier releases read the line from a file saved in a local code page
    // (Notepad's default on Chinese Windows), and so does this one.
    const std::string text = utf8_lossy(bytes);
    bool in_mirror = false;
    for (std::string_view line : toml_statement_lines(text)) {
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

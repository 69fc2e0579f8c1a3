/*
 * Returns the trimmed value of the first pyvenv.cfg line whose key is home, or nothing.
 */
#include "conventions/pyvenv_cfg.hpp"

#include "conventions/utf.hpp"

std::optional<std::string> pyvenv_home(std::string_view text) {
    if (!is_valid_utf8(text)) return std::nullopt;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find_first_of("\r\n", start);
        // A CR LF pair yields an empty line between them, which has no '=' and is skipped.
        const std::string_view line = text.substr(start, end == std::string_view::npos ? text.npos : end - start);
        const std::size_t equals = line.find('=');
        if (equals != std::string_view::npos &&
            ascii_lower(trim_unicode_white_space(line.substr(0, equals))) == "home") {
            std::string home = trim_unicode_white_space(line.substr(equals + 1));
            // The first home line decides; a blank value gives nothing even if a later line names
            // a home.
            if (home.empty()) return std::nullopt;
            return home;
        }
        if (end == std::string_view::npos) return std::nullopt;
        start = end + 1;
    }
}

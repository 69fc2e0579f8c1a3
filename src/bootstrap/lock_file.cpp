#include "bootstrap/lock_file.hpp"

#include <string>

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// As pip and uv read requirement files: '#' opens a comment at the start of
// a line or after white space, not inside a word (a URL fragment).
std::size_t comment_start(std::string_view line) {
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '#' && (i == 0 || is_blank(line[i - 1]))) return i;
    }
    return std::string_view::npos;
}

bool names_a_requirement(std::string_view logical) {
    while (!logical.empty() && is_blank(logical.front())) logical.remove_prefix(1);
    return !logical.empty() && logical.front() != '-';
}

}  // namespace

bool lock_has_requirements(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    std::string logical;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        const std::size_t comment = comment_start(line);
        // A line with a comment never continues, whatever it ends with.
        if (comment == std::string_view::npos && line.ends_with('\\')) {
            logical += line.substr(0, line.size() - 1);
            if (!text.empty()) continue;
        } else {
            logical += line.substr(0, comment);
        }
        if (names_a_requirement(logical)) return true;
        logical.clear();
    }
    return false;
}

/*
 * Builds the notice for a failed child: the exit code as text, the last lines of its output taken
 * from the end of the file, and the message that joins them.
 */
#include "conventions/failure_notice.hpp"

#include <cstdio>
#include <vector>

#include "conventions/utf.hpp"

std::string exit_code_text(std::uint32_t code) {
    // 1 gives "1"; 0xC0000005 gives "0xC0000005".
    if (code < 0x80000000u) return std::to_string(code);
    // 16 bytes hold "0x", eight digits and the terminator.
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(code));
    return text;
}

std::string output_tail(std::string_view end, bool whole) {
    // Trailing blank lines and white space go first, so the last line kept has text.
    while (!end.empty() && (end.back() == '\n' || end.back() == '\r' || end.back() == ' ' || end.back() == '\t')) {
        end.remove_suffix(1);
    }
    if (!whole) {
        // Without the whole file, the text before the first newline may be a cut line, so it is
        // dropped.
        if (auto newline = end.find('\n'); newline != std::string_view::npos) {
            end.remove_prefix(newline + 1);
        } else {
            // One long line: start at a character, not inside one.
            while (!end.empty() && (static_cast<unsigned char>(end.front()) & 0xC0) == 0x80) end.remove_prefix(1);
        }
    }
    std::vector<std::string_view> lines;
    // Lines are taken from the end, so the last kNoticeTailLines are the ones kept, each without
    // the '\r' of a CRLF ending.
    while (!end.empty() && lines.size() < kNoticeTailLines) {
        const std::size_t newline = end.rfind('\n');
        std::string_view line = newline == std::string_view::npos ? end : end.substr(newline + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        end = newline == std::string_view::npos ? std::string_view() : end.substr(0, newline);
    }
    std::string joined;
    // Walked in reverse to put the lines back in file order.
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        if (it != lines.rbegin()) joined += '\n';
        joined += *it;
    }
    // Any invalid bytes left in the lines become U+FFFD.
    return utf8_lossy(joined);
}

std::string failure_notice_text(std::string_view display_name, std::uint32_t code, std::string_view tail,
                                std::string_view output_path) {
    std::string text(display_name);
    text += " 异常退出（退出码 " + exit_code_text(code) + "）";
    // The tail and the path each follow a blank line, and only when non-empty.
    if (!tail.empty()) {
        text += "\n\n";
        text += tail;
    }
    if (!output_path.empty()) {
        text += "\n\n完整输出：";
        text += output_path;
    }
    return text;
}

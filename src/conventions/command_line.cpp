/*
 * Splits and builds Windows command lines by the C runtime's rules. The program name reads quotes
 * only as toggles, and each later argument follows the backslash-and-quote rules. quote_argument
 * writes the inverse of those argument rules, and build_command_line joins a quoted program with
 * quoted arguments.
 */
#include "conventions/command_line.hpp"

namespace {

bool is_blank(wchar_t c) { return c == L' ' || c == L'\t'; }

}  // namespace

std::vector<std::wstring> split_command_line(std::wstring_view line) {
    std::vector<std::wstring> out;
    std::size_t i = 0;
    const std::size_t n = line.size();
    // An empty line yields no elements, not even an empty program name; a line of blanks still
    // yields one empty program name.
    if (n == 0) return out;

    // Program name: quotes only toggle, backslashes are plain characters.
    std::wstring program;
    bool in_quotes = false;
    for (; i < n; ++i) {
        wchar_t c = line[i];
        if (c == L'"') {
            in_quotes = !in_quotes;
            continue;
        }
        if (!in_quotes && is_blank(c)) break;
        program += c;
    }
    out.push_back(std::move(program));

    for (;;) {
        while (i < n && is_blank(line[i])) ++i;
        if (i >= n) break;
        std::wstring arg;
        in_quotes = false;
        for (;;) {
            // Backslashes are counted first because their meaning depends on what follows. Before
            // a quote, 2k of them give k and the quote acts, while 2k+1 give k and a literal
            // quote; anywhere else all of them stay.
            std::size_t backslashes = 0;
            while (i < n && line[i] == L'\\') {
                ++i;
                ++backslashes;
            }
            bool copy = true;
            if (i < n && line[i] == L'"') {
                if (backslashes % 2 == 0) {
                    // i moves to the second quote, which the copy step below appends, and
                    // in_quotes stays set.
                    if (in_quotes && i + 1 < n && line[i + 1] == L'"') {
                        ++i;  // "" inside quotes: one literal quote
                    } else {
                        copy = false;
                        in_quotes = !in_quotes;
                    }
                }
                backslashes /= 2;
            }
            arg.append(backslashes, L'\\');
            // The argument ends at the line's end or at a blank outside quotes; the backslashes
            // counted before it are already appended.
            if (i >= n || (!in_quotes && is_blank(line[i]))) break;
            if (copy) arg += line[i];
            ++i;
        }
        out.push_back(std::move(arg));
    }
    return out;
}

std::wstring quote_argument(std::wstring_view arg) {
    // Returned as it is only when non-empty and free of blanks, newlines and quotes; an empty
    // argument becomes "" so that it still counts as one.
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) return std::wstring(arg);
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count only before a quote: double them there.
        if (c == L'"') {
            // a\"b gives one backslash before the quote, so 1*2+1 = 3 are written, and the result
            // is "a\\\"b".
            out.append(backslashes * 2 + 1, L'\\');
        } else {
            out.append(backslashes, L'\\');
        }
        backslashes = 0;
        out += c;
    }
    // The closing quote must not be escaped by trailing backslashes.
    out.append(backslashes * 2, L'\\');
    out += L'"';
    return out;
}

std::wstring build_command_line(std::wstring_view program, const std::vector<std::wstring>& arguments) {
    // Paths cannot hold quotes, and the program name knows no escapes.
    std::wstring line = L"\"";
    line += program;
    line += L'"';
    for (const auto& arg : arguments) {
        line += L' ';
        line += quote_argument(arg);
    }
    return line;
}

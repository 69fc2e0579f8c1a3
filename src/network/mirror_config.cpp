/*
 * Reads the [mirror] table of a TOML config, and plain tables for other callers, with a small
 * line-based reader. Cursor reads keys, basic, literal and multi-line strings, arrays of strings
 * and bare tokens, and can skip a value of any shape so its inner lines are never taken for keys
 * or headers. read_mirror_table classes header lines with table_line and passes each key and value
 * to Table::take, which checks names, duplicates, types and URLs. Any fault, or a missing required
 * key, drops the whole set but keeps every warning.
 */
#include "network/mirror_config.hpp"

#include <cstdint>

#include "conventions/ascii.hpp"
#include "conventions/control_escape.hpp"
#include "conventions/credentials.hpp"
#include "conventions/utf.hpp"

namespace {

constexpr std::string_view kNotAUrl = "需要 http:// 或 https:// 网址";
constexpr std::string_view kUnreadable = "无法解析";

// Both key and value come from the file, so both pass through shown_value and escape_controls. The
// value part is left off when none is given, as for unknown or missing keys.
std::string warning(std::string_view key, std::string_view reason, std::optional<std::string_view> value) {
    // A key is outside text too: a line cut there may carry a URL.
    std::string line = "警告: kestrova.config.toml 的 [mirror] 中 " + escape_controls(shown_value(key)) + " 无效（" +
                       std::string(reason) + "），已忽略";
    if (value) line += ": " + escape_controls(shown_value(*value));
    return line;
}

std::string header_warning(std::string_view reason, std::string_view line) {
    return "警告: kestrova.config.toml 中表头无效（" + std::string(reason) + "），已忽略: " +
           escape_controls(shown_value(line));
}

bool is_bare_key_char(char c) { return is_ascii_letter(c) || is_ascii_digit(c) || c == '_' || c == '-'; }

// One parsed value; kind says which field holds it. A bare token other than true or false stays
// Other with its raw text, and an array with any non-string element becomes Other.
struct Value {
    enum class Kind { String, Bool, Array, Other } kind = Kind::Other;
    std::string text;                  // String; the raw token for Other
    bool flag = false;                 // Bool
    std::vector<std::string> strings;  // Array; Other when an element is no string
};

// A cursor over the decoded file; every read stays on its line unless it
// says otherwise.
class Cursor {
public:
    // Only a view is kept, so the text must outlive the cursor.
    explicit Cursor(std::string_view text) : text_(text) {}

    bool done() const { return pos_ >= text_.size(); }
    // Past the end peek gives '\0'. That matches no blank or key character, so loops testing those
    // stop at the end.
    char peek() const { return done() ? '\0' : text_[pos_]; }
    std::size_t pos() const { return pos_; }
    void seek(std::size_t pos) { pos_ = pos; }
    // Consumes s only on an exact match; otherwise the position is unchanged.
    bool take(std::string_view s) {
        if (!text_.substr(pos_).starts_with(s)) return false;
        pos_ += s.size();
        return true;
    }

    void skip_blanks() {
        while (peek() == ' ' || peek() == '\t') ++pos_;
    }
    // Both "\n" and "\r\n" count as a line end; a lone '\r' does not.
    bool at_line_end() const { return done() || peek() == '\n' || text_.substr(pos_).starts_with("\r\n"); }
    // The rest of the line, without its line end.
    std::string_view rest_of_line() const {
        std::string_view rest = text_.substr(pos_);
        rest = rest.substr(0, rest.find('\n'));
        if (rest.ends_with('\r')) rest.remove_suffix(1);
        return rest;
    }
    void next_line() {
        const auto end = text_.find('\n', pos_);
        // On a last line with no newline the cursor moves to the end, which makes done() true.
        pos_ = end == std::string_view::npos ? text_.size() : end + 1;
    }
    // Blanks, a comment, then the line end, consumed; false when anything else follows.
    bool end_of_line() {
        skip_blanks();
        if (peek() == '#') {
            // The comment is consumed up to, but not including, its line end, so the check below
            // still finds the end.
            pos_ += rest_of_line().size();
        }
        if (!at_line_end()) return false;
        next_line();
        return true;
    }
    // Blanks, comments and line ends, as an array allows between its items.
    void skip_array_space() {
        for (;;) {
            skip_blanks();
            if (peek() == '#') pos_ += rest_of_line().size();
            // Stops on the first line holding more than blanks and a comment, with the cursor on
            // that content.
            if (done() || !at_line_end()) return;
            next_line();
        }
    }

    std::optional<std::string> basic_string() {
        // Called only with the cursor on the opening quote, which is skipped unchecked.
        ++pos_;  // the opening quote
        std::string out;
        while (!done()) {
            const char c = text_[pos_++];
            if (c == '"') return out;
            if (c == '\\') {
                if (!escape(out)) return std::nullopt;
            } else if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F) {
                return std::nullopt;
            } else {
                out += c;
            }
        }
        // Reaching the end of the text before the closing quote makes the string broken.
        return std::nullopt;
    }
    std::optional<std::string> literal_string() {
        ++pos_;
        std::string out;
        while (!done()) {
            const char c = text_[pos_++];
            if (c == '\'') return out;
            // Literal strings have no escapes: a backslash is kept as written.
            if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F) return std::nullopt;
            out += c;
        }
        return std::nullopt;
    }
    std::optional<std::string> string() {
        if (peek() == '"') return basic_string();
        if (peek() == '\'') return literal_string();
        return std::nullopt;
    }

    std::optional<std::string> key() {
        // Quoted keys follow the string rules, so they may hold '.', blanks or '='.
        if (peek() == '"' || peek() == '\'') return string();
        const std::size_t start = pos_;
        while (is_bare_key_char(peek())) ++pos_;
        // No bare key characters at all, as at '=' or at the line end, means no key.
        if (pos_ == start) return std::nullopt;
        return std::string(text_.substr(start, pos_ - start));
    }

    // A value; nothing when its syntax is broken.
    std::optional<Value> value() {
        Value v;
        const char c = peek();
        // Multi-line strings are tested first because they begin with the same quote as
        // single-line ones.
        if (at_multiline_string()) {
            auto s = multiline_string();
            if (!s) return std::nullopt;
            v.kind = Value::Kind::String;
            v.text = std::move(*s);
            return v;
        }
        if (c == '"' || c == '\'') {
            auto s = string();
            if (!s) return std::nullopt;
            v.kind = Value::Kind::String;
            v.text = std::move(*s);
            return v;
        }
        if (c == '[') return array();
        const std::size_t start = pos_;
        // Up to what may follow a value, in a line or in an array.
        while (!done() && peek() != ' ' && peek() != '\t' && peek() != '#' && peek() != ',' && peek() != ']' &&
               !at_line_end()) {
            ++pos_;
        }
        v.text = std::string(text_.substr(start, pos_ - start));
        // Nothing before a terminator, as in 'x = ' or 'x = ,', is a broken value.
        if (v.text.empty()) return std::nullopt;
        if (v.text == "true" || v.text == "false") {
            v.kind = Value::Kind::Bool;
            v.flag = v.text == "true";
        }
        return v;
    }

    bool at_multiline_string() const {
        return text_.substr(pos_).starts_with("\"\"\"") || text_.substr(pos_).starts_with("'''");
    }
    // Past a value of any kind and every line it runs over, valid or not, so
    // that nothing inside it is read as a key or a table. A single-line
    // string that does not end stays where it began.
    void skip_value() {
        if (at_multiline_string()) {
            // An unterminated multi-line string swallows the rest of the file, so none of its
            // lines is read as a key or header.
            if (!multiline_string()) pos_ = text_.size();
            return;
        }
        if (peek() == '"' || peek() == '\'') {
            const std::size_t start = pos_;
            // A broken single-line string is not skipped: the cursor returns to its start and the
            // caller moves on by lines.
            if (!string()) pos_ = start;
            return;
        }
        // Any other value is a scalar on this line; only arrays and inline tables may span lines.
        if (peek() != '[' && peek() != '{') return;
        for (int depth = 0; !done();) {
            skip_array_space();
            const char c = peek();
            // Strings are skipped whole so brackets inside them do not count. A broken one that
            // leaves the cursor in place forces a move to the next line, so the loop cannot stall.
            if (at_multiline_string() || c == '"' || c == '\'') {
                const std::size_t start = pos_;
                skip_value();
                if (pos_ == start) next_line();
                continue;
            }
            ++pos_;
            // Both bracket kinds share one depth. For example '[ {a=1}, 2 ]' goes 1, 2, 1, 0 and
            // returns after the last ']'.
            if (c == '[' || c == '{') ++depth;
            if ((c == ']' || c == '}') && --depth == 0) return;
        }
    }

private:
    // """...""" with escapes and line-ending backslashes, or '''...''' taken as
    // written; a line end right after the opening is not part of the text.
    std::optional<std::string> multiline_string() {
        const char quote = peek();
        pos_ += 3;
        if (!take("\r\n")) take("\n");
        std::string out;
        while (!done()) {
            std::size_t run = 0;
            while (pos_ + run < text_.size() && text_[pos_ + run] == quote) ++run;
            // Extra quotes beyond three belong to the text. For example a closing run of four
            // quotes adds one quote to the text, then ends the string.
            if (run >= 3) {
                // Up to two quotes may end the text itself.
                if (run > 5) return std::nullopt;
                out.append(run - 3, quote);
                pos_ += run;
                return out;
            }
            // One or two quotes in a row are plain text.
            if (run > 0) {
                out.append(run, quote);
                pos_ += run;
                continue;
            }
            const char c = text_[pos_];
            // Line ends inside the string become '\n', so CRLF and LF files give the same text.
            if (take("\r\n") || take("\n")) {
                out += '\n';
            } else if (c == '\\' && quote == '"') {
                ++pos_;
                // A backslash followed only by blanks to the line end trims through the next
                // non-blank; otherwise it must be a normal escape.
                if (!line_ending_backslash() && !escape(out)) return std::nullopt;
            } else if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F) {
                return std::nullopt;
            } else {
                out += c;
                ++pos_;
            }
        }
        return std::nullopt;
    }
    // After a backslash: blanks, a line end, then every blank and line end
    // that follow are dropped.
    bool line_ending_backslash() {
        std::size_t p = pos_;
        while (p < text_.size() && (text_[p] == ' ' || text_[p] == '\t')) ++p;
        // Blanks followed by other text are not a line-ending backslash; the position is left as
        // is, so escape then judges it.
        if (p >= text_.size() || (text_[p] != '\n' && !text_.substr(p).starts_with("\r\n"))) return false;
        pos_ = p;
        while (!done() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || text_.substr(pos_).starts_with("\r\n"))) {
            // Steps two bytes over "\r\n" and one over anything else, so a CRLF is never split.
            pos_ += peek() == '\r' ? 2 : 1;
        }
        return true;
    }

    bool escape(std::string& out) {
        if (done()) return false;
        const char c = text_[pos_++];
        switch (c) {
            case '"': out += '"'; return true;
            case '\\': out += '\\'; return true;
            case 'b': out += '\b'; return true;
            case 't': out += '\t'; return true;
            case 'n': out += '\n'; return true;
            case 'f': out += '\f'; return true;
            case 'r': out += '\r'; return true;
            case 'u':
            case 'U': break;
            default: return false;
        }
        const std::size_t digits = c == 'u' ? 4 : 8;
        // Too few characters left makes the escape broken rather than reading past the end.
        if (text_.size() - pos_ < digits) return false;
        std::uint32_t cp = 0;
        for (std::size_t i = 0; i < digits; ++i) {
            const int h = hex_value(text_[pos_ + i]);
            if (h < 0) return false;
            cp = cp * 16 + static_cast<std::uint32_t>(h);
        }
        pos_ += digits;
        // Code points above U+10FFFF and surrogates have no UTF-8 form, so they are refused.
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        append_utf8(out, cp);
        return true;
    }

    std::optional<Value> array() {
        ++pos_;
        Value v;
        v.kind = Value::Kind::Array;
        for (;;) {
            skip_array_space();
            // An array still open at the end of the text is broken.
            if (done()) return std::nullopt;
            if (peek() == ']') {
                ++pos_;
                return v;
            }
            if (peek() == '"' || peek() == '\'') {
                auto s = string();
                if (!s) return std::nullopt;
                v.strings.push_back(std::move(*s));
            } else if (peek() == '[') {
                // Arrays of arrays are more TOML than this reader knows.
                return std::nullopt;
            } else {
                // Not a string: the type is wrong, whatever the rest holds.
                auto other = value();
                if (!other) return std::nullopt;
                // A non-string element must still parse, and it then marks the whole array Other
                // so Table::take refuses it by type.
                v.kind = Value::Kind::Other;
            }
            skip_array_space();
            // Items need a comma between them. A trailing comma before ']' is accepted, because
            // the next pass finds ']'.
            if (peek() == ',') {
                ++pos_;
            } else if (peek() != ']') {
                return std::nullopt;
            }
        }
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

// The values of one [mirror] table as they are met.
struct Table {
    // A single uv string is stored as a one-item list, so uv always holds a list of bases.
    std::optional<std::vector<std::string>> uv;
    std::optional<std::string> index;
    std::optional<std::string> python;
    std::optional<std::string> label;
    std::optional<bool> fallback;
    std::vector<std::string> seen;  // keys met, good or bad
    // Set by any refusal; one fault drops the whole set even when every other key is fine.
    bool fault = false;
    std::vector<std::string> warnings;

    void refuse(std::string line) {
        fault = true;
        warnings.push_back(std::move(line));
    }
    // A URL value, or the warning why not.
    std::optional<std::string> url(const std::string& key, const std::string& text) {
        if (auto why = mirror_url_fault(text)) {
            refuse(warning(key, *why, text));
            return std::nullopt;
        }
        return text;
    }
    void take(const std::string& key, const Value& v, std::string_view raw);
};

void Table::take(const std::string& key, const Value& v, std::string_view raw) {
    using Kind = Value::Kind;
    const bool known = key == "uv" || key == "index" || key == "python" || key == "label" || key == "fallback";
    if (!known) return refuse(warning(key, "未知的键", std::nullopt));
    for (const auto& k : seen) {
        if (k == key) return refuse(warning(key, "重复", raw));
    }
    // The key is marked seen before its value is checked, so a bad value still counts as present
    // and earns no second missing-key warning.
    seen.push_back(key);
    if (key == "fallback") {
        if (v.kind != Kind::Bool) return refuse(warning(key, "需要 true 或 false", raw));
        fallback = v.flag;
    } else if (key == "uv") {
        if (v.kind == Kind::String) {
            if (auto u = url(key, v.text)) uv = std::vector<std::string>{*u};
        } else if (v.kind == Kind::Array && !v.strings.empty()) {
            std::vector<std::string> bases;
            for (const auto& s : v.strings) {
                auto u = url(key, s);
                // The first bad URL stops the array; its warning is already recorded and uv stays
                // unset.
                if (!u) return;
                bases.push_back(std::move(*u));
            }
            uv = std::move(bases);
        } else {
            refuse(warning(key, "需要网址或网址数组", raw));
        }
    } else if (v.kind != Kind::String) {
        refuse(warning(key, "需要字符串", raw));
    } else if (key == "label") {
        // Shown in every line: no controls, something to show.
        if (trim_unicode_white_space(v.text).empty() || has_controls(v.text)) {
            refuse(warning(key, "需要可显示的文字", v.text));
        } else {
            label = v.text;
        }
    } else if (auto u = url(key, v.text)) {
        (key == "index" ? index : python) = std::move(*u);
    }
}

// Trims only spaces and tabs, not '\r' or other white space.
std::string_view trimmed_ascii(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// A well-formed header's table name: "[ name ]" (dotted parts joined by '.'),
// then blanks and an optional comment; nothing otherwise. An array of tables
// gives its name too.
std::optional<std::string> header_name(std::string_view line) {
    const bool array = line.starts_with("[[");
    Cursor c(line.substr(array ? 2 : 1));
    std::string full;
    // Blanks may surround each '.'; for example '[ a . b ]' gives "a.b".
    for (bool first = true;; first = false) {
        c.skip_blanks();
        auto part = c.key();
        if (!part) return std::nullopt;
        if (!first) full += '.';
        full += *part;
        c.skip_blanks();
        if (!c.take(".")) break;
    }
    // Anything after the closing bracket other than blanks and a comment makes the header broken.
    if (!c.take(array ? "]]" : "]") || !c.end_of_line()) return std::nullopt;
    return full;
}

// A broken header that still names the table ("[mirror", "[ 'mirror' ] x")
// opens it, to be refused; "[mirrors" names another one.
bool broken_header_names_mirror(std::string_view line) {
    // Arrays of tables are never taken as [mirror], broken or not.
    if (line.starts_with("[[")) return false;
    Cursor c(line.substr(1));
    c.skip_blanks();
    auto name = c.key();
    c.skip_blanks();
    // "[mirror" and "[ mirror ] x" qualify. "[mirrors" reads the key mirrors, and "[mirror.x"
    // stops at '.', so neither does.
    return name == "mirror" && (c.done() || c.peek() == ']' || c.peek() == '#');
}

// A broken header whose name cannot be read at all ("[", "[=").
bool header_is_illegible(std::string_view line) {
    Cursor c(line.substr(line.starts_with("[[") ? 2 : 1));
    c.skip_blanks();
    // Only a header whose first part is not a key at all counts here.
    return !c.key();
}

// A line outside the table, with every line its value runs over.
void skip_statement(Cursor& c) {
    // Reads past dotted keys and '=' to reach the value, so a multi-line array or string outside
    // [mirror] is skipped whole. Headers, comments and lines without '=' just move to the next
    // line.
    c.skip_blanks();
    if (c.peek() != '[' && c.peek() != '#') {
        for (bool more = true; more;) {
            c.skip_blanks();
            more = c.key() && (c.skip_blanks(), c.take("."));
        }
        c.skip_blanks();
        if (c.take("=")) {
            c.skip_blanks();
            c.skip_value();
        }
    }
    c.next_line();
}

// After a broken array: its remaining item lines say nothing more.
void skip_array_lines(Cursor& c) {
    for (;;) {
        c.skip_blanks();
        const char first = c.peek();
        // Lines starting with a quote, ']' or ',' are taken as leftover items; the first other
        // line ends the skip.
        if (c.done() || (first != '"' && first != '\'' && first != ']' && first != ',')) return;
        c.next_line();
    }
}

}  // namespace

TableLine table_line(std::string_view line) {
    if (!line.starts_with('[')) return TableLine::None;
    // Only the exact single-part name mirror in single brackets opens the table; [[mirror]] and
    // [mirror.x] are Other.
    if (auto name = header_name(line)) return *name == "mirror" && !line.starts_with("[[") ? TableLine::Mirror
                                                                                           : TableLine::Other;
    return broken_header_names_mirror(line) ? TableLine::Mirror : TableLine::Other;
}

std::optional<std::string_view> mirror_url_fault(std::string_view url) {
    for (char c : url) {
        // Any blank, control or DEL byte refuses the URL before it is cut into parts.
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return kNotAUrl;
    }
    if (user_info_is_ambiguous(url)) return "用户信息中的 ? 和 # 需写作 %3F 和 %23";
    // Cut as the download client cuts it, so what is checked is what is sent.
    const UrlAuthority cut = cut_authority(url);
    const std::string scheme = ascii_lower(cut.before);
    if (scheme != "http://" && scheme != "https://") return kNotAUrl;
    // A host_port that is empty or starts with ':', such as ":8080", has no host.
    if (cut.host_port.empty() || cut.host_port.front() == ':') return kNotAUrl;
    if (cut.userinfo && scheme == "http://") return "用户信息只能用于 https://";
    return std::nullopt;
}

std::vector<std::string_view> toml_statement_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    Cursor c(text);
    // Each pass records the cursor's line, then skip_statement moves past it and every line its
    // value spans. Blank and comment lines are listed as well, as empty or comment views.
    while (!c.done()) {
        c.skip_blanks();
        lines.push_back(c.rest_of_line());
        skip_statement(c);
    }
    return lines;
}

MirrorTableRead read_mirror_table(std::string_view bytes) {
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    if (bytes.starts_with(bom)) bytes.remove_prefix(bom.size());
    // TOML is UTF-8: other text would give garbled labels and URLs with bytes
    // that mean something else. The file's one warning is the caller's.
    if (!is_valid_utf8(bytes)) return {};
    const std::string_view text = bytes;
    Cursor c(text);
    Table table;
    // present: a [mirror] header, good or broken, has been met. inside: the current table is
    // [mirror].
    bool present = false;
    bool inside = false;
    while (!c.done()) {
        c.skip_blanks();
        const std::string_view line = c.rest_of_line();
        if (line.empty() || line.front() == '#') {
            c.next_line();
            continue;
        }
        // Headers are classed on the trimmed line. A second or broken [mirror] is refused, but it
        // still reopens the table so its keys are checked.
        if (const TableLine kind = table_line(trimmed_ascii(line)); kind != TableLine::None) {
            const bool well_formed = header_name(trimmed_ascii(line)).has_value();
            if (kind == TableLine::Mirror && (present || !well_formed)) {
                // A second well-formed [mirror] gets the duplicate reason; a broken one, first or
                // not, gets the unreadable reason.
                table.refuse(header_warning(present && well_formed ? "[mirror] 重复" : kUnreadable, trimmed_ascii(line)));
            } else if (inside && !well_formed && header_is_illegible(trimmed_ascii(line))) {
                table.refuse(header_warning(kUnreadable, trimmed_ascii(line)));
            }
            present = present || kind == TableLine::Mirror;
            inside = kind == TableLine::Mirror;
            c.next_line();
            continue;
        }
        // Statements outside [mirror] are skipped with their multi-line values, so a '[...]' line
        // inside one is never taken as a header.
        if (!inside) {
            skip_statement(c);
            continue;
        }
        auto key = c.key();
        c.skip_blanks();
        // A line with no key or no '=' is refused as unreadable and skipped on its own.
        if (!key || !c.take("=")) {
            table.refuse(warning(trimmed_ascii(line), kUnreadable, std::nullopt));
            c.next_line();
            continue;
        }
        c.skip_blanks();
        // raw is the rest of the line, comment included, as shown in warnings.
        const std::string raw(trimmed_ascii(c.rest_of_line()));
        const bool array = c.peek() == '[';
        const std::size_t value_start = c.pos();
        auto value = c.value();
        // A broken value or trailing text still marks the key seen, so it is not reported missing
        // as well.
        if (!value || !c.end_of_line()) {
            table.seen.push_back(*key);
            table.refuse(warning(*key, kUnreadable, raw));
            // A string cut by its line end must not take the next line along;
            // one that runs over lines takes them all.
            c.seek(value_start);
            // Only a multi-line string is skipped whole after rewinding; a broken one-line string
            // leaves the next line to be read normally.
            if (c.at_multiline_string()) c.skip_value();
            c.next_line();
            // A broken array's item lines are skipped, so they do not each earn an unreadable
            // warning.
            if (array) skip_array_lines(c);
            continue;
        }
        table.take(*key, *value, raw);
    }
    if (present) {
        // uv, index and python are required; label and fallback get defaults below.
        for (std::string_view key : {"uv", "index", "python"}) {
            bool seen = false;
            for (const auto& k : table.seen) seen = seen || k == key;
            if (!seen) table.refuse(warning(key, "缺少此项", std::nullopt));
        }
    }
    MirrorTableRead read;
    // With no fault, all three required values are set, because a missing or bad one is refused
    // above; so the dereferences always find values.
    if (present && !table.fault) {
        read.set = MirrorSet{table.label.value_or(std::string(kCompanyDefaultLabel)), std::move(*table.uv),
                             std::move(*table.index), std::move(*table.python), table.fallback.value_or(false)};
    }
    read.warnings = std::move(table.warnings);
    return read;
}

std::optional<std::vector<TomlEntry>> read_toml_table(std::string_view bytes, std::string_view name) {
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    if (bytes.starts_with(bom)) bytes.remove_prefix(bom.size());
    if (!is_valid_utf8(bytes)) return std::nullopt;
    Cursor c(bytes);
    std::vector<TomlEntry> entries;
    // An empty name selects the keys before the first header.
    bool inside = name.empty();
    while (!c.done()) {
        c.skip_blanks();
        const std::string_view line = c.rest_of_line();
        if (line.empty() || line.front() == '#') {
            c.next_line();
            continue;
        }
        if (line.front() == '[') {
            auto header = header_name(trimmed_ascii(line));
            // A broken header fails the read only while inside the wanted table; anywhere else it
            // just closes the current table.
            if (!header && inside) return std::nullopt;
            inside = header && *header == name && !line.starts_with("[[");
            c.next_line();
            continue;
        }
        if (!inside) {
            c.next_line();
            continue;
        }
        auto key = c.key();
        c.skip_blanks();
        if (!key || !c.take("=")) return std::nullopt;
        c.skip_blanks();
        auto value = c.value();
        if (!value || !c.end_of_line()) return std::nullopt;
        // A repeated key fails the whole read rather than keeping either value.
        for (const auto& e : entries) {
            if (e.key == *key) return std::nullopt;
        }
        TomlEntry e;
        // The cast relies on TomlEntry::Kind listing the same kinds in the same order as
        // Value::Kind.
        e.kind = static_cast<TomlEntry::Kind>(value->kind);
        e.key = std::move(*key);
        e.text = std::move(value->text);
        e.flag = value->flag;
        e.strings = std::move(value->strings);
        entries.push_back(std::move(e));
    }
    return entries;
}

/*
 * Parses version text into a PythonVersion whose numbers are canonical decimal text, compares two
 * parsed versions field by field, and prints the normalized form. Parsing lower-cases the trimmed
 * text and walks it once with a Reader, taking in order an optional 'v', the epoch, release
 * numbers, pre-release, post-release, development release and local label, and fails if any text
 * is left. Comparison depends on the parser's canonical numbers: compare_numbers orders by length
 * first, which holds only without leading zeros.
 */
#include "conventions/python_version.hpp"

#include <array>
#include <span>
#include <utility>

#include "conventions/ascii.hpp"

namespace {

// The spellings a pre-release or post-release label may take, longest first
// where one begins another.
struct Label {
    std::string_view word;
    int kind;
};
// A label matches as a prefix of the remaining text, so "alpha" must come before "a"; "c" counts
// as rc.
constexpr std::array kPreLabels{Label{"alpha", 0}, Label{"a", 0},  Label{"beta", 1}, Label{"b", 1},
                                Label{"preview", 2}, Label{"pre", 2}, Label{"rc", 2}, Label{"c", 2}};
constexpr std::array kPostLabels{Label{"post", 0}, Label{"rev", 0}, Label{"r", 0}};

bool is_separator(char c) { return c == '.' || c == '-' || c == '_'; }

class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}
    bool done() const { return pos_ >= text_.size(); }
    // Past the end this returns '\0', which no digit, separator or label test accepts, so every
    // loop stops there.
    char peek(std::size_t ahead = 0) const { return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0'; }
    std::size_t pos() const { return pos_; }
    void seek(std::size_t p) { pos_ = p; }
    void skip() { ++pos_; }

    // A run of digits as a number without leading zeros.
    std::optional<std::string> number() {
        const std::size_t start = pos_;
        while (is_ascii_digit(peek())) ++pos_;
        if (pos_ == start) return std::nullopt;
        return canonical_number(text_.substr(start, pos_ - start));
    }
    std::optional<int> label(std::span<const Label> labels) {
        for (const Label& l : labels) {
            if (text_.size() - pos_ >= l.word.size() && text_.substr(pos_, l.word.size()) == l.word) {
                pos_ += l.word.size();
                return l.kind;
            }
        }
        return std::nullopt;
    }
    // The optional separator and number after a label ("" for no number).
    std::string label_number() {
        if (is_separator(peek())) ++pos_;
        // A label with no number counts as 0: "1.0a" has pre_number "0".
        return number().value_or("0");
    }
    // [sep] label, or nothing with the position unchanged.
    std::optional<int> separated_label(std::span<const Label> labels) {
        const std::size_t start = pos_;
        if (is_separator(peek())) ++pos_;
        if (auto kind = label(labels)) return kind;
        // Restoring the start leaves the separator for the next field: in "1.0-1" the '-' is then
        // read as an implicit post-release.
        pos_ = start;
        return std::nullopt;
    }

    static std::string canonical_number(std::string_view digits) {
        while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
        return std::string(digits);
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::strong_ordering compare_numbers(const std::string& a, const std::string& b) {
    // Holds only for canonical numbers: "10" is longer than "9", so greater; equal lengths compare
    // as text.
    if (a.size() != b.size()) return a.size() <=> b.size();
    return a.compare(b) <=> 0;
}

bool all_digits(const std::string& s) {
    for (char c : s) {
        if (!is_ascii_digit(c)) return false;
    }
    return !s.empty();
}

// The rank of a pre-release field: a development release of the final form
// sorts before every pre-release, a final release after them.
struct PreKey {
    int rank;  // 0: before all, 1: a pre-release, 2: after all
    int kind = 0;
    std::string number;
};
PreKey pre_key(const PythonVersion& v) {
    // A development release of the final form: "1.0.dev1" ranks 0 and sorts before "1.0a1";
    // "1.0.post1.dev1" ranks 2.
    if (!v.pre_kind && !v.post && v.dev) return {0, 0, {}};
    if (!v.pre_kind) return {2, 0, {}};
    return {1, *v.pre_kind, v.pre_number};
}

}  // namespace

std::optional<PythonVersion> parse_python_version(std::string_view raw) {
    while (!raw.empty() && is_blank(raw.front())) raw.remove_prefix(1);
    while (!raw.empty() && is_blank(raw.back())) raw.remove_suffix(1);
    std::string lower(raw);
    // Only ASCII letters are lowered; any other byte is never consumed, so the final check rejects
    // it.
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    Reader r(lower);
    PythonVersion v;
    if (r.peek() == 'v') r.skip();

    auto first = r.number();
    if (!first) return std::nullopt;
    if (r.peek() == '!') {
        r.skip();
        v.epoch = std::move(*first);
        first = r.number();
        if (!first) return std::nullopt;
    }
    v.release.push_back(std::move(*first));
    // A dot counts only before a digit, so "1." leaves the dot unread and fails the final check.
    while (r.peek() == '.' && is_ascii_digit(r.peek(1))) {
        r.skip();
        // The digit checked above means number() cannot be empty here.
        v.release.push_back(*r.number());
    }

    if (auto kind = r.separated_label(kPreLabels)) {
        v.pre_kind = kind;
        v.pre_number = r.label_number();
    }
    // A '-' directly followed by digits is an implicit post-release: "1.0-1" has post "1".
    if (r.peek() == '-' && is_ascii_digit(r.peek(1))) {
        r.skip();
        v.post = r.number();
    } else if (r.separated_label(kPostLabels)) {
        v.post = r.label_number();
    }
    static constexpr std::array kDev{Label{"dev", 0}};
    if (r.separated_label(kDev)) v.dev = r.label_number();

    if (r.peek() == '+') {
        r.skip();
        for (;;) {
            const std::size_t start = r.pos();
            while (is_ascii_digit(r.peek()) || (r.peek() >= 'a' && r.peek() <= 'z')) r.skip();
            // An empty segment fails: "1.0+" and "1.0+a..b" give nothing.
            if (r.pos() == start) return std::nullopt;
            std::string segment = lower.substr(start, r.pos() - start);
            // All-digit segments lose leading zeros so they compare as numbers.
            v.local.push_back(all_digits(segment) ? Reader::canonical_number(segment) : std::move(segment));
            if (!is_separator(r.peek())) break;
            r.skip();
        }
    }
    // Any unread text fails the parse, as in "1.0foo".
    if (!r.done()) return std::nullopt;
    return v;
}

std::strong_ordering compare_python_versions(const PythonVersion& a, const PythonVersion& b) {
    // The epoch decides first: "1!0.1" is greater than "2.0".
    if (auto c = compare_numbers(a.epoch, b.epoch); c != 0) return c;

    // Trailing zeros do not count: 1.0 == 1.0.0.
    auto significant = [](const std::vector<std::string>& r) {
        std::size_t n = r.size();
        while (n > 0 && r[n - 1] == "0") --n;
        return n;
    };
    const std::size_t na = significant(a.release);
    const std::size_t nb = significant(b.release);
    for (std::size_t i = 0; i < na && i < nb; ++i) {
        if (auto c = compare_numbers(a.release[i], b.release[i]); c != 0) return c;
    }
    // After equal significant parts, more of them is greater: "1.0.1" above "1.0".
    if (na != nb) return na <=> nb;

    const PreKey pa = pre_key(a);
    const PreKey pb = pre_key(b);
    if (pa.rank != pb.rank) return pa.rank <=> pb.rank;
    if (pa.rank == 1) {
        // Kinds order a, b, rc; then their numbers decide.
        if (pa.kind != pb.kind) return pa.kind <=> pb.kind;
        if (auto c = compare_numbers(pa.number, pb.number); c != 0) return c;
    }

    // No post-release sorts first, no development release last.
    if (a.post.has_value() != b.post.has_value()) return a.post.has_value() <=> b.post.has_value();
    if (a.post) {
        if (auto c = compare_numbers(*a.post, *b.post); c != 0) return c;
    }
    // Operands swapped: having a development release sorts lower, "1.0a1.dev1" below "1.0a1".
    if (a.dev.has_value() != b.dev.has_value()) return b.dev.has_value() <=> a.dev.has_value();
    if (a.dev) {
        if (auto c = compare_numbers(*a.dev, *b.dev); c != 0) return c;
    }

    // Local labels: none first; numeric segments above alphanumeric ones.
    for (std::size_t i = 0; i < a.local.size() && i < b.local.size(); ++i) {
        const bool da = all_digits(a.local[i]);
        const bool db = all_digits(b.local[i]);
        // true orders above false, putting an all-digit segment above a lettered one.
        if (da != db) return da <=> db;
        auto c = da ? compare_numbers(a.local[i], b.local[i]) : a.local[i].compare(b.local[i]) <=> 0;
        if (c != 0) return c;
    }
    // With equal shared segments, more segments are greater; no local label sorts first.
    return a.local.size() <=> b.local.size();
}

std::string normalized_python_version(const PythonVersion& v) {
    std::string out;
    // The default epoch is omitted.
    if (v.epoch != "0") out += v.epoch + "!";
    for (std::size_t i = 0; i < v.release.size(); ++i) {
        if (i > 0) out += '.';
        out += v.release[i];
    }
    static constexpr std::array<std::string_view, 3> kPre{"a", "b", "rc"};
    // pre_kind indexes a, b, rc, so "1.0alpha" prints as "1.0a0" and "1.0-1" as "1.0.post1".
    if (v.pre_kind) out += std::string(kPre[static_cast<std::size_t>(*v.pre_kind)]) + v.pre_number;
    if (v.post) out += ".post" + *v.post;
    if (v.dev) out += ".dev" + *v.dev;
    for (std::size_t i = 0; i < v.local.size(); ++i) out += (i == 0 ? "+" : ".") + v.local[i];
    return out;
}

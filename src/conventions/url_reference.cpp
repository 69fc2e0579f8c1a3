/*
 * Splits the base and the reference into scheme, authority, path, query and fragment, then builds
 * the target from them: the reference's parts where it has them, the base's otherwise, with
 * relative paths merged onto the base path and dot segments removed. The output is the scheme,
 * ':', an optional "//authority", the path, and the query and fragment when present.
 */
#include "conventions/url_reference.hpp"

#include <optional>

namespace {

// The five parts of RFC 3986's appendix B; a part that is absent differs
// from one that is present and empty ("?" keeps an empty query).
struct Reference {
    std::optional<std::string_view> scheme;
    std::optional<std::string_view> authority;
    std::string_view path;
    std::optional<std::string_view> query;
    std::optional<std::string_view> fragment;
};

Reference split(std::string_view text) {
    Reference r;
    // The fragment is cut first, so a '?' after '#' stays in the fragment.
    if (auto hash = text.find('#'); hash != std::string_view::npos) {
        r.fragment = text.substr(hash + 1);
        text = text.substr(0, hash);
    }
    if (auto mark = text.find('?'); mark != std::string_view::npos) {
        r.query = text.substr(mark + 1);
        text = text.substr(0, mark);
    }
    // A scheme needs a colon that is not first and has no '/' before it: "a/b:c" and ":x" have
    // none.
    if (auto colon = text.find(':'); colon != std::string_view::npos && colon > 0 &&
                                     text.substr(0, colon).find('/') == std::string_view::npos) {
        r.scheme = text.substr(0, colon);
        text.remove_prefix(colon + 1);
    }
    if (text.starts_with("//")) {
        text.remove_prefix(2);
        const auto end = text.find('/');
        r.authority = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end);
    }
    r.path = text;
    return r;
}

std::string merge(const Reference& base, std::string_view path) {
    // A base with an authority and an empty path puts "/" before the reference path.
    if (base.authority && base.path.empty()) return "/" + std::string(path);
    const auto slash = base.path.rfind('/');
    if (slash == std::string_view::npos) return std::string(path);
    return std::string(base.path.substr(0, slash + 1)) + std::string(path);
}

}  // namespace

std::string remove_dot_segments(std::string_view in) {
    std::string out;
    auto drop_last_segment = [&out] {
        const auto slash = out.rfind('/');
        // Drops the last segment with its slash: "/a/b" becomes "/a"; with no slash the output is
        // emptied.
        out.erase(slash == std::string::npos ? 0 : slash);
    };
    while (!in.empty()) {
        if (in.starts_with("../")) {
            in.remove_prefix(3);
        } else if (in.starts_with("./")) {
            in.remove_prefix(2);
        } else if (in.starts_with("/./")) {
            in.remove_prefix(2);
        } else if (in == "/.") {
            in = "/";
        } else if (in.starts_with("/../")) {
            in.remove_prefix(3);
            drop_last_segment();
        } else if (in == "/..") {
            in = "/";
            drop_last_segment();
        } else if (in == "." || in == "..") {
            in = {};
        } else {
            // A segment moves with its leading '/': "/a/b/c/./../../g" becomes "/a/g".
            const auto end = in.find('/', in.starts_with('/') ? 1 : 0);
            const std::string_view segment = in.substr(0, end);
            out += segment;
            in.remove_prefix(segment.size());
        }
    }
    return out;
}

std::string resolve_reference(std::string_view base_text, std::string_view reference) {
    const Reference base = split(base_text);
    const Reference r = split(reference);
    std::string_view scheme = base.scheme.value_or("");
    std::optional<std::string_view> authority = base.authority;
    std::string path;
    std::optional<std::string_view> query = r.query;
    if (r.scheme) {
        scheme = *r.scheme;
        authority = r.authority;
        path = remove_dot_segments(r.path);
    } else if (r.authority) {
        authority = r.authority;
        path = remove_dot_segments(r.path);
    } else if (r.path.empty()) {
        path = base.path;
        if (!r.query) query = base.query;
    } else {
        path = remove_dot_segments(r.path.starts_with('/') ? std::string(r.path) : merge(base, r.path));
    }
    std::string out = std::string(scheme) + ":";
    if (authority) out += "//" + std::string(*authority);
    out += path;
    if (query) out += "?" + std::string(*query);
    if (r.fragment) out += "#" + std::string(*r.fragment);
    return out;
}
